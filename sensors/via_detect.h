// Detection of the VIA 82C596 / 82C686 hardware monitor in PCI configuration space.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/hw/via_registers.h"
#include "sensors/pci_access.h"

// The base assigned when the base register holds none.
inline constexpr uint32_t VIA_DEFAULT_BASE = 0x6000;
// Status of a scan that ran past the last index without an answer.
inline constexpr PciStatus PCI_SCAN_EXHAUSTED = 0xFF;

// The function under test, finally the accepted one.
extern uint8_t viaBus;
extern uint8_t viaDevFunc;

// True when a working monitor was found; viaIoBase, viaBus and viaDevFunc
// then describe it and the VIA cache holds a first reading. A function that
// a kernel driver is bound to is passed over untouched. A PCI tree that
// cannot be read is not the same as one without the function: when a scan
// ends on it, one line on errors says so (the result is false all the same).
bool DetectViaMonitor(std::FILE* errors = stderr);

// 0 when an instance was accepted, otherwise the status of the find that
// ended the scan. The scan also ends after index 255. answer, when given,
// receives the status byte of that find's reply (see PciFindDevice).
PciStatus ScanViaFunction(uint16_t vendor, uint16_t device, uint8_t* answer = nullptr);

// Base of the monitor function at viaBus/viaDevFunc, assigning
// VIA_DEFAULT_BASE when none is assigned. base is unchanged on failure.
bool GetViaMonitorBase(uint16_t& base);
