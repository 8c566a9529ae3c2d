// Chip selection as start-up does it: the Winbond-class test first, VIA
// detection only when it fails.
#pragma once

#include "sensors/sensor_readings.h"

// Sets chipKind to CHIP_NONE, then to CHIP_WINBOND or CHIP_VIA, and returns it.
ChipKind SelectChip();

// One snapshot with the readout that chipKind selects.
void ReadSelectedSensors(SensorReadings& r);
