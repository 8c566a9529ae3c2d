// Port access on the Linux host: the port instructions where the calling
// thread has (or can get) the I/O permission, otherwise reads give 0xFF and
// writes are dropped, so a host without access simply has no chip.
#pragma once

#include <string>

#include "platform/hw/port_bus.h"

inline constexpr const char* PROC_IOPORTS = "/proc/ioports";

// Whether a /proc/ioports text lists an entry whose whole range lies within
// first..last: a driver's claim. Wider entries (bus windows, the firmware's
// reservations that a driver's claim nests in) do not count; nor do the
// zeroed ranges that the kernel shows a process without privilege.
bool IoportsListDriverWithin(const std::string& text, uint16_t first, uint16_t last);

class LinuxPortBus : public PortBus {
public:
    explicit LinuxPortBus(std::string ioports = PROC_IOPORTS);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    // Whether the calling thread may use this port (asks the kernel once per thread).
    static bool Permitted(uint16_t port);
    // Reads the ioports file anew on each call.
    bool HeldByKernelDriver(uint16_t first, uint16_t last) override;

private:
    std::string ioports_;
};
