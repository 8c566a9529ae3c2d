// The speaker service: DosBeep plays one tone and returns when it has ended.
// TORVIS_BEEP picks where the tone goes: "auto" (the default: the PC speaker
// where the host grants it, otherwise the sound card), "audio", "speaker",
// "off", or "log:PATH" (each tone appended to PATH as "FREQUENCY DURATION").
// Every choice takes the tone's duration, so callers see the same timing.
#pragma once

#include <string>

#include "platform/os/os_types.h"

// Plays `frequency` Hz for `duration` ms and returns when the tone has ended.
// Returns 0; a host without a sound device stays silent and still waits.
APIRET DosBeep(ULONG frequency, ULONG duration);

namespace beep {

enum class Backend { AUTO, AUDIO, SPEAKER, OFF, LOG, INVALID };

struct Setting {
    Backend backend = Backend::AUTO;
    std::string logPath;  // only for Backend::LOG
};

// Reads a TORVIS_BEEP value; nullptr or "" is Auto. Anything unknown is Invalid.
Setting ParseSetting(const char* value);

// Sound card through ALSA: a sine tone in this format.
inline constexpr int AUDIO_SAMPLE_RATE = 48000;  // signed 16-bit native order, mono

// PC speaker (the kernel's pcspkr input device, else the console tone ioctl).
// False, at once, when the host grants neither; true after the tone has ended.
bool PlaySpeaker(ULONG frequency, ULONG duration);
bool SpeakerAvailable();

// Sound card: opens a device for this one tone and closes it afterwards, so
// nothing wakes between tones. False, without waiting, when no device opens.
bool PlayAudio(ULONG frequency, ULONG duration);

}  // namespace beep
