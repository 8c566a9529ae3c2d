// Model of a Winbond-class monitoring chip behind its index port 0x295 and
// data port 0x296: a 7-bit index latch, a busy flag in bit 7 of the index
// port, registers 0x00-0x7F of which 0x50-0x5F are banked (banks 0 to 2,
// chosen by register 0x4E), and the fan divisor register 0x47.
#pragma once

#include <cstdint>

#include "platform/hw/emulated/jitter.h"
#include "platform/hw/winbond_registers.h"

class WinbondChip {
public:
    WinbondChip();  // power-on state

    uint8_t In(uint16_t port);
    void Out(uint16_t port, uint8_t value);

    // Register file access for the board: bank 0 for the unbanked registers.
    // A bank other than 0 is valid only for 0x50-0x5F.
    static bool ValidRegister(int bank, uint8_t reg);
    uint8_t Register(int bank, uint8_t reg) const;
    void SetRegister(int bank, uint8_t reg, uint8_t value, bool jittered);
    // A jittered register wanders upward only, until it is set again.
    void LimitJitterUpward(int bank, uint8_t reg);

    uint8_t FanDivisor(int fan) const;  // fans 0..2: 1, 2, 4, 8 (fan 2 fixed)
    void SeedJitter(uint32_t seed) { jitter_ = Jitter(seed); }

    bool busyStuck = false;
    bool jitterOn = false;

private:
    uint8_t& Slot(int bank, uint8_t reg);
    int CurrentBank() const;

    uint8_t index_ = 0;
    uint8_t regs_[128] = {};
    uint8_t banked_[WINBOND_BANKS][16] = {};
    bool jittered_[WINBOND_BANKS][128] = {};
    bool upwardOnly_[WINBOND_BANKS][128] = {};
    int8_t offsets_[WINBOND_BANKS][128] = {};
    Jitter jitter_;
};
