/*
 * Chooses one output for the snapshot by the first matching branch: JSON, text file, metrics, else
 * the window's texts. Combinations that make no sense must be refused before, as RunTorvisRead
 * does with ReadOutputCount.
 */
#include "tools/readout_writers.h"

#include <chrono>
#include <string>

#include "tools/readout_json.h"
#include "tools/readout_metrics.h"
#include "tools/readout_sources.h"
#include "tools/readout_text.h"
#include "tools/textfile.h"

int WriteReadout(const ReadOptions& options, ChipKind kind, const SensorReadings& readings, std::ostream& out,
                 std::ostream& err) {
    // Runs only when a metrics branch calls it, so the clock is read after the sensors were.
    // --textfile alone falls to the Prometheus format.
    const auto metrics = [&] {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const MetricsFormat format = options.openmetrics ? MetricsFormat::OPEN_METRICS : MetricsFormat::PROMETHEUS;
        return FormatMetricsReadout(format, kind, readings, SelectedReadoutSources(kind), now);
    };
    if (options.json) {
        out << FormatJsonReadout(kind, readings, SelectedReadoutSources(kind));
    } else if (!options.textfile.empty()) {
        // Tested before the formats, so that --textfile with --openmetrics writes the file and not
        // the stream.
        std::string error;
        if (!WriteTextfile(options.textfile, metrics(), &error)) {
            err << "torvis-read: " << error << "\n";
            return 3;
        }
    } else if (options.openmetrics || options.prometheus) {
        out << metrics();
    } else {
        out << FormatReadout(kind, readings);
    }
    return 0;
}
