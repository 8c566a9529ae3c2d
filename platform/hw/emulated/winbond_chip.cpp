#include "platform/hw/emulated/winbond_chip.h"

using namespace winbond_model;

WinbondChip::WinbondChip() {
    // A healthy board at power-on: fan divisors 2, bank 0, plausible readings.
    regs_[BANK_SELECT] = 0x80;
    regs_[FAN_DIVISOR] = 0x50;
    const uint8_t volts[6] = {175, 206, 189, 208, 197, 216};  // 2.8 3.3 5.0 -5.0 12.0 -12.0
    for (int i = 0; i < 6; ++i) regs_[VOLT_REGISTERS[i]] = volts[i];
    regs_[FAN_REGISTERS[0]] = 150;  // 4500 rpm
    regs_[FAN_REGISTERS[1]] = 135;  // 5000 rpm
    regs_[FAN_REGISTERS[2]] = 0xFF; // no third fan
    regs_[TEMP1_REGISTER] = 33;
    banked_[1][0] = 41;
    banked_[2][0] = 36;
}

int WinbondChip::CurrentBank() const {
    int bank = regs_[BANK_SELECT] & BANK_MASK;
    return bank < BANKS ? bank : 0;
}

bool WinbondChip::ValidRegister(int bank, uint8_t reg) {
    if (reg > INDEX_MASK || bank < 0 || bank >= BANKS) return false;
    return bank == 0 || (reg >= BANKED_FIRST && reg <= BANKED_LAST);
}

uint8_t& WinbondChip::Slot(int bank, uint8_t reg) {
    reg &= INDEX_MASK;
    if (reg >= BANKED_FIRST && reg <= BANKED_LAST) return banked_[bank][reg - BANKED_FIRST];
    return regs_[reg];
}

uint8_t WinbondChip::Register(int bank, uint8_t reg) const {
    return const_cast<WinbondChip*>(this)->Slot(bank, reg);
}

void WinbondChip::SetRegister(int bank, uint8_t reg, uint8_t value, bool jittered) {
    Slot(bank, reg) = value;
    int b = (reg >= BANKED_FIRST && reg <= BANKED_LAST) ? bank : 0;
    jittered_[b][reg & INDEX_MASK] = jittered;
    upwardOnly_[b][reg & INDEX_MASK] = false;
    offsets_[b][reg & INDEX_MASK] = 0;
}

void WinbondChip::LimitJitterUpward(int bank, uint8_t reg) {
    int b = (reg >= BANKED_FIRST && reg <= BANKED_LAST) ? bank : 0;
    upwardOnly_[b][reg & INDEX_MASK] = true;
}

uint8_t WinbondChip::FanDivisor(int fan) const {
    if (fan == 2) return FAN3_DIVISOR;
    int shift = fan == 0 ? 4 : 6;
    return static_cast<uint8_t>(1u << ((regs_[FAN_DIVISOR] >> shift) & 3));
}

uint8_t WinbondChip::In(uint16_t port) {
    if (port == INDEX_PORT) return static_cast<uint8_t>(index_ | (busyStuck ? BUSY : 0));
    if (port != DATA_PORT) return 0xFF;
    bool banked = index_ >= BANKED_FIRST && index_ <= BANKED_LAST;
    int bank = banked ? CurrentBank() : 0;
    uint8_t value = Slot(bank, index_);
    if (jitterOn && jittered_[bank][index_]) value = jitter_.Read(value, offsets_[bank][index_], upwardOnly_[bank][index_]);
    return value;
}

void WinbondChip::Out(uint16_t port, uint8_t value) {
    if (port == INDEX_PORT) {
        index_ = value & INDEX_MASK;
    } else if (port == DATA_PORT) {
        bool banked = index_ >= BANKED_FIRST && index_ <= BANKED_LAST;
        int bank = banked ? CurrentBank() : 0;
        Slot(bank, index_) = value;
        jittered_[bank][index_] = false;
    }
}
