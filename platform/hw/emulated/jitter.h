// The small wander of physically set values on an emulated chip: now and
// then a register reads one raw step above or below the value it was set to.
#pragma once

#include <cstdint>

class Jitter {
public:
    explicit Jitter(uint32_t seed = 0x2545F491u) : state_(seed ? seed : 1) {}

    // The value a jittered register reads: base moved by its offset, which
    // itself changes on about one read in six, to one step below, none or one
    // step above (upwardOnly: none or one step above, so that two readings
    // never lie more than one step apart). The ends 0 and 255 (a stalled or
    // absent channel) never move, and a moved value stays inside 1..254.
    uint8_t Read(uint8_t base, int8_t& offset, bool upwardOnly = false);

private:
    uint32_t Next();
    uint32_t state_;
};
