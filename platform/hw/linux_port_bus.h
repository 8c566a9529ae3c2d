// Port access on the Linux host: the port instructions where the calling
// thread has (or can get) the I/O permission, otherwise reads give 0xFF and
// writes are dropped, so a host without access simply has no chip.
#pragma once

#include "platform/hw/port_bus.h"

class LinuxPortBus : public PortBus {
public:
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    // Whether the calling thread may use this port (asks the kernel once per thread).
    static bool Permitted(uint16_t port);
};
