/*
 * Moves each raw byte from its register through a conversion into the caller's record, except
 * temperatures, which are stored as read.
 */
#include "sensors/winbond_readout.h"

#include "sensors/port_gate.h"
#include "sensors/truncated_real.h"

namespace {
constexpr uint32_t FAN_MAX_RPM = 65534;  // the largest reading that is not the sentinel
}  // namespace

uint16_t WinbondFanRpm(uint8_t count, uint8_t divisor) {
    if (count == 0xFF) return FAN_NOT_AVAILABLE;
    uint32_t product = static_cast<uint32_t>(count) * divisor;
    // A count of 0 would mean infinitely fast: no sensible reading.
    if (product == 0) return FAN_NOT_AVAILABLE;
    uint32_t rpm = WINBOND_FAN_CLOCK / product;
    // The clamp must come before the narrowing cast: count 1 with divisor 2 gives 675000, which
    // the cast alone would wrap to 19640.
    return static_cast<uint16_t>(rpm > FAN_MAX_RPM ? FAN_MAX_RPM : rpm);
}

double WinbondVoltageFromRaw(int slot, uint8_t raw) {
    if (slot < 0 || slot >= 6) return VOLTS_NOT_AVAILABLE;
    return TruncatedProduct(static_cast<double>(raw), WINBOND_VOLT_FACTORS[slot]);
}

void ReadWinbondSensors(SensorReadings& r) {
    using namespace WinBIO;
    for (int i = 0; i < 6; ++i) r.volts[i] = WinbondVoltageFromRaw(i, Chip_READ(WINBOND_VOLT_REGISTERS[i]));
    uint8_t count = Chip_READ(WINBOND_FAN_REGISTERS[0]);
    r.fans[0] = WinbondFanRpm(count, Chip_FANDIV1());
    count = Chip_READ(WINBOND_FAN_REGISTERS[1]);
    r.fans[1] = WinbondFanRpm(count, Chip_FANDIV2());
    r.fans[2] = WinbondFanRpm(Chip_READ(WINBOND_FAN_REGISTERS[2]), WINBOND_FAN3_DIVISOR);
    r.temps[0] = Chip_READ(WINBOND_TEMP1_REGISTER);
    // The second and third temperatures share one register number, so the bank selected just
    // before each read decides which one arrives.
    Chip_WRITE(WINBOND_BANK_SELECT, WINBOND_BANK1);
    r.temps[1] = Chip_READ(WINBOND_BANKED_TEMP_REGISTER);
    Chip_WRITE(WINBOND_BANK_SELECT, WINBOND_BANK2);
    r.temps[2] = Chip_READ(WINBOND_BANKED_TEMP_REGISTER);
    // The next snapshot starts reading without selecting a bank, so bank 0 is put back here.
    Chip_WRITE(WINBOND_BANK_SELECT, WINBOND_BANK0);
}
