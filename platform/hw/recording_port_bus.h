// A port bus for tests: records every port operation in order, and answers
// reads from a script of values (or from another bus behind it).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/hw/port_bus.h"

struct PortEvent {
    enum Kind { IN, OUT, SLEEP };
    Kind kind;
    uint16_t port;   // IN, OUT
    uint32_t value;  // byte read or written; milliseconds for SLEEP

    bool operator==(const PortEvent&) const = default;
};
// Readable form for test failure output: "in 0x295 -> 0x20", "out 0x296 0x80", "sleep 10".
std::string ToString(const PortEvent& e);

class RecordingPortBus : public PortBus {
public:
    // Reads come from the scripted values first, then from the bus behind,
    // then 0xFF.
    explicit RecordingPortBus(std::shared_ptr<PortBus> behind = nullptr);

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    // Values the next reads of a port answer, in order.
    void Script(uint16_t port, std::vector<uint8_t> values);
    // Reads of a port that find no scripted value answer this.
    void Default(uint16_t port, uint8_t value);
    // Lets a test put sleeps into the same record (e.g. from a DosSleep hook).
    void RecordSleep(uint32_t ms);

    const std::vector<PortEvent>& Events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    struct PortScript {
        uint16_t port;
        std::deque<uint8_t> values;
        bool hasDefault = false;
        uint8_t defaultValue = 0xFF;
    };
    PortScript* Find(uint16_t port);

    std::shared_ptr<PortBus> behind_;
    std::vector<PortScript> scripts_;
    std::vector<PortEvent> events_;
};

inline PortEvent PortIn(uint16_t port, uint8_t value) { return {PortEvent::IN, port, value}; }
inline PortEvent PortOut(uint16_t port, uint8_t value) { return {PortEvent::OUT, port, value}; }
inline PortEvent PortSleep(uint32_t ms) { return {PortEvent::SLEEP, 0, ms}; }
