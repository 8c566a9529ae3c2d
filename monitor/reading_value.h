// A channel's reading as a number in its unit, for machine-readable outputs
// and the alarm command: volts, revolutions per minute, degrees Celsius. A
// reading is available exactly when the main window shows it as a number,
// not as "n/a".
#pragma once

#include <string>

#include "sensors/sensor_readings.h"

enum class ReadingKind { Voltage, Fan, Temperature };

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

// The shortest decimal that reads back as the same double: "3.296", "4500",
// "-12.00096", "0". No exponent for the values a channel can hold.
std::string FormatReadingNumber(double value);
