// The record of the X11 display's windows: a set of ids kept as runs.

#include <gtest/gtest.h>

#include <vector>

#include "platform/pm/display/x11_window.h"

namespace pm::x11 {
namespace {

struct IdsCase {
    const char* name;
    std::vector<unsigned long> added;
    size_t runs;
    std::vector<unsigned long> in;
    std::vector<unsigned long> out;
};

class WindowIdRunsTest : public ::testing::TestWithParam<IdsCase> {};

TEST_P(WindowIdRunsTest, HoldsWhatWasAddedAsFewRuns) {
    const IdsCase& c = GetParam();
    WindowIdRuns ids;
    for (unsigned long id : c.added) ids.Add(id);
    EXPECT_EQ(ids.Runs(), c.runs);
    for (unsigned long id : c.in) EXPECT_TRUE(ids.Has(id)) << std::hex << id;
    for (unsigned long id : c.out) EXPECT_FALSE(ids.Has(id)) << std::hex << id;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowIdRunsTest,
    ::testing::Values(
        IdsCase{"Empty", {}, 0, {}, {0, 1, 0x400001}},
        IdsCase{"RisingOneApart", {0x400003, 0x400004, 0x400005}, 1, {0x400003, 0x400005}, {0x400002, 0x400006}},
        IdsCase{"Gaps", {0x400003, 0x400005, 0x400009}, 3, {0x400005, 0x400009}, {0x400004, 0x400006, 0x400008}},
        IdsCase{"GapFilledJoinsBothSides",
                {0x400003, 0x400005, 0x400004},
                1,
                {0x400003, 0x400004, 0x400005},
                {0x400002, 0x400006}},
        IdsCase{"JoinsTheRunAfter", {0x400005, 0x400004}, 1, {0x400004, 0x400005}, {0x400003}},
        IdsCase{"OutOfOrder", {0x400009, 0x400001, 0x400005}, 3, {0x400001, 0x400005, 0x400009}, {0x400002, 0x40000A}},
        IdsCase{"AddedTwice", {0x400003, 0x400003, 0x400004, 0x400003}, 1, {0x400003, 0x400004}, {0x400005}},
        IdsCase{"NoneIsNoWindow", {0, 1}, 1, {1}, {0}}),
    [](const ::testing::TestParamInfo<IdsCase>& info) { return std::string(info.param.name); });

// The windows of a long run, made one after another with the GC and other
// resources between a few of them: a handful of runs, each id still known.
TEST(WindowIdRuns, ManyWindowsStayAFewRuns) {
    WindowIdRuns ids;
    std::vector<unsigned long> made;
    unsigned long next = 0x600002;
    for (int i = 0; i < 100000; ++i) {
        if (i % 25000 == 0) ++next;  // an id that is no window
        made.push_back(next);
        ids.Add(next++);
    }
    EXPECT_EQ(ids.Runs(), 4u);
    for (unsigned long id : made) ASSERT_TRUE(ids.Has(id)) << std::hex << id;
    EXPECT_FALSE(ids.Has(0x600002));
    EXPECT_FALSE(ids.Has(next));
    ids.Clear();
    EXPECT_FALSE(ids.Has(made.front()));
    EXPECT_EQ(ids.Runs(), 0u);
}

}  // namespace
}  // namespace pm::x11
