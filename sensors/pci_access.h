// PCI configuration access through the OEM helper device: one open, one
// request and one close per operation. Every operation returns a 16-bit
// status, 0 for success.
#pragma once

#include <cstdint>

#include "platform/os/os_types.h"

using PciStatus = uint16_t;

inline constexpr uint8_t OEMHLP_PCI_FIND_DEVICE = 1;
inline constexpr uint8_t OEMHLP_PCI_READ_CONFIG = 3;
inline constexpr uint8_t OEMHLP_PCI_WRITE_CONFIG = 4;

// Request packets, byte-packed, multi-byte fields little-endian.
#pragma pack(push, 1)
struct PciFindParms {
    uint8_t subFunction;  // OEMHLP_PCI_FIND_DEVICE
    uint16_t device;
    uint16_t vendor;
    uint8_t index;
};
struct PciFindData {
    uint8_t status;
    uint8_t bus;
    uint8_t devFunc;
};
struct PciReadParms {
    uint8_t subFunction;  // OEMHLP_PCI_READ_CONFIG
    uint8_t bus;
    uint8_t devFunc;
    uint8_t reg;
    uint8_t size;
};
struct PciReadData {
    uint8_t status;
    uint32_t value;
};
struct PciWriteParms {
    uint8_t subFunction;  // OEMHLP_PCI_WRITE_CONFIG
    uint8_t bus;
    uint8_t devFunc;
    uint8_t reg;
    uint8_t size;
    uint32_t value;
};
struct PciWriteData {
    uint8_t status;
};
#pragma pack(pop)
static_assert(sizeof(PciFindParms) == 6 && sizeof(PciFindData) == 3);
static_assert(sizeof(PciReadParms) == 5 && sizeof(PciReadData) == 5);
static_assert(sizeof(PciWriteParms) == 9 && sizeof(PciWriteData) == 1);

// The driver handle, or 0 when it cannot be opened.
HFILE OemHelperOpen();

// answer, when given, receives the status byte of the device's reply: 0 on
// success, the host's status on failure (PCI_DEVICE_NOT_FOUND for a tree
// without the function, PCI_ACCESS_FAILED for one that cannot be read); it
// is left alone when the driver cannot be opened.
PciStatus PciFindDevice(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus,
                        uint8_t& devFunc, uint8_t* answer = nullptr);
PciStatus PciReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value);
PciStatus PciWriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value);
// Size 2. The read stores the whole 32-bit value field; callers keep the low 16 bits.
PciStatus PciReadConfigWord(uint8_t bus, uint8_t devFunc, uint8_t reg, uint32_t& value);
PciStatus PciWriteConfigWord(uint8_t bus, uint8_t devFunc, uint8_t reg, uint32_t value);
