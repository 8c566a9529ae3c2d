#include "sensors/kernel_slots.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <string_view>

#include "sensors/sensor_readings.h"

namespace {

// Equal in ASCII letters of either case, as the slot names are matched.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The labels that drivers and sensors.conf files commonly give the rails,
// matched exactly after the slot names themselves.
struct CommonLabels {
    int slot;
    const char* labels[5];
};
constexpr CommonLabels COMMON_LABELS[] = {
    {0, {"Vcore", "CPU Core", "VCORE"}}, {1, {"+3.3V", "3.3V", "3VCC", "V3.3"}},
    {2, {"+5V", "5V", "5VCC", "V5"}},    {3, {"-5V"}},
    {4, {"+12V", "12V", "V12"}},         {5, {"-12V"}},
};

// Chips whose first temperature is the CPU's.
constexpr const char* CPU_CHIPS[] = {"k10temp", "zenpower", "coretemp", "cpu_thermal"};
constexpr const char* CORETEMP_PACKAGE = "Package id 0";

// The chip name's driver part: "k10temp" of "k10temp-pci-00c3".
std::string ChipPrefix(const std::string& chip) {
    size_t last = chip.rfind('-');
    if (last == std::string::npos || last == 0) return chip;
    size_t bus = chip.rfind('-', last - 1);
    return bus == std::string::npos ? chip : chip.substr(0, bus);
}

// A feature without a label of its own carries its name as label ("temp1"),
// which must not count as the slot name "Temp1".
bool HasOwnLabel(const KernelFeature& f) { return f.label != f.name; }

bool IsCpuChip(const std::string& chip) {
    std::string prefix = ChipPrefix(chip);
    for (const char* name : CPU_CHIPS)
        if (prefix == name) return true;
    return false;
}

class Filler {
public:
    explicit Filler(const std::vector<KernelFeature>& features) : features_(features), used_(features.size()) {
        for (int& f : result_.feature) f = -1;
        // Chip by name, then type, then input number: the order every rule
        // takes features in.
        order_.resize(features.size());
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const KernelFeature& x = features[a];
            const KernelFeature& y = features[b];
            if (x.chip != y.chip) return x.chip < y.chip;
            if (x.type != y.type) return x.type < y.type;
            return x.number < y.number;
        });
    }

    bool Free(int slot) const { return result_.feature[slot] < 0; }

    bool Usable(int i, KernelFeatureType type) const {
        return !used_[i] && !features_[i].faulted && features_[i].type == type;
    }

    // The first usable feature of the slot's type, in order, that pred accepts.
    template <typename Pred>
    bool Take(int slot, Pred pred) {
        if (!Free(slot)) return false;
        for (int i : order_) {
            if (Usable(i, KernelSlotType(slot)) && pred(features_[i])) {
                result_.feature[slot] = i;
                used_[i] = true;
                return true;
            }
        }
        return false;
    }

    // The next free slot among first..first+count-1, or -1.
    int NextFree(int first, int count) const {
        for (int s = first; s < first + count; ++s)
            if (Free(s)) return s;
        return -1;
    }

    const std::vector<int>& Order() const { return order_; }
    const KernelFeature& Feature(int i) const { return features_[i]; }
    KernelSlotAssignment Result() const { return result_; }

private:
    const std::vector<KernelFeature>& features_;
    std::vector<bool> used_;
    std::vector<int> order_;
    KernelSlotAssignment result_;
};

void FillTemperatures(Filler& f) {
    auto takeNext = [&](auto pred) {
        int slot = f.NextFree(KERNEL_FIRST_TEMP_SLOT, 3);
        return slot >= 0 && f.Take(slot, pred);
    };

    // The CPU: the first CPU chip in order; coretemp's package sensor before its cores.
    std::string cpuChip;
    for (int i : f.Order())
        if (f.Feature(i).type == KernelFeatureType::Temperature && IsCpuChip(f.Feature(i).chip)) {
            cpuChip = f.Feature(i).chip;
            break;
        }
    if (!cpuChip.empty() &&
        !takeNext([&](const KernelFeature& t) { return t.chip == cpuChip && t.label == CORETEMP_PACKAGE; }))
        takeNext([&](const KernelFeature& t) { return t.chip == cpuChip; });

    // The fans' chip: that of the first fan slot filled.
    std::string fanChip;
    const KernelSlotAssignment now = f.Result();
    for (int s = KERNEL_FIRST_FAN_SLOT; s < KERNEL_FIRST_TEMP_SLOT && fanChip.empty(); ++s)
        if (now.feature[s] >= 0) fanChip = f.Feature(now.feature[s]).chip;
    if (!fanChip.empty())
        while (takeNext([&](const KernelFeature& t) { return t.chip == fanChip; })) {}

    // Then one from each other chip.
    std::string last;
    for (int i : f.Order()) {
        const std::string& chip = f.Feature(i).chip;
        if (chip == last) continue;
        last = chip;
        if (chip == cpuChip || chip == fanChip) continue;
        takeNext([&](const KernelFeature& t) { return t.chip == chip; });
    }
}

}  // namespace

KernelFeatureType KernelSlotType(int slot) {
    if (slot < KERNEL_FIRST_FAN_SLOT) return KernelFeatureType::Voltage;
    if (slot < KERNEL_FIRST_TEMP_SLOT) return KernelFeatureType::Fan;
    return KernelFeatureType::Temperature;
}

KernelSlotAssignment AssignKernelSlots(const std::vector<KernelFeature>& features) {
    Filler f(features);
    for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot)
        f.Take(slot, [&](const KernelFeature& x) {
            return HasOwnLabel(x) && EqualsIgnoringCase(x.label, KERNEL_SLOT_NAMES[slot]);
        });
    for (const CommonLabels& rail : COMMON_LABELS)
        f.Take(rail.slot, [&](const KernelFeature& x) {
            for (const char* label : rail.labels)
                if (label && x.label == label) return true;
            return false;
        });
    for (int slot; (slot = f.NextFree(KERNEL_FIRST_FAN_SLOT, 3)) >= 0;)
        if (!f.Take(slot, [](const KernelFeature&) { return true; })) break;
    FillTemperatures(f);
    return f.Result();
}

double KernelSlotVolts(double volts) { return std::isfinite(volts) ? volts : VOLTS_NOT_AVAILABLE; }

uint16_t KernelSlotFan(double rpm) {
    if (!(rpm > 0)) return FAN_NOT_AVAILABLE;  // also NaN
    // std::round takes halves away from zero whatever the rounding mode.
    double whole = std::round(rpm);
    if (whole <= 0) return FAN_NOT_AVAILABLE;
    if (whole >= double(FAN_NOT_AVAILABLE - 1)) return FAN_NOT_AVAILABLE - 1;
    return uint16_t(whole);
}

uint16_t KernelSlotTemperature(double celsius) {
    if (!std::isfinite(celsius)) return KERNEL_TEMP_NOT_AVAILABLE;
    double whole = std::round(celsius);
    if (whole < -32768.0 || whole > 32767.0) return KERNEL_TEMP_NOT_AVAILABLE;
    return uint16_t(int16_t(whole));
}
