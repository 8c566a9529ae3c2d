// Where each slot's reading comes from: the kernel's sensors name the chip,
// the feature and its label; the Winbond-class chip and the VIA monitor name
// none, so their sources are empty.
#pragma once

#include <array>
#include <string>

#include "sensors/kernel_readout.h"
#include "sensors/sensor_readings.h"

// One source per channel, in the order of READOUT_CHANNELS.
using ReadoutSources = std::array<SlotSource, 12>;

// The sources of the selected chip's slots (empty ones for a chip of
// another kind than kind, or a slot nothing fills).
ReadoutSources SelectedReadoutSources(ChipKind kind);

// torvis-read --sources: "SLOT\tCHIP\tFEATURE\tLABEL\tORIGIN\n" for each
// filled slot, in the order of the readout's lines, ORIGIN "chosen" (in the
// Sources dialog), "labelled" (by sensors.conf) or "automatic"; a slot chosen
// to stay empty has empty fields and "chosen". Empty for the chips read
// directly.
std::string FormatSources();
