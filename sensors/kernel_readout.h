// The kernel's sensors as the third chip kind: the slots are assigned once,
// when the chip is selected, and each snapshot reads just the features that
// fill them. When the kernel's devices change (a driver reloaded, a device
// unbound and bound again, renumbered), each slot finds its feature again by
// chip name and feature name; a slot whose feature has gone reads nothing
// until it is back.
#pragma once

#include <string>

#include "sensors/kernel_slots.h"
#include "sensors/sensor_readings.h"

// Where a slot's reading comes from.
struct SlotSource {
    std::string chip;                                   // libsensors' chip name: "k10temp-pci-00c3"
    std::string feature;                                // the feature's name: "temp1"
    std::string label;                                  // its label after sensors.conf: "Tctl"
    KernelSlotOrigin origin = KernelSlotOrigin::EMPTY;  // how the slot got it
    std::string hwmonChip;  // node_exporter's hwmon name of the chip: "pci0000:00_0000:00:18_3"
    bool Empty() const { return chip.empty() && feature.empty() && label.empty(); }
};

// The user's choices, one per slot, that the next DetectKernelSensors honours
// before every rule (all Automatic until set). Set on the user-interface
// thread while no snapshot is being taken.
void SetKernelSlotChoices(const KernelSlotChoices& choices);
const KernelSlotChoices& CurrentKernelSlotChoices();

// Lists the active kernel sensors' features and assigns the slots. True when
// at least one slot is filled; false, with every slot empty, when there are
// no kernel sensors or none fills a slot. Runs before any snapshot is taken
// (on the user-interface thread, while the monitor thread waits).
bool DetectKernelSensors();

// One snapshot: each filled slot from its feature's current value, each
// empty slot (and each feature that cannot be read or has gone) not
// available. When, after the reads, the kernel's devices differ from those
// the list was made from, the reads are discarded, the slots find their
// features in a new list and are read again, so that no value comes from a
// device that took another's number.
void ReadKernelSensors(SensorReadings& r);

// The source of the slot named slotName ("VCore" ... "M12V", "Fan1" ...
// "Temp3") when the selected chip is the kernel's sensors and that slot is
// filled; null otherwise. Valid until the next DetectKernelSensors.
const SlotSource* SelectedSlotSource(const char* slotName);

// How the slot named slotName got its source: Empty for an empty slot
// (Chosen when the user chose to keep it empty), Empty too when the selected
// chip is not the kernel's sensors or the name is no slot's.
KernelSlotOrigin SelectedSlotOrigin(const char* slotName);

// Whether the filled slot's feature is in the kernel's current list (false
// after its device has gone, until it is back); false for an empty slot.
// Only for the thread that takes the snapshots, which updates it; the
// sources themselves never change after DetectKernelSensors.
bool SelectedSlotPresent(const char* slotName);
