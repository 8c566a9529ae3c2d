// The settings between runs: three binary values in the profile file named
// after the program, under the application name "Calvane".
#pragma once

#include <string>
#include <string_view>

#include "platform/os/os_types.h"
#include "platform/pm/profile_store.h"

inline constexpr const char* PROFILE_APPLICATION = "Calvane";
inline constexpr const char* PROFILE_KEY_WINDOW_POS = "WindowPos";
inline constexpr const char* PROFILE_KEY_OPTIONS = "Options";
inline constexpr const char* PROFILE_KEY_CHECKED_BOXES = "CheckedBoxes";

// The program's own name, whose profile torvis-read reads the slots' sources
// from ("torvis.INI").
inline constexpr const char* PROGRAM_PROFILE_BASE = "torvis";

// At most this many characters of argument 0 name the profile.
inline constexpr size_t PROFILE_ARGUMENT0_MAX = 255;

// The profile file name for an invocation path: the base name after the last
// "\", ":" or "/", without the extension from its last ".", with ".INI"
// appended. "C:\TOOLS\TORVIS.EXE" gives "TORVIS.INI", "torvis" "torvis.INI".
std::string ProfileFileName(std::string_view argument0);

// The open profile during one load or save; never outlives it.
struct ProfileFile {
    HINI handle = NULLHANDLE;

    // Opens the file named after argument 0, in the current directory.
    void Open();
    // Reads the value into buffer, at most size bytes; a missing value leaves
    // the buffer as it was, a shorter one fills only its first bytes.
    void ReadBlock(const char* application, const char* key, void* buffer, ULONG size);
    // Writes exactly size bytes as the value.
    void WriteBlock(const char* application, const char* key, const void* buffer, ULONG size);
    void Close();
};

// Reads the KernelSources key of the profile fileName into kernelSources
// and hands the choices to the kernel's slots (before the chip is selected).
// Without the key nothing changes.
void LoadKernelSources(const std::string& fileName);

// Writes kernelSources as the KernelSources key when it is kept, and only
// then; SaveKernelSources does it at once (the Sources dialog's OK, so that
// torvis-read sees the choice), unless saveOnExit is false.
void WriteKernelSources(ProfileFile& profile);
void SaveKernelSources();

// Reads the three values over the current settings, then applies the switches.
void LoadSettings();
// Writes the three values in one save of the file, unless saveOnExit is false.
void SaveSettings();
