// The kernel's sensors through libsensors, which reads the hwmon devices in
// /sys and applies sensors.conf (labels, compute rules, ignore statements).
// libsensors keeps its state in the process, so at most one source is open
// at a time; opening another closes the first, and any reference to it.
#pragma once

#include <memory>
#include <string>

#include "platform/hw/kernel_sensors.h"

// Initialises libsensors with the configuration file at configPath, or with
// libsensors' own default files (/etc/sensors3.conf, /etc/sensors.d/) when
// configPath is null or empty, and lists the features once.
// A configuration that cannot be opened or parsed gives null, and error is
// "FILE:LINE: what is wrong" (line 0 when the file cannot be opened).
// libsensors failing for another reason (no sysfs) gives a source without
// features and no error. After a configuration that failed to parse,
// libsensors cannot be initialised again in the same process (its parser
// keeps state from the failed file): a caller reports the error and ends.
std::shared_ptr<KernelSensors> OpenLibsensors(const char* configPath, std::string* error);
