/*
 * Holds the settings record, fills in its defaults and converts its persisted blocks to and from
 * little-endian byte images. Words shared with the monitor thread pass through ReadSetting and
 * WriteSetting in both directions. The fields after the check boxes are in no image, so they keep
 * their values across a load.
 */
#include "settings/settings.h"

Settings settings;

// Must run before LoadSettings, which reads the profile over the current values: whatever the
// profile lacks stays as set here.
void SetDefaults() {
    // reserved1 keeps its initial value.
    WriteSetting(settings.optionFlags, OPT_TITLEBAR | OPT_CELSIUS);
    WriteSetting(settings.refreshInterval, 2000);
    // In tenths of a percent, so 5 allows a deviation of 0.5 percent.
    WriteSetting(settings.voltageLimit, 5);
    WriteSetting(settings.rpmLimit, 20);
    WriteSetting(settings.reserved2, 50);
    WriteSetting(settings.temperatureLimit, 60);
    WriteSetting(settings.sliderSelect, 5016);
    settings.windowX = 100;
    settings.windowY = 100;
    settings.startHidden = 0;
    WriteSetting(settings.fanDivisor, 1);
    settings.saveOnExit = 1;
    for (int k = 0; k < CHECKED_BOX_COUNT; ++k) {
        settings.checkedBoxes[k].checked = 0;
        settings.checkedBoxes[k].id = uint16_t(CHECKED_BOX_FIRST_ID + k);
    }
}

namespace {

// Low byte first: 2000 (0x07D0) is stored as D0 07.
void PutWord(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

uint16_t GetWord(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

// The Options block's words in layout order.
constexpr uint16_t Settings::*OPTION_WORDS[OPTIONS_SIZE / 2] = {
    &Settings::reserved1, &Settings::refreshInterval,  &Settings::voltageLimit, &Settings::rpmLimit,
    &Settings::reserved2, &Settings::temperatureLimit, &Settings::sliderSelect, &Settings::optionFlags,
};

}  // namespace

OptionsImage OptionsBytes(const Settings& s) {
    OptionsImage image{};
    // Word w fills bytes 2w and 2w + 1, so refreshInterval, word 1, lands in bytes 2 and 3.
    for (size_t w = 0; w < std::size(OPTION_WORDS); ++w) PutWord(&image[2 * w], ReadSetting(s.*OPTION_WORDS[w]));
    return image;
}

void SetOptionsBytes(Settings& s, const OptionsImage& image) {
    for (size_t w = 0; w < std::size(OPTION_WORDS); ++w) WriteSetting(s.*OPTION_WORDS[w], GetWord(&image[2 * w]));
}

WindowPosImage WindowPosBytes(const Settings& s) {
    WindowPosImage image{};
    PutWord(&image[0], uint16_t(s.windowX));
    PutWord(&image[2], uint16_t(s.windowY));
    return image;
}

void SetWindowPosBytes(Settings& s, const WindowPosImage& image) {
    // The cast back to signed restores negative coordinates: -1 is stored as FF FF and returns as
    // -1.
    s.windowX = int16_t(GetWord(&image[0]));
    s.windowY = int16_t(GetWord(&image[2]));
}

CheckedBoxesImage CheckedBoxesBytes(const Settings& s) {
    CheckedBoxesImage image{};
    for (int k = 0; k < CHECKED_BOX_COUNT; ++k) {
        // Entries are 3 bytes apart: entry 2 has its id in bytes 6 and 7 and its state in byte 8.
        PutWord(&image[3 * k], s.checkedBoxes[k].id);
        image[3 * k + 2] = s.checkedBoxes[k].checked;
    }
    return image;
}

void SetCheckedBoxesBytes(Settings& s, const CheckedBoxesImage& image) {
    for (int k = 0; k < CHECKED_BOX_COUNT; ++k) {
        // The id is loaded too, replacing the one SetDefaults assigned.
        s.checkedBoxes[k].id = GetWord(&image[3 * k]);
        s.checkedBoxes[k].checked = image[3 * k + 2];
    }
}
