// The VIA hardware monitor: its raw register cache and the conversions into
// volts, revolutions per minute and degrees Celsius.
#pragma once

#include <cstdint>

#include "platform/hw/via_registers.h"
#include "sensors/sensor_readings.h"

struct ViaState {
    uint32_t lastRefreshMs;   // millisecond clock at the end of the last refresh
    uint8_t rawVolts[5];      // voltage inputs 0 to 4
    uint8_t rawFanCounts[2];  // fan counts 0 and 1
    uint8_t fanDivExp[2];     // fan divisor exponents, 0 to 3
    uint16_t rawTemps[3];     // 10-bit temperature readings, 0 to 1023
};

// The one cache, shared by detection and every snapshot.
extern ViaState viaState;

// A non-forced refresh keeps the cache this long after the last one.
inline constexpr uint32_t VIA_CACHE_MS = 2000;

// Tenths of a degree Celsius, indexed by the upper eight bits of a 10-bit
// reading: the monitor's own response.
inline constexpr const int16_t (&ViaTempTable)[256] = VIA_TEMP_RESPONSE;

// Reads every monitor register into the cache, unless force is false and the
// last refresh is at most VIA_CACHE_MS old.
void RefreshViaRegisters(bool force);

// Channel values from the cache after RefreshViaRegisters(force). A channel
// past the count gives VOLTS_NOT_AVAILABLE, FAN_NOT_AVAILABLE or 1024.0
// without touching the hardware.
double ViaVoltage(uint16_t channel, bool force);
// 1320132 / (count x divisor) + 1; count 0 gives FAN_NOT_AVAILABLE, and a
// quotient too large for 16 bits gives 65534.
uint16_t ViaFanRpm(uint16_t channel, bool force);
// Raw 1021 to 1023 give the last table entry, 146.2.
double ViaTemperature(uint16_t channel, bool force);

uint16_t ViaVoltageCount();
uint16_t ViaFanCount();
uint16_t ViaTempCount();

// Fills all twelve slots from one forced refresh.
void ReadViaSensors(SensorReadings& r);

// Conversions of single raw values, as the channel operations apply them.
double ViaVoltageFromRaw(uint16_t channel, uint8_t raw);
uint16_t ViaFanRpmFromRaw(uint8_t count, uint8_t divExp);
double ViaTemperatureFromRaw(uint16_t raw);
