// Byte-wide port input and output at a 16-bit port number.
#pragma once

#include <cstdint>

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
};
