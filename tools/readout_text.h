// The texts torvis-read prints for one snapshot.
#pragma once

#include <string>

#include "sensors/sensor_readings.h"

// The channels in the order the monitor cycle visits them: fans,
// temperatures, voltages.
struct ReadoutChannel {
    const char* label;
    enum Kind { Volts, Fan, Temp } kind;
    int slot;  // element of volts, fans or temps
};
inline constexpr ReadoutChannel READOUT_CHANNELS[12] = {
    {"Fan1", ReadoutChannel::Fan, 0},    {"Fan2", ReadoutChannel::Fan, 1},   {"Fan3", ReadoutChannel::Fan, 2},
    {"Temp1", ReadoutChannel::Temp, 0},  {"Temp2", ReadoutChannel::Temp, 1}, {"Temp3", ReadoutChannel::Temp, 2},
    {"VCore", ReadoutChannel::Volts, 0}, {"3_3V", ReadoutChannel::Volts, 1}, {"5V", ReadoutChannel::Volts, 2},
    {"M5V", ReadoutChannel::Volts, 3},   {"12V", ReadoutChannel::Volts, 4},  {"M12V", ReadoutChannel::Volts, 5},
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
