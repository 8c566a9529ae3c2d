// torvis-read --openmetrics and --textfile: one snapshot in the Prometheus
// text exposition format (version 0.0.4), as node_exporter's textfile
// collector reads it.
//
//   # HELP torvis_voltage_volts ...
//   # TYPE torvis_voltage_volts gauge
//   torvis_voltage_volts{slot="VCore"} 2.8
//   ...
//   torvis_fan_rpm{slot="Fan1"} 4500
//   torvis_temperature_celsius{slot="Temp1"} 35
//   torvis_chip_info{kind="winbond"} 1
//
// A slot whose source is named also has the labels chip and feature. A slot
// the window shows as "n/a" has no sample. Names stay clear of node_exporter's
// own node_hwmon_* metrics.
#pragma once

#include <string>
#include <string_view>

#include "sensors/sensor_readings.h"
#include "tools/readout_sources.h"

std::string FormatMetricsReadout(ChipKind kind, const SensorReadings& readings, const ReadoutSources& sources);

// A label value's text between its quotes: backslash, double quote and line
// feed escaped; bytes that are not UTF-8 become U+FFFD.
std::string MetricsLabelValue(std::string_view text);
