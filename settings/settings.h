// The settings record: everything the user can configure, in one program-wide
// instance. The first three groups of fields are kept in the profile as the
// byte images of fixed layouts (Options 16 bytes, WindowPos 4, CheckedBoxes
// 36, little-endian), so their order and sizes are a file format.
//
// The user-interface thread is the only writer; the monitor thread reads the
// limits, optionFlags and fanDivisor without a lock. Such words are read and
// written whole through ReadSetting and WriteSetting.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "resources/resource_ids.h"

// optionFlags bits. Bit 0 and bits 8 to 15 carry no meaning and are kept as
// they are.
inline constexpr uint16_t OPT_TITLEBAR = 0x0002;
inline constexpr uint16_t OPT_ALWAYS_ON_TOP = 0x0004;
inline constexpr uint16_t OPT_CELSIUS = 0x0008;
inline constexpr uint16_t OPT_VIEW_VOLTAGES = 0x0010;
inline constexpr uint16_t OPT_VIEW_FANS = 0x0020;
inline constexpr uint16_t OPT_VIEW_TEMPERATURES = 0x0040;
inline constexpr uint16_t OPT_VIEW_FANS_TEMP = 0x0080;
// All four view bits; when all are clear the view is "All".
inline constexpr uint16_t OPT_VIEW_MASK = 0x00F0;

// Alarm check box state of one channel: 3 bytes, no padding. The record is
// packed, so id is read and assigned by value: never bind a reference or a
// pointer to it (gtest's EXPECT_EQ binds references; compare uint16_t(box.id)).
#pragma pack(push, 1)
struct CheckedBox {
    uint16_t id;      // control id of the channel's check box in the main window
    uint8_t checked;  // 1: the channel's audible alarm is on
};
#pragma pack(pop)
static_assert(sizeof(CheckedBox) == 3);

inline constexpr int CHECKED_BOX_COUNT = 12;
// The first check box id; entry k (0..11) is created with id CHECKED_BOX_FIRST_ID + k.
inline constexpr uint16_t CHECKED_BOX_FIRST_ID = CHK_FAN1;
static_assert(CHECKED_BOX_FIRST_ID + CHECKED_BOX_COUNT - 1 == CHK_TEMP3);

struct Settings {
    // Options block, 16 bytes.
    uint16_t reserved1;         // nothing reads or changes it
    uint16_t refreshInterval;   // refresh timer period, milliseconds
    uint16_t voltageLimit;      // allowed voltage deviation, tenths of a percent
    uint16_t rpmLimit;          // allowed fan speed deviation, percent
    uint16_t reserved2;         // nothing acts on it
    uint16_t temperatureLimit;  // temperature alarm threshold, degrees Celsius
    uint16_t sliderSelect;      // radio button last chosen in the setup dialog
    uint16_t optionFlags;       // OPT_ bits
    // WindowPos block, 4 bytes: the frame's lower-left corner in screen pixels.
    int16_t windowX;
    int16_t windowY;
    // CheckedBoxes block, 36 bytes, in channel order Fan1..Fan3, VCore..M12V, Temp1..Temp3.
    CheckedBox checkedBoxes[CHECKED_BOX_COUNT];
    // Run-time only.
    uint8_t startHidden;  // show the frame hidden at first
    uint16_t fanDivisor;  // fan speeds are divided by it for display; never 0
    uint8_t saveOnExit;   // the profile is written at exit only when 1
};

inline constexpr size_t OPTIONS_OFFSET = 0;
inline constexpr size_t OPTIONS_SIZE = 16;
inline constexpr size_t WINDOW_POS_OFFSET = 16;
inline constexpr size_t WINDOW_POS_SIZE = 4;
inline constexpr size_t CHECKED_BOXES_OFFSET = 20;
inline constexpr size_t CHECKED_BOXES_SIZE = 36;

static_assert(std::is_standard_layout_v<Settings>);
static_assert(alignof(Settings) >= std::atomic_ref<uint16_t>::required_alignment);
static_assert(offsetof(Settings, reserved1) == OPTIONS_OFFSET + 0);
static_assert(offsetof(Settings, refreshInterval) == OPTIONS_OFFSET + 2);
static_assert(offsetof(Settings, voltageLimit) == OPTIONS_OFFSET + 4);
static_assert(offsetof(Settings, rpmLimit) == OPTIONS_OFFSET + 6);
static_assert(offsetof(Settings, reserved2) == OPTIONS_OFFSET + 8);
static_assert(offsetof(Settings, temperatureLimit) == OPTIONS_OFFSET + 10);
static_assert(offsetof(Settings, sliderSelect) == OPTIONS_OFFSET + 12);
static_assert(offsetof(Settings, optionFlags) == OPTIONS_OFFSET + 14);
static_assert(offsetof(Settings, windowX) == WINDOW_POS_OFFSET + 0);
static_assert(offsetof(Settings, windowY) == WINDOW_POS_OFFSET + 2);
static_assert(offsetof(Settings, checkedBoxes) == CHECKED_BOXES_OFFSET);
static_assert(sizeof(Settings::checkedBoxes) == CHECKED_BOXES_SIZE);
static_assert(offsetof(Settings, startHidden) == CHECKED_BOXES_OFFSET + CHECKED_BOXES_SIZE);

// The one settings record.
extern Settings settings;

// Fills every field with its default. Runs once at program initialisation.
void SetDefaults();

// Display conversion wherever a Celsius value is shown in Fahrenheit:
// (c * 9) / 5 + 32 in unsigned 16-bit arithmetic, the product taken modulo
// 65536 and the division truncating (60 gives 140, 33 gives 91).
inline uint16_t CelsiusToFahrenheit(uint16_t degrees) {
    uint16_t product = uint16_t(degrees * 9u);
    return uint16_t(product / 5u + 32u);
}

// A word of the record read or written whole (relaxed order), for the fields
// that one thread writes while another reads them.
inline uint16_t ReadSetting(const uint16_t& field) {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(field)).load(std::memory_order_relaxed);
}
inline void WriteSetting(uint16_t& field, uint16_t value) {
    std::atomic_ref<uint16_t>(field).store(value, std::memory_order_relaxed);
}
inline bool OptionSet(uint16_t bits) { return (ReadSetting(settings.optionFlags) & bits) != 0; }

// The shortest refresh timer period. refreshInterval is stored and shown as
// loaded, however small; the timer runs at least this long between ticks, so
// a 0 or a tiny value from a hand-edited profile cannot flood the queue.
inline constexpr uint16_t REFRESH_PERIOD_MIN = 100;
// The period to start the refresh timer with, in milliseconds.
inline uint16_t RefreshTimerPeriod() {
    uint16_t interval = ReadSetting(settings.refreshInterval);
    return interval < REFRESH_PERIOD_MIN ? REFRESH_PERIOD_MIN : interval;
}

// Byte images of the persisted blocks, little-endian whatever the host.
using OptionsImage = std::array<uint8_t, OPTIONS_SIZE>;
using WindowPosImage = std::array<uint8_t, WINDOW_POS_SIZE>;
using CheckedBoxesImage = std::array<uint8_t, CHECKED_BOXES_SIZE>;

OptionsImage OptionsBytes(const Settings& s);
WindowPosImage WindowPosBytes(const Settings& s);
CheckedBoxesImage CheckedBoxesBytes(const Settings& s);
// Replace the block's fields with the image, every byte as it stands.
void SetOptionsBytes(Settings& s, const OptionsImage& image);
void SetWindowPosBytes(Settings& s, const WindowPosImage& image);
void SetCheckedBoxesBytes(Settings& s, const CheckedBoxesImage& image);
