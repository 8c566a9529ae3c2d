// The kernel's hardware-monitoring sensors as a list of features (one per
// input: a voltage, a fan or a temperature of one chip) whose values can be
// read one by one. The Linux backend is libsensors; tests use tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum class KernelFeatureType { VOLTAGE, FAN, TEMPERATURE };

struct KernelFeature {
    std::string chip;   // the chip's name as libsensors prints it: "nct6798-isa-0290"
    std::string name;   // the feature's name: "in0", "fan2", "temp1"
    std::string label;  // the label after the configuration; the name where none is given
    KernelFeatureType type = KernelFeatureType::VOLTAGE;
    int number = 0;        // the input's number from its name: 2 for "fan2"
    bool faulted = false;  // the input's fault flag was set when the list was made
    // The input could be read when the list was made, and its value then
    // (after the compute rules); 0 when it could not.
    bool readable = true;
    double value = 0;
    bool configLabel = false;  // the label comes from a label line of the configuration
    int handle = 0;            // what Read takes for this feature's input
    std::string hwmonChip;     // node_exporter's name for the chip's hwmon device: "platform_nct6775_656"
};

class KernelSensors {
public:
    virtual ~KernelSensors() = default;
    // Every feature with an input that the configuration does not ignore, chip
    // by chip in the order the source lists its chips, each chip's features
    // in its own order. The same list on every call until Relist.
    virtual const std::vector<KernelFeature>& Features() const = 0;
    // Whether the kernel's set of devices now differs from the one the list
    // was made from (a device added, removed, or given another number). Cheap:
    // it compares the devices' identities, it lists nothing.
    virtual bool DevicesChanged() { return false; }
    // Makes the list anew from the kernel's current devices; the handles of
    // the old list read nothing from then on. False when no list could be
    // made (the list is then empty).
    virtual bool Relist() { return true; }
    // The current value of the feature's input after the configuration's
    // compute rules: volts, revolutions per minute or degrees Celsius. False,
    // value unchanged, when it cannot be read.
    virtual bool Read(int handle, double& value) = 0;
};
