// Sound card through SDL audio: a sine tone synthesised at the asked
// frequency. The audio subsystem and the device are opened for each tone and
// closed afterwards, since an open device wakes its thread about 100 times a
// second even when paused.
//
// SDL is loaded with dlopen at the first tone, not linked: Debian's libSDL2
// brings some fifty libraries (sound servers, codecs, D-Bus, Wayland) that a
// program which never sounds its alarm has no use for. When it cannot be
// loaded or no device opens, that is said once and the sound card stays
// silent from then on, as TORVIS_BEEP=off would.
#include <dlfcn.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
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
constexpr Uint16 BUFFER_SAMPLES = 512;                       // about 11 ms per buffer
constexpr auto DRAIN_LIMIT = std::chrono::milliseconds(500);
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

std::vector<Sint16> SynthesiseTone(ULONG frequency, ULONG duration) {
    const size_t count = static_cast<size_t>(duration) * beep::AUDIO_SAMPLE_RATE / 1000;
    std::vector<Sint16> samples(count, 0);
    // At or above half the sample rate a tone cannot be represented: silence.
    if (frequency == 0 || frequency >= beep::AUDIO_SAMPLE_RATE / 2) return samples;
    const double step = 2 * std::numbers::pi * frequency / beep::AUDIO_SAMPLE_RATE;
    for (size_t i = 0; i < count; ++i) {
        size_t edge = std::min(i, count - 1 - i);
        double gain = edge < FADE_SAMPLES ? static_cast<double>(edge) / FADE_SAMPLES : 1.0;
        samples[i] = static_cast<Sint16>(std::lround(AMPLITUDE * gain * std::sin(step * i)));
    }
    return samples;
}

// ALSA's error callback, taking every message and saying nothing.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The SDL calls a tone needs, found in the loaded library.
struct SdlAudio {
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_TLSCleanup) TLSCleanup = nullptr;
};

template <typename F>
bool Resolve(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// Loads SDL once; nullptr, with the reason, when it is not there.
const SdlAudio* LoadSdl(std::string* why) {
    static SdlAudio sdl;
    static std::string error;
    static bool ok = [] {
        void* library = dlopen(SDL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* e = dlerror();
            error = e ? e : "cannot load " + std::string(SDL_LIBRARY);
            return false;
        }
        bool all = Resolve(library, "SDL_SetHint", &sdl.SetHint) &&
                   Resolve(library, "SDL_InitSubSystem", &sdl.InitSubSystem) &&
                   Resolve(library, "SDL_QuitSubSystem", &sdl.QuitSubSystem) &&
                   Resolve(library, "SDL_GetError", &sdl.GetError) &&
                   Resolve(library, "SDL_OpenAudioDevice", &sdl.OpenAudioDevice) &&
                   Resolve(library, "SDL_QueueAudio", &sdl.QueueAudio) &&
                   Resolve(library, "SDL_PauseAudioDevice", &sdl.PauseAudioDevice) &&
                   Resolve(library, "SDL_GetQueuedAudioSize", &sdl.GetQueuedAudioSize) &&
                   Resolve(library, "SDL_CloseAudioDevice", &sdl.CloseAudioDevice) &&
                   Resolve(library, "SDL_TLSCleanup", &sdl.TLSCleanup);
        if (!all) {
            error = std::string(SDL_LIBRARY) + " lacks the audio calls";
            return false;
        }
        // The process handles its own signals; SDL would otherwise take
        // SIGINT and SIGTERM for itself when audio brings up its events.
        sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // ALSA reports every failed probe on stderr itself, several lines per
        // tone on a host without a card; the one message below says it all.
        using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetErrorHandler = int (*)(ErrorHandler);
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
            if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
                set(IgnoreAlsaError);
            }
            dlclose(alsa);  // still loaded by SDL
        }
        return true;
    }();
    if (!ok && why) *why = error;
    return ok ? &sdl : nullptr;
}

// SDL's subsystem counts are not thread-safe: one tone at a time.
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
    const SdlAudio* sdl = LoadSdl(&why);
    if (!sdl) {
        GiveUp(why);
        return false;
    }
    // SDL keeps per-thread data (its error text) that it frees only on request;
    // a thread that plays a tone and then ends would otherwise leave it behind.
    struct ThreadDataCleanup {
        const SdlAudio* sdl;
        ~ThreadDataCleanup() { sdl->TLSCleanup(); }
    } cleanup{sdl};
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        GiveUp(std::string("no audio driver: ") + sdl->GetError());
        return false;
    }

    SDL_AudioSpec wanted{};
    wanted.freq = AUDIO_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BUFFER_SAMPLES;
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        GiveUp(std::string("no device opens: ") + sdl->GetError());
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }

    std::vector<Sint16> samples = SynthesiseTone(frequency, duration);
    sdl->QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
    const auto start = Clock::now();
    sdl->PauseAudioDevice(device, 0);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(duration));
    // The device may have started late: wait until it has taken every sample,
    // then for the buffer it is still playing.
    while (sdl->GetQueuedAudioSize(device) > 0 &&
           Clock::now() < start + std::chrono::milliseconds(duration) + DRAIN_LIMIT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * obtained.samples / obtained.freq + 1));
    sdl->CloseAudioDevice(device);
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

}  // namespace beep
