/*
 * Probes for a sensor source in a fixed order, keeps the result in chipKind and sends each later
 * snapshot to the matching readout, so selection has to run before the first read.
 */
#include "sensors/chip_select.h"

#include "platform/hw/hardware.h"
#include "sensors/kernel_readout.h"
#include "sensors/port_gate.h"
#include "sensors/via_detect.h"
#include "sensors/via_readout.h"
#include "sensors/winbond_readout.h"

ChipKind chipKind = CHIP_NONE;

ChipKind SelectChip() {
    chipKind = CHIP_NONE;
    // Two masters on one index/data pair corrupt each other's reads.
    const bool portsHeld = ActivePortBus()->HeldByKernelDriver(WINBOND_DRIVER_FIRST_PORT, WINBOND_DRIVER_LAST_PORT);
    // Held ports count as a failed test, and the search goes on.
    if (!portsHeld && WinBIO::Chip_EXIST()) {
        chipKind = CHIP_WINBOND;
    } else if (DetectViaMonitor()) {
        chipKind = CHIP_VIA;
    } else if (DetectKernelSensors()) {
        chipKind = CHIP_KERNEL;
    }
    return chipKind;
}

void ReadSelectedSensors(SensorReadings& r) {
    if (chipKind == CHIP_WINBOND) {
        ReadWinbondSensors(r);
    } else if (chipKind == CHIP_KERNEL) {
        ReadKernelSensors(r);
    } else {
        // CHIP_NONE also ends up here, not just CHIP_VIA.
        ReadViaSensors(r);
    }
}
