// Which of the kernel's sensor features fills which of the twelve slots, and
// how a feature's value becomes a slot's value. Plain rules over a list of
// features, so that they hold whatever the source of the list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hw/kernel_sensors.h"

inline constexpr int KERNEL_SLOT_COUNT = 12;

// The slots in the order they are filled: volts[0..5], fans[0..2], temps[0..2].
inline constexpr const char* KERNEL_SLOT_NAMES[KERNEL_SLOT_COUNT] = {
    "VCore", "3_3V", "5V", "M5V", "12V", "M12V", "Fan1", "Fan2", "Fan3", "Temp1", "Temp2", "Temp3",
};
inline constexpr int KERNEL_FIRST_FAN_SLOT = 6;
inline constexpr int KERNEL_FIRST_TEMP_SLOT = 9;

// The feature type a slot takes.
KernelFeatureType KernelSlotType(int slot);

// How a slot got its feature.
enum class KernelSlotOrigin : uint8_t {
    EMPTY,      // no feature fills it
    CHOSEN,     // the user's choice for the slot (a feature, or "none": then the slot is empty)
    LABELLED,   // a label line of the sensors configuration names it
    AUTOMATIC,  // the rules below found it
};

// "empty", "chosen", "labelled", "automatic".
const char* KernelSlotOriginWord(KernelSlotOrigin origin);

// The user's choice for one slot, honoured before every rule. AUTOMATIC
// leaves the slot to the rules; NONE keeps it empty; FEATURE gives it the
// feature named feature ("temp2") of the chip named chip
// ("nct6798-isa-0290"), as libsensors prints them. A chosen feature that is
// not in the list this run leaves the slot to the rules.
struct KernelSlotChoice {
    enum class Kind : uint8_t { AUTOMATIC, NONE, FEATURE };
    Kind kind = Kind::AUTOMATIC;
    std::string chip;
    std::string feature;
};
// One choice per slot, in the order of KERNEL_SLOT_NAMES.
using KernelSlotChoices = std::array<KernelSlotChoice, KERNEL_SLOT_COUNT>;

// For each slot, the index in features of the feature that fills it, or -1,
// and how it got there.
struct KernelSlotAssignment {
    int feature[KERNEL_SLOT_COUNT];
    KernelSlotOrigin origin[KERNEL_SLOT_COUNT];
};

// How chips rank before their names are compared (lower first). Rank of a
// chip name as libsensors prints it ("nct6798-isa-0290", "lm87-i2c-0-2e").
enum class KernelChipRank : uint8_t { BOARD, CPU, THERMAL_ZONE, DEVICE };
KernelChipRank ChipRank(const std::string& chip);

// A label as the rules compare it: blanks trimmed at both ends, ASCII
// letters in lower case, and a trailing " Voltage", " Volt" or " Speed"
// word dropped (" +3.3 Voltage" gives "+3.3", "Fan1 Speed" gives "fan1").
std::string NormalisedLabel(const std::string& label);

// Fills the slots, each feature used at most once. The user's choices come
// first. After them a feature that is faulted or could not be read when the
// list was made takes no slot. Then, in this order:
//  1. a feature whose label (normalised) equals a slot's name takes that slot
//     when the types agree (a label that is just the feature's name, as
//     libsensors gives for an unlabelled feature, does not count); then the
//     common labels of COMMON_KERNEL_LABELS take their rails;
//  2. fan slots still free take the other fans: by the chip's rank, then
//     fans that spin before those that read 0, then by chip name and input
//     number;
//  3. temperature slots still free take the CPU's temperature (the first of
//     the first CPU chip, coretemp's "Package id 0" where it has one; without
//     a CPU chip, the first labelled as the CPU's temperature) unless that
//     feature already holds a slot; then those of the chip that gives Fan1
//     (or the first fan there is), by input number; then the first of each
//     other chip, by rank and name;
//  4. voltage slots still free stay empty: what an unlabelled input means
//     depends on the board's resistors.
// Chips are taken by rank, then in the order of their names as text, so the
// result does not depend on the order in which the list names them.
KernelSlotAssignment AssignKernelSlots(const std::vector<KernelFeature>& features,
                                       const KernelSlotChoices& choices = {});

// The common labels that drivers and sensors.conf files give, normalised
// (see NormalisedLabel): each names a slot, or the CPU's temperature.
inline constexpr int KERNEL_CPU_TEMPERATURE = -1;
struct KernelCommonLabel {
    int slot;  // 0..5 for the rails, KERNEL_CPU_TEMPERATURE for the CPU's temperature
    const char* label;
};
// clang-format off
inline constexpr KernelCommonLabel COMMON_KERNEL_LABELS[] = {
    {0, "vcore"}, {0, "cpu core"}, {0, "cpu vcore"},
    {1, "+3.3v"}, {1, "3.3v"}, {1, "3vcc"}, {1, "v3.3"}, {1, "+3.3"}, {1, "3.3"},
    {2, "+5v"}, {2, "5v"}, {2, "5vcc"}, {2, "v5"}, {2, "+5"},
    {3, "-5v"}, {3, "-5"},
    {4, "+12v"}, {4, "12v"}, {4, "v12"}, {4, "+12"},
    {5, "-12v"}, {5, "-12"},
    {KERNEL_CPU_TEMPERATURE, "cpu temperature"}, {KERNEL_CPU_TEMPERATURE, "cpu temp"},
};
// clang-format on

// The slot values of a feature's value. Volts as they are (a value that is
// not finite is not available). Revolutions per minute rounded to the
// nearest whole number: 0 for a fan that stands still, not available for a
// speed the slot cannot hold (above 65534), below 0 or not finite.
// Degrees Celsius rounded to the nearest whole degree as a 16-bit two's
// complement word; a value beyond -32767..32767, or not finite, is
// KERNEL_TEMP_NOT_AVAILABLE.
double KernelSlotVolts(double volts);
uint16_t KernelSlotFan(double rpm);
uint16_t KernelSlotTemperature(double celsius);

// An empty kernel temperature slot: the one word that no reading gives
// (-32768 as a signed word). The legacy chips mark theirs as above
// TEMP_SHOWN_MAX instead.
inline constexpr uint16_t KERNEL_TEMP_NOT_AVAILABLE = 0x8000;
