// The name node_exporter's hwmon collector gives a hwmon device in its label
// "chip", so that a reading of ours carries the same label as the collector's
// node_hwmon_* series of the same sensor and the two join without a table.
#pragma once

#include <string>
#include <string_view>

// The collector's clean-up of a name part: lower case, every character other
// than a-z, 0-9, ':' and '_' replaced by '_', leading and trailing '_' cut.
std::string HwmonCleanName(std::string_view name);

// The collector's name for the hwmon class device in hwmonDir
// ("/sys/class/hwmon/hwmon2"), in its order of preference: the device the
// "device" link resolves to, as "PARENT_NAME" ("platform_nct6775_656",
// "pci0000:00_0000:00:18_3"); else the cleaned "name" attribute; else the
// resolved folder's own name ("hwmon2"). Empty when none of them gives one.
std::string HwmonCollectorChipName(const std::string& hwmonDir);

// The hwmon class device's folder of a libsensors chip path, which is either
// that folder or its "device" subfolder (older drivers keep their attributes
// on the device).
std::string HwmonClassDir(std::string_view chipPath);
