// The process-wide hardware: the port bus and the PCI host that the system's
// port gate and PCI helper device use. Chosen once at start-up from the
// environment, or installed directly by tests.
#pragma once

#include <memory>
#include <string>

#include "platform/hw/pci_host.h"
#include "platform/hw/port_bus.h"

class EmulatedBoard;

// Reads TORVIS_HARDWARE ("host", the default, or "emulated") and, for
// "emulated", TORVIS_SCENARIO (a scenario file; unset means the built-in demo
// board). On failure fills error ("FILE:LINE: what is wrong" for a scenario,
// a plain sentence otherwise), leaves the current selection and returns false.
bool SelectHardwareFromEnvironment(std::string& error);

// The active backends; the host backends until something else is selected.
// Each caller holds a share of the backend for as long as it uses it, so an
// install on another thread never ends a backend that is still in use.
std::shared_ptr<PortBus> ActivePortBus();
std::shared_ptr<PciHost> ActivePciHost();

// The emulated board behind the active backends, or null on the host.
std::shared_ptr<EmulatedBoard> ActiveBoard();

// For tests and tools: make a board, or any pair of backends, the active hardware.
void InstallBoard(std::shared_ptr<EmulatedBoard> board);
void InstallHardware(std::shared_ptr<PortBus> ports, std::shared_ptr<PciHost> pci);
// Back to the host backends.
void InstallHostHardware();
