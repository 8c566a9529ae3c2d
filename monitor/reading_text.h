// Reading texts and limit alarms: turns one channel reading into the text the
// main window shows in place of the channel's label, and judges whether the
// reading is in alarm. Voltages and fans are judged relative to a baseline
// snapshot that follows the live readings until the fans have settled;
// temperatures against the absolute limit of the settings.
//
// Texts are 8-bit strings in code page 437 (the degree sign is byte 0xF8).
// Nothing here touches a window or reports an error.
#pragma once

#include <cstdint>
#include <string>

#include "sensors/sensor_readings.h"
#include "settings/settings.h"

// Highest temperature shown as a number; an alarm needs a temperature below it.
inline constexpr uint16_t TEMP_SHOWN_MAX = 120;
// A fan reading at or above it counts as unsettled.
inline constexpr uint16_t FAN_SETTLE_RPM_MAX = 18000;
// A fan reading that differs from the same fan's reading before by more than
// this percentage counts as unsettled.
inline constexpr int32_t FAN_SETTLE_PERCENT = 40;
// Consecutive settled fan readings (or cycles without any fan reading) that
// end learning.
inline constexpr uint16_t FAN_SETTLE_READINGS = 10;

// The code page 437 degree sign.
inline constexpr char DEGREE_SIGN = '\xF8';

// The reference snapshot of the relative alarms and its learning state.
struct AlarmBaseline {
    SensorReadings reference;  // channel n of a new reading is compared with slot n here
    bool learning;             // reference still follows every new snapshot
    uint16_t lastFan[3];       // each fan's speed last seen by the settle test
    uint16_t stableCount;      // consecutive fan readings that passed the settle test
};

// The one baseline. BeginBaseline runs on the user-interface thread before the
// first monitor cycle is released; after that only the monitor thread uses it.
extern AlarmBaseline alarmBaseline;

// Starts learning and reads a fresh snapshot into the reference with the
// readout that chipKind selects.
void BeginBaseline();
// While learning, copies the whole snapshot into the reference; a snapshot
// without any fan reading counts as one settled reading, so that a board
// without fans ends learning too. Called once a cycle before any channel of
// the cycle is formatted or judged.
void FollowSnapshot(const SensorReadings& snapshot);

// "+3.30 V", "-12.10 V", "0.00 V", "-0.00 V" for small negatives, "n/a" for
// VOLTS_NOT_AVAILABLE. v x 100 truncates toward zero, as all real arithmetic
// of the readings does; its rounding to two decimals goes to the nearest, an
// exact half to even. Neither depends on the thread's rounding mode.
std::string FormatVoltage(double volts);
// "2250 rpm": the speed divided by fanDivisor; "n/a" for FAN_NOT_AVAILABLE.
// While learning, first runs the settle test on the raw speed of fan channel
// (1..3), which compares it with that fan's own previous reading.
std::string FormatFan(int channel, uint16_t speed);
// The whole degrees Celsius a temperature slot holds, when it holds a
// reading. The legacy chips' word is unsigned and shown up to TEMP_SHOWN_MAX
// (their unconnected inputs read 127 or 255, and a VIA reading below zero
// arrives above it); the kernel's sensors give a signed word, any value but
// KERNEL_TEMP_NOT_AVAILABLE, since the kernel tells an absent or faulty
// sensor apart itself.
bool SlotTemperature(uint16_t word, int& celsius);
// Degrees Fahrenheit of a signed Celsius reading, truncated toward zero as
// all real arithmetic of the readings is: -5 gives 23, -1 gives 30.
int SignedCelsiusToFahrenheit(int celsius);

// "45 \xF8C" or "113 \xF8F" by OPT_CELSIUS, "-5 \xF8C" or "130 \xF8C" from
// the kernel's sensors; "n/a" when SlotTemperature finds no reading.
std::string FormatTemperature(uint16_t degrees);
// CelsiusToFahrenheit comes with the settings record (settings/settings.h).

// Channel numbers count from 1 (VCore is voltage 1, Fan1 is fan 1); a number
// outside the channel range is never in alarm. A fan that stood still when
// the baseline was taken (only the kernel's sensors report 0 rpm) is in
// alarm only when its reading is lost, never for standing still or starting.
// A temperature is in alarm above the limit: from the legacy chips below
// TEMP_SHOWN_MAX only, from the kernel's sensors however high.
bool VoltageAlarm(int channel, double volts);  // channel 1..6
bool FanAlarm(int channel, uint16_t speed);    // channel 1..3
bool TemperatureAlarm(uint16_t degrees);

// A label colour as red, green and blue components.
struct ColourRgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    // 0x00RRGGBB, the packed form of a presentation-parameter colour.
    constexpr uint32_t Packed() const { return (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue; }
    friend constexpr bool operator==(ColourRgb, ColourRgb) = default;
};
inline constexpr ColourRgb ALARM_COLOUR_ON{255, 0, 0};
inline constexpr ColourRgb ALARM_COLOUR_OFF{0, 0, 0};

// Red when the alarm is on, black when it is off.
ColourRgb AlarmColour(bool alarm);
