// The outputs of torvis-read after --raw: texts, JSON, metrics, text file.
#pragma once

#include <ostream>

#include "sensors/sensor_readings.h"
#include "tools/read_options.h"

// Writes the snapshot as the options ask, with the texts of the current
// settings; the exit status (0, or 3 when the text file cannot be written).
int WriteReadout(const ReadOptions& options, ChipKind kind, const SensorReadings& readings, std::ostream& out,
                 std::ostream& err);
