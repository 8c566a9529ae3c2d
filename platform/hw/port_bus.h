// Byte-wide port input and output at a 16-bit port number.
#pragma once

#include <cstdint>

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
    // True when a kernel driver has claimed ports within first..last, so that
    // going through them here would interleave with the driver's own accesses.
    virtual bool HeldByKernelDriver(uint16_t first, uint16_t last) {
        (void)first;
        (void)last;
        return false;
    }
};
