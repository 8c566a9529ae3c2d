#include "platform/hw/sysfs_pci_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <tuple>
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
    if (std::sscanf(name.c_str(), "%x:%x:%x.%x%c", &a.domain, &a.bus, &a.device, &a.function, &tail) != 4) return false;
    if (a.bus > 0xFF || a.device > 0x1F || a.function > 7) return false;
    a.name = name;
    return true;
}

// Every function of the tree, in address order. A tree that is not there
// lists as empty (PCI_OK); one that is there but cannot be listed gives
// PCI_ACCESS_FAILED and an empty list.
PciStatus ListFunctions(const std::string& root, std::vector<FunctionAddress>& list) {
    list.clear();
    DIR* dir = opendir(root.c_str());
    if (!dir) return errno == ENOENT || errno == ENOTDIR ? PCI_OK : PCI_ACCESS_FAILED;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        FunctionAddress a;
        if (ParseAddress(entry->d_name, a)) list.push_back(a);
        errno = 0;
    }
    const bool failed = errno != 0;
    closedir(dir);
    if (failed) {
        list.clear();
        return PCI_ACCESS_FAILED;
    }
    std::sort(list.begin(), list.end());
    return PCI_OK;
}

enum class IdRead { OK, ABSENT, UNREADABLE, MALFORMED };

// A sysfs id file holds "0x1106\n". Absent: the file (or its function) is
// not there; Unreadable: it is there but reading it failed.
IdRead ReadIdFile(const std::string& path, unsigned& id) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return errno == ENOENT || errno == ENOTDIR ? IdRead::ABSENT : IdRead::UNREADABLE;
    const bool parsed = std::fscanf(f, "%x", &id) == 1;
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return IdRead::UNREADABLE;
    return parsed && id <= 0xFFFF ? IdRead::OK : IdRead::MALFORMED;
}

}  // namespace

SysfsPciHost::SysfsPciHost(std::string root) : root_(std::move(root)) {}

bool SysfsPciHost::Present() {
    // A tree that exists but cannot be looked at counts as present, so that
    // its requests report the access failure instead of "no such device".
    struct stat st;
    if (stat(root_.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
    return S_ISDIR(st.st_mode);
}

PciStatus SysfsPciHost::Find(uint16_t vendor, uint16_t device, uint8_t index, uint8_t& bus, uint8_t& devFunc) {
    std::vector<FunctionAddress> functions;
    if (PciStatus listed = ListFunctions(root_, functions); listed != PCI_OK) return listed;
    unsigned seen = 0;
    // A function whose ids cannot be read may be one of the matches, so no
    // answer after it can be trusted.
    bool unreadable = false;
    std::vector<bool> addressed(256 * 256);
    for (const FunctionAddress& a : functions) {
        // Bus and device-function name a function of the first domain that
        // has them; one of a later domain with the same numbers is out of
        // reach, and reporting it would send its configuration traffic to
        // the other function.
        uint8_t fn = PciDevFunc(static_cast<uint8_t>(a.device), static_cast<uint8_t>(a.function));
        if (addressed[a.bus * 256 + fn]) continue;
        addressed[a.bus * 256 + fn] = true;
        unsigned v = 0, d = 0;
        std::string dir = root_ + "/" + a.name;
        IdRead vendorRead = ReadIdFile(dir + "/vendor", v);
        IdRead deviceRead = vendorRead == IdRead::OK ? ReadIdFile(dir + "/device", d) : vendorRead;
        if (vendorRead == IdRead::UNREADABLE || deviceRead == IdRead::UNREADABLE) unreadable = true;
        if (vendorRead != IdRead::OK || deviceRead != IdRead::OK) continue;
        if (v != vendor || d != device) continue;
        if (seen++ == index) {
            if (unreadable) return PCI_ACCESS_FAILED;
            bus = static_cast<uint8_t>(a.bus);
            devFunc = fn;
            return PCI_OK;
        }
    }
    return unreadable ? PCI_ACCESS_FAILED : PCI_DEVICE_NOT_FOUND;
}

PciStatus SysfsPciHost::FunctionDir(uint8_t bus, uint8_t devFunc, std::string& dir) const {
    std::vector<FunctionAddress> functions;
    if (PciStatus listed = ListFunctions(root_, functions); listed != PCI_OK) return listed;
    for (const FunctionAddress& a : functions) {
        if (a.bus == bus && PciDevFunc(static_cast<uint8_t>(a.device), static_cast<uint8_t>(a.function)) == devFunc) {
            dir = root_ + "/" + a.name;
            return PCI_OK;
        }
    }
    return PCI_DEVICE_NOT_FOUND;
}

PciStatus SysfsPciHost::ReadConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t& value) {
    if (!PciAccessFits(reg, size)) return PCI_BAD_REGISTER;
    std::string dir;
    if (PciStatus found = FunctionDir(bus, devFunc, dir); found != PCI_OK) return found;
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

PciStatus SysfsPciHost::WriteConfig(uint8_t bus, uint8_t devFunc, uint8_t reg, uint8_t size, uint32_t value) {
    if (!PciAccessFits(reg, size)) return PCI_BAD_REGISTER;
    std::string dir;
    if (PciStatus found = FunctionDir(bus, devFunc, dir); found != PCI_OK) return found;
    int fd = open((dir + "/config").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return PCI_ACCESS_FAILED;
    uint8_t bytes[4];
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    ssize_t put = pwrite(fd, bytes, size, reg);
    close(fd);
    return put == size ? PCI_OK : PCI_ACCESS_FAILED;
}

bool SysfsPciHost::DriverBound(uint8_t bus, uint8_t devFunc) {
    std::string dir;
    if (FunctionDir(bus, devFunc, dir) != PCI_OK) return false;
    struct stat st;
    return lstat((dir + "/driver").c_str(), &st) == 0;
}
