// One snapshot of the kernel's sensors: libsensors' sensors_get_value on the
// features that fill slots, nothing rescanned. libsensors reads /sys, so the
// program runs on fake hwmon devices:
//
//   TORVIS_HARDWARE=kernel TORVIS_SENSORS_CONFIG=tests/hwmon/superio.conf
//       umockdev-run --device tests/hwmon/superio.umockdev -- build/bench/bench_kernel_sensors
//
// (one command line; the super-I/O board fills all twelve slots). Under umockdev every file
// access also passes its preload library. bench/kernel_snapshot.sh runs this
// program that way and on the same devices as plain files mounted over
// /sys/class in a private mount namespace, and shows both.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <string>

#include "platform/hw/hardware.h"
#include "sensors/chip_select.h"
#include "sensors/kernel_readout.h"
#include "sensors/kernel_slots.h"

namespace {

int SelectKernelSensors(benchmark::State& state) {
    std::string error;
    if (!SelectHardwareFromEnvironment(&error) || SelectChip() != CHIP_KERNEL) {
        state.SkipWithError(("no kernel sensors (run it as the file's head says) " + error).c_str());
        return 0;
    }
    int filled = 0;
    for (const char* slot : KERNEL_SLOT_NAMES) filled += SelectedSlotSource(slot) != nullptr;
    return filled;
}

void BM_KernelSnapshot(benchmark::State& state) {
    const int filled = SelectKernelSensors(state);
    SensorReadings r{};
    for (auto _ : state) {
        ReadSelectedSensors(r);
        benchmark::DoNotOptimize(r);
    }
    state.counters["features"] = filled;
    state.counters["per_feature"] = benchmark::Counter(double(state.iterations()) * filled,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KernelSnapshot)->Unit(benchmark::kMicrosecond);

// The work done once at start, for comparison: libsensors' scan of /sys and
// the configuration, the feature list and the slot rules.
void BM_KernelSelection(benchmark::State& state) {
    SelectKernelSensors(state);
    for (auto _ : state) {
        std::string error;
        SelectHardwareFromEnvironment(&error);
        benchmark::DoNotOptimize(SelectChip());
    }
}
BENCHMARK(BM_KernelSelection)->Unit(benchmark::kMicrosecond);

// What one attribute file costs by itself: open, read, close of the first
// hwmon device's in0_input, the floor under each sensors_get_value (which also
// goes through stdio and the configuration's compute rule).
void BM_SysfsAttributeRead(benchmark::State& state) {
    const char* path = "/sys/class/hwmon/hwmon2/in0_input";
    char buffer[64];
    if (int fd = open(path, O_RDONLY); fd >= 0) {
        close(fd);
    } else {
        state.SkipWithError("no /sys/class/hwmon/hwmon2/in0_input (run it as the file's head says)");
    }
    for (auto _ : state) {
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
        close(fd);
    }
}
BENCHMARK(BM_SysfsAttributeRead)->Unit(benchmark::kMicrosecond);

// What one system call costs on this machine, the floor under the four
// (open, fstat, read, close) of each sensors_get_value.
void BM_NullSystemCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}
BENCHMARK(BM_NullSystemCall)->Unit(benchmark::kMicrosecond);

}  // namespace
