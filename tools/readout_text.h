// The texts torvis-read prints for one snapshot.
#pragma once

#include <string>

#include "sensors/sensor_readings.h"

// The channels in the order the monitor cycle visits them: fans,
// temperatures, voltages.
struct ReadoutChannel {
    const char* label;
    enum Kind { VOLTS, FAN, TEMP } kind;
    int slot;  // element of volts, fans or temps
};
inline constexpr ReadoutChannel READOUT_CHANNELS[12] = {
    {"Fan1", ReadoutChannel::FAN, 0},    {"Fan2", ReadoutChannel::FAN, 1},   {"Fan3", ReadoutChannel::FAN, 2},
    {"Temp1", ReadoutChannel::TEMP, 0},  {"Temp2", ReadoutChannel::TEMP, 1}, {"Temp3", ReadoutChannel::TEMP, 2},
    {"VCore", ReadoutChannel::VOLTS, 0}, {"3_3V", ReadoutChannel::VOLTS, 1}, {"5V", ReadoutChannel::VOLTS, 2},
    {"M5V", ReadoutChannel::VOLTS, 3},   {"12V", ReadoutChannel::VOLTS, 4},  {"M12V", ReadoutChannel::VOLTS, 5},
};

// "winbond", "via" or "kernel".
const char* ChipName(ChipKind kind);

// "chip\tNAME\n", then "LABEL\tVALUE\n" per channel: volts with six
// decimals, fans and temperatures as the unsigned slot value.
std::string FormatRawReadout(ChipKind kind, const SensorReadings& r);

// The text the main window shows for the channel with the current settings,
// in UTF-8.
std::string ChannelText(const ReadoutChannel& channel, const SensorReadings& r);

// "chip\tNAME\n", then "LABEL\tTEXT\n" per channel: the text the main window
// shows for the channel with the current settings, in UTF-8.
std::string FormatReadout(ChipKind kind, const SensorReadings& r);
