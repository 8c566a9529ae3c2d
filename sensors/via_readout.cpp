/*
 * Keeps a cached copy of the VIA monitor's raw registers in viaState and converts it to volts,
 * revolutions per minute and degrees. RefreshViaRegisters fills the cache, the FromRaw functions
 * convert without touching hardware, and the per-channel readers join the two. ReadViaSensors
 * forces one refresh and then reads the channels unforced, so they share that pass as long as the
 * cache stays fresh. viaIoBase must be set before a refresh.
 */
#include "sensors/via_readout.h"

#include "platform/os/info_seg.h"
#include "sensors/port_gate.h"
#include "sensors/truncated_real.h"

ViaState viaState = {};

namespace {
constexpr uint16_t VOLT_COUNT = 5, FAN_COUNT = 2, TEMP_COUNT = 3;
constexpr uint32_t FAN_MAX_QUOTIENT = 65533;  // + 1 gives 65534, the largest non-sentinel reading
constexpr double TEMP_NOT_AVAILABLE = 1024.0;
constexpr uint16_t RAW_TEMP_MAX = 1023;
}  // namespace

uint16_t ViaVoltageCount() { return VOLT_COUNT; }
uint16_t ViaFanCount() { return FAN_COUNT; }
uint16_t ViaTempCount() { return TEMP_COUNT; }

void RefreshViaRegisters(bool force) {
    using namespace VIAIO;
    if (!force) {
        uint32_t now = InfoSegMsecs();
        // If the clock has gone back, the unsigned difference below would be huge. Moving the
        // stamp to now makes it 0, so the cached values serve for another VIA_CACHE_MS.
        if (now < viaState.lastRefreshMs) viaState.lastRefreshMs = now;
        if (now - viaState.lastRefreshMs <= VIA_CACHE_MS) return;
    }
    // Stopped while the registers are copied and started again at the end; a return added in
    // between would leave the monitor stopped.
    writeValue(VIA_CONFIG, VIA_CONFIG_STOP);
    for (int i = 0; i < VOLT_COUNT; ++i) viaState.rawVolts[i] = readValue(VIA_VOLT_REGISTERS[i]);
    for (int i = 0; i < FAN_COUNT; ++i) viaState.rawFanCounts[i] = readValue(VIA_FAN_REGISTERS[i]);
    // A raw temperature has 10 bits: the upper eight come from here, and the assignment clears the
    // old low bits before the new ones are ORed in. A byte of 100 with low bits 3 gives 403.
    for (int i = 0; i < TEMP_COUNT; ++i)
        viaState.rawTemps[i] = static_cast<uint16_t>(readValue(VIA_TEMP_REGISTERS[i]) << VIA_TEMP_LOW_BITS);
    viaState.rawTemps[0] |= (readValue(VIA_TEMP0_LOW) >> VIA_TEMP0_LOW_SHIFT) & VIA_FIELD;
    viaState.rawTemps[1] |= (readValue(VIA_TEMP12_LOW) >> VIA_TEMP1_LOW_SHIFT) & VIA_FIELD;
    viaState.rawTemps[2] |= (readValue(VIA_TEMP12_LOW) >> VIA_TEMP2_LOW_SHIFT) & VIA_FIELD;
    uint8_t fanDiv = readValue(VIA_FANDIV);
    viaState.fanDivExp[0] = (fanDiv >> VIA_FAN0_DIV_SHIFT) & VIA_FIELD;
    viaState.fanDivExp[1] = (fanDiv >> VIA_FAN1_DIV_SHIFT) & VIA_FIELD;
    viaState.lastRefreshMs = InfoSegMsecs();
    writeValue(VIA_CONFIG, VIA_CONFIG_START);
}

double ViaVoltageFromRaw(uint16_t channel, uint8_t raw) {
    if (channel >= VOLT_COUNT) return VOLTS_NOT_AVAILABLE;
    // raw x 2500 + 133 is exact; the quotient truncates.
    return TruncatedQuotient(static_cast<double>(raw) * 2500 + 133, VIA_VOLT_DIVISORS[channel]);
}

uint16_t ViaFanRpmFromRaw(uint8_t count, uint8_t divExp) {
    uint32_t divisor = 1u << (divExp & 3);
    // A count of 0 would divide by zero below.
    if (count == 0 || divisor == 0) return FAN_NOT_AVAILABLE;
    uint32_t quotient = VIA_FAN_CLOCK / (count * divisor);
    // Limited before the 1 is added, so a very fast fan cannot turn into FAN_NOT_AVAILABLE: a
    // quotient of 70000 reads as 65534.
    if (quotient > FAN_MAX_QUOTIENT) quotient = FAN_MAX_QUOTIENT;
    return static_cast<uint16_t>(quotient + 1);
}

double ViaTemperatureFromRaw(uint16_t raw) {
    if (raw == 0) return -70.9;
    if (raw >= RAW_TEMP_MAX) return 146.2;
    // The upper eight bits pick a table entry, the low two are quarter steps towards the next: 403
    // gives entry 100 and three quarters.
    int i = raw >> 2, f = raw & 3;
    if (f == 0) return TruncatedQuotient(ViaTempTable[i], 10.0);
    // 1021 and 1022 lie past the last entry: they read as that entry, like 1023.
    if (i == 255) return TruncatedQuotient(ViaTempTable[255], 10.0);
    // The weights add up to 100, which keeps the sum in whole numbers until the one division.
    // Entries of 300 and 304 with f = 1 give 22500 + 7600 = 30100, or 30.1 degrees.
    int32_t tenthsTimes100 = ViaTempTable[i] * 25 * (4 - f) + ViaTempTable[i + 1] * 25 * f;
    return TruncatedQuotient(tenthsTimes100, 1000.0);
}

double ViaVoltage(uint16_t channel, bool force) {
    // Checked before the refresh, so a bad channel causes no port access.
    if (channel >= VOLT_COUNT) return VOLTS_NOT_AVAILABLE;
    RefreshViaRegisters(force);
    return ViaVoltageFromRaw(channel, viaState.rawVolts[channel]);
}

uint16_t ViaFanRpm(uint16_t channel, bool force) {
    if (channel >= FAN_COUNT) return FAN_NOT_AVAILABLE;
    RefreshViaRegisters(force);
    return ViaFanRpmFromRaw(viaState.rawFanCounts[channel], viaState.fanDivExp[channel]);
}

double ViaTemperature(uint16_t channel, bool force) {
    if (channel >= TEMP_COUNT) return TEMP_NOT_AVAILABLE;
    RefreshViaRegisters(force);
    return ViaTemperatureFromRaw(viaState.rawTemps[channel]);
}

void ReadViaSensors(SensorReadings& r) {
    RefreshViaRegisters(true);
    for (uint16_t c = 0; c < VOLT_COUNT; ++c) r.volts[c] = ViaVoltage(c, false);
    r.volts[5] = VOLTS_NOT_AVAILABLE;
    for (uint16_t c = 0; c < TEMP_COUNT; ++c) {
        // Truncation toward zero after adding 0.5: -20.3 becomes -19.
        int32_t whole = static_cast<int32_t>(ViaTemperature(c, false) + 0.5);
        // A negative value wraps in the unsigned field: -19 is stored as 65517.
        r.temps[c] = static_cast<uint16_t>(whole);
    }
    for (uint16_t c = 0; c < FAN_COUNT; ++c) r.fans[c] = ViaFanRpm(c, false);
    // This monitor has no third fan, so the slot is marked rather than left with whatever r held.
    r.fans[2] = FAN_NOT_AVAILABLE;
}
