// The readings' history: lowest and highest since start, the points of the
// graph from a scripted run, the ring's bound, a change of source, and the
// tip's text.
#include "monitor/reading_history.h"

#include <gtest/gtest.h>

#include <cmath>

#include "monitor/reading_tip.h"
#include "resources/resource_ids.h"

namespace {

// ReadingTextValue turns a shown text back into a number, so the graph can be built from the same
// texts the window shows; the sign counts and the unit is dropped.
TEST(ReadingHistory, TextsGiveTheirValues) {
    // The degree texts are split after \xF8 because C is itself a hex digit: in one literal the
    // escape would run on and take the C with it.
    struct Case {
        const char* text;
        float value;
    } cases[] = {{"+3.30 V", 3.3f},
                 {"-12.10 V", -12.1f},
                 {"2250 rpm", 2250},
                 {"45 \xF8"
                  "C",
                  45},
                 {"-5 \xF8"
                  "C",
                  -5}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ReadingTextValue(c.text), c.value) << c.text;
    // A text without a number gives a value that is not finite, never 0, which would pass for a
    // real reading.
    EXPECT_FALSE(std::isfinite(ReadingTextValue("n/a")));
    EXPECT_FALSE(std::isfinite(ReadingTextValue("")));
}

// Slots run voltages 0 to 5, fans 6 to 8, temperatures 9 to 11; a control that shows no reading,
// such as a group box, gives -1.
TEST(ReadingHistory, ControlsAndSlotsMapBothWays) {
    EXPECT_EQ(HistorySlotOfControl(CHK_VCORE), 0);
    EXPECT_EQ(HistorySlotOfControl(CHK_M12V), 5);
    EXPECT_EQ(HistorySlotOfControl(CHK_FAN1), 6);
    EXPECT_EQ(HistorySlotOfControl(CHK_TEMP3), 11);
    EXPECT_EQ(HistorySlotOfControl(GRP_FANS), -1);
    // Going from slot to control and back fails if two slots share a control or either mapping is
    // shifted.
    for (int s = 0; s < HISTORY_SLOTS; ++s) EXPECT_EQ(HistorySlotOfControl(ControlOfHistorySlot(s)), s);
    EXPECT_STREQ(HistorySlotName(9), "Temp1");
}

TEST(ReadingHistory, ScriptedRunGivesRangeAndGraphPoints) {
    ReadingHistory h;
    h.SetSource(9, "k10temp Tctl", "automatic");
    const char* script[] = {
        "45 \xF8"
        "C",
        "47 \xF8"
        "C",
        "n/a",
        "41 \xF8"
        "C",
        "52 \xF8"
        "C",
        "50 \xF8"
        "C"};
    // The n/a is recorded as a point of its own, so six texts give six points, but it moves
    // neither lowest nor highest.
    for (const char* t : script) h.Record(9, t);
    const HistoryView v = h.View(9, 600);
    EXPECT_EQ(v.name, "Temp1");
    EXPECT_EQ(v.source, "k10temp Tctl");
    EXPECT_EQ(v.lowest,
              "41 \xF8"
              "C");
    EXPECT_EQ(v.highest,
              "52 \xF8"
              "C");
    ASSERT_EQ(v.recent.size(), 6u);
    EXPECT_FLOAT_EQ(v.recent[0], 45);
    EXPECT_FALSE(std::isfinite(v.recent[2]));
    EXPECT_FLOAT_EQ(v.recent[5], 50);
    // The last three only, oldest first.
    const HistoryView last = h.View(9, 3);
    // Of 45, 47, n/a, 41, 52, 50 the last three remain, so index 0 is 41.
    ASSERT_EQ(last.recent.size(), 3u);
    EXPECT_FLOAT_EQ(last.recent[0], 41);
    EXPECT_FLOAT_EQ(last.recent[2], 50);
    // The graph of the scripted run in a 51 x 12 box: a gap at the n/a.
    auto runs = pm::TipGraphRuns(v.recent, 51, 12, 0, 0);
    // Six points across 51 columns lie 50 / 5 = 10 apart. The n/a at index 2 ends the first run (x
    // 0 and 10), and the second starts at index 3, x 30. Rows count upwards from the lowest value:
    // 41 to 52 spans rows 0 to 11.
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), 2u);
    ASSERT_EQ(runs[1].size(), 3u);
    EXPECT_EQ(runs[0][0].x, 0);
    EXPECT_EQ(runs[1][0].x, 30);
    EXPECT_EQ(runs[1][0].y, 0);   // 41, the lowest
    EXPECT_EQ(runs[1][1].y, 11);  // 52, the highest
    EXPECT_EQ(runs[1][2].x, 50);
}

TEST(ReadingHistory, TheRingHoldsTenMinutesAtTheShortestRefreshAndNoMore) {
    ReadingHistory h;
    // Fifty readings too many push out the fifty oldest, 1000 to 1049, so the ring then starts at
    // 1050. No source is set first: Record does not need one.
    for (int i = 0; i < HISTORY_POINTS + 50; ++i) h.Record(6, std::to_string(1000 + i) + " rpm");
    const HistoryView v = h.View(6, 100000);
    ASSERT_EQ(v.recent.size(), size_t(HISTORY_POINTS));
    EXPECT_FLOAT_EQ(v.recent.front(), 1050);
    EXPECT_FLOAT_EQ(v.recent.back(), float(1000 + HISTORY_POINTS + 49));
    EXPECT_EQ(v.lowest, "1000 rpm");  // the range is since start, not of the ring
    // Ten minutes are 600 s: a refresh of 2000 ms gives 300 points and 10000 ms gives 60. At 100
    // ms it would be 6000, which is held at 600, and 0 must give the same bound instead of a
    // division by zero.
    struct Case {
        unsigned refreshMs;
        size_t points;
    } cases[] = {{1000, 600}, {2000, 300}, {10000, 60}, {100, 600}, {0, 600}};
    for (const Case& c : cases) EXPECT_EQ(HistoryPointsFor(c.refreshMs), c.points) << c.refreshMs;
}

TEST(ReadingHistory, ANewSourceStartsTheSlotAnewAndANewOriginDoesNot) {
    // Only the source text decides whether old points still belong to the slot. With another
    // sensor behind it, both points and range must go, or Tctl's 45 would count in Composite's
    // range.
    ReadingHistory h;
    h.SetSource(9, "k10temp Tctl", "automatic");
    h.Record(9,
             "45 \xF8"
             "C");
    h.SetSource(9, "k10temp Tctl", "chosen");
    EXPECT_EQ(h.View(9, 10).recent.size(), 1u);
    EXPECT_EQ(h.View(9, 10).origin, "chosen");
    h.SetSource(9, "nvme Composite", "chosen");
    const HistoryView v = h.View(9, 10);
    EXPECT_TRUE(v.recent.empty());
    EXPECT_TRUE(v.lowest.empty());
}

TEST(ReadingTip, SourcesAndTextAsTheUserReadsThem) {
    // The short text takes the chip's name up to its first hyphen and the label, not the feature
    // name temp1. On the kernel chip a null source reads as none; the legacy chips need no source
    // and are named by kind and slot.
    SlotSource k{"k10temp-pci-00c3", "temp1", "Tctl", KernelSlotOrigin::AUTOMATIC, {}};
    EXPECT_EQ(SlotSourceText(CHIP_KERNEL, 9, &k), "k10temp Tctl");
    EXPECT_EQ(SlotSourceText(CHIP_KERNEL, 9, nullptr), "none");
    EXPECT_EQ(SlotSourceText(CHIP_WINBOND, 0, nullptr), "Winbond-class VCore");
    EXPECT_EQ(SlotSourceText(CHIP_VIA, 10, nullptr), "VIA Temp2");
    HistoryView v;
    v.name = "Temp1";
    v.source = "k10temp Tctl";
    v.origin = "chosen";
    EXPECT_EQ(ReadingTipText(v), "Temp1: k10temp Tctl (chosen)\nNo reading yet");
    // The range line depends on these texts: while they are empty the tip says that there is no
    // reading yet. An empty origin drops the brackets as well.
    v.lowest = "41 C";
    v.highest = "52 C";
    v.origin.clear();
    EXPECT_EQ(ReadingTipText(v), "Temp1: k10temp Tctl\nLowest 41 C, highest 52 C");
}

}  // namespace
