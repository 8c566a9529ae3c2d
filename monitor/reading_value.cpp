/*
 * Turns a slot of a snapshot into a plain number with an availability flag, and prints such
 * numbers independently of the caller's rounding mode. The markers for a missing reading are
 * filtered out here, so they do not reach an output as values.
 */
#include "monitor/reading_value.h"

#include <cfenv>
#include <cstdio>

#include "monitor/reading_text.h"

ReadingValue ChannelValue(ReadingKind kind, const SensorReadings& readings, int slot) {
    switch (kind) {
    case ReadingKind::VOLTAGE: {
        const double v = readings.volts[slot];
        return v == VOLTS_NOT_AVAILABLE ? ReadingValue{false, 0} : ReadingValue{true, v};
    }
    case ReadingKind::FAN: {
        const uint16_t s = readings.fans[slot];
        return s == FAN_NOT_AVAILABLE ? ReadingValue{false, 0} : ReadingValue{true, double(s)};
    }
    case ReadingKind::TEMPERATURE: {
        // The same rule as the window's text.
        int celsius;
        return SlotTemperature(readings.temps[slot], celsius) ? ReadingValue{true, double(celsius)}
                                                              : ReadingValue{false, 0};
    }
    }
    // Reached only by a kind outside the enumeration; it counts as not available.
    return {false, 0};
}

const char* ReadingKindWord(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::VOLTAGE: return "voltage";
    case ReadingKind::FAN: return "fan";
    case ReadingKind::TEMPERATURE: return "temperature";
    }
    return "";
}

const char* ReadingUnit(ReadingKind kind) {
    switch (kind) {
    case ReadingKind::VOLTAGE: return "V";
    case ReadingKind::FAN: return "rpm";
    case ReadingKind::TEMPERATURE: return "\u00B0C";
    }
    return "";
}

std::string FormatReadingNumber(double value) {
    // The largest double has 309 digits before the point; with sign, point, six decimals and
    // terminator that makes 318 characters.
    char text[400];  // room for any double in fixed notation
    // To nearest, whatever rounding the calling thread has set.
    const int rounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
    std::snprintf(text, sizeof text, "%.6f", value);
    std::fesetround(rounding);
    std::string number(text);
    // The six decimals guarantee a point, which stops the trimming: "4500.000000" becomes "4500."
    // and keeps its own zeros, then loses the point.
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    // -0.0000001 prints as "-0.000000" and is trimmed to "-0".
    return number == "-0" ? "0" : number;
}
