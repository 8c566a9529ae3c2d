#include "platform/hw/sysfs_pci_host.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

struct FunctionAddress {
    unsigned domain, bus, device, function;
    std::string name;
    bool operator<(const FunctionAddress& o) const {
        return std::tie(domain, bus, device, function) < std::tie(o.domain, o.bus, o.device, o.function);
    }
};

bool ParseAddress(const std::string& name, FunctionAddress& a) {
    char tail = 0;
    if (std::sscanf(name.c_str(), "%x:%x:%x.%x%c", &a.domain, &a.bus, &a.device, &a.function, &tail) != 4)
        return false;
    if (a.bus > 0xFF || a.device > 0x1F || a.function > 7) return false;
    a.name = name;
    return true;
}

// Every function of the tree, in address order.
std::vector<FunctionAddress> ListFunctions(const std::string& root) {
    std::vector<FunctionAddress> list;
    DIR* dir = opendir(root.c_str());
    if (!dir) return list;
    while (dirent* entry = readdir(dir)) {
        FunctionAddress a;
        if (ParseAddress(entry->d_name, a)) list.push_back(a);
    }
    closedir(dir);
    std::sort(list.begin(), list.end());
    return list;
}

// A sysfs id file holds "0x1106\n".
bool ReadIdFile(const std::string& path, unsigned& id) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    bool ok = std::fscanf(f, "%x", &id) == 1;
    std::fclose(f);
    return ok && id <= 0xFFFF;
}

}  // namespace

SysfsPciHost::SysfsPciHost(std::string root) : root_(std::move(root)) {}

bool SysfsPciHost::Present() {
    struct stat st;
    return stat(root_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PciStatus SysfsPciHost::Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus,
                             uint8_t& devFunc) {
    unsigned seen = 0;
    std::vector<bool> addressed(256 * 256);
    for (const FunctionAddress& a : ListFunctions(root_)) {
        // Bus and device-function name a function of the first domain that
        // has them; one of a later domain with the same numbers is out of
        // reach, and reporting it would send its configuration traffic to
        // the other function.
        uint8_t fn = PciDevFunc(static_cast<uint8_t>(a.device), static_cast<uint8_t>(a.function));
        if (addressed[a.bus * 256 + fn]) continue;
        addressed[a.bus * 256 + fn] = true;
        unsigned v = 0, d = 0;
        std::string dir = root_ + "/" + a.name;
        if (!ReadIdFile(dir + "/vendor", v) || !ReadIdFile(dir + "/device", d)) continue;
        if (v != vendor || d != device) continue;
        if (seen++ == index) {
            bus = static_cast<uint8_t>(a.bus);
            devFunc = fn;
            return PCI_OK;
        }
    }
    return PCI_DEVICE_NOT_FOUND;
}

std::string SysfsPciHost::FunctionDir(uint8_t bus, uint8_t devFunc) const {
    for (const FunctionAddress& a : ListFunctions(root_)) {
        if (a.bus == bus && PciDevFunc(static_cast<uint8_t>(a.device), static_cast<uint8_t>(a.function)) == devFunc)
            return root_ + "/" + a.name;
    }
    return "";
}

PciStatus SysfsPciHost::ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size,
                                   uint32_t& value) {
    if (!PciAccessFits(reg, size)) return PCI_BAD_REGISTER;
    std::string dir = FunctionDir(bus, devFunc);
    if (dir.empty()) return PCI_DEVICE_NOT_FOUND;
    int fd = open((dir + "/config").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return PCI_ACCESS_FAILED;
    uint8_t bytes[4] = {};
    ssize_t got = pread(fd, bytes, size, reg);
    close(fd);
    if (got != size) return PCI_ACCESS_FAILED;  // beyond what this user may read
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes[i];
    value = v;
    return PCI_OK;
}

PciStatus SysfsPciHost::WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size,
                                    uint32_t value) {
    if (!PciAccessFits(reg, size)) return PCI_BAD_REGISTER;
    std::string dir = FunctionDir(bus, devFunc);
    if (dir.empty()) return PCI_DEVICE_NOT_FOUND;
    int fd = open((dir + "/config").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return PCI_ACCESS_FAILED;
    uint8_t bytes[4];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    ssize_t put = pwrite(fd, bytes, size, reg);
    close(fd);
    return put == size ? PCI_OK : PCI_ACCESS_FAILED;
}

bool SysfsPciHost::DriverBound(uint8_t bus, uint8_t devFunc) {
    std::string dir = FunctionDir(bus, devFunc);
    struct stat st;
    return !dir.empty() && lstat((dir + "/driver").c_str(), &st) == 0;
}
