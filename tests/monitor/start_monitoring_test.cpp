// Start-up of the beeper and monitor threads when the host refuses a thread:
// each refusal is said on the error stream, and the result tells.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "monitor/monitor_cycle.h"
#include "platform/os/dos_device.h"

namespace {

// Stands in for DosCreateThread: starts nothing, refuses the procedures named.
std::vector<PFNTHREAD> asked;
std::vector<PFNTHREAD> refused;

APIRET FakeStart(PFNTHREAD procedure, TID*, ULONG stackSize) {
    EXPECT_GT(stackSize, 0u);
    asked.push_back(procedure);
    for (PFNTHREAD p : refused)
        if (p == procedure) return ERROR_NO_THREADS;
    return NO_ERROR;
}

// What StartMonitoring writes to its error stream, and its result.
struct Outcome {
    bool started;
    std::string errors;
};

Outcome Start() {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* errors = open_memstream(&buffer, &size);
    EXPECT_NE(errors, nullptr);
    const bool started = StartMonitoring(FakeStart, errors);
    std::fclose(errors);
    Outcome outcome{started, std::string(buffer, size)};
    std::free(buffer);
    return outcome;
}

TEST(StartMonitoring, EachThreadThatCannotStartIsSaidAndTheResultIsFalse) {
    struct Case {
        const char* name;
        std::vector<PFNTHREAD> refused;
        bool started;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    };
    const std::string beeper = "Cannot start the beeper thread (error 164): alarms will not sound\n";
    const std::string monitor = "Cannot start the monitor thread (error 164): the readings will not be refreshed\n";
    const Case cases[] = {
        {"both start", {}, true, {}, {beeper, monitor}},
        {"no beeper", {BeepLoop}, false, {beeper}, {monitor}},
        {"no monitor", {MonitorLoop}, false, {monitor}, {beeper}},
        {"neither", {BeepLoop, MonitorLoop}, false, {beeper, monitor}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        refused = c.refused;
        const Outcome o = Start();
        EXPECT_EQ(o.started, c.started);
        // Both are always asked for: one refusal does not keep the other back.
        EXPECT_EQ(asked, (std::vector<PFNTHREAD>{BeepLoop, MonitorLoop}));
        for (const std::string& line : c.said) EXPECT_NE(o.errors.find(line), std::string::npos) << o.errors;
        for (const std::string& line : c.notSaid) EXPECT_EQ(o.errors.find(line), std::string::npos) << o.errors;
        if (c.started) {
            EXPECT_EQ(o.errors, "");
        }
    }
}

}  // namespace
