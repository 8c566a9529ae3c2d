/*
 * Keeps the process-wide choice of port bus, PCI host, emulated board and kernel sensors in four
 * pointers behind one mutex. SelectHardwareFromEnvironment turns the environment into calls of the
 * Install functions, which replace the pointers, and the Active functions hand them out.
 * Installing ports and PCI also clears the kernel's sensors, so InstallKernelSensors has to
 * follow. If nothing was installed, the first lookup of ports or PCI creates the host backends.
 */
#include "platform/hw/hardware.h"

#include <cstdlib>
#include <mutex>

#include "platform/hw/emulated/board.h"
#include "platform/hw/emulated/scenario.h"
#include "platform/hw/libsensors_source.h"
#include "platform/hw/linux_port_bus.h"
#include "platform/hw/sysfs_pci_host.h"

namespace {

// The selection is made before any reading thread starts and changes only
// in tests; the mutex keeps a change and a lookup from tearing.
std::mutex selectionMutex;
std::shared_ptr<PortBus> activePorts;
std::shared_ptr<PciHost> activePci;
// Set only while a board is installed; activePorts and activePci then share the same object.
std::shared_ptr<EmulatedBoard> activeBoard;
std::shared_ptr<KernelSensors> activeKernel;

// What TORVIS_HARDWARE=kernel puts in place of the ports and PCI: nothing
// answers, so neither the Winbond-class test nor VIA detection finds a chip
// and neither touches the host.
class NoPortBus : public PortBus {
public:
    uint8_t In(uint16_t) override { return 0xFF; }
    void Out(uint16_t, uint8_t) override {}
};

class NoPciHost : public PciHost {
public:
    bool Present() override { return false; }
    PciStatus Find(uint16_t, uint16_t, uint8_t, uint8_t&, uint8_t&) override { return PCI_DEVICE_NOT_FOUND; }
    PciStatus ReadConfig(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t&) override { return PCI_DEVICE_NOT_FOUND; }
    PciStatus WriteConfig(uint8_t, uint8_t, uint8_t, uint8_t, uint32_t) override { return PCI_DEVICE_NOT_FOUND; }
};

std::shared_ptr<KernelSensors> OpenKernelSensors(std::string* error) {
    return OpenLibsensors(std::getenv("TORVIS_SENSORS_CONFIG"), error);
}

// The caller must hold selectionMutex. Host backends are created here on demand, so a selection
// made beforehand never constructs them.
void EnsureSelection() {
    if (!activePorts) activePorts = std::make_shared<LinuxPortBus>();
    if (!activePci) activePci = std::make_shared<SysfsPciHost>();
}

}  // namespace

bool SelectHardwareFromEnvironment(std::string* error) {
    const char* hardware = std::getenv("TORVIS_HARDWARE");
    // An empty variable counts as unset.
    std::string kind = hardware && *hardware ? hardware : "host";
    if (kind == "host" || kind == "kernel") {
        // Opened before anything is installed, so that a failure returns with the ports, PCI host
        // and board untouched.
        std::shared_ptr<KernelSensors> sensors = OpenKernelSensors(error);
        if (!sensors) return false;
        if (kind == "host")
            InstallHostHardware();
        else
            InstallNoHardware();
        // Must come after the install above, which sets activeKernel to null.
        InstallKernelSensors(std::move(sensors));
        return true;
    }
    if (kind != "emulated") {
        *error = "TORVIS_HARDWARE must be \"host\", \"kernel\" or \"emulated\", not \"" + kind + "\"";
        return false;
    }
    const char* scenario = std::getenv("TORVIS_SCENARIO");
    if (!scenario || !*scenario) {
        InstallBoard(EmulatedBoard::Demo());
        return true;
    }
    // The scenario is loaded in full before the install, so a bad file leaves the current hardware
    // active.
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

// Null is a valid answer here, so no default is created.
std::shared_ptr<EmulatedBoard> ActiveBoard() {
    std::lock_guard lock(selectionMutex);
    return activeBoard;
}

// The caller gets a plain pointer and no share of the source, so it must not keep using it across
// an install, which may destroy the source.
KernelSensors* ActiveKernelSensors() {
    std::lock_guard lock(selectionMutex);
    return activeKernel.get();
}

void InstallBoard(std::shared_ptr<EmulatedBoard> board) {
    std::lock_guard lock(selectionMutex);
    activeKernel = nullptr;
    activePorts = board;
    activePci = board;
    // Moved last because the two assignments above still copy from board.
    activeBoard = std::move(board);
}

void InstallHardware(std::shared_ptr<PortBus> ports, std::shared_ptr<PciHost> pci) {
    std::lock_guard lock(selectionMutex);
    activeKernel = nullptr;
    activePorts = std::move(ports);
    activePci = std::move(pci);
    activeBoard = nullptr;
}

void InstallHostHardware() {
    std::lock_guard lock(selectionMutex);
    activeKernel = nullptr;
    activePorts = std::make_shared<LinuxPortBus>();
    activePci = std::make_shared<SysfsPciHost>();
    activeBoard = nullptr;
}

// Takes no lock itself: InstallHardware locks selectionMutex, and a std::mutex must not be locked
// twice by one thread.
void InstallNoHardware() { InstallHardware(std::make_shared<NoPortBus>(), std::make_shared<NoPciHost>()); }

// Replaces the sensors alone and leaves ports, PCI host and board in place.
void InstallKernelSensors(std::shared_ptr<KernelSensors> sensors) {
    std::lock_guard lock(selectionMutex);
    activeKernel = std::move(sensors);
}
