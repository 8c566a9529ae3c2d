#include "sensors/kernel_readout.h"

#include <cstring>

#include "platform/hw/hardware.h"
#include "sensors/kernel_slots.h"

namespace {

struct KernelSlot {
    bool filled = false;
    int handle = 0;
    SlotSource source;
};

// Written at selection, before the monitor thread is released; read only after.
KernelSlot kernelSlots[KERNEL_SLOT_COUNT];

}  // namespace

bool DetectKernelSensors() {
    for (KernelSlot& slot : kernelSlots) slot = KernelSlot{};
    KernelSensors* sensors = ActiveKernelSensors();
    if (!sensors) return false;
    const std::vector<KernelFeature>& features = sensors->Features();
    const KernelSlotAssignment assignment = AssignKernelSlots(features);
    bool any = false;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        if (assignment.feature[s] < 0) continue;
        const KernelFeature& f = features[assignment.feature[s]];
        kernelSlots[s] = KernelSlot{true, f.handle, SlotSource{f.chip, f.name, f.label, f.hwmonChip}};
        any = true;
    }
    return any;
}

void ReadKernelSensors(SensorReadings& r) {
    KernelSensors* sensors = ActiveKernelSensors();
    double values[KERNEL_SLOT_COUNT];
    bool read[KERNEL_SLOT_COUNT] = {};
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
        read[s] = sensors && kernelSlots[s].filled && sensors->Read(kernelSlots[s].handle, values[s]);
    for (int i = 0; i < 6; ++i) r.volts[i] = read[i] ? KernelSlotVolts(values[i]) : VOLTS_NOT_AVAILABLE;
    for (int i = 0; i < 3; ++i) {
        const int fan = KERNEL_FIRST_FAN_SLOT + i;
        const int temp = KERNEL_FIRST_TEMP_SLOT + i;
        r.fans[i] = read[fan] ? KernelSlotFan(values[fan]) : FAN_NOT_AVAILABLE;
        r.temps[i] = read[temp] ? KernelSlotTemperature(values[temp]) : KERNEL_TEMP_NOT_AVAILABLE;
    }
}

const SlotSource* SelectedSlotSource(const char* slotName) {
    if (chipKind != CHIP_KERNEL || !slotName) return nullptr;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
        if (std::strcmp(KERNEL_SLOT_NAMES[s], slotName) == 0)
            return kernelSlots[s].filled ? &kernelSlots[s].source : nullptr;
    return nullptr;
}
