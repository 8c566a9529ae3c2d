// Sound card through SDL audio: a sine tone synthesised at the asked
// frequency. The audio subsystem and the device are opened for each tone and
// closed afterwards, since an open device wakes its thread about 100 times a
// second even when paused.
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/os/dos_beep.h"

namespace {

constexpr double kAmplitude = 0.3 * 32767;  // comfortably below clipping
constexpr int kFadeSamples = beep::kAudioSampleRate / 500;  // 2 ms ramps avoid clicks
constexpr Uint16 kBufferSamples = 512;                      // about 11 ms per buffer
constexpr auto kDrainLimit = std::chrono::milliseconds(500);

std::vector<Sint16> SynthesiseTone(ULONG frequency, ULONG duration) {
  const size_t count = static_cast<size_t>(duration) * beep::kAudioSampleRate / 1000;
  std::vector<Sint16> samples(count, 0);
  // At or above half the sample rate a tone cannot be represented: silence.
  if (frequency == 0 || frequency >= beep::kAudioSampleRate / 2) return samples;
  const double step = 2 * std::numbers::pi * frequency / beep::kAudioSampleRate;
  for (size_t i = 0; i < count; ++i) {
    size_t edge = std::min(i, count - 1 - i);
    double gain = edge < kFadeSamples ? static_cast<double>(edge) / kFadeSamples : 1.0;
    samples[i] = static_cast<Sint16>(std::lround(kAmplitude * gain * std::sin(step * i)));
  }
  return samples;
}

// SDL's subsystem counts are not thread-safe: one tone at a time.
std::mutex audioMutex;

}  // namespace

namespace beep {

bool PlayAudio(ULONG frequency, ULONG duration) {
  using Clock = std::chrono::steady_clock;
  std::lock_guard<std::mutex> lock(audioMutex);
  // SDL keeps per-thread data (its error text) that it frees only on request;
  // a thread that plays a tone and then ends would otherwise leave it behind.
  struct ThreadDataCleanup {
    ~ThreadDataCleanup() { SDL_TLSCleanup(); }
  } cleanup;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;

  SDL_AudioSpec wanted{};
  wanted.freq = kAudioSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }

  std::vector<Sint16> samples = SynthesiseTone(frequency, duration);
  SDL_QueueAudio(device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
  const auto start = Clock::now();
  SDL_PauseAudioDevice(device, 0);
  std::this_thread::sleep_until(start + std::chrono::milliseconds(duration));
  // The device may have started late: wait until it has taken every sample,
  // then for the buffer it is still playing.
  while (SDL_GetQueuedAudioSize(device) > 0 &&
         Clock::now() < start + std::chrono::milliseconds(duration) + kDrainLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000 * obtained.samples / obtained.freq + 1));
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

}  // namespace beep
