#include "settings/profile.h"

#include <array>

#include "appbase/program_values.h"
#include "platform/os/startup_data.h"
#include "sensors/kernel_readout.h"
#include "settings/kernel_sources.h"
#include "settings/settings.h"
#include "settings/switches.h"

std::string ProfileFileName(std::string_view argument0) {
    std::string_view path = argument0.substr(0, PROFILE_ARGUMENT0_MAX);
    size_t separator = path.find_last_of("\\:/");
    std::string_view base = separator == std::string_view::npos ? path : path.substr(separator + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    return std::string(base) + ".INI";
}

void ProfileFile::Open() { handle = PrfOpenProfile(anchorBlock, ProfileFileName(StartupArgument0()).c_str()); }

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

namespace {

// The byte images of the three persisted blocks.
struct BlockImages {
    WindowPosImage windowPos = WindowPosBytes(settings);
    OptionsImage options = OptionsBytes(settings);
    CheckedBoxesImage checkedBoxes = CheckedBoxesBytes(settings);
};

struct Block {
    const char* key;
    uint8_t* bytes;
    ULONG size;
};

// The values in the order they are read and written.
std::array<Block, 3> Blocks(BlockImages& images) {
    return {{
        {PROFILE_KEY_WINDOW_POS, images.windowPos.data(), ULONG(images.windowPos.size())},
        {PROFILE_KEY_OPTIONS, images.options.data(), ULONG(images.options.size())},
        {PROFILE_KEY_CHECKED_BOXES, images.checkedBoxes.data(), ULONG(images.checkedBoxes.size())},
    }};
}

}  // namespace

void LoadKernelSources(const std::string& fileName) {
    const HINI handle = PrfOpenProfile(anchorBlock, fileName.c_str());
    std::string text(KERNEL_SOURCES_MAX_BYTES, '\0');
    ULONG length = ULONG(text.size());
    const bool found =
        PrfQueryProfileData(handle, PROFILE_APPLICATION, PROFILE_KEY_KERNEL_SOURCES, text.data(), &length);
    PrfCloseProfile(handle);
    if (!found) return;
    text.resize(length);
    kernelSources = {ParseKernelSources(text), true};
    SetKernelSlotChoices(kernelSources.choices);
}

void WriteKernelSources(ProfileFile& profile) {
    // Only once the user has chosen (or an earlier run did): a profile
    // without the key stays without it.
    if (!kernelSources.kept) return;
    const std::string text = FormatKernelSources(kernelSources.choices);
    profile.WriteBlock(PROFILE_APPLICATION, PROFILE_KEY_KERNEL_SOURCES, text.data(), ULONG(text.size()));
}

void SaveKernelSources() {
    if (!settings.saveOnExit) return;
    ProfileFile profile;
    profile.Open();
    WriteKernelSources(profile);
    profile.Close();
}

void LoadSettings() {
    // Each block is read over its current byte image, so a missing value keeps
    // the block and a shorter one replaces only its first bytes.
    BlockImages images;
    ProfileFile profile;
    profile.Open();
    for (const Block& block : Blocks(images))
        profile.ReadBlock(PROFILE_APPLICATION, block.key, block.bytes, block.size);
    profile.Close();
    SetWindowPosBytes(settings, images.windowPos);
    SetOptionsBytes(settings, images.options);
    SetCheckedBoxesBytes(settings, images.checkedBoxes);
    ApplySwitches();
}

void SaveSettings() {
    if (!settings.saveOnExit) return;
    BlockImages images;
    ProfileFile profile;
    profile.Open();
    // All three values in one replacement of the file: a save cut short, or
    // two programs ending together, leave one run's values whole.
    PrfBeginProfileUpdate(profile.handle);
    for (const Block& block : Blocks(images))
        profile.WriteBlock(PROFILE_APPLICATION, block.key, block.bytes, block.size);
    WriteKernelSources(profile);
    PrfCommitProfileUpdate(profile.handle);
    profile.Close();
}
