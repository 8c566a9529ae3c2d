/*
 * Builds the collector's chip label from resolved sysfs paths, or from the device's name attribute
 * where they yield nothing. Each candidate goes through HwmonCleanName, and an empty string means
 * "no answer", which moves the search on to the next source.
 */
#include "platform/hw/hwmon_name.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

// Follows all symbolic links; a path that does not exist gives an empty string.
std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The last element of a path without trailing slashes, and what is before it.
std::string_view LastElement(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The result is a view into the caller's text. A path without a slash, or directly below the root,
// has an empty parent.
std::string_view Parent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

std::string HwmonCleanName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if ((uint8_t(c) & 0xC0) == 0x80) continue;  // a character of several bytes gives one '_', as a rune does
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '_';
        out += kept ? c : '_';
    }
    // Only the ends are trimmed, so "Core Temp\n" becomes "core_temp_" and then "core_temp". A
    // name of nothing but '_' comes out empty.
    const size_t first = out.find_first_not_of('_');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of('_') - first + 1);
}

std::string HwmonCollectorChipName(const std::string& hwmonDir) {
    const std::string device = Resolved(hwmonDir + "/device");
    if (!device.empty()) {
        const std::string name = HwmonCleanName(LastElement(device));
        // For /sys/devices/platform/nct6775.656 the parent gives "platform" and the name
        // "nct6775_656", joined as "platform_nct6775_656".
        const std::string type = HwmonCleanName(LastElement(Parent(device)));
        if (!type.empty() && !name.empty()) return type + "_" + name;
        if (!name.empty()) return name;
    }
    std::ifstream file(hwmonDir + "/name");
    // A file that cannot be opened reads as empty text and so falls through to the folder's name.
    const std::string attribute{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (const std::string name = HwmonCleanName(attribute); !name.empty()) return name;
    const std::string self = Resolved(hwmonDir);
    return self.empty() ? std::string() : HwmonCleanName(LastElement(self));
}

std::string HwmonClassDir(std::string_view chipPath) {
    while (!chipPath.empty() && chipPath.back() == '/') chipPath.remove_suffix(1);
    // "/sys/class/hwmon/hwmon2/device" becomes "/sys/class/hwmon/hwmon2"; other paths lose only
    // their trailing slashes.
    if (LastElement(chipPath) == "device") chipPath = Parent(chipPath);
    return std::string(chipPath);
}
