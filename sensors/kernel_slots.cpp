#include "sensors/kernel_slots.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <string_view>

#include "sensors/sensor_readings.h"

namespace {

// Chips whose first temperature is the CPU's.
constexpr const char* CPU_CHIPS[] = {"k10temp", "zenpower", "coretemp", "cpu_thermal"};
constexpr const char* CORETEMP_PACKAGE = "Package id 0";

// Thermal zones: readings the firmware or the kernel derives for its own
// cooling policy.
constexpr const char* THERMAL_ZONE_CHIPS[] = {"acpitz"};

// The bus words of libsensors' chip names ("nct6798-isa-0290": prefix
// "nct6798", bus "isa"). libsensors names platform devices as on the ISA bus.
constexpr const char* BUS_WORDS[] = {"isa", "pci", "i2c", "spi", "virtual", "acpi", "hid", "mdio", "scsi"};

// Trailing words that name the quantity a label measures and add nothing.
constexpr std::string_view QUANTITY_WORDS[] = {" voltage", " volt", " speed"};

struct ChipParts {
    std::string prefix;  // the driver's name: "k10temp"
    std::string bus;     // "pci"; empty when the name has no known bus word
};

ChipParts SplitChipName(const std::string& chip) {
    size_t start = chip.find('-');
    while (start != std::string::npos) {
        const size_t end = chip.find('-', start + 1);
        const std::string word = chip.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        for (const char* bus : BUS_WORDS)
            if (word == bus) return {chip.substr(0, start), word};
        start = end;
    }
    return {chip, ""};
}

bool InList(const std::string& word, std::initializer_list<const char*> list) {
    for (const char* w : list)
        if (word == w) return true;
    return false;
}

bool IsCpuChip(const std::string& chip) {
    const std::string prefix = SplitChipName(chip).prefix;
    for (const char* name : CPU_CHIPS)
        if (prefix == name) return true;
    return false;
}

// A feature without a label of its own carries its name as label ("temp1"),
// which must not count as the slot name "Temp1".
bool HasOwnLabel(const KernelFeature& f) { return f.label != f.name; }

// A fan that stood still (or could not be read) when the list was made.
bool StoppedFan(const KernelFeature& f) { return f.type == KernelFeatureType::FAN && !(f.readable && f.value >= 0.5); }

class Filler {
public:
    explicit Filler(const std::vector<KernelFeature>& features)
        : features_(features), used_(features.size()), rank_(features.size()) {
        for (int& f : result_.feature) f = -1;
        for (KernelSlotOrigin& o : result_.origin) o = KernelSlotOrigin::EMPTY;
        for (size_t i = 0; i < features.size(); ++i) rank_[i] = ChipRank(features[i].chip);
        // Chip by rank and name, then type, then input number: the order every
        // rule takes features in. Fans that spin come first within their rank.
        order_.resize(features.size());
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const KernelFeature& x = features[a];
            const KernelFeature& y = features[b];
            if (rank_[a] != rank_[b]) return rank_[a] < rank_[b];
            if (StoppedFan(x) != StoppedFan(y)) return StoppedFan(y);
            if (x.chip != y.chip) return x.chip < y.chip;
            if (x.type != y.type) return x.type < y.type;
            return x.number < y.number;
        });
    }

    bool Free(int slot) const { return result_.feature[slot] < 0 && result_.origin[slot] == KernelSlotOrigin::EMPTY; }
    bool Used(int i) const { return used_[i]; }

    // A feature the rules may give a slot of the type.
    bool Usable(int i, KernelFeatureType type) const {
        const KernelFeature& f = features_[i];
        return !used_[i] && !f.faulted && f.readable && f.type == type;
    }

    void Give(int slot, int i, KernelSlotOrigin origin) {
        result_.feature[slot] = i;
        result_.origin[slot] = origin;
        if (i >= 0) used_[i] = true;
    }

    // The first usable feature of the slot's type, in order, that pred accepts.
    template <typename Pred>
    bool Take(int slot, Pred pred, KernelSlotOrigin origin = KernelSlotOrigin::AUTOMATIC) {
        if (!Free(slot)) return false;
        for (int i : order_) {
            if (Usable(i, KernelSlotType(slot)) && pred(features_[i])) {
                Give(slot, i,
                     origin == KernelSlotOrigin::LABELLED && !features_[i].configLabel ? KernelSlotOrigin::AUTOMATIC
                                                                                       : origin);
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
    const KernelSlotAssignment& Result() const { return result_; }

private:
    const std::vector<KernelFeature>& features_;
    std::vector<bool> used_;
    std::vector<KernelChipRank> rank_;
    std::vector<int> order_;
    KernelSlotAssignment result_;
};

void HonourChoices(Filler& f, const KernelSlotChoices& choices) {
    for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot) {
        const KernelSlotChoice& c = choices[slot];
        if (c.kind == KernelSlotChoice::Kind::NONE) f.Give(slot, -1, KernelSlotOrigin::CHOSEN);
        if (c.kind != KernelSlotChoice::Kind::FEATURE) continue;
        for (int i : f.Order()) {
            const KernelFeature& x = f.Feature(i);
            if (!f.Used(i) && x.type == KernelSlotType(slot) && x.chip == c.chip && x.name == c.feature) {
                f.Give(slot, i, KernelSlotOrigin::CHOSEN);
                break;
            }
        }
    }
}

bool HasCommonLabel(const KernelFeature& x, int role) {
    if (!HasOwnLabel(x)) return false;
    const std::string label = NormalisedLabel(x.label);
    for (const KernelCommonLabel& common : COMMON_KERNEL_LABELS)
        if (common.slot == role && label == common.label) return true;
    return false;
}

// The CPU's temperature: the first of the first CPU chip (coretemp's package
// sensor before its cores); where there is no CPU chip, the first labelled as
// the CPU's temperature. -1 when there is none.
int CpuTemperature(const Filler& f) {
    auto valid = [&](int i) {
        const KernelFeature& t = f.Feature(i);
        return t.type == KernelFeatureType::TEMPERATURE && !t.faulted && t.readable;
    };
    std::string cpuChip;
    for (int i : f.Order())
        if (valid(i) && IsCpuChip(f.Feature(i).chip)) {
            cpuChip = f.Feature(i).chip;
            break;
        }
    if (cpuChip.empty()) {
        for (int i : f.Order())
            if (valid(i) && HasCommonLabel(f.Feature(i), KERNEL_CPU_TEMPERATURE)) return i;
        return -1;
    }
    for (int i : f.Order())
        if (valid(i) && f.Feature(i).chip == cpuChip && f.Feature(i).label == CORETEMP_PACKAGE) return i;
    for (int i : f.Order())
        if (valid(i) && f.Feature(i).chip == cpuChip) return i;
    return -1;
}

void FillTemperatures(Filler& f) {
    auto takeNext = [&](auto pred) {
        int slot = f.NextFree(KERNEL_FIRST_TEMP_SLOT, 3);
        return slot >= 0 && f.Take(slot, pred);
    };

    // The CPU, unless its temperature holds a slot already (a label steered it).
    const int cpu = CpuTemperature(f);
    // A CPU chip's other temperatures (its cores) are no other chip's.
    const std::string cpuChip = cpu >= 0 && IsCpuChip(f.Feature(cpu).chip) ? f.Feature(cpu).chip : "";
    if (cpu >= 0 && !f.Used(cpu)) {
        const KernelFeature* wanted = &f.Feature(cpu);
        takeNext([&](const KernelFeature& t) { return &t == wanted; });
    }

    // The fans' chip: that of the first fan slot filled.
    std::string fanChip;
    for (int s = KERNEL_FIRST_FAN_SLOT; s < KERNEL_FIRST_TEMP_SLOT && fanChip.empty(); ++s)
        if (f.Result().feature[s] >= 0) fanChip = f.Feature(f.Result().feature[s]).chip;
    if (!fanChip.empty())
        while (takeNext([&](const KernelFeature& t) { return t.chip == fanChip; })) {}

    // Then one from each other chip.
    std::set<std::string> seen = {cpuChip, fanChip};
    for (int i : f.Order()) {
        const std::string& chip = f.Feature(i).chip;
        if (!seen.insert(chip).second) continue;
        takeNext([&](const KernelFeature& t) { return t.chip == chip; });
    }
}

}  // namespace

KernelChipRank ChipRank(const std::string& chip) {
    // The CPU's own sensors by their driver, whatever bus they sit on
    // (k10temp is a PCI function, coretemp a platform device).
    if (IsCpuChip(chip)) return KernelChipRank::CPU;
    const ChipParts parts = SplitChipName(chip);
    // Thermal zones (acpitz, and the kernel's virtual devices such as a
    // chipset's or a wireless card's zone) after the CPU: they mostly repeat
    // the CPU's or the board's temperature at coarse steps, yet are nearer to
    // the board than an add-in card is.
    for (const char* zone : THERMAL_ZONE_CHIPS)
        if (parts.prefix == zone) return KernelChipRank::THERMAL_ZONE;
    if (parts.bus == "virtual") return KernelChipRank::THERMAL_ZONE;
    // The board's monitors: super-I/O and other platform chips, ACPI board
    // interfaces (atk0110), I2C and SPI monitor chips.
    if (InList(parts.bus, {"isa", "acpi", "i2c", "spi"})) return KernelChipRank::BOARD;
    // Graphics cards, NVMe drives (both PCI), USB and HID devices such as power
    // supplies, SCSI drives, network PHYs, and what is not known at all.
    return KernelChipRank::DEVICE;
}

std::string NormalisedLabel(const std::string& label) {
    const size_t first = label.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    std::string text = label.substr(first, label.find_last_not_of(" \t") - first + 1);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view word : QUANTITY_WORDS) {
        if (text.size() > word.size() && std::string_view(text).substr(text.size() - word.size()) == word) {
            text.resize(text.size() - word.size());
            text.erase(text.find_last_not_of(" \t") + 1);
            break;
        }
    }
    return text;
}

const char* KernelSlotOriginWord(KernelSlotOrigin origin) {
    switch (origin) {
    case KernelSlotOrigin::CHOSEN: return "chosen";
    case KernelSlotOrigin::LABELLED: return "labelled";
    case KernelSlotOrigin::AUTOMATIC: return "automatic";
    case KernelSlotOrigin::EMPTY: break;
    }
    return "empty";
}

KernelFeatureType KernelSlotType(int slot) {
    if (slot < KERNEL_FIRST_FAN_SLOT) return KernelFeatureType::VOLTAGE;
    if (slot < KERNEL_FIRST_TEMP_SLOT) return KernelFeatureType::FAN;
    return KernelFeatureType::TEMPERATURE;
}

KernelSlotAssignment AssignKernelSlots(const std::vector<KernelFeature>& features, const KernelSlotChoices& choices) {
    Filler f(features);
    HonourChoices(f, choices);
    for (int slot = 0; slot < KERNEL_SLOT_COUNT; ++slot) {
        std::string name = NormalisedLabel(KERNEL_SLOT_NAMES[slot]);
        f.Take(
            slot, [&](const KernelFeature& x) { return HasOwnLabel(x) && NormalisedLabel(x.label) == name; },
            KernelSlotOrigin::LABELLED);
    }
    for (int slot = 0; slot < KERNEL_FIRST_FAN_SLOT; ++slot)
        f.Take(
            slot, [&](const KernelFeature& x) { return HasCommonLabel(x, slot); }, KernelSlotOrigin::LABELLED);
    for (int slot; (slot = f.NextFree(KERNEL_FIRST_FAN_SLOT, 3)) >= 0;)
        if (!f.Take(slot, [](const KernelFeature&) { return true; })) break;
    FillTemperatures(f);
    return f.Result();
}

double KernelSlotVolts(double volts) { return std::isfinite(volts) ? volts : VOLTS_NOT_AVAILABLE; }

uint16_t KernelSlotFan(double rpm) {
    if (!(rpm >= 0)) return FAN_NOT_AVAILABLE;  // also NaN
    // std::round takes halves away from zero whatever the rounding mode.
    const double whole = std::round(rpm);
    if (whole > double(FAN_NOT_AVAILABLE - 1)) return FAN_NOT_AVAILABLE;
    return uint16_t(whole);
}

uint16_t KernelSlotTemperature(double celsius) {
    if (!std::isfinite(celsius)) return KERNEL_TEMP_NOT_AVAILABLE;
    const double whole = std::round(celsius);
    if (whole < -32767.0 || whole > 32767.0) return KERNEL_TEMP_NOT_AVAILABLE;
    return uint16_t(int16_t(whole));
}
