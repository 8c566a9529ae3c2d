/*
 * Checks the millisecond counter with a fake clock, which moves only when told to, and with the
 * real one, which must not step back between reads.
 */
#include "platform/os/info_seg.h"

#include <gtest/gtest.h>

namespace {

TEST(InfoSegClock, TestsCanFreezeAndMoveTheClock) {
    InfoSegInit();
    InfoSegSetFakeClock(0xFFFFFF00u);
    EXPECT_EQ(InfoSegMsecs(), 0xFFFFFF00u);
    EXPECT_EQ(InfoSegMsecs(), 0xFFFFFF00u) << "frozen";
    InfoSegAdvanceFakeClock(0x200);
    // 0xFFFFFF00 + 0x200 is 0x100000100, which keeps only 0x100 in 32 bits.
    EXPECT_EQ(InfoSegMsecs(), 0x100u) << "the 32-bit counter wraps";
    InfoSegUseRealClock();
}

TEST(InfoSegClock, RealClockNeverRunsBackwards) {
    InfoSegInit();
    ULONG last = InfoSegMsecs();
    for (int i = 0; i < 100000; ++i) {
        ULONG now = InfoSegMsecs();
        ASSERT_GE(now, last);
        last = now;
    }
}

}  // namespace
