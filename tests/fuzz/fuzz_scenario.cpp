// Scenario files from outside: whatever the text, the reader either refuses
// it with "FILE:LINE: what is wrong" naming a line of the text, or builds a
// board whose timeline runs in order and on which chip selection and a full
// snapshot work.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/hw/emulated/scenario.h"
#include "platform/hw/hardware.h"
#include "platform/os/dos_sleep.h"
#include "platform/os/info_seg.h"
#include "sensors/chip_select.h"
#include "sensors/port_gate.h"
#include "sensors/via_readout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Scenario scenario;
    std::string error;
    if (!ParseScenario(text, "fuzz.scn", scenario, error)) {
        size_t lines = 1;
        for (char c : text) lines += c == '\n';
        if (error.rfind("fuzz.scn:", 0) != 0) std::abort();
        size_t end = 0;
        unsigned long line = std::stoul(error.substr(9), &end);
        if (line < 1 || line > lines || error.compare(9 + end, 2, ": ") != 0) std::abort();
        return 0;
    }
    if (scenario.steps.empty() || scenario.steps[0].atMs != 0) std::abort();
    for (size_t i = 1; i < scenario.steps.size(); ++i)
        if (scenario.steps[i].atMs <= scenario.steps[i - 1].atMs) std::abort();

    uint64_t now = 0;
    std::shared_ptr<EmulatedBoard> board = BuildScenarioBoard(scenario, [&now] { return now; }, error);
    if (!board) {
        if (error.rfind("fuzz.scn:", 0) != 0) std::abort();
        return 0;
    }
    SetDosSleepHook([](ULONG) {});
    InstallBoard(board);
    InfoSegSetFakeClock(0);
    viaIoBase = 0;
    viaState = {};
    for (int pass = 0; pass < 2; ++pass) {
        if (SelectChip() != CHIP_NONE) {
            SensorReadings r{};
            ReadSelectedSensors(r);
            if (chipKind == CHIP_VIA && (r.volts[5] != VOLTS_NOT_AVAILABLE || r.fans[2] != FAN_NOT_AVAILABLE))
                std::abort();
            if (chipKind == CHIP_WINBOND && (r.temps[0] > 255 || r.temps[1] > 255 || r.temps[2] > 255)) std::abort();
        }
        now = scenario.steps.back().atMs;  // the second pass sees the whole timeline applied
    }
    InstallHostHardware();
    SetDosSleepHook(nullptr);
    return 0;
}
