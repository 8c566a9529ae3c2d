// PCI configuration space: find a function by vendor, device and index, and
// read or write 1, 2 or 4 configuration bytes. Every operation returns a
// status: 0 for success, non-zero for failure.
#pragma once

#include <cstdint>

using PciStatus = uint16_t;

inline constexpr PciStatus PCI_OK = 0;
inline constexpr PciStatus PCI_DEVICE_NOT_FOUND = 0x86;
inline constexpr PciStatus PCI_BAD_REGISTER = 0x87;
inline constexpr PciStatus PCI_ACCESS_FAILED = 0x88;

// A device and function number packed as the configuration mechanism does:
// device in bits 7-3, function in bits 2-0.
constexpr uint8_t PciDevFunc(uint8_t device, uint8_t function) {
    return static_cast<uint8_t>((device << 3) | (function & 7));
}

class PciHost {
public:
    virtual ~PciHost() = default;
    // False when the host offers no PCI configuration access at all.
    virtual bool Present() = 0;
    // The index-th function (0 = first) with this vendor and device; a
    // non-zero status past the last one.
    virtual PciStatus Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) = 0;
    // size is 1, 2 or 4; the register range must lie within the 256-byte
    // configuration header. value is left unchanged on failure.
    virtual PciStatus ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) = 0;
    virtual PciStatus WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) = 0;
    // True when a kernel driver is bound to the function at bus/devFunc.
    virtual bool DriverBound(uint8_t bus, uint8_t devFunc) {
        (void)bus;
        (void)devFunc;
        return false;
    }
};

// True for a size of 1, 2 or 4 whose bytes all lie within the configuration header.
constexpr bool PciAccessFits(uint8_t reg, uint8_t size) {
    return (size == 1 || size == 2 || size == 4) && reg + size <= 256;
}
