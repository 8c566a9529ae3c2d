// torvis-read --prometheus, --openmetrics and --textfile: one snapshot as
// metrics, in the Prometheus text format (version 0.0.4, what node_exporter's
// textfile collector reads) or in the OpenMetrics text format (1.0.0).
//
//   # HELP torvis_voltage_volts ...
//   # TYPE torvis_voltage_volts gauge
//   torvis_voltage_volts{slot="VCore"} 2.8
//   ...
//   torvis_fan_rpm{slot="Fan1"} 4500
//   torvis_temperature_celsius{slot="Temp1"} 35
//   torvis_reading_valid{slot="Temp1"} 1
//   torvis_read_timestamp_seconds 1766710000.25
//   torvis_chip_info{kind="winbond"} 1
//
// Every slot the chip reads has a sample, so that an alert on a value needs
// no absent(): a stopped fan of a chip read directly is 0 (its counter
// overflows), a reading the slot cannot show (a failed read, a VIA
// temperature below zero) is NaN, and torvis_reading_valid says which (0 for
// NaN, 1 otherwise). A slot of the kernel's sensors also has the labels of
// node_exporter's hwmon collector for the same input, chip (its form of the
// device's name) and sensor ("temp2"), and sensors_chip (libsensors' name).
// OpenMetrics adds a UNIT line to each family with a unit, types the chip
// family as info and ends with "# EOF". Names stay clear of node_exporter's
// own node_hwmon_* metrics.
#pragma once

#include <string>
#include <string_view>

#include "sensors/sensor_readings.h"
#include "tools/readout_sources.h"

enum class MetricsFormat { PROMETHEUS, OPEN_METRICS };

// timestamp: the moment of the snapshot, in seconds since the epoch.
std::string FormatMetricsReadout(MetricsFormat format, ChipKind kind, const SensorReadings& readings,
                                 const ReadoutSources& sources, double timestamp);

// A label value's text between its quotes: backslash, double quote and line
// feed escaped; bytes that are not UTF-8 become U+FFFD.
std::string MetricsLabelValue(std::string_view text);
