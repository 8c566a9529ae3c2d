// Register map of a Winbond-class monitoring chip, shared by the port gate,
// the readout, the emulated chip and their tests, and how readings convert.
// All registers are 8 bits.
#pragma once

#include <cstdint>

// The two ports: an index latch (bit 7 of a read is the busy flag) and the
// data port of the register the index selects.
inline constexpr uint16_t WINBOND_INDEX_PORT = 0x295;
inline constexpr uint16_t WINBOND_DATA_PORT = 0x296;
inline constexpr uint8_t WINBOND_BUSY_BIT = 0x80;
inline constexpr int WINBOND_BUSY_SHIFT = 7;
inline constexpr uint8_t WINBOND_INDEX_MASK = 0x7F;  // the latch keeps seven bits

// Chip_EXIST writes this index and expects it back with the busy flag clear.
inline constexpr uint8_t WINBOND_PROBE_INDEX = 0x20;

// Bank 0 registers behind each channel (VCore 3_3V 5V M5V 12V M12V; Fan1 to
// Fan3; Temp1).
inline constexpr uint8_t WINBOND_VOLT_REGISTERS[6] = {0x20, 0x22, 0x23, 0x26, 0x24, 0x25};
inline constexpr uint8_t WINBOND_FAN_REGISTERS[3] = {0x28, 0x29, 0x2A};
inline constexpr uint8_t WINBOND_TEMP1_REGISTER = 0x27;

// Fan divisor register: the exponent of fan 1 in bits 5-4, of fan 2 in bits
// 7-6. Fan 3 has a fixed divisor.
inline constexpr uint8_t WINBOND_FANDIV_REGISTER = 0x47;
inline constexpr int WINBOND_FAN1_DIV_SHIFT = 4;
inline constexpr int WINBOND_FAN2_DIV_SHIFT = 6;
inline constexpr uint8_t WINBOND_FAN_DIV_FIELD = 0x03;  // two bits at each shift
inline constexpr uint8_t WINBOND_FAN3_DIVISOR = 2;

// Bank select: registers 0x50-0x5F exist once per bank, the low bits of the
// select register choose it. The readout writes the whole byte.
inline constexpr uint8_t WINBOND_BANK_SELECT = 0x4E;
inline constexpr uint8_t WINBOND_BANK_MASK = 0x07;
inline constexpr uint8_t WINBOND_BANK0 = 0x80;
inline constexpr uint8_t WINBOND_BANK1 = 0x81;
inline constexpr uint8_t WINBOND_BANK2 = 0x82;
inline constexpr int WINBOND_BANKS = 3;
inline constexpr uint8_t WINBOND_BANKED_FIRST = 0x50;
inline constexpr uint8_t WINBOND_BANKED_LAST = 0x5F;

// Temp2 in bank 1, Temp3 in bank 2.
inline constexpr uint8_t WINBOND_BANKED_TEMP_REGISTER = 0x50;

// Volts per raw step of each voltage register (VCore 3_3V 5V M5V 12V M12V,
// in WINBOND_VOLT_REGISTERS order), and the fan clock: count x divisor x rpm.
inline constexpr double WINBOND_VOLT_FACTORS[6] = {0.016, 0.016, 0.0265, -0.02407, 0.0608, -0.05556};
inline constexpr uint32_t WINBOND_FAN_CLOCK = 1350000;
