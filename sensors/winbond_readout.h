// One snapshot of a Winbond-class chip, converted to engineering units.
#pragma once

#include <cstdint>

#include "platform/hw/winbond_registers.h"
#include "sensors/sensor_readings.h"

// Fills all twelve slots; every register access goes through the port gate.
void ReadWinbondSensors(SensorReadings& r);

// Volts of voltage slot (0..5, VCore to M12V) for a raw register value: the
// raw value times the slot's factor, the product truncated toward zero.
double WinbondVoltageFromRaw(int slot, uint8_t raw);

// Revolutions per minute for a fan count and divisor: 1350000 / (count x
// divisor). 0xFF (stalled or absent) and 0 (no sensible count) give
// FAN_NOT_AVAILABLE; a quotient above 65534 gives 65534, so a reading never
// passes for the sentinel.
uint16_t WinbondFanRpm(uint8_t count, uint8_t divisor);
