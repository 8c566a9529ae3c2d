/*
 * Makes a register's reading wander by an offset that the caller keeps between reads.
 */
#include "platform/hw/emulated/jitter.h"

// A zero state would stay zero for good, so the constructor turns a zero seed into 1.
uint32_t Jitter::Next() {
    // xorshift32: cheap, deterministic, good enough for a wandering reading.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

uint8_t Jitter::Read(uint8_t base, int8_t& offset, bool upwardOnly) {
    if (base == 0 || base == 0xFF) return base;
    if (Next() % 6 == 0) {
        static constexpr int8_t steps[4] = {-1, 0, 0, 1};
        offset = upwardOnly ? int8_t(Next() % 2) : steps[Next() % 4];
    }
    int v = base + offset;
    if (v < 1) v = 1;
    if (v > 254) v = 254;
    return static_cast<uint8_t>(v);
}
