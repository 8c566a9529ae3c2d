// One snapshot of a Winbond-class chip, converted to engineering units.
#pragma once

#include <cstdint>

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

// Conversion factors of the voltage slots, volts per raw step, and the
// register behind each slot (VCore 3_3V 5V M5V 12V M12V).
inline constexpr double WINBOND_VOLT_FACTORS[6] = {0.016, 0.016, 0.0265, -0.02407, 0.0608, -0.05556};
inline constexpr uint8_t WINBOND_VOLT_REGISTERS[6] = {0x20, 0x22, 0x23, 0x26, 0x24, 0x25};
inline constexpr uint8_t WINBOND_FAN_REGISTERS[3] = {0x28, 0x29, 0x2A};
inline constexpr uint8_t WINBOND_TEMP1_REGISTER = 0x27;
inline constexpr uint8_t WINBOND_BANKED_TEMP_REGISTER = 0x50;  // in banks 1 and 2
inline constexpr uint8_t WINBOND_FANDIV_REGISTER = 0x47;
inline constexpr uint8_t WINBOND_BANK_SELECT = 0x4E;
inline constexpr uint8_t WINBOND_FAN3_DIVISOR = 2;
