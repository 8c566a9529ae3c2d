// Scenario files from outside: any text is either a board or one error that
// names its place as "FILE:LINE: ...", and a board it gives can be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hw/emulated/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string file = "fuzz.scn";
    Scenario scenario;
    std::string error;
    if (!ParseScenario(text, file, scenario, error)) {
        if (error.rfind(file + ":", 0) != 0) std::abort();
        return 0;
    }
    uint64_t now = 0;
    auto board = BuildScenarioBoard(scenario, [&now] { return now; }, error);
    if (!board) {
        if (error.rfind(file + ":", 0) != 0) std::abort();
        return 0;
    }
    // Walk the timeline and read every port of both chips' windows.
    for (uint64_t at : {uint64_t(0), uint64_t(1000), uint64_t(60000), uint64_t(1) << 40}) {
        now = at;
        for (uint16_t port = 0x295; port <= 0x296; ++port) board->In(port);
        board->Out(0x295, 0x20);
        board->In(0x296);
    }
    return 0;
}
