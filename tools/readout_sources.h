// Where each slot's reading comes from, for a chip kind whose readout names
// it (the kernel's sensors: the chip, the feature and its label). The
// Winbond-class chip and the VIA monitor name none: their sources are empty.
#pragma once

#include <array>
#include <string>

#include "sensors/sensor_readings.h"

struct SlotSource {
    std::string chip;     // "nct6775-isa-0290"
    std::string feature;  // "in0"
    std::string label;    // "Vcore", as sensors.conf may set it
    bool Empty() const { return chip.empty() && feature.empty() && label.empty(); }
};

// One source per channel, in the order of READOUT_CHANNELS.
using ReadoutSources = std::array<SlotSource, 12>;

// The sources of the slots of the chip that kind names, as the last snapshot
// filled them.
ReadoutSources SelectedReadoutSources(ChipKind kind);
