// PCI configuration access over the kernel's sysfs tree: one directory per
// function, named DOMAIN:BUS:DEVICE.FUNCTION, with vendor, device and config
// files. Reading beyond the first 64 configuration bytes and every write
// need root; without it the access fails with a non-zero status.
// Functions are addressed by bus and device-function number alone, as the
// system addresses them: a function of a later domain that repeats the
// numbers of an earlier domain's function is out of reach and never found.
#pragma once

#include <string>

#include "platform/hw/pci_host.h"

inline constexpr const char* SYSFS_PCI_DEVICES = "/sys/bus/pci/devices";

class SysfsPciHost : public PciHost {
public:
    explicit SysfsPciHost(std::string root = SYSFS_PCI_DEVICES);

    // False only when the tree is not there (or is not a directory); a tree
    // that cannot be looked at is present, and its requests fail.
    bool Present() override;
    // PCI_OK with bus and devFunc set; PCI_DEVICE_NOT_FOUND when the tree
    // holds no such function; PCI_ACCESS_FAILED when the tree cannot be
    // listed or the ids of a function before the answer cannot be read.
    PciStatus Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) override;
    // PCI_OK with value set; PCI_BAD_REGISTER for a range outside the header
    // or a size other than 1, 2, 4; PCI_DEVICE_NOT_FOUND when no function
    // has these numbers; PCI_ACCESS_FAILED when the tree or the config file
    // cannot be read (beyond the first 64 bytes without root).
    PciStatus ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) override;
    // As ReadConfig, for a write (which needs root).
    PciStatus WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) override;
    // The function's directory has a driver link.
    bool DriverBound(uint8_t bus, uint8_t devFunc) override;

private:
    // The directory of the function at bus/devFunc (domain 0 first), with
    // the statuses of Find.
    PciStatus FunctionDir(uint8_t bus, uint8_t devFunc, std::string& dir) const;
    std::string root_;
};
