// DosBeep from the beeper thread and the user-interface thread at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/dos_beep.h"
#include "tests/platform/os/alsa_pcm_file.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Four threads append 25 lines each to one log. The order is left open; what counts is that no
// line is torn or lost.
TEST(DosBeepThreads, ConcurrentLoggedTonesStayWholeLines) {
    test_support::ScratchDir scratch("beep_threads");
    fs::path log = scratch.File("tones.log");
    // Set before the threads start and unset after they are joined, because changing the
    // environment while another thread reads it is a data race.
    setenv("TORVIS_BEEP", ("log:" + log.string()).c_str(), 1);
    std::vector<std::thread> threads;
    for (ULONG frequency : {1000u, 2000u, 3000u, 4000u}) {
        threads.emplace_back([frequency] {
            for (int i = 0; i < 25; ++i) DosBeep(frequency, 1);
        });
    }
    for (auto& t : threads) t.join();
    unsetenv("TORVIS_BEEP");

    std::map<std::string, int> counts;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) ++counts[line];
    // Comparing the whole map also catches mixed lines, since a torn line would appear as a key of
    // its own.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"1000 1", 25}, {"2000 1", 25}, {"3000 1", 25}, {"4000 1", 25}}));
}

TEST(DosBeepThreads, ConcurrentSoundCardTonesAreTakenOneAfterAnother) {
    test_support::ScratchDir scratch("beep_threads");
    fs::path raw = scratch.File("tones.raw");
    test_support::DefaultPcmToFile(scratch.File("asound.conf"), raw);
    setenv("TORVIS_BEEP", "audio", 1);
    std::thread other([] { EXPECT_EQ(DosBeep(2000, 30), 0u); });
    EXPECT_EQ(DosBeep(1000, 30), 0u);
    other.join();
    unsetenv("TORVIS_BEEP");
    test_support::DefaultPcmOfTheHost();
    // The last device opened wrote a whole tone.
    EXPECT_GE(fs::file_size(raw), 30u * beep::AUDIO_SAMPLE_RATE / 1000 * 2);
}

}  // namespace
