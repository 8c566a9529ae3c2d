#include "sensors/chip_select.h"

#include "sensors/port_gate.h"
#include "sensors/via_detect.h"
#include "sensors/via_readout.h"
#include "sensors/winbond_readout.h"

ChipKind chipKind = CHIP_NONE;

ChipKind SelectChip() {
    chipKind = CHIP_NONE;
    if (WinBIO::Chip_EXIST()) {
        chipKind = CHIP_WINBOND;
    } else if (DetectViaMonitor()) {
        chipKind = CHIP_VIA;
    }
    return chipKind;
}

void ReadSelectedSensors(SensorReadings& r) {
    if (chipKind == CHIP_WINBOND) {
        ReadWinbondSensors(r);
    } else {
        ReadViaSensors(r);
    }
}
