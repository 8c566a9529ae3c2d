// The reading kind of a torvis-read channel.
#pragma once

#include "monitor/reading_value.h"
#include "tools/readout_text.h"

inline constexpr ReadingKind ChannelReadingKind(const ReadoutChannel& channel) {
    return channel.kind == ReadoutChannel::Volts ? ReadingKind::Voltage
           : channel.kind == ReadoutChannel::Fan ? ReadingKind::Fan
                                                 : ReadingKind::Temperature;
}
