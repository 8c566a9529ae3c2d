// PC speaker: the kernel's pcspkr input device (EV_SND/SND_TONE) where one is
// writable, otherwise the console's KIOCSOUND tone on a virtual terminal.
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/os/dos_beep.h"

namespace {

constexpr unsigned long PIT_CLOCK = 1193180;  // the speaker timer's input clock, Hz

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

bool HasToneBit(int fd) {
    unsigned char bits[(SND_MAX + 8) / 8] = {};
    if (ioctl(fd, EVIOCGBIT(EV_SND, sizeof bits), bits) < 0) return false;
    return (bits[SND_TONE / 8] >> (SND_TONE % 8)) & 1;
}

// The first writable event device that can play tones.
Fd OpenToneDevice() {
    DIR* dir = opendir("/dev/input");
    if (dir == nullptr) return Fd();
    Fd found;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        std::string path = std::string("/dev/input/") + entry->d_name;
        Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.valid() && HasToneBit(fd.get())) {
            found = std::move(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// A console that accepts the tone ioctl (silencing it is the probe).
Fd OpenConsole() {
    for (const char* path : {"/dev/tty0", "/dev/console"}) {
        Fd fd(open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
        if (fd.valid() && ioctl(fd.get(), KIOCSOUND, 0) == 0) return fd;
    }
    return Fd();
}

bool WriteTone(int fd, int value) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = value;
    return write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

void Hold(ULONG duration) { std::this_thread::sleep_for(std::chrono::milliseconds(duration)); }

}  // namespace

namespace beep {

bool SpeakerAvailable() { return OpenToneDevice().valid() || OpenConsole().valid(); }

bool PlaySpeaker(ULONG frequency, ULONG duration) {
    if (Fd device = OpenToneDevice(); device.valid()) {
        bool sounding = frequency > 0 && WriteTone(device.get(), static_cast<int>(frequency));
        Hold(duration);
        if (sounding) WriteTone(device.get(), 0);
        return true;
    }
    if (Fd console = OpenConsole(); console.valid()) {
        // Frequencies below the timer's reach (or 0) are silence, as on the chip.
        unsigned long divisor = frequency > 18 ? PIT_CLOCK / frequency : 0;
        bool sounding = divisor > 0 && ioctl(console.get(), KIOCSOUND, divisor) == 0;
        Hold(duration);
        if (sounding) ioctl(console.get(), KIOCSOUND, 0);
        return true;
    }
    return false;
}

}  // namespace beep
