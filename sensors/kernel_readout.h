// The kernel's sensors as the third chip kind: the slots are assigned once,
// when the chip is selected, and each snapshot reads just the features that
// fill them.
#pragma once

#include <string>

#include "sensors/sensor_readings.h"

// Where a filled slot's reading comes from.
struct SlotSource {
    std::string chip;       // libsensors' chip name: "k10temp-pci-00c3"
    std::string feature;    // the feature's name: "temp1"
    std::string label;      // its label after sensors.conf: "Tctl"
    std::string hwmonChip;  // node_exporter's hwmon name of the chip: "pci0000:00_0000:00:18_3"
    bool Empty() const { return chip.empty() && feature.empty() && label.empty(); }
};

// Lists the active kernel sensors' features and assigns the slots. True when
// at least one slot is filled; false, with every slot empty, when there are
// no kernel sensors or none fills a slot. Runs before any snapshot is taken
// (on the user-interface thread, while the monitor thread waits).
bool DetectKernelSensors();

// One snapshot: each filled slot from its feature's current value, each
// empty slot (and each feature that cannot be read) not available.
void ReadKernelSensors(SensorReadings& r);

// The source of the slot named slotName ("VCore" ... "M12V", "Fan1" ...
// "Temp3") when the selected chip is the kernel's sensors and that slot is
// filled; null otherwise. Valid until the next DetectKernelSensors.
const SlotSource* SelectedSlotSource(const char* slotName);
