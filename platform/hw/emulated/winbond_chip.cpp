/*
 * Emulates the chip's two-port protocol: a write to the index port latches a register number, and
 * data port accesses then read or write that register. Registers 0x50-0x5F go to the bank that
 * register 0x4E selects at the moment of the access, the others to one flat file. SetRegister
 * places readings from the board's side, and In lays jitter over them when it is switched on.
 */
#include "platform/hw/emulated/winbond_chip.h"

WinbondChip::WinbondChip() {
    // A healthy board at power-on: fan divisors 2, bank 0, plausible readings.
    regs_[WINBOND_BANK_SELECT] = WINBOND_BANK0;
    regs_[WINBOND_FANDIV_REGISTER] = 0x50;
    const uint8_t volts[6] = {175, 206, 189, 208, 197, 216};  // 2.8 3.3 5.0 -5.0 12.0 -12.0
    for (int i = 0; i < 6; ++i) regs_[WINBOND_VOLT_REGISTERS[i]] = volts[i];
    // A count gives 1350000 / (count * divisor) rpm: 1350000 / (150 * 2) = 4500.
    regs_[WINBOND_FAN_REGISTERS[0]] = 150;   // 4500 rpm
    regs_[WINBOND_FAN_REGISTERS[1]] = 135;   // 5000 rpm
    regs_[WINBOND_FAN_REGISTERS[2]] = 0xFF;  // no third fan
    regs_[WINBOND_TEMP1_REGISTER] = 33;
    // Banked storage counts from 0x50, so this is register 0x50 of bank 1.
    banked_[1][0] = 41;
    banked_[2][0] = 36;
}

// A selected bank that does not exist falls back to bank 0, which keeps the result a valid array
// index.
int WinbondChip::CurrentBank() const {
    int bank = regs_[WINBOND_BANK_SELECT] & WINBOND_BANK_MASK;
    return bank < WINBOND_BANKS ? bank : 0;
}

bool WinbondChip::ValidRegister(int bank, uint8_t reg) {
    if (reg > WINBOND_INDEX_MASK || bank < 0 || bank >= WINBOND_BANKS) return false;
    return bank == 0 || (reg >= WINBOND_BANKED_FIRST && reg <= WINBOND_BANKED_LAST);
}

// The bank must be 0 to 2 for a banked register; for the others it is ignored.
uint8_t& WinbondChip::Slot(int bank, uint8_t reg) {
    reg &= WINBOND_INDEX_MASK;
    if (reg >= WINBOND_BANKED_FIRST && reg <= WINBOND_BANKED_LAST) return banked_[bank][reg - WINBOND_BANKED_FIRST];
    return regs_[reg];
}

uint8_t WinbondChip::Register(int bank, uint8_t reg) const { return const_cast<WinbondChip*>(this)->Slot(bank, reg); }

void WinbondChip::SetRegister(int bank, uint8_t reg, uint8_t value, bool jittered) {
    Slot(bank, reg) = value;
    // The jitter tables have a full row per bank, and unbanked registers use row 0, where In looks
    // them up.
    int b = (reg >= WINBOND_BANKED_FIRST && reg <= WINBOND_BANKED_LAST) ? bank : 0;
    jittered_[b][reg & WINBOND_INDEX_MASK] = jittered;
    // Setting a register clears this limit, so LimitJitterUpward has to be called after
    // SetRegister.
    upwardOnly_[b][reg & WINBOND_INDEX_MASK] = false;
    offsets_[b][reg & WINBOND_INDEX_MASK] = 0;
}

void WinbondChip::LimitJitterUpward(int bank, uint8_t reg) {
    int b = (reg >= WINBOND_BANKED_FIRST && reg <= WINBOND_BANKED_LAST) ? bank : 0;
    upwardOnly_[b][reg & WINBOND_INDEX_MASK] = true;
}

uint8_t WinbondChip::FanDivisor(int fan) const {
    if (fan == 2) return WINBOND_FAN3_DIVISOR;
    int shift = fan == 0 ? WINBOND_FAN1_DIV_SHIFT : WINBOND_FAN2_DIV_SHIFT;
    // The field is an exponent: 1 gives 2, 3 gives 8.
    return static_cast<uint8_t>(1u << ((regs_[WINBOND_FANDIV_REGISTER] >> shift) & WINBOND_FAN_DIV_FIELD));
}

uint8_t WinbondChip::In(uint16_t port) {
    if (port == WINBOND_INDEX_PORT) return static_cast<uint8_t>(index_ | (busyStuck ? WINBOND_BUSY_BIT : 0));
    if (port != WINBOND_DATA_PORT) return 0xFF;
    bool banked = index_ >= WINBOND_BANKED_FIRST && index_ <= WINBOND_BANKED_LAST;
    int bank = banked ? CurrentBank() : 0;
    uint8_t value = Slot(bank, index_);
    // Only the local copy changes, so Register still returns the exact stored value.
    if (jitterOn && jittered_[bank][index_])
        value = jitter_.Read(value, offsets_[bank][index_], upwardOnly_[bank][index_]);
    return value;
}

void WinbondChip::Out(uint16_t port, uint8_t value) {
    if (port == WINBOND_INDEX_PORT) {
        index_ = value & WINBOND_INDEX_MASK;
    } else if (port == WINBOND_DATA_PORT) {
        bool banked = index_ >= WINBOND_BANKED_FIRST && index_ <= WINBOND_BANKED_LAST;
        int bank = banked ? CurrentBank() : 0;
        Slot(bank, index_) = value;
        // A register written through the port reads back exactly from then on, until SetRegister
        // marks it as jittered again.
        jittered_[bank][index_] = false;
    }
}
