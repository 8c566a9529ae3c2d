/*
 * Prints a snapshot as one line per channel after a line for the chip. FormatRawReadout takes the
 * slot values straight from the arrays, while FormatReadout uses ChannelText and so the monitor's
 * formatters. The channel's kind picks the array and its slot the element.
 */
#include "tools/readout_text.h"

#include <cstdio>

#include "monitor/reading_text.h"
#include "platform/pm/gfx/cp437.h"

// Any other kind is named "via", so a caller must have dealt with CHIP_NONE before.
const char* ChipName(ChipKind kind) {
    switch (kind) {
    case CHIP_WINBOND: return "winbond";
    case CHIP_KERNEL: return "kernel";
    default: return "via";
    }
}

std::string FormatRawReadout(ChipKind kind, const SensorReadings& r) {
    std::string text = std::string("chip\t") + ChipName(kind) + "\n";
    for (const ReadoutChannel& c : READOUT_CHANNELS) {
        char value[64];
        switch (c.kind) {
        case ReadoutChannel::VOLTS: std::snprintf(value, sizeof value, "%.6f", r.volts[c.slot]); break;
        // The braces refuse a narrowing conversion, so a slot type that does not fit unsigned
        // fails to compile.
        case ReadoutChannel::FAN: std::snprintf(value, sizeof value, "%u", unsigned{r.fans[c.slot]}); break;
        case ReadoutChannel::TEMP: std::snprintf(value, sizeof value, "%u", unsigned{r.temps[c.slot]}); break;
        }
        text += std::string(c.label) + "\t" + value + "\n";
    }
    return text;
}

std::string ChannelText(const ReadoutChannel& c, const SensorReadings& r) {
    std::string value;
    switch (c.kind) {
    case ReadoutChannel::VOLTS: value = FormatVoltage(r.volts[c.slot]); break;
    // FormatFan is given the fan's number from 1: slot 0 is fan 1.
    case ReadoutChannel::FAN: value = FormatFan(c.slot + 1, r.fans[c.slot]); break;
    case ReadoutChannel::TEMP: value = FormatTemperature(r.temps[c.slot]); break;
    }
    // The formatters' text is in code page 437, where a character above 0x7F is a single byte and
    // would not be valid UTF-8.
    return gfx::Cp437ToUtf8(value);
}

std::string FormatReadout(ChipKind kind, const SensorReadings& r) {
    std::string text = std::string("chip\t") + ChipName(kind) + "\n";
    for (const ReadoutChannel& c : READOUT_CHANNELS) text += std::string(c.label) + "\t" + ChannelText(c, r) + "\n";
    return text;
}
