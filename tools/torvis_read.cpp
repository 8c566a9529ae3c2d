#include "tools/torvis_read.h"

#include <string>

#include "platform/hw/hardware.h"
#include "platform/os/info_seg.h"
#include "sensors/chip_select.h"
#include "settings/profile.h"
#include "settings/settings.h"
#include "settings/switches.h"
#include "tools/read_options.h"
#include "tools/readout_sources.h"
#include "tools/readout_text.h"
#include "tools/readout_writers.h"

int RunTorvisRead(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    ReadOptions options;
    std::string error;
    if (!ParseReadOptions(argc, argv, options, &error)) {
        err << "torvis-read: " << error << "\n";
        return 2;
    }
    if (options.help) {
        out << ReadUsage();
        return 0;
    }
    if (options.version) {
        out << "torvis-read (Calvane) " << TORVIS_VERSION << "\n";
        return 0;
    }
    if (ReadOutputCount(options) > 1) {
        err << "torvis-read: only one of --raw, --json, --prometheus and --openmetrics (--textfile takes one of the "
               "last two)\n";
        return 2;
    }
    if (!SelectHardwareFromEnvironment(&error)) {
        err << error << "\n";
        return 2;
    }
    InfoSegInit();
    // The slots the user chose in the program's Sources dialog, from its
    // profile in the current folder.
    LoadKernelSources(ProfileFileName(PROGRAM_PROFILE_BASE));
    ChipKind kind = SelectChip();
    if (kind == CHIP_NONE) {
        err << "Cannot find a monitoring IC\n";
        return 1;
    }
    SensorReadings readings{};
    ReadSelectedSensors(readings);
    if (options.raw) {
        out << FormatRawReadout(kind, readings);
        if (options.sources) out << FormatSources();
        return 0;
    }
    // The texts of the main window with default settings and the options' changes.
    settings = Settings{};
    SetDefaults();
    if (options.fahrenheit) WriteSetting(settings.optionFlags, uint16_t(settings.optionFlags & ~OPT_CELSIUS));
    if (!options.divisor.empty()) ApplySwitch("D" + options.divisor);
    int status = WriteReadout(options, kind, readings, out, err);
    // The sources follow the texts; the machine formats carry them themselves.
    if (status == 0 && options.sources && ReadOutputCount(options) == 0) out << FormatSources();
    return status;
}
