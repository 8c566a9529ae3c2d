/*
 * Drives DosBeep through the TORVIS_BEEP setting and judges each tone by its length and by the
 * trace it leaves. That trace is a line in a log, text on stderr, or the raw samples that ALSA's
 * default PCM was told to write to a file. The setting and the ALSA configuration must be in the
 * environment before the tone, and both are taken out again afterwards. Library loading and the
 * giving up of the sound card are state of the whole process, so the tests that check them need a
 * process in which no earlier tone has reached the sound card.
 */
#include "platform/os/dos_beep.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/os/alsa_pcm_file.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) { return test_support::ReadFile(path); }

class DosBeepTest : public ::testing::Test {
protected:
    // With an empty folder path the logs and sample files would land relative to the working
    // directory, so the test stops here instead.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }
    void TearDown() override { unsetenv("TORVIS_BEEP"); }
    // Runs one DosBeep and returns how long it took, in milliseconds.
    long TimedBeep(ULONG frequency, ULONG duration) {
        // A steady clock is not moved by changes of the system time. The cast below cuts off
        // fractions, so a tone of 99.9 ms counts as 99 and fails a check for at least 100.
        auto start = Clock::now();
        EXPECT_EQ(DosBeep(frequency, duration), 0u);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    // Must stay declared before dir_, whose initialiser calls scratch_.Path(); members are
    // initialised in the order of declaration.
    test_support::ScratchDir scratch_{"beep"};
    fs::path dir_ = scratch_.Path();
};

// Unset and empty both mean AUTO. The match is exact, so a capital letter or a trailing space
// makes a value INVALID, as does "log:" without a path. What follows "log:" is kept as it stands,
// spaces included, while the other backends leave logPath empty.
TEST(BeepSetting, ParsesEveryValue) {
    struct Case {
        const char* value;
        beep::Backend backend;
        const char* logPath;
    } cases[] = {
        {nullptr, beep::Backend::AUTO, ""},
        {"", beep::Backend::AUTO, ""},
        {"auto", beep::Backend::AUTO, ""},
        {"audio", beep::Backend::AUDIO, ""},
        {"speaker", beep::Backend::SPEAKER, ""},
        {"off", beep::Backend::OFF, ""},
        {"log:/tmp/a b", beep::Backend::LOG, "/tmp/a b"},
        {"log:", beep::Backend::INVALID, ""},
        {"LOG:/x", beep::Backend::INVALID, ""},
        {"Audio", beep::Backend::INVALID, ""},
        {"beep", beep::Backend::INVALID, ""},
        {"off ", beep::Backend::INVALID, ""},
    };
    for (const Case& c : cases) {
        beep::Setting setting = beep::ParseSetting(c.value);
        EXPECT_EQ(setting.backend, c.backend) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(setting.logPath, c.logPath) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(DosBeepTest, LogRecordsTheAlarmTonesAndTakesTheirDuration) {
    fs::path log = dir_ / "beeps.log";
    // DosBeep must follow a setting changed while the process runs, since each test sets its own
    // value just before its tones.
    setenv("TORVIS_BEEP", ("log:" + log.string()).c_str(), 1);
    EXPECT_GE(TimedBeep(1000, 100), 100);
    EXPECT_GE(TimedBeep(2000, 100), 100);
    EXPECT_EQ(ReadText(log), "1000 100\n2000 100\n");
}

TEST_F(DosBeepTest, LogAppendsToWhatIsThere) {
    fs::path log = dir_ / "beeps.log";
    // The temporary stream is closed at the end of this statement, so the old line is in the file
    // before DosBeep adds its own.
    std::ofstream(log) << "440 5\n";
    setenv("TORVIS_BEEP", ("log:" + log.string()).c_str(), 1);
    DosBeep(1000, 1);
    EXPECT_EQ(ReadText(log), "440 5\n1000 1\n");
}

TEST_F(DosBeepTest, UnwritableLogIsReportedAndTheToneStillTakesItsTime) {
    // The folder "missing" is never created, so the log cannot be opened. TimedBeep still expects
    // a return code of 0: the failure shows only on stderr.
    setenv("TORVIS_BEEP", ("log:" + (dir_ / "missing" / "beeps.log").string()).c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_GE(TimedBeep(1000, 50), 50);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("beep log"), std::string::npos);
}

TEST_F(DosBeepTest, OffIsSilentButTakesTheDuration) {
    setenv("TORVIS_BEEP", "off", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_GE(TimedBeep(1000, 60), 60);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DosBeepTest, UnknownValueIsReportedOnceAndActsAsOff) {
    setenv("TORVIS_BEEP", "loud", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_GE(TimedBeep(1000, 30), 30);
    EXPECT_GE(TimedBeep(2000, 30), 30);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TORVIS_BEEP=loud"), std::string::npos) << err;
    // Searches on from just behind the first match, so npos means that two tones gave one report.
    // Without a first match npos + 1 wraps to 0 and this check passes too; the line above catches
    // that case.
    EXPECT_EQ(err.find("TORVIS_BEEP", err.find("TORVIS_BEEP") + 1), std::string::npos) << err;
}

// What the default PCM wrote to its file: signed 16-bit mono samples.
std::vector<int16_t> ReadSamples(const fs::path& path) {
    std::string bytes = ReadText(path);
    // An odd byte at the end is dropped by the division. Copying the bytes, rather than casting
    // the pointer, avoids alignment and aliasing trouble and takes the samples in the host's byte
    // order.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits. No samples
    // give a peak of 0.
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The frequency (in steps of 10 Hz up to 5 kHz) holding the most energy.
int DominantFrequency(const std::vector<int16_t>& samples, size_t first, size_t last) {
    int best = 0;
    // Below any possible power, so the first candidate is always taken; silence therefore yields
    // 10 and not 0. Equal powers keep the lower frequency.
    double bestPower = -1;
    for (int f = 10; f <= 5000; f += 10) {
        // The angle the candidate advances per sample. Summing against both cosine and sine makes
        // the result independent of the phase at which the tone starts.
        double w = 2 * std::numbers::pi * f / beep::AUDIO_SAMPLE_RATE;
        double re = 0, im = 0;
        for (size_t i = first; i <= last; ++i) {
            re += samples[i] * std::cos(w * i);
            im += samples[i] * std::sin(w * i);
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

TEST_F(DosBeepTest, AudioSynthesisesTheAskedToneOnTheSoundCard) {
    fs::path raw = dir_ / "audio.raw";
    test_support::DefaultPcmToFile(dir_ / "asound.conf", raw);
    setenv("TORVIS_BEEP", "audio", 1);
    struct Case {
        ULONG frequency, duration;
    } cases[] = {{1000, 100}, {2000, 100}, {440, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frequency) + " Hz, " + std::to_string(c.duration) + " ms");
        // Removes the samples of the case before, so that what is read below can only come from
        // this tone.
        fs::remove(raw);
        EXPECT_GE(TimedBeep(c.frequency, c.duration), static_cast<long>(c.duration));
        std::vector<int16_t> samples = ReadSamples(raw);
        ASSERT_FALSE(samples.empty());
        int peak = Peak(samples);
        // Besides proving a audible level, this puts the threshold used below at 100 or more, so
        // zero samples around the tone are trimmed. Both loops end at the latest at the peak
        // sample itself.
        ASSERT_GT(peak, 1000);
        size_t first = 0, last = samples.size() - 1;
        while (std::abs(samples[first]) < peak / 10) ++first;
        while (std::abs(samples[last]) < peak / 10) --last;
        // Both ends are inclusive, hence the 1 added. The tolerance of 5 ms leaves room for the
        // quiet samples trimmed off the tone's own ends.
        double ms = 1000.0 * (last - first + 1) / beep::AUDIO_SAMPLE_RATE;
        EXPECT_NEAR(ms, c.duration, 5.0);
        // The tolerance is one step of the search, so a 440 Hz tone may be found at 430, 440 or
        // 450.
        EXPECT_NEAR(DominantFrequency(samples, first, last), static_cast<int>(c.frequency), 10);
    }
    test_support::DefaultPcmOfTheHost();
}

// The kernel lists the path of every mapped library in this file, so the check sees the library
// however it was loaded.
bool AlsaMapped() { return ReadText("/proc/self/maps").find("libasound.so.2") != std::string::npos; }

// Nothing of the sound system is in the process until a tone goes to the
// sound card.
TEST_F(DosBeepTest, SoundCardLibraryIsLoadedByTheFirstTone) {
    // Fails if an earlier test in the same process has already played through the sound card.
    ASSERT_FALSE(AlsaMapped());
    setenv("TORVIS_BEEP", "off", 1);
    EXPECT_GE(TimedBeep(1000, 20), 20);
    EXPECT_FALSE(AlsaMapped());
    test_support::DefaultPcmToFile(dir_ / "asound.conf", dir_ / "audio.raw");
    setenv("TORVIS_BEEP", "audio", 1);
    EXPECT_GE(TimedBeep(1000, 20), 20);
    test_support::DefaultPcmOfTheHost();
    EXPECT_TRUE(AlsaMapped());
}

TEST_F(DosBeepTest, AutoFallsBackToTheSoundCardWithoutASpeaker) {
    if (beep::SpeakerAvailable()) GTEST_SKIP() << "this host grants the PC speaker";
    fs::path raw = dir_ / "audio.raw";
    test_support::DefaultPcmToFile(dir_ / "asound.conf", raw);
    // TORVIS_BEEP is left unset here, which selects AUTO; the samples in the file show that the
    // tone reached the sound card.
    EXPECT_GE(TimedBeep(1000, 50), 50);
    test_support::DefaultPcmOfTheHost();
    EXPECT_GT(Peak(ReadSamples(raw)), 1000);
}

// Without a sound device the first tone says so in one line; every later
// tone is silent, says nothing and does not try the sound card again (a
// device that would open now stays unused), as TORVIS_BEEP=off.
TEST_F(DosBeepTest, NoSoundDeviceIsReportedOnceThenActsAsOff) {
    // A card no host has: nothing opens.
    test_support::DefaultPcmMissing(dir_ / "missing.conf");
    setenv("TORVIS_BEEP", "audio", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_GE(TimedBeep(1000, 100), 100);
    EXPECT_GE(TimedBeep(2000, 100), 100);
    std::string err = ::testing::internal::GetCapturedStderr();
    // Counts line ends over both tones together, so a second report, or one spread over two lines,
    // fails.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("sound card"), std::string::npos) << err;

    fs::path raw = dir_ / "audio.raw";
    test_support::DefaultPcmToFile(dir_ / "asound.conf", raw);
    ::testing::internal::CaptureStderr();
    // Called directly because DosBeep returns 0 even for a silent tone and would not show the
    // refusal. The default PCM could be opened by now, so the absent file below proves that no new
    // attempt was made.
    EXPECT_FALSE(beep::PlayAudio(1000, 100));
    EXPECT_GE(TimedBeep(1000, 100), 100);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(raw));
    test_support::DefaultPcmOfTheHost();
}

}  // namespace
