// Model of a Winbond-class monitoring chip behind its index port 0x295 and
// data port 0x296: a 7-bit index latch, a busy flag in bit 7 of the index
// port, registers 0x00-0x7F of which 0x50-0x5F are banked (banks 0 to 2,
// chosen by register 0x4E), and the fan divisor register 0x47.
#pragma once

#include <cstdint>

#include "platform/hw/emulated/jitter.h"

namespace winbond_model {
inline constexpr uint16_t INDEX_PORT = 0x295;
inline constexpr uint16_t DATA_PORT = 0x296;
inline constexpr uint8_t BUSY = 0x80;
inline constexpr uint8_t INDEX_MASK = 0x7F;
inline constexpr uint8_t BANK_SELECT = 0x4E;
inline constexpr uint8_t BANK_MASK = 0x07;
inline constexpr uint8_t BANKED_FIRST = 0x50;
inline constexpr uint8_t BANKED_LAST = 0x5F;
inline constexpr uint8_t FAN_DIVISOR = 0x47;
inline constexpr int BANKS = 3;

// Channels as the chip wires them: register and volts per step.
inline constexpr uint8_t VOLT_REGISTERS[6] = {0x20, 0x22, 0x23, 0x26, 0x24, 0x25};
inline constexpr double VOLT_FACTORS[6] = {0.016, 0.016, 0.0265, -0.02407, 0.0608, -0.05556};
inline constexpr uint8_t FAN_REGISTERS[3] = {0x28, 0x29, 0x2A};
inline constexpr uint8_t FAN3_DIVISOR = 2;
inline constexpr uint32_t FAN_CLOCK = 1350000;  // counts x divisor x rpm
inline constexpr uint8_t TEMP1_REGISTER = 0x27;
inline constexpr uint8_t BANKED_TEMP_REGISTER = 0x50;  // bank 1: Temp2, bank 2: Temp3
}  // namespace winbond_model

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
    uint8_t banked_[winbond_model::BANKS][16] = {};
    bool jittered_[winbond_model::BANKS][128] = {};
    bool upwardOnly_[winbond_model::BANKS][128] = {};
    int8_t offsets_[winbond_model::BANKS][128] = {};
    Jitter jitter_;
};
