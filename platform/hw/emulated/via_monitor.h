// Model of the hardware-monitor function of a VIA south bridge: a PCI
// function whose configuration register 0x70 holds the I/O base of the
// monitor's 128-byte port window and whose register 0x74 bit 0 enables it,
// and the monitor registers behind that window.
#pragma once

#include <cstdint>

#include "platform/hw/emulated/jitter.h"
#include "platform/hw/via_registers.h"

namespace via_model {
// Where the emulated board puts the south bridge.
inline constexpr uint8_t SOUTH_BRIDGE_DEVICE = 7;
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
    static constexpr uint16_t WINDOW_SIZE = VIA_WINDOW_SIZE;
    uint8_t config_[256] = {};
    uint8_t function_;
    uint8_t regs_[WINDOW_SIZE] = {};
    bool jittered_[WINDOW_SIZE] = {};
    int8_t offsets_[WINDOW_SIZE] = {};
    bool converting_ = true;
    Jitter jitter_{0x9E3779B9u};
};
