#include "platform/os/dos_sleep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DosSleep, HookReceivesEverySleepInsteadOfSleeping) {
    std::vector<ULONG> slept;
    SetDosSleepHook([&](ULONG ms) { slept.push_back(ms); });
    DosSleep(10);
    DosSleep(0);
    DosSleep(3600000);  // would be an hour
    SetDosSleepHook(nullptr);
    EXPECT_EQ(slept, (std::vector<ULONG>{10, 0, 3600000}));
    DosSleep(1);  // real again; the hook sees nothing more
    EXPECT_EQ(slept.size(), 3u);
}

}  // namespace
