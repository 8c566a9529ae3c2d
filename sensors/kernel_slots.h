// Which of the kernel's sensor features fills which of the twelve slots, and
// how a feature's value becomes a slot's value. Plain rules over a list of
// features, so that they hold whatever the source of the list.
#pragma once

#include <cstdint>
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

// For each slot, the index in features of the feature that fills it, or -1.
struct KernelSlotAssignment {
    int feature[KERNEL_SLOT_COUNT];
};

// Fills the slots in order, each feature used at most once, faulted features
// never:
//  1. a feature whose label equals a slot's name (in any case) takes that slot
//     when the types agree (a label that is just the feature's name, as
//     libsensors gives for an unlabelled feature, does not count); then the common labels of the voltage rails
//     ("Vcore", "+3.3V", "-12V", ...) take their rails;
//  2. fan slots still free take the other fans, by chip, then input number;
//  3. temperature slots still free take the CPU's temperature (the first of a
//     k10temp, zenpower, coretemp ("Package id 0" where it has one) or
//     cpu_thermal chip), then those of the chip that gives Fan1 (or the first
//     fan there is), by input number, then the first of each other chip;
//  4. voltage slots still free stay empty: what an unlabelled input means
//     depends on the board's resistors.
// Chips are taken in the order of their names as text, so the result does not
// depend on the order in which the list names them.
KernelSlotAssignment AssignKernelSlots(const std::vector<KernelFeature>& features);

// The slot values of a feature's value. Volts as they are (a value that is
// not finite is not available); revolutions per minute rounded to the
// nearest whole number, 65534 at most, with 0 (or less) not available;
// degrees Celsius rounded to the nearest whole degree as a 16-bit two's
// complement word (a value beyond a 16-bit signed word, or not finite, is
// 0xFFFF, which readers show as "n/a").
double KernelSlotVolts(double volts);
uint16_t KernelSlotFan(double rpm);
uint16_t KernelSlotTemperature(double celsius);

// An empty temperature slot: above every shown temperature, so "n/a".
inline constexpr uint16_t KERNEL_TEMP_NOT_AVAILABLE = 0xFFFF;
