#pragma once
// Points ALSA's "default" PCM of this process somewhere a test can check:
// a configuration of the test's own (ALSA_CONFIG_PATH, in place of the
// host's) whose default PCM writes its raw samples (signed 16-bit mono, as
// the tone is played) to a file, or names a card that does not exist.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// The default PCM writes to raw; the configuration goes to config.
inline void DefaultPcmToFile(const std::filesystem::path& config, const std::filesystem::path& raw) {
    std::ofstream(config) << "pcm.!default { type file slave { pcm { type null } } file \"" << raw.string()
                          << "\" format \"raw\" }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
}

// The default PCM is a card no host has: nothing opens.
inline void DefaultPcmMissing(const std::filesystem::path& config) {
    std::ofstream(config) << "pcm.!default { type hw card 31 }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
}

inline void DefaultPcmOfTheHost() { unsetenv("ALSA_CONFIG_PATH"); }

}  // namespace test_support
