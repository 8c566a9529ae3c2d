// A PCI host for tests: functions with scripted configuration words, a log
// of every call, and failures chosen per call.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/hw/pci_host.h"

class ScriptedPciHost : public PciHost {
public:
    struct Function {
        uint16_t vendor, device;
        uint8_t bus, devFunc;
    };

    bool present = true;
    std::vector<Function> functions;
    // Configuration values by (bus, devFunc, register); a read returns the
    // stored value whole, whatever the size.
    std::map<std::tuple<uint8_t, uint8_t, uint8_t>, uint32_t> config;
    // What a write stores (default: the value written).
    std::function<uint32_t(uint8_t reg, uint32_t value)> onWrite;
    // A call whose log line this returns non-zero for fails with that status.
    std::function<PciStatus(const std::string& call)> fail;
    std::vector<std::string> calls;

    bool Present() override { return present; }

    PciStatus Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) override {
        std::string call = Format("find %04X:%04X #%u", vendor, device, index);
        calls.push_back(call);
        if (PciStatus s = Failure(call)) return s;
        unsigned seen = 0;
        for (const Function& f : functions) {
            if (f.vendor == vendor && f.device == device && seen++ == index) {
                bus = f.bus;
                devFunc = f.devFunc;
                return PCI_OK;
            }
        }
        return PCI_DEVICE_NOT_FOUND;
    }
    PciStatus ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) override {
        std::string call = Format("read %02X:%02X %02X/%u", bus, devFunc, reg, size);
        calls.push_back(call);
        if (PciStatus s = Failure(call)) return s;
        value = config[{bus, devFunc, reg}];
        return PCI_OK;
    }
    PciStatus WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) override {
        std::string call = Format("write %02X:%02X %02X/%u %08X", bus, devFunc, reg, size, value);
        calls.push_back(call);
        if (PciStatus s = Failure(call)) return s;
        config[{bus, devFunc, reg}] = onWrite ? onWrite(reg, value) : value;
        return PCI_OK;
    }

    template <typename... A>
    static std::string Format(const char* form, A... args) {
        char buf[96];
        std::snprintf(buf, sizeof buf, form, args...);
        return buf;
    }

private:
    PciStatus Failure(const std::string& call) { return fail ? fail(call) : PCI_OK; }
};
