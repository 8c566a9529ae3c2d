#include "sensors/kernel_readout.h"

#include <cstring>

#include "platform/hw/hardware.h"

namespace {

struct KernelSlot {
    bool filled = false;
    bool present = false;  // the feature is in the current list, under handle
    int handle = 0;
    SlotSource source;
    KernelFeatureType type = KernelFeatureType::VOLTAGE;
};

// Written at selection, before the monitor thread is released, and then only
// by the thread that takes the snapshots.
KernelSlot kernelSlots[KERNEL_SLOT_COUNT];
KernelSlotChoices slotChoices;

// A change of devices that goes on while the snapshot is read gets this many
// tries before the snapshot gives up and shows nothing.
constexpr int READ_TRIES = 3;

// Finds each filled slot's feature in the source's current list by chip and
// feature name (never by hwmon number or list position).
void FindSlotFeatures(KernelSensors& sensors) {
    const std::vector<KernelFeature>& features = sensors.Features();
    for (KernelSlot& slot : kernelSlots) {
        slot.present = false;
        if (!slot.filled) continue;
        for (const KernelFeature& f : features) {
            if (f.type == slot.type && f.chip == slot.source.chip && f.name == slot.source.feature) {
                slot.present = true;
                slot.handle = f.handle;
                break;
            }
        }
    }
}

int SlotIndex(const char* slotName) {
    if (chipKind != CHIP_KERNEL || !slotName) return -1;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
        if (std::strcmp(KERNEL_SLOT_NAMES[s], slotName) == 0) return s;
    return -1;
}

}  // namespace

void SetKernelSlotChoices(const KernelSlotChoices& choices) { slotChoices = choices; }
const KernelSlotChoices& CurrentKernelSlotChoices() { return slotChoices; }

bool DetectKernelSensors() {
    for (KernelSlot& slot : kernelSlots) slot = KernelSlot{};
    KernelSensors* sensors = ActiveKernelSensors();
    if (!sensors) return false;
    if (sensors->DevicesChanged()) sensors->Relist();
    const std::vector<KernelFeature>& features = sensors->Features();
    const KernelSlotAssignment assignment = AssignKernelSlots(features, slotChoices);
    bool any = false;
    for (int s = 0; s < KERNEL_SLOT_COUNT; ++s) {
        kernelSlots[s].source.origin = assignment.origin[s];
        if (assignment.feature[s] < 0) continue;
        const KernelFeature& f = features[assignment.feature[s]];
        kernelSlots[s] = KernelSlot{true, true, f.handle,
                                    SlotSource{f.chip, f.name, f.label, assignment.origin[s], f.hwmonChip}, f.type};
        any = true;
    }
    return any;
}

void ReadKernelSensors(SensorReadings& r) {
    KernelSensors* sensors = ActiveKernelSensors();
    double values[KERNEL_SLOT_COUNT];
    bool read[KERNEL_SLOT_COUNT] = {};
    // One comparison of the devices a cycle, after the reads: a change since
    // the list was made, also one in the middle of the reads, makes the reads
    // void; the slots then find their features in a new list and read again.
    for (int attempt = 0; sensors && attempt < READ_TRIES; ++attempt) {
        for (int s = 0; s < KERNEL_SLOT_COUNT; ++s)
            read[s] = kernelSlots[s].present && sensors->Read(kernelSlots[s].handle, values[s]);
        if (!sensors->DevicesChanged()) break;
        for (bool& ok : read) ok = false;
        sensors->Relist();
        FindSlotFeatures(*sensors);
    }
    for (int i = 0; i < 6; ++i) r.volts[i] = read[i] ? KernelSlotVolts(values[i]) : VOLTS_NOT_AVAILABLE;
    for (int i = 0; i < 3; ++i) {
        const int fan = KERNEL_FIRST_FAN_SLOT + i;
        const int temp = KERNEL_FIRST_TEMP_SLOT + i;
        r.fans[i] = read[fan] ? KernelSlotFan(values[fan]) : FAN_NOT_AVAILABLE;
        r.temps[i] = read[temp] ? KernelSlotTemperature(values[temp]) : KERNEL_TEMP_NOT_AVAILABLE;
    }
}

const SlotSource* SelectedSlotSource(const char* slotName) {
    const int s = SlotIndex(slotName);
    return s >= 0 && kernelSlots[s].filled ? &kernelSlots[s].source : nullptr;
}

KernelSlotOrigin SelectedSlotOrigin(const char* slotName) {
    const int s = SlotIndex(slotName);
    return s >= 0 ? kernelSlots[s].source.origin : KernelSlotOrigin::EMPTY;
}

bool SelectedSlotPresent(const char* slotName) {
    const int s = SlotIndex(slotName);
    return s >= 0 && kernelSlots[s].filled && kernelSlots[s].present;
}
