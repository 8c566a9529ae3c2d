#include "tools/readout_writers.h"

#include <string>

#include "tools/readout_json.h"
#include "tools/readout_metrics.h"
#include "tools/readout_sources.h"
#include "tools/readout_text.h"
#include "tools/textfile.h"

int WriteReadout(const ReadOptions& options, ChipKind kind, const SensorReadings& readings, std::ostream& out,
                 std::ostream& err) {
    if (options.json) {
        out << FormatJsonReadout(kind, readings, SelectedReadoutSources(kind));
    } else if (options.openmetrics) {
        out << FormatMetricsReadout(kind, readings, SelectedReadoutSources(kind));
    } else if (!options.textfile.empty()) {
        std::string error;
        if (!WriteTextfile(options.textfile, FormatMetricsReadout(kind, readings, SelectedReadoutSources(kind)),
                           error)) {
            err << "torvis-read: " << error << "\n";
            return 3;
        }
    } else {
        out << FormatReadout(kind, readings);
    }
    return 0;
}
