#include "settings/profile.h"

#include "platform/os/startup_data.h"
#include "settings/settings.h"
#include "settings/switches.h"
#include "shell/program_values.h"

std::string ProfileFileName(std::string_view argument0) {
    std::string_view path = argument0.substr(0, PROFILE_ARGUMENT0_MAX);
    size_t separator = path.find_last_of("\\:/");
    std::string_view base = separator == std::string_view::npos ? path : path.substr(separator + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    return std::string(base) + ".INI";
}

void ProfileFile::Open() {
    handle = PrfOpenProfile(anchorBlock, ProfileFileName(StartupArgument0()).c_str());
}

void ProfileFile::ReadBlock(const char* application, const char* key, void* buffer, ULONG size) {
    ULONG length = size;
    PrfQueryProfileData(handle, application, key, buffer, &length);
}

void ProfileFile::WriteBlock(const char* application, const char* key, const void* buffer, ULONG size) {
    PrfWriteProfileData(handle, application, key, buffer, size);
}

void ProfileFile::Close() {
    PrfCloseProfile(handle);
    handle = NULLHANDLE;
}

void LoadSettings() {
    // Each block is read over its current byte image, so a missing value keeps
    // the block and a shorter one replaces only its first bytes.
    WindowPosImage windowPos = WindowPosBytes(settings);
    OptionsImage options = OptionsBytes(settings);
    CheckedBoxesImage checkedBoxes = CheckedBoxesBytes(settings);
    ProfileFile profile;
    profile.Open();
    profile.ReadBlock(PROFILE_APPLICATION, PROFILE_KEY_WINDOW_POS, windowPos.data(), ULONG(windowPos.size()));
    profile.ReadBlock(PROFILE_APPLICATION, PROFILE_KEY_OPTIONS, options.data(), ULONG(options.size()));
    profile.ReadBlock(PROFILE_APPLICATION, PROFILE_KEY_CHECKED_BOXES, checkedBoxes.data(), ULONG(checkedBoxes.size()));
    profile.Close();
    SetWindowPosBytes(settings, windowPos);
    SetOptionsBytes(settings, options);
    SetCheckedBoxesBytes(settings, checkedBoxes);
    ApplySwitches();
}

void SaveSettings() {
    if (!settings.saveOnExit) return;
    WindowPosImage windowPos = WindowPosBytes(settings);
    OptionsImage options = OptionsBytes(settings);
    CheckedBoxesImage checkedBoxes = CheckedBoxesBytes(settings);
    ProfileFile profile;
    profile.Open();
    profile.WriteBlock(PROFILE_APPLICATION, PROFILE_KEY_WINDOW_POS, windowPos.data(), ULONG(windowPos.size()));
    profile.WriteBlock(PROFILE_APPLICATION, PROFILE_KEY_OPTIONS, options.data(), ULONG(options.size()));
    profile.WriteBlock(PROFILE_APPLICATION, PROFILE_KEY_CHECKED_BOXES, checkedBoxes.data(), ULONG(checkedBoxes.size()));
    profile.Close();
}
