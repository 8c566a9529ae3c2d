// torvis-read: select the chip as start-up does, take one snapshot, print it.
#pragma once

#include <ostream>

// The whole program; the result is its exit status (0 readout, 1 no chip,
// 2 bad option, scenario or sensors configuration).
int RunTorvisRead(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
