// Chip selection as start-up does it: the Winbond-class test first, VIA
// detection only when it fails, the kernel's sensors only when both fail.
#pragma once

#include "sensors/sensor_readings.h"

// The ports a kernel driver of a Winbond-class chip claims when it serves
// the chip at 0x295/0x296.
inline constexpr uint16_t WINBOND_DRIVER_FIRST_PORT = 0x290;
inline constexpr uint16_t WINBOND_DRIVER_LAST_PORT = 0x297;

// Sets chipKind to CHIP_NONE, then to CHIP_WINBOND, CHIP_VIA or CHIP_KERNEL,
// and returns it. Where a kernel driver holds the Winbond-class chip's ports,
// the ports are not probed at all: the kernel's driver serves that chip.
ChipKind SelectChip();

// One snapshot with the readout that chipKind selects.
void ReadSelectedSensors(SensorReadings& r);
