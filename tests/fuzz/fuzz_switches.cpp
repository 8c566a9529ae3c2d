// Switches from outside: the input is split at NUL bytes into the TORVIS
// entry's value (first piece) and the command-line arguments (the rest).
// Whatever they hold, the divisor never becomes 0, fields the switches do not
// own stay as they were, and the save decision follows the argument count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/startup_data.h"
#include "settings/settings.h"
#include "settings/switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += char(data[i]);
    }
    std::vector<std::string> arguments{"torvis"};
    arguments.insert(arguments.end(), pieces.begin() + 1, pieces.end());
    SetStartupData(arguments, {"TORVIS_HARDWARE=emulated", "TORVIS=" + pieces[0]});

    settings = Settings{};
    SetDefaults();
    const Settings before = settings;
    ApplySwitches();

    if (settings.fanDivisor == 0) std::abort();
    if (settings.saveOnExit != (pieces.size() == 1 ? 1 : 0)) std::abort();
    if (settings.startHidden > 1) std::abort();
    if (std::memcmp(&before, &settings, offsetof(Settings, optionFlags)) != 0) std::abort();
    if ((settings.optionFlags & ~(OPT_TITLEBAR | OPT_VIEW_MASK)) !=
        (before.optionFlags & ~(OPT_TITLEBAR | OPT_VIEW_MASK)))
        std::abort();
    if (std::memcmp(&before.windowX, &settings.windowX, WINDOW_POS_SIZE + CHECKED_BOXES_SIZE) != 0) std::abort();
    return 0;
}
