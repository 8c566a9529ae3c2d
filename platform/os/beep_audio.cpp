// Sound card through ALSA's library: a sine tone synthesised at the asked
// frequency, written to the "default" PCM (which PipeWire and PulseAudio
// serve on a desktop). The device is opened for each tone and closed after
// it, so nothing of the sound system runs or wakes between tones.
//
// libasound is loaded with dlopen by its soname at the first tone, not
// linked: a program that never sounds its alarm maps nothing of it. The few
// calls a tone needs are declared here rather than taken from ALSA's
// headers, so the build needs no development package of it; they are part
// of the library's stable interface (soname 2). When the library does not
// load or no device opens, that is said once and the sound card stays
// silent from then on, as TORVIS_BEEP=off would.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/dos_beep.h"

namespace {

constexpr double AMPLITUDE = 0.3 * 32767;                    // comfortably below clipping
constexpr int FADE_SAMPLES = beep::AUDIO_SAMPLE_RATE / 500;  // 2 ms ramps avoid clicks
constexpr unsigned LATENCY_US = 50000;                       // the device's buffer, 50 ms
constexpr const char* ALSA_LIBRARY = "libasound.so.2";
constexpr const char* PCM_NAME = "default";

// The values of ALSA's enumerations and flags that the calls below take.
constexpr int PCM_STREAM_PLAYBACK = 0;
constexpr int PCM_NONBLOCK = 1;
constexpr int PCM_FORMAT_S16_LE = 2, PCM_FORMAT_S16_BE = 3;
constexpr int PCM_ACCESS_RW_INTERLEAVED = 3;
constexpr int PCM_FORMAT_S16 = std::endian::native == std::endian::little ? PCM_FORMAT_S16_LE : PCM_FORMAT_S16_BE;

std::vector<int16_t> SynthesiseTone(ULONG frequency, ULONG duration) {
    const size_t count = static_cast<size_t>(duration) * beep::AUDIO_SAMPLE_RATE / 1000;
    std::vector<int16_t> samples(count, 0);
    // At or above half the sample rate a tone cannot be represented: silence.
    if (frequency == 0 || frequency >= beep::AUDIO_SAMPLE_RATE / 2) return samples;
    const double step = 2 * std::numbers::pi * frequency / beep::AUDIO_SAMPLE_RATE;
    for (size_t i = 0; i < count; ++i) {
        size_t edge = std::min(i, count - 1 - i);
        double gain = edge < FADE_SAMPLES ? static_cast<double>(edge) / FADE_SAMPLES : 1.0;
        samples[i] = static_cast<int16_t>(std::lround(AMPLITUDE * gain * std::sin(step * i)));
    }
    return samples;
}

// ALSA's error callback, taking every message and saying nothing.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct Pcm;  // snd_pcm_t
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

// The ALSA calls a tone needs, found in the loaded library.
struct Alsa {
    int (*open)(Pcm** pcm, const char* name, int stream, int mode) = nullptr;
    int (*nonblock)(Pcm* pcm, int nonblock) = nullptr;
    int (*setParams)(Pcm* pcm, int format, int access, unsigned channels, unsigned rate, int softResample,
                     unsigned latencyUs) = nullptr;
    long (*writei)(Pcm* pcm, const void* buffer, unsigned long frames) = nullptr;
    int (*recover)(Pcm* pcm, int err, int silent) = nullptr;
    int (*drain)(Pcm* pcm) = nullptr;
    int (*close)(Pcm* pcm) = nullptr;
    const char* (*strerror)(int err) = nullptr;
    int (*setErrorHandler)(ErrorHandler handler) = nullptr;
};

template <typename F>
bool Resolve(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// Loads ALSA's library once; nullptr, with the reason, when it is not there.
const Alsa* LoadAlsa(std::string* why) {
    static Alsa alsa;
    static std::string error;
    static bool ok = [] {
        void* library = dlopen(ALSA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* e = dlerror();
            error = e ? e : "cannot load " + std::string(ALSA_LIBRARY);
            return false;
        }
        bool all =
            Resolve(library, "snd_pcm_open", &alsa.open) && Resolve(library, "snd_pcm_nonblock", &alsa.nonblock) &&
            Resolve(library, "snd_pcm_set_params", &alsa.setParams) &&
            Resolve(library, "snd_pcm_writei", &alsa.writei) && Resolve(library, "snd_pcm_recover", &alsa.recover) &&
            Resolve(library, "snd_pcm_drain", &alsa.drain) && Resolve(library, "snd_pcm_close", &alsa.close) &&
            Resolve(library, "snd_strerror", &alsa.strerror) &&
            Resolve(library, "snd_lib_error_set_handler", &alsa.setErrorHandler);
        if (!all) {
            error = std::string(ALSA_LIBRARY) + " lacks the playback calls";
            return false;
        }
        // ALSA reports every failed probe on stderr itself, several lines per
        // tone on a host without a card; the one message below says it all.
        alsa.setErrorHandler(IgnoreAlsaError);
        return true;
    }();
    if (!ok && why) *why = error;
    return ok ? &alsa : nullptr;
}

// One tone at a time: a second would wait for the device anyway.
std::mutex audioMutex;
// Set once the sound card failed: said once, then silent.
std::atomic<bool> audioFailed{false};

void GiveUp(const std::string& why) {
    if (audioFailed.exchange(true)) return;
    std::fprintf(stderr, "torvis: the sound card plays no alarm (%s); the alarm stays silent\n", why.c_str());
}

}  // namespace

namespace beep {

bool PlayAudio(ULONG frequency, ULONG duration) {
    using Clock = std::chrono::steady_clock;
    if (audioFailed.load()) return false;
    std::lock_guard<std::mutex> lock(audioMutex);
    if (audioFailed.load()) return false;
    std::string why;
    const Alsa* alsa = LoadAlsa(&why);
    if (!alsa) {
        GiveUp(why);
        return false;
    }
    // Opened without blocking, so that a device another program holds is a
    // failure rather than a wait; the writes below then block as usual.
    Pcm* pcm = nullptr;
    int err = alsa->open(&pcm, PCM_NAME, PCM_STREAM_PLAYBACK, PCM_NONBLOCK);
    if (err < 0) {
        GiveUp(std::string("no device opens: ") + alsa->strerror(err));
        return false;
    }
    err = alsa->nonblock(pcm, 0);
    if (err >= 0)
        err = alsa->setParams(pcm, PCM_FORMAT_S16, PCM_ACCESS_RW_INTERLEAVED, 1, AUDIO_SAMPLE_RATE, 1, LATENCY_US);
    if (err < 0) {
        GiveUp(std::string("the device takes no 16-bit mono tone: ") + alsa->strerror(err));
        alsa->close(pcm);
        return false;
    }

    const std::vector<int16_t> samples = SynthesiseTone(frequency, duration);
    const auto start = Clock::now();
    size_t done = 0;
    int recoveries = 0;
    while (done < samples.size()) {
        long n = alsa->writei(pcm, samples.data() + done, samples.size() - done);
        if (n >= 0) {
            done += size_t(n);
            continue;
        }
        // An underrun or a suspend is recovered from; anything else ends the tone.
        if (++recoveries > 4 || alsa->recover(pcm, int(n), 1) < 0) break;
    }
    alsa->drain(pcm);  // returns once the device has played every sample
    alsa->close(pcm);
    // A device that takes the samples faster than it plays them (a file or
    // a sound server's buffer) still leaves the caller the tone's length.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(duration));
    return true;
}

}  // namespace beep
