// Scenario files from outside: any text is either refused with one error
// "FILE:LINE: ..." that names a line of the text, or gives a board whose
// timeline runs in order and on which chip selection and a full snapshot
// work at every point of the timeline.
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

namespace {

// The error names the file and a line between 1 and the text's last line.
void CheckError(const std::string& error, const std::string& file, std::string_view text) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (error.rfind(file + ":", 0) != 0) std::abort();
    size_t digits = 0;
    unsigned long line = std::stoul(error.substr(file.size() + 1), &digits);
    if (line < 1 || line > lines || error.compare(file.size() + 1 + digits, 2, ": ") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string file = "fuzz.scn";
    Scenario scenario;
    std::string error;
    if (!ParseScenario(text, file, scenario, &error)) {
        CheckError(error, file, text);
        return 0;
    }
    if (scenario.steps.empty() || scenario.steps[0].atMs != 0) std::abort();
    for (size_t i = 1; i < scenario.steps.size(); ++i)
        if (scenario.steps[i].atMs <= scenario.steps[i - 1].atMs) std::abort();

    uint64_t now = 0;
    auto board = BuildScenarioBoard(
        scenario, [&now] { return now; }, &error);
    if (!board) {
        CheckError(error, file, text);
        return 0;
    }
    SetDosSleepHook([](ULONG) {});  // a stuck busy flag must not slow the run
    InstallBoard(board);
    InfoSegSetFakeClock(0);
    // Select the chip and read it at the start, part-way and after the whole timeline.
    for (uint64_t at : {uint64_t(0), uint64_t(1000), uint64_t(60000), uint64_t(1) << 40}) {
        now = at;
        viaIoBase = 0;
        viaState = {};
        if (SelectChip() == CHIP_NONE) continue;
        SensorReadings r{};
        ReadSelectedSensors(r);
        if (chipKind == CHIP_VIA && (r.volts[5] != VOLTS_NOT_AVAILABLE || r.fans[2] != FAN_NOT_AVAILABLE)) std::abort();
        if (chipKind == CHIP_WINBOND && (r.temps[0] > 255 || r.temps[1] > 255 || r.temps[2] > 255)) std::abort();
    }
    InstallHostHardware();
    SetDosSleepHook(nullptr);
    return 0;
}
