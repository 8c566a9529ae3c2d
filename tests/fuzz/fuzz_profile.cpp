// The profile file from outside: any bytes as the file. Reading must not fail
// whatever the file holds; the text, formatted again, reads back the same;
// and a write keeps every value of the file while replacing its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/pm/profile_store.h"
#include "settings/profile.h"
#include "settings/settings.h"

namespace {

// One file in a private directory below the build tree, removed with
// whatever a save left beside it at exit. Plain arrays, so the names outlive
// every static destructor.
char profileDirectory[4096];
char profilePath[sizeof profileDirectory + 16];

const char* ProfilePath() {
    static const bool made = [] {
        std::error_code error;
        std::filesystem::create_directories(TORVIS_TEST_OUTPUT_DIR "/scratch", error);
        std::snprintf(profileDirectory, sizeof profileDirectory, "%s/scratch/fuzz-profile-XXXXXX",
                      TORVIS_TEST_OUTPUT_DIR);
        if (!::mkdtemp(profileDirectory)) std::abort();
        std::snprintf(profilePath, sizeof profilePath, "%s/FUZZ.INI", profileDirectory);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(profileDirectory, ignored);
        });
        return true;
    }();
    (void)made;
    return profilePath;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ProfileText parsed = ParseProfileText(text);
    const std::string formatted = FormatProfileText(parsed);
    Check(FormatProfileText(ParseProfileText(formatted)) == formatted);

    // Through the store, as the settings are loaded and saved.
    const std::string path = ProfilePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    HINI ini = PrfOpenProfile(0, path.c_str());
    uint8_t options[OPTIONS_SIZE];
    ULONG length = sizeof options;
    if (PrfQueryProfileData(ini, PROFILE_APPLICATION, PROFILE_KEY_OPTIONS, options, &length)) {
        const std::vector<uint8_t>* expected = FindProfileValue(parsed, PROFILE_APPLICATION, PROFILE_KEY_OPTIONS);
        Check(expected && length == std::min<size_t>(expected->size(), sizeof options));
    }
    const uint8_t value[4] = {1, 2, 3, 4};
    Check(PrfWriteProfileData(ini, PROFILE_APPLICATION, PROFILE_KEY_WINDOW_POS, value, sizeof value));
    PrfCloseProfile(ini);

    f = std::fopen(path.c_str(), "rb");
    Check(f != nullptr);
    std::string saved;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) saved.append(buffer, n);
    std::fclose(f);
    const ProfileText after = ParseProfileText(saved);
    const std::vector<uint8_t>* written = FindProfileValue(after, PROFILE_APPLICATION, PROFILE_KEY_WINDOW_POS);
    Check(written && *written == std::vector<uint8_t>(value, value + 4));
    // Every other value that could be read before reads the same now.
    for (const ProfileGroup& group : parsed.groups) {
        for (const ProfileLine& line : group.lines) {
            if (!line.isValue) continue;
            if (group.application == PROFILE_APPLICATION && line.key == PROFILE_KEY_WINDOW_POS) continue;
            const std::vector<uint8_t>* before = FindProfileValue(parsed, group.application, line.key);
            const std::vector<uint8_t>* now = FindProfileValue(after, group.application, line.key);
            if (!before) continue;  // shadowed by an earlier group or line of the same name
            Check(now && *before == *now);
        }
    }
    return 0;
}
