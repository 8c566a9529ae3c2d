// torvis-read --json: one snapshot as one JSON document (UTF-8).
//
//   {
//     "schema_version": 1,
//     "chip": "winbond",
//     "slots": [
//       {"name": "Fan1", "kind": "fan", "value": 4500, "unit": "rpm", "text": "4500 rpm", "source": null},
//       ...
//     ]
//   }
//
// Slots come in the order of READOUT_CHANNELS. "value" is volts, rpm or
// degrees Celsius, null when the window shows "n/a"; "text" is the window's
// text with the current settings; "source" is {"chip", "feature", "label",
// "origin"} for a slot whose source is named, null otherwise; "origin" says
// how the slot got it: "chosen" by the user, "labelled" by a label line of
// the sensors configuration, or "automatic" by the rules.
#pragma once

#include <string>
#include <string_view>

#include "sensors/sensor_readings.h"
#include "tools/readout_sources.h"

inline constexpr int READOUT_JSON_SCHEMA_VERSION = 1;

std::string FormatJsonReadout(ChipKind kind, const SensorReadings& readings, const ReadoutSources& sources);

// text as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);
