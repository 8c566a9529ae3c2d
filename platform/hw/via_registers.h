// Register map of the VIA south bridges' hardware monitor, shared by
// detection, the readout, the emulated monitor and their tests: the PCI
// function's ids and configuration registers, and the monitor registers as
// offsets from the I/O base (all 8 bits).
#pragma once

#include <cstdint>

inline constexpr uint16_t VIA_VENDOR = 0x1106;
inline constexpr uint16_t VIA_596_MONITOR = 0x3050;  // PCI function 3
inline constexpr uint16_t VIA_686_MONITOR = 0x3057;  // PCI function 4
inline constexpr uint8_t VIA_596_FUNCTION = 3;
inline constexpr uint8_t VIA_686_FUNCTION = 4;

// Configuration register of the monitor I/O base (16-bit access): bits 15-7
// hold the base, bit 0 reads 1 (the range is I/O space).
inline constexpr uint8_t VIA_BASE_REGISTER = 0x70;
inline constexpr uint32_t VIA_BASE_MASK = 0xFF80;
inline constexpr uint16_t VIA_BASE_IO_SPACE = 0x0001;
// Configuration register of the monitor enable (16-bit access), bit 0.
inline constexpr uint8_t VIA_ENABLE_REGISTER = 0x74;
inline constexpr uint32_t VIA_ENABLE_BIT = 0x0001;

// The port window at the base.
inline constexpr uint16_t VIA_WINDOW_SIZE = 0x80;

// Configuration: bit 0 runs the conversions. The readout stops them while it
// reads the registers and starts them again afterwards.
inline constexpr uint8_t VIA_CONFIG = 0x40;
inline constexpr uint8_t VIA_CONFIG_STOP = 0x80;   // written before a refresh
inline constexpr uint8_t VIA_CONFIG_START = 0x01;  // written after it

inline constexpr uint8_t VIA_VOLT_REGISTERS[5] = {0x22, 0x23, 0x24, 0x25, 0x26};
inline constexpr uint8_t VIA_FAN_REGISTERS[2] = {0x29, 0x2A};

// Temperatures 0, 1, 2: the upper eight bits of each 10-bit reading, and the
// registers and shifts of the lower two bits.
inline constexpr uint8_t VIA_TEMP_REGISTERS[3] = {0x20, 0x21, 0x1F};
inline constexpr uint8_t VIA_TEMP0_LOW = 0x4B;   // bits 7-6: temperature 0
inline constexpr uint8_t VIA_TEMP12_LOW = 0x49;  // bits 5-4: temperature 1, 7-6: temperature 2
inline constexpr int VIA_TEMP0_LOW_SHIFT = 6;
inline constexpr int VIA_TEMP1_LOW_SHIFT = 4;
inline constexpr int VIA_TEMP2_LOW_SHIFT = 6;
inline constexpr int VIA_TEMP_LOW_BITS = 2;

// Fan divisor exponents: fan 0 in bits 5-4, fan 1 in bits 7-6.
inline constexpr uint8_t VIA_FANDIV = 0x47;
inline constexpr int VIA_FAN0_DIV_SHIFT = 4;
inline constexpr int VIA_FAN1_DIV_SHIFT = 6;

// Every bit field of the map is two bits wide.
inline constexpr uint8_t VIA_FIELD = 0x03;
