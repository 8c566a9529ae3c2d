#include "platform/hw/hardware.h"

#include <cstdlib>
#include <mutex>

#include "platform/hw/emulated/board.h"
#include "platform/hw/emulated/scenario.h"
#include "platform/hw/linux_port_bus.h"
#include "platform/hw/sysfs_pci_host.h"

namespace {

// The selection is made before any reading thread starts and changes only
// in tests; the mutex keeps a change and a lookup from tearing.
std::mutex selectionMutex;
std::shared_ptr<PortBus> activePorts;
std::shared_ptr<PciHost> activePci;
std::shared_ptr<EmulatedBoard> activeBoard;

void EnsureSelection() {
    if (!activePorts) activePorts = std::make_shared<LinuxPortBus>();
    if (!activePci) activePci = std::make_shared<SysfsPciHost>();
}

}  // namespace

bool SelectHardwareFromEnvironment(std::string& error) {
    const char* hardware = std::getenv("TORVIS_HARDWARE");
    std::string kind = hardware && *hardware ? hardware : "host";
    if (kind == "host") {
        InstallHostHardware();
        return true;
    }
    if (kind != "emulated") {
        error = "TORVIS_HARDWARE must be \"host\" or \"emulated\", not \"" + kind + "\"";
        return false;
    }
    const char* scenario = std::getenv("TORVIS_SCENARIO");
    if (!scenario || !*scenario) {
        InstallBoard(EmulatedBoard::Demo());
        return true;
    }
    std::shared_ptr<EmulatedBoard> board = LoadScenarioBoard(scenario, {}, error);
    if (!board) return false;
    InstallBoard(board);
    return true;
}

std::shared_ptr<PortBus> ActivePortBus() {
    std::lock_guard lock(selectionMutex);
    EnsureSelection();
    return activePorts;
}

std::shared_ptr<PciHost> ActivePciHost() {
    std::lock_guard lock(selectionMutex);
    EnsureSelection();
    return activePci;
}

std::shared_ptr<EmulatedBoard> ActiveBoard() {
    std::lock_guard lock(selectionMutex);
    return activeBoard;
}

void InstallBoard(std::shared_ptr<EmulatedBoard> board) {
    std::lock_guard lock(selectionMutex);
    activePorts = board;
    activePci = board;
    activeBoard = std::move(board);
}

void InstallHardware(std::shared_ptr<PortBus> ports, std::shared_ptr<PciHost> pci) {
    std::lock_guard lock(selectionMutex);
    activePorts = std::move(ports);
    activePci = std::move(pci);
    activeBoard = nullptr;
}

void InstallHostHardware() {
    std::lock_guard lock(selectionMutex);
    activePorts = std::make_shared<LinuxPortBus>();
    activePci = std::make_shared<SysfsPciHost>();
    activeBoard = nullptr;
}
