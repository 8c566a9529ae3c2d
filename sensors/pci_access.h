// PCI configuration access through the OEM helper device: one open, one
// request and one close per operation. Every operation returns a 16-bit
// status, 0 for success.
#pragma once

#include <cstdint>

#include "platform/hw/pci_host.h"
#include "platform/os/os_types.h"

// The driver handle, or 0 when it cannot be opened.
HFILE OemHelperOpen();

// answer, when given, receives the status byte of the device's reply: 0 on
// success, the host's status on failure (PCI_DEVICE_NOT_FOUND for a tree
// without the function, PCI_ACCESS_FAILED for one that cannot be read); it
// is left alone when the driver cannot be opened.
PciStatus PciFindDevice(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc,
                        uint8_t* answer = nullptr);
PciStatus PciReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value);
PciStatus PciWriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value);
// Size 2. The read stores the whole 32-bit value field; callers keep the low 16 bits.
PciStatus PciReadConfigWord(uint8_t bus, uint8_t devFunc, uint8_t reg, uint32_t& value);
PciStatus PciWriteConfigWord(uint8_t bus, uint8_t devFunc, uint8_t reg, uint32_t value);
