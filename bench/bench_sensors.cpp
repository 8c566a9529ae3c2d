// Port operations and whole snapshots of each chip family on the emulated bus.
#include <benchmark/benchmark.h>

#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/os/info_seg.h"
#include "sensors/chip_select.h"
#include "sensors/port_gate.h"
#include "sensors/via_readout.h"
#include "sensors/winbond_readout.h"

namespace {

// Puts a fresh emulated board in place and selects its chip, so that a benchmark does not depend
// on the one that ran before it. The board has to be installed before SelectChip, which picks the
// chip for the hardware then in place.
void UseBoard(BoardKind kind) {
    InstallBoard(std::make_shared<EmulatedBoard>(kind));
    // These two are globals that outlive a board; values found on the previous one must not carry
    // over to the new one.
    viaIoBase = 0;
    viaState = {};
    InfoSegInit();
    SelectChip();
}

void BM_WinbondChipRead(benchmark::State& state) {
    UseBoard(BoardKind::WINBOND);
    for (auto _ : state) benchmark::DoNotOptimize(WinBIO::Chip_READ(0x20));
    state.SetLabel("busy poll + index out + data in");
}
BENCHMARK(BM_WinbondChipRead);

void BM_ViaReadValue(benchmark::State& state) {
    UseBoard(BoardKind::VIA686);
    for (auto _ : state) benchmark::DoNotOptimize(VIAIO::readValue(0x22));
}
BENCHMARK(BM_ViaReadValue);

void BM_RawPortIn(benchmark::State& state) {
    UseBoard(BoardKind::WINBOND);
    // The bus is fetched once, outside the loop, so only the port read itself is timed. This gives
    // a base figure to set beside the chip register reads above.
    std::shared_ptr<PortBus> bus = ActivePortBus();
    for (auto _ : state) benchmark::DoNotOptimize(bus->In(0x296));
}
BENCHMARK(BM_RawPortIn);

void BM_WinbondSnapshot(benchmark::State& state) {
    UseBoard(BoardKind::WINBOND);
    SensorReadings r{};
    for (auto _ : state) {
        // Calls the family's own reader directly, without the choice of chip that
        // ReadSelectedSensors makes in BM_DemoBoardSnapshot. The same structure is filled again on
        // every pass.
        ReadWinbondSensors(r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WinbondSnapshot);

void BM_ViaSnapshot(benchmark::State& state) {
    UseBoard(BoardKind::VIA686);
    SensorReadings r{};
    for (auto _ : state) {
        ReadViaSensors(r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ViaSnapshot);

void BM_DemoBoardSnapshot(benchmark::State& state) {
    InstallBoard(EmulatedBoard::Demo());
    SelectChip();
    SensorReadings r{};
    for (auto _ : state) {
        // Takes the general entry point, so the time includes finding the reader for the selected
        // chip.
        ReadSelectedSensors(r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DemoBoardSnapshot);

void BM_ChipSelection(benchmark::State& state) {
    for (auto _ : state) {
        // Building and installing a board for each iteration is kept out of the measured time.
        state.PauseTiming();
        UseBoard(BoardKind::VIA596);  // cold board: detection assigns and enables
        state.ResumeTiming();
        benchmark::DoNotOptimize(SelectChip());
    }
}
BENCHMARK(BM_ChipSelection);

}  // namespace
