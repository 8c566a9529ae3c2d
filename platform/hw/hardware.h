// The process-wide hardware: the port bus and the PCI host that the system's
// port gate and PCI helper device use. Chosen once at start-up from the
// environment, or installed directly by tests.
#pragma once

#include <memory>
#include <string>

#include "platform/hw/kernel_sensors.h"
#include "platform/hw/pci_host.h"
#include "platform/hw/port_bus.h"

class EmulatedBoard;

// Reads TORVIS_HARDWARE and what it needs beside it:
//  "host" (the default): the host's ports and PCI configuration space, and the
//      kernel's sensors through libsensors;
//  "kernel": the kernel's sensors alone (no port bus, no PCI host);
//  "emulated": the board of TORVIS_SCENARIO (a scenario file; unset means the
//      built-in demo board), without kernel sensors.
// The kernel's sensors use the configuration file TORVIS_SENSORS_CONFIG
// names, or libsensors' default files when it is unset or empty.
// On failure fills error ("FILE:LINE: what is wrong" for a scenario or a
// sensors configuration, a plain sentence otherwise), leaves the ports, the
// PCI host and the board as they were and returns false.
bool SelectHardwareFromEnvironment(std::string* error);

// The active backends; the host backends until something else is selected.
// Each caller holds a share of the backend for as long as it uses it, so an
// install on another thread never ends a backend that is still in use.
std::shared_ptr<PortBus> ActivePortBus();
std::shared_ptr<PciHost> ActivePciHost();

// The emulated board behind the active backends, or null on the host.
std::shared_ptr<EmulatedBoard> ActiveBoard();

// The kernel's sensors, or null where the selection has none.
KernelSensors* ActiveKernelSensors();

// For tests and tools: make a board, or any pair of backends, the active
// hardware. Each of these also drops the kernel's sensors.
void InstallBoard(std::shared_ptr<EmulatedBoard> board);
void InstallHardware(std::shared_ptr<PortBus> ports, std::shared_ptr<PciHost> pci);
// Back to the host backends.
void InstallHostHardware();
// A port bus without ports (every read 0xFF) and a PCI host without functions.
void InstallNoHardware();
// The kernel's sensors beside the ports and PCI host in place (null: none).
void InstallKernelSensors(std::shared_ptr<KernelSensors> sensors);
