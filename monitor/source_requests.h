// The Sources dialog's requests to the monitor thread, which alone touches
// the kernel's sensors once the program runs: a listing of every feature with
// its current value and of each slot's source, and new choices for the slots.
// Both are served at the start of the next cycle, which the request releases.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/pm/pm.h"
#include "sensors/kernel_readout.h"
#include "sensors/kernel_slots.h"
#include "sensors/sensor_readings.h"

// Posted to the window that asked once the listing is ready.
inline constexpr ULONG WM_SOURCES_LISTED = WM_USER + 0x101;
// Posted to the main sensor window once new choices fill the slots.
inline constexpr ULONG WM_SOURCES_APPLIED = WM_USER + 0x102;

struct KernelFeatureReading {
    std::string chip;     // "k10temp-pci-00c3"
    std::string feature;  // "temp1"
    std::string label;    // "Tctl"
    KernelFeatureType type = KernelFeatureType::VOLTAGE;
    bool readable = false;
    double value = 0;  // volts, rpm or degrees Celsius, when readable
};

struct SourcesListing {
    ChipKind kind = CHIP_NONE;
    std::vector<KernelFeatureReading> features;  // the kernel's sensors only
    std::array<SlotSource, KERNEL_SLOT_COUNT> slots{};
    KernelSlotChoices choices{};
};

// Lists what the monitor thread sees now (called there, or where no cycle
// runs).
SourcesListing ListSources();

// Asks the next cycle for a listing; it posts WM_SOURCES_LISTED to notify.
void RequestSourcesListing(HWND notify);
// The listing the last request produced (empty before one is ready).
SourcesListing TakeSourcesListing();
// Asks the next cycle to fill the slots by these choices.
void RequestKernelChoices(const KernelSlotChoices& choices);

// At the start of a cycle, on the monitor thread: applies new choices (then
// true: the slots' sources changed) and answers a listing request.
bool ServeSourceRequests();
