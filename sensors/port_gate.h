// The port gate: the only code that moves bytes through hardware ports.
// WinBIO talks to a Winbond-class chip through its index port 0x295 and data
// port 0x296; VIAIO to the VIA hardware monitor's registers at viaIoBase.
#pragma once

#include <cstdint>

#include "platform/hw/winbond_registers.h"

// The busy wait polls every 10 ms and gives up after this many polls (about
// 0.2 s): a real chip clears its busy flag within microseconds, and a chip
// whose flag sticks must not hang the reading thread. After giving up the
// access goes ahead anyway; callers have no path for a failed access.
inline constexpr int CHIP_BUSY_POLL_MS = 10;
inline constexpr int CHIP_BUSY_POLL_LIMIT = 20;

namespace WinBIO {
void Chip_WRITE(uint8_t index, uint8_t value);
uint8_t Chip_READ(uint8_t index);
uint8_t Chip_FANDIV2();  // 1, 2, 4 or 8, from bits 7-6 of register 0x47
uint8_t Chip_FANDIV1();  // 1, 2, 4 or 8, from bits 5-4 of register 0x47
uint8_t Chip_EXIST();    // 1 when a chip answers, else 0
}  // namespace WinBIO

namespace VIAIO {
void writeValue(uint16_t offset, uint8_t value);
uint8_t readValue(uint16_t offset);
}  // namespace VIAIO

// I/O base of the VIA hardware monitor; 0 until VIA detection stores it.
extern uint16_t viaIoBase;
