// A channel's reading as a number in its unit, for machine-readable outputs
// and the alarm command: volts, revolutions per minute, degrees Celsius. A
// reading is available exactly when the main window shows it as a number,
// not as "n/a".
#pragma once

#include <string>

#include "sensors/sensor_readings.h"

enum class ReadingKind { VOLTAGE, FAN, TEMPERATURE };

struct ReadingValue {
    bool available;
    double value;  // in ReadingUnit(kind); 0 when not available
};

// slot is the element of volts, fans or temps (0-based).
ReadingValue ChannelValue(ReadingKind kind, const SensorReadings& readings, int slot);

// "voltage", "fan", "temperature".
const char* ReadingKindWord(ReadingKind kind);
// "V", "rpm", "°C" (UTF-8).
const char* ReadingUnit(ReadingKind kind);

// The value rounded to six decimals, as torvis-read --raw prints volts, with
// trailing zeros dropped: "3.296", "4500", "-12.00096", "0" (also for a value
// that rounds to minus zero). Far finer than any chip's resolution.
std::string FormatReadingNumber(double value);
