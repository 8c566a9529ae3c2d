// The repeat of a held key on a display that leaves it to the client, on
// made-up times: when repeats come, what stops them, and the rate and delay
// the compositor sends.

#include "platform/pm/display/key_repeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace pm {
namespace {

constexpr uint32_t RIGHT = 106, LEFT = 105;

// The times in [from, to) at which a repeat is due, checked every ms.
std::vector<long long> RepeatTimes(KeyRepeat& r, long long from, long long to) {
    std::vector<long long> out;
    for (long long t = from; t < to; ++t)
        if (r.Due(t)) out.push_back(t);
    return out;
}

TEST(KeyRepeat, AHeldKeyRepeatsAfterTheDelayAtTheRate) {
    struct Case {
        int rate, delay;
        std::vector<long long> want;  // repeats in the first 700 ms after the press at 1000
    };
    const Case cases[] = {
        {25, 600, {1600, 1640, 1680}},
        {10, 200, {1200, 1300, 1400, 1500, 1600}},
        {40, 660, {1660, 1685}},
        {0, 100, {}},  // no repeat at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        KeyRepeat r;
        r.SetInfo(c.rate, c.delay);
        r.Press(RIGHT, true, 1000);
        EXPECT_EQ(RepeatTimes(r, 1000, 1700), c.want);
    }
}

TEST(KeyRepeat, TheTimeoutIsTheWaitForTheNextRepeat) {
    KeyRepeat r;
    EXPECT_EQ(r.Timeout(0), -1);
    r.SetInfo(20, 300);
    r.Press(RIGHT, true, 1000);
    EXPECT_EQ(r.Timeout(1000), 300);
    EXPECT_EQ(r.Timeout(1250), 50);
    EXPECT_EQ(r.Timeout(1400), 0);  // overdue
    EXPECT_EQ(r.Due(1400), RIGHT);
    EXPECT_EQ(r.Timeout(1400), 50);
    r.Release(RIGHT);
    EXPECT_EQ(r.Timeout(1400), -1);
}

TEST(KeyRepeat, ReleaseFocusLossANewKeyAndRepeatsOffStopIt) {
    struct Case {
        const char* name;
        void (*stop)(KeyRepeat&);
        uint32_t after;  // what repeats after the stop
    };
    const Case cases[] = {
        {"released", [](KeyRepeat& r) { r.Release(RIGHT); }, 0},
        {"another key released", [](KeyRepeat& r) { r.Release(LEFT); }, RIGHT},
        {"focus lost", [](KeyRepeat& r) { r.Stop(); }, 0},
        {"a new key", [](KeyRepeat& r) { r.Press(LEFT, true, 1100); }, LEFT},
        {"a new key that does not repeat", [](KeyRepeat& r) { r.Press(LEFT, false, 1100); }, 0},
        {"repeats turned off", [](KeyRepeat& r) { r.SetInfo(0, 600); }, 0},
        {"a new rate", [](KeyRepeat& r) { r.SetInfo(50, 100); }, RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyRepeat r;
        r.SetInfo(25, 600);
        r.Press(RIGHT, true, 1000);
        EXPECT_EQ(r.Due(1600), RIGHT);
        c.stop(r);
        EXPECT_EQ(r.Key(), c.after);
        uint32_t seen = 0;
        for (long long t = 1601; t < 3000 && !seen; ++t) seen = r.Due(t);
        EXPECT_EQ(seen, c.after);
    }
}

TEST(KeyRepeat, RepeatsMissedWhileBusyAreDroppedNotBurst) {
    KeyRepeat r;
    r.SetInfo(25, 600);
    r.Press(RIGHT, true, 0);
    EXPECT_EQ(r.Due(600), RIGHT);
    // The thread comes back 500 ms late: one repeat now, the next a full
    // interval later.
    EXPECT_EQ(r.Due(1140), RIGHT);
    EXPECT_EQ(r.Due(1141), 0u);
    EXPECT_EQ(r.Timeout(1141), 39);
}

TEST(KeyRepeat, RatesAboveOnePerMillisecondAndNegativeValuesAreHeld) {
    KeyRepeat r;
    r.SetInfo(5000, -5);
    EXPECT_EQ(r.Delay(), 0);
    r.Press(RIGHT, true, 0);
    EXPECT_EQ(RepeatTimes(r, 0, 4), (std::vector<long long>{0, 1, 2, 3}));
    r.SetInfo(-1, 100);
    EXPECT_EQ(r.Rate(), 0);
    EXPECT_EQ(r.Key(), 0u);
}

}  // namespace
}  // namespace pm
