// One snapshot of all twelve sensor channels, and which chip supplies them.
#pragma once

#include <cstdint>

// Marks a voltage slot without a reading; shown as "n/a".
inline constexpr double VOLTS_NOT_AVAILABLE = 1024.0;
// Marks a stalled or absent fan; shown as "n/a".
inline constexpr uint16_t FAN_NOT_AVAILABLE = 0xFFFF;

// Channel n (counted from 1, as the labels and check boxes count them) lives
// in element n - 1: volts[0] is "VCore", fans[0] is "Fan1", temps[0] is "Temp1".
struct SensorReadings {
    double volts[6];    // VCore 3_3V 5V M5V 12V M12V, in volts
    uint16_t fans[3];   // Fan1 Fan2 Fan3, revolutions per minute
    uint16_t temps[3];  // Temp1 Temp2 Temp3, whole degrees Celsius, read as unsigned
};
static_assert(sizeof(SensorReadings) == 6 * 8 + 3 * 2 + 3 * 2 + 4, "six doubles, then six words");

using ChipKind = uint8_t;
inline constexpr ChipKind CHIP_NONE = 0;
inline constexpr ChipKind CHIP_WINBOND = 1;
inline constexpr ChipKind CHIP_VIA = 2;
inline constexpr ChipKind CHIP_KERNEL = 3;  // the kernel's hwmon sensors, through libsensors

// Set once at start-up, never changed afterwards.
extern ChipKind chipKind;
