// Model of the hardware-monitor function of a VIA south bridge: a PCI
// function whose configuration register 0x70 holds the I/O base of the
// monitor's 128-byte port window and whose register 0x74 bit 0 enables it,
// and the monitor registers behind that window.
#pragma once

#include <cstdint>

#include "platform/hw/emulated/jitter.h"

namespace via_model {
inline constexpr uint16_t VENDOR = 0x1106;
inline constexpr uint16_t DEVICE_596 = 0x3050;  // function 3
inline constexpr uint16_t DEVICE_686 = 0x3057;  // function 4
inline constexpr uint8_t SOUTH_BRIDGE_DEVICE = 7;
inline constexpr uint8_t BASE_REGISTER = 0x70;
inline constexpr uint16_t BASE_WRITABLE = 0xFF80;
inline constexpr uint16_t BASE_IO_SPACE = 0x0001;  // reads as 1: the range is I/O space
inline constexpr uint8_t ENABLE_REGISTER = 0x74;
inline constexpr uint16_t ENABLE_BIT = 0x0001;
inline constexpr uint16_t WINDOW_SIZE = 0x80;

inline constexpr uint8_t CONFIG = 0x40;  // start (bit 0) and stop of conversions
inline constexpr uint8_t VOLT_REGISTERS[5] = {0x22, 0x23, 0x24, 0x25, 0x26};
inline constexpr double VOLT_DIVISORS[5] = {210240.0, 210240.0, 157370.0, 101080.0, 41714.0};
inline constexpr uint8_t FAN_REGISTERS[2] = {0x29, 0x2A};
inline constexpr uint8_t FAN_DIVISOR = 0x47;  // bits 5-4 fan 0, 7-6 fan 1
inline constexpr uint32_t FAN_CLOCK = 1320132;
inline constexpr uint8_t TEMP_HIGH[3] = {0x20, 0x21, 0x1F};
inline constexpr uint8_t TEMP0_LOW = 0x4B;   // bits 7-6
inline constexpr uint8_t TEMP12_LOW = 0x49;  // bits 5-4 temperature 1, 7-6 temperature 2

// The monitor's temperature response: tenths of a degree at each value of
// the upper eight bits of a 10-bit reading; quarter steps lie on the line
// between neighbours.
extern const int16_t TEMP_RESPONSE[256];
}  // namespace via_model

class ViaMonitor {
public:
    ViaMonitor(uint16_t deviceId, uint8_t function);  // power-on state

    uint16_t DeviceId() const;
    uint8_t Function() const { return function_; }

    // Configuration space as a driver sees it: ids and header are read-only,
    // the base keeps only bits 15-7 (bit 0 reads 1), the enable only bit 0.
    uint32_t ConfigRead(uint8_t reg, uint8_t size) const;
    void ConfigWrite(uint8_t reg, uint8_t size, uint32_t value);
    // Exact 16-bit setting, bypassing the write masks.
    void SetConfigWord(uint8_t reg, uint16_t value);

    uint16_t Base() const;
    // Whether the port window is open and holds this port.
    bool Decodes(uint16_t port) const;
    uint8_t PortIn(uint16_t port);
    void PortOut(uint16_t port, uint8_t value);

    uint8_t Register(uint8_t offset) const { return regs_[offset & (WINDOW_SIZE - 1)]; }
    void SetRegister(uint8_t offset, uint8_t value, bool jittered);
    bool Converting() const { return converting_; }

    uint16_t RawTemp(int channel) const;
    void SetRawTemp(int channel, uint16_t raw, bool jittered);
    uint8_t FanDivExp(int fan) const;
    void SeedJitter(uint32_t seed) { jitter_ = Jitter(seed); }

    bool jitterOn = false;

private:
    static constexpr uint16_t WINDOW_SIZE = via_model::WINDOW_SIZE;
    uint8_t config_[256] = {};
    uint8_t function_;
    uint8_t regs_[WINDOW_SIZE] = {};
    bool jittered_[WINDOW_SIZE] = {};
    int8_t offsets_[WINDOW_SIZE] = {};
    bool converting_ = true;
    Jitter jitter_{0x9E3779B9u};
};
