/*
 * Checks the settings record in memory: the defaults of the values that are not stored, the
 * conversion of its blocks to and from byte images, access to single words, and the lower bound of
 * the refresh timer. The images are what the profile stores, so their byte order and layout are
 * pinned with literal bytes, and a round trip then shows that nothing is lost on the way back.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The persisted defaults are checked by what the profile holds after a first
// run (profile_test.cpp); these are the run-time-only values, which no profile
// holds.
TEST(Settings, RunTimeDefaultsOfAFirstRun) {
    // Filled with garbage first, so a field that SetDefaults misses does not pass by being zero
    // already.
    std::memset(&settings, 0xA5, sizeof settings);
    SetDefaults();
    EXPECT_EQ(settings.startHidden, 0);
    EXPECT_EQ(settings.fanDivisor, 1);
    EXPECT_EQ(settings.saveOnExit, 1);
    EXPECT_EQ(RefreshTimerPeriod(), 2000u) << "the refresh timer ticks every 2 s";
    EXPECT_TRUE(OptionSet(OPT_TITLEBAR));
    EXPECT_TRUE(OptionSet(OPT_CELSIUS));
    EXPECT_FALSE(OptionSet(OPT_ALWAYS_ON_TOP));
    EXPECT_EQ(settings.optionFlags & OPT_VIEW_MASK, 0) << "view All";
}

TEST(Settings, ByteImagesAreLittleEndianInLayoutOrder) {
    Settings s{};
    s.reserved1 = 0x0102;
    s.refreshInterval = 0x0304;
    s.voltageLimit = 0x0506;
    s.rpmLimit = 0x0708;
    s.reserved2 = 0x090A;
    s.temperatureLimit = 0x0B0C;
    s.sliderSelect = 0x0D0E;
    s.optionFlags = 0xFF0F;
    s.windowX = -2;
    s.windowY = 0x1234;
    // The low byte of each id is the entry's index and the high byte is A0, so swapped bytes or
    // entries in the wrong place show below.
    for (int k = 0; k < CHECKED_BOX_COUNT; ++k) s.checkedBoxes[k] = {uint16_t(0xA000 + k), uint8_t(k % 2)};

    OptionsImage options = OptionsBytes(s);
    const OptionsImage expectedOptions = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07,
                                          0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x0F, 0xFF};
    EXPECT_EQ(options, expectedOptions);
    // -2 is 0xFFFE as a 16-bit word, hence FE FF with the low byte first.
    EXPECT_EQ(WindowPosBytes(s), (WindowPosImage{0xFE, 0xFF, 0x34, 0x12}));
    CheckedBoxesImage boxes = CheckedBoxesBytes(s);
    for (int k = 0; k < CHECKED_BOX_COUNT; ++k) {
        EXPECT_EQ(boxes[3 * k], k);
        EXPECT_EQ(boxes[3 * k + 1], 0xA0);
        EXPECT_EQ(boxes[3 * k + 2], k % 2);
    }

    // Round trip into a fresh record, every byte as it stands.
    Settings t{};
    SetOptionsBytes(t, options);
    SetWindowPosBytes(t, WindowPosBytes(s));
    SetCheckedBoxesBytes(t, boxes);
    // Compares up to the end of the checked boxes; the run-time fields are not part of any image.
    EXPECT_EQ(std::memcmp(&s, &t, CHECKED_BOXES_OFFSET + CHECKED_BOXES_SIZE), 0);
    EXPECT_EQ(t.windowX, -2);
}

TEST(Settings, ImagesCarryEveryBitUnchanged) {
    OptionsImage options;
    CheckedBoxesImage boxes;
    // An odd factor gives every position its own byte value, so a dropped or exchanged byte cannot
    // go unnoticed. The checked bytes also get values other than 0 and 1, which must pass
    // unchanged.
    for (size_t i = 0; i < options.size(); ++i) options[i] = uint8_t(0xF0 ^ (i * 37));
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = uint8_t(0x0F ^ (i * 53));
    Settings s{};
    SetOptionsBytes(s, options);
    SetCheckedBoxesBytes(s, boxes);
    EXPECT_EQ(OptionsBytes(s), options);
    EXPECT_EQ(CheckedBoxesBytes(s), boxes);
}

TEST(Settings, SharedWordsAreReadAndWrittenWhole) {
    SetDefaults();
    WriteSetting(settings.voltageLimit, 77);
    EXPECT_EQ(ReadSetting(settings.voltageLimit), 77);
    EXPECT_EQ(settings.voltageLimit, 77);
    EXPECT_TRUE(OptionSet(OPT_CELSIUS));
    EXPECT_FALSE(OptionSet(OPT_ALWAYS_ON_TOP));
}

TEST(Settings, RefreshTimerPeriodHasAFloorButTheValueStays) {
    SetDefaults();
    const struct {
        uint16_t interval, period;
    } cases[] = {{2000, 2000}, {0, 100}, {1, 100}, {99, 100}, {100, 100}, {101, 101}, {65535, 65535}};
    for (const auto& c : cases) {
        // The floor of 100 applies to the returned period: an interval of 0 gives 100, yet the
        // field still reads 0 afterwards.
        settings.refreshInterval = c.interval;
        EXPECT_EQ(RefreshTimerPeriod(), c.period) << c.interval;
        EXPECT_EQ(settings.refreshInterval, c.interval);
    }
}

}  // namespace
