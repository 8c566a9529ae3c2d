/*
 * Keeps one chronological list of port reads, writes and sleeps, and chooses what each read
 * answers. Script and Default fill a per-port entry, which In looks up through Find before it
 * turns to the bus behind. Writes are recorded and forwarded without touching the scripts.
 */
#include "platform/hw/recording_port_bus.h"

#include <cstdio>

std::string ToString(const PortEvent& e) {
    char buf[48];
    switch (e.kind) {
    case PortEvent::IN: std::snprintf(buf, sizeof buf, "in 0x%X -> 0x%02X", e.port, e.value); break;
    case PortEvent::OUT: std::snprintf(buf, sizeof buf, "out 0x%X 0x%02X", e.port, e.value); break;
    case PortEvent::SLEEP: std::snprintf(buf, sizeof buf, "sleep %u", e.value); break;
    }
    return buf;
}

RecordingPortBus::RecordingPortBus(std::shared_ptr<PortBus> behind) : behind_(std::move(behind)) {}

// The result points into scripts_, so adding another port may invalidate it.
RecordingPortBus::PortScript* RecordingPortBus::Find(uint16_t port) {
    for (PortScript& s : scripts_)
        if (s.port == port) return &s;
    return nullptr;
}

uint8_t RecordingPortBus::In(uint16_t port) {
    uint8_t value = 0xFF;
    PortScript* s = Find(port);
    // A default hides the bus behind even after the script runs out: values {0x80} with default
    // 0x00 read as 0x80, 0x00, 0x00.
    if (s && !s->values.empty()) {
        value = s->values.front();
        s->values.pop_front();
    } else if (s && s->hasDefault) {
        value = s->defaultValue;
    } else if (behind_) {
        value = behind_->In(port);
    }
    events_.push_back(PortIn(port, value));
    return value;
}

void RecordingPortBus::Out(uint16_t port, uint8_t value) {
    events_.push_back(PortOut(port, value));
    if (behind_) behind_->Out(port, value);
}

void RecordingPortBus::Script(uint16_t port, std::vector<uint8_t> values) {
    PortScript* s = Find(port);
    if (!s) {
        scripts_.push_back(PortScript{port, {}, false, 0xFF});
        s = &scripts_.back();
    }
    // Appended, so a second call queues behind values not yet read.
    s->values.insert(s->values.end(), values.begin(), values.end());
}

void RecordingPortBus::Default(uint16_t port, uint8_t value) {
    PortScript* s = Find(port);
    if (!s) {
        scripts_.push_back(PortScript{port, {}, false, 0xFF});
        s = &scripts_.back();
    }
    s->hasDefault = true;
    s->defaultValue = value;
}

void RecordingPortBus::RecordSleep(uint32_t ms) { events_.push_back(PortSleep(ms)); }
