// DosBeep: picks the backend named by TORVIS_BEEP for each tone.
#include "platform/os/dos_beep.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace beep {

// Names are compared whole and with regard to case, so "Auto" is INVALID. The result owns a copy
// of the log path and does not depend on the environment string afterwards.
Setting ParseSetting(const char* value) {
    static constexpr struct {
        const char* name;
        Backend backend;
    } NAMES[] = {
        {"auto", Backend::AUTO},
        {"audio", Backend::AUDIO},
        {"speaker", Backend::SPEAKER},
        {"off", Backend::OFF},
    };
    if (value == nullptr || *value == '\0') return {};
    for (const auto& entry : NAMES) {
        if (std::strcmp(value, entry.name) == 0) return {entry.backend, {}};
    }
    // Splits after the four characters of the prefix: "log:/tmp/b" gives the path "/tmp/b", while
    // a bare "log:" has no path and falls through to INVALID.
    if (std::strncmp(value, "log:", 4) == 0 && value[4] != '\0') return {Backend::LOG, value + 4};
    return {Backend::INVALID, {}};
}

}  // namespace beep

namespace {

using beep::Backend;

// Each complaint is printed once per process, not once per tone.
std::atomic<bool> invalidReported{false};
std::atomic<bool> speakerReported{false};
std::atomic<bool> logReported{false};

// The exchange lets exactly one of several concurrent callers see false and print. Relaxed order
// is enough because the flag publishes no other data.
void ReportOnce(std::atomic<bool>& reported, const std::string& text) {
    if (!reported.exchange(true, std::memory_order_relaxed)) {
        std::fprintf(stderr, "torvis: %s\n", text.c_str());
    }
}

void Silence(ULONG duration) { std::this_thread::sleep_for(std::chrono::milliseconds(duration)); }

// One line per tone; the lock keeps lines of concurrent callers whole.
void AppendToLog(const std::string& path, ULONG frequency, ULONG duration) {
    static std::mutex logMutex;
    std::lock_guard<std::mutex> lock(logMutex);
    // Opened and closed for each tone, so a line is handed to the system before the tone's wait
    // begins, and a failed open is tried again at the next tone.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        ReportOnce(logReported, "cannot append to the beep log " + path + ": " + std::strerror(errno));
        return;
    }
    std::fprintf(file, "%lu %lu\n", static_cast<unsigned long>(frequency), static_cast<unsigned long>(duration));
    std::fclose(file);
}

}  // namespace

// The environment is read anew for each tone. A backend that returns true has already taken the
// duration and returns from the switch; every break leads to the wait at the end.
APIRET DosBeep(ULONG frequency, ULONG duration) {
    const char* value = std::getenv("TORVIS_BEEP");
    beep::Setting setting = beep::ParseSetting(value);
    switch (setting.backend) {
    case Backend::AUTO:
        // PlaySpeaker refuses without waiting, so trying the sound card next does not lengthen the
        // tone.
        if (beep::PlaySpeaker(frequency, duration) || beep::PlayAudio(frequency, duration)) return 0;
        break;
    case Backend::AUDIO:
        if (beep::PlayAudio(frequency, duration)) return 0;
        break;
    case Backend::SPEAKER:
        if (beep::PlaySpeaker(frequency, duration)) return 0;
        ReportOnce(speakerReported,
                   "TORVIS_BEEP=speaker, but this host grants no PC speaker (pcspkr input device or "
                   "console tone); the alarm stays silent");
        break;
    case Backend::OFF: break;
    case Backend::LOG: AppendToLog(setting.logPath, frequency, duration); break;
    case Backend::INVALID:
        // value cannot be null here, since ParseSetting turns null into AUTO.
        ReportOnce(invalidReported, std::string("TORVIS_BEEP=") + value +
                                        " is not one of auto, audio, speaker, off or log:PATH; "
                                        "the alarm stays silent");
        break;
    }
    Silence(duration);
    return 0;
}
