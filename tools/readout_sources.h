// torvis-read --sources: where each filled slot's reading comes from.
#pragma once

#include <string>

// "SLOT\tCHIP\tFEATURE\tLABEL\n" for each filled slot of the selected chip
// with a source (the kernel's sensors), in the order of the readout's lines;
// empty for the chips read directly.
std::string FormatSources();
