// The texts and alarm judgements of one monitor cycle (twelve channels), and
// the switch parser and profile text reader on typical input.
#include <benchmark/benchmark.h>

#include <string>

#include "monitor/reading_text.h"
#include "platform/os/startup_data.h"
#include "platform/pm/profile_store.h"
#include "settings/settings.h"
#include "settings/switches.h"

namespace {

// Six voltages, three fan speeds and three temperatures, in the order of the structure's members;
// together they are the twelve channels of a cycle.
const SensorReadings SNAPSHOT = {
    {1.75, 3.296, 5.0085, -5.00656, 11.9776, -12.00096}, {4500, 5000, 65535}, {35, 42, 28}};

void BM_CycleTextsAndAlarms(benchmark::State& state) {
    // The settings are global and BM_ApplySwitches changes them too, so this benchmark sets its
    // own starting state.
    SetDefaults();
    // The reference is the very snapshot that is judged below, so every reading equals its
    // reference throughout the run.
    alarmBaseline.reference = SNAPSHOT;
    alarmBaseline.learning = false;
    for (auto _ : state) {
        // Stays inside the loop because it belongs to the cost of each cycle, ahead of the texts
        // and judgements.
        FollowSnapshot(SNAPSHOT);
        for (int i = 0; i < 3; ++i) {
            // Channel numbers count from 1 and the array from 0: i = 2 formats fan 3 from fans[2],
            // which is 65535. The voltages below follow the same rule, while the temperature calls
            // take no channel number.
            std::string t = FormatFan(i + 1, SNAPSHOT.fans[i]);
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(FanAlarm(i + 1, SNAPSHOT.fans[i]));
        }
        for (int i = 0; i < 3; ++i) {
            std::string t = FormatTemperature(SNAPSHOT.temps[i]);
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(TemperatureAlarm(SNAPSHOT.temps[i]));
        }
        for (int i = 0; i < 6; ++i) {
            std::string t = FormatVoltage(SNAPSHOT.volts[i]);
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(VoltageAlarm(i + 1, SNAPSHOT.volts[i]));
        }
    }
}
BENCHMARK(BM_CycleTextsAndAlarms);

void BM_ApplySwitches(benchmark::State& state) {
    SetStartupData(std::vector<std::string>{"torvis", "-I-", "/D:2"}, {"HOME=/root", "TORVIS=V+ B+ h"});
    for (auto _ : state) {
        // Each pass starts from the defaults again, so the switches never act on the result of the
        // pass before. The reset is therefore part of the measured time.
        SetDefaults();
        ApplySwitches();
        benchmark::DoNotOptimize(settings.optionFlags);
    }
}
BENCHMARK(BM_ApplySwitches);

void BM_ParseProfileText(benchmark::State& state) {
    const std::string text =
        "[Calvane]\nWindowPos=64 00 64 00\nOptions=00 00 D0 07 05 00 14 00 32 00 3C 00 98 13 0A 00\n"
        "CheckedBoxes=B9 0B 00 BA 0B 00 BB 0B 00 BC 0B 00 BD 0B 00 BE 0B 00 BF 0B 00 C0 0B 00 C1 0B 00 C2 0B 00 "
        "C3 0B 00 C4 0B 00\n";
    for (auto _ : state) {
        // The result is local to the loop body, so the time covers building and destroying it as
        // well as the parsing.
        ProfileText p = ParseProfileText(text);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ParseProfileText);

}  // namespace
