// The user's choice of source for the kernel's slots as the profile keeps it
// (key KernelSources of the program's group): one line per chosen slot,
// "SLOT CHIP FEATURE" or "SLOT none", by the names libsensors prints
// ("Temp1 k10temp-pci-00c3 temp1"), never by hwmon numbers. A slot without a
// line is left to the rules.
#pragma once

#include <string>
#include <string_view>

#include "sensors/kernel_slots.h"

inline constexpr const char* PROFILE_KEY_KERNEL_SOURCES = "KernelSources";
// A longer value is cut to this many bytes when read.
inline constexpr unsigned KERNEL_SOURCES_MAX_BYTES = 4096;

// The choices as the profile holds them; all Automatic unless the profile
// had the key or the user chose in the Sources dialog (then kept is true and
// the key is written at exit). User-interface thread only.
struct KernelSources {
    KernelSlotChoices choices{};
    bool kept = false;
};
extern KernelSources kernelSources;

std::string FormatKernelSources(const KernelSlotChoices& choices);
// Lines that name no slot, or hold too few or too many words, are skipped;
// a later line for a slot replaces an earlier one.
KernelSlotChoices ParseKernelSources(std::string_view text);
