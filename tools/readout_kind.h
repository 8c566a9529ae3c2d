// The reading kind of a torvis-read channel.
#pragma once

#include "monitor/reading_value.h"
#include "tools/readout_text.h"

// Maps a channel's kind to the monitor's ReadingKind; the last branch takes whatever is neither
// VOLTS nor FAN.
inline constexpr ReadingKind ChannelReadingKind(const ReadoutChannel& channel) {
    return channel.kind == ReadoutChannel::VOLTS ? ReadingKind::VOLTAGE
           : channel.kind == ReadoutChannel::FAN ? ReadingKind::FAN
                                                 : ReadingKind::TEMPERATURE;
}
