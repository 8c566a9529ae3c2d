// Where each slot's reading comes from: the kernel's sensors name the chip,
// the feature and its label; the Winbond-class chip and the VIA monitor name
// none, so their sources are empty.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "sensors/kernel_readout.h"
#include "sensors/sensor_readings.h"

// One source per channel, in the order of READOUT_CHANNELS.
using ReadoutSources = std::array<SlotSource, 12>;

// The sources of the selected chip's slots (empty ones for a chip of
// another kind than kind, or a slot nothing fills).
ReadoutSources SelectedReadoutSources(ChipKind kind);

// Whether the channel (an index into READOUT_CHANNELS) is read at all: every
// slot of the Winbond-class chip, the VIA monitor's five voltages, two fans
// and three temperatures, and the kernel's slots that a feature fills (those
// with a source).
bool ChannelIsRead(ChipKind kind, size_t channel, const ReadoutSources& sources);

// A field of a --sources line: backslash, TAB and line feed as "\\", "\t"
// and "\n", so that a label can neither split its line nor add fields.
std::string SourcesField(std::string_view text);

// torvis-read --sources: "SLOT\tCHIP\tFEATURE\tLABEL\tORIGIN\n" for each
// filled slot, in the order of the readout's lines, each field through
// SourcesField, ORIGIN "chosen" (in the Sources dialog), "labelled" (by
// sensors.conf) or "automatic"; a slot chosen to stay empty has empty fields
// and "chosen". Empty for the chips read directly.
std::string FormatSources();
