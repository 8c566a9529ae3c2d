#include "monitor/reading_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sensors/chip_select.h"
#include "sensors/kernel_slots.h"
#include "sensors/truncated_real.h"
#include "settings/settings.h"

AlarmBaseline alarmBaseline;

void BeginBaseline() {
    alarmBaseline.learning = true;
    for (uint16_t& last : alarmBaseline.lastFan) last = 1;
    alarmBaseline.stableCount = 0;
    ReadSelectedSensors(alarmBaseline.reference);
}

namespace {

void CountSettled() {
    if (++alarmBaseline.stableCount == FAN_SETTLE_READINGS) alarmBaseline.learning = false;
}

bool AnyFanAvailable(const SensorReadings& r) {
    for (uint16_t speed : r.fans)
        if (speed != FAN_NOT_AVAILABLE) return true;
    return false;
}

}  // namespace

void FollowSnapshot(const SensorReadings& snapshot) {
    if (!alarmBaseline.learning) return;
    alarmBaseline.reference = snapshot;
    // The settle test never sees a fan here; the cycle counts as settled.
    if (!AnyFanAvailable(snapshot)) CountSettled();
}

namespace {

std::string Decimal(uint32_t value) { return std::to_string(value); }

// Relative deviation test in signed 32-bit arithmetic: |(value - base) * 100| / base > percent.
// A base of 0 cannot come from a readout; should one appear, any other value
// counts as beyond every limit and the same value as no deviation.
bool DeviatesMoreThan(uint16_t value, uint16_t base, int32_t percent) {
    int32_t d = int32_t(value) - int32_t(base);
    if (base == 0) return d != 0;
    return std::abs(d * 100) / int32_t(base) > percent;
}

// The settle test that ends learning once the fan speeds have settled. Each
// fan is compared with its own previous reading: fans that run at different
// speeds settle as well as fans that run alike.
void SettleTest(int channel, uint16_t speed) {
    AlarmBaseline& b = alarmBaseline;
    uint16_t& last = b.lastFan[channel - 1];
    if (speed >= FAN_SETTLE_RPM_MAX || DeviatesMoreThan(speed, last, FAN_SETTLE_PERCENT)) {
        b.stableCount = 0;
    } else {
        CountSettled();
    }
    last = speed;
}

}  // namespace

std::string FormatVoltage(double v) {
    if (v == VOLTS_NOT_AVAILABLE) return "n/a";
    // Real arithmetic truncates: v x 100 is the double next to the exact
    // product on the side of zero. Only the rounding to whole hundredths goes
    // to the nearest, an exact half to the even neighbour.
    double hundredths = std::fabs(TruncatedProduct(v, 100.0));
    double whole = std::floor(hundredths);
    double fraction = hundredths - whole;  // exact
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;

    std::string digits;
    if (whole < 1e18L) {
        digits = std::to_string(static_cast<unsigned long long>(whole));
    } else {
        // Far beyond any sensor; an integral value prints exactly.
        char buffer[5000];
        std::snprintf(buffer, sizeof buffer, "%.0f", whole);
        digits = buffer;
    }
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    std::string text;
    if (v > 0.0) text += '+';
    if (v < 0.0) text += '-';
    text.append(digits, 0, digits.size() - 2);
    text += '.';
    text.append(digits, digits.size() - 2, 2);
    text += " V";
    return text;
}

std::string FormatFan(int channel, uint16_t speed) {
    if (speed == FAN_NOT_AVAILABLE) return "n/a";
    if (alarmBaseline.learning && channel >= 1 && channel <= 3) SettleTest(channel, speed);
    uint16_t divisor = ReadSetting(settings.fanDivisor);
    if (divisor == 0) divisor = 1;  // never stored, but a division by zero would end the program
    return Decimal(uint16_t(speed / divisor)) + " rpm";
}

bool SlotTemperature(uint16_t word, int& celsius) {
    if (chipKind == CHIP_KERNEL) {
        if (word == KERNEL_TEMP_NOT_AVAILABLE) return false;
        celsius = int16_t(word);
        return true;
    }
    if (word > TEMP_SHOWN_MAX) return false;
    celsius = word;
    return true;
}

int SignedCelsiusToFahrenheit(int celsius) { return (celsius * 9 + 160) / 5; }

std::string FormatTemperature(uint16_t degrees) {
    int value;
    if (!SlotTemperature(degrees, value)) return "n/a";
    bool celsius = OptionSet(OPT_CELSIUS);
    std::string text;
    if (chipKind == CHIP_KERNEL)
        text = std::to_string(celsius ? value : SignedCelsiusToFahrenheit(value));
    else
        text = Decimal(celsius ? degrees : CelsiusToFahrenheit(degrees));
    text += ' ';
    text += DEGREE_SIGN;
    text += celsius ? 'C' : 'F';
    return text;
}

bool VoltageAlarm(int channel, double volts) {
    if (channel < 1 || channel > 6) return false;
    double reference = alarmBaseline.reference.volts[channel - 1];
    // A reference of exactly 0 (an input that read 0 when the baseline was
    // taken) gives no relative deviation to judge: such a channel is never in
    // alarm, rather than in an alarm that no later reading could clear.
    if (reference == 0.0) return false;
    return std::fabs(volts / reference - 1.0) * 1000.0 > double(ReadSetting(settings.voltageLimit));
}

bool FanAlarm(int channel, uint16_t speed) {
    if (channel < 1 || channel > 3) return false;
    const uint16_t reference = alarmBaseline.reference.fans[channel - 1];
    // A fan that stops at idle and spins under load is healthy: no speed is
    // judged against a standing start, only the loss of the reading.
    if (reference == 0) return speed == FAN_NOT_AVAILABLE;
    return DeviatesMoreThan(speed, reference, ReadSetting(settings.rpmLimit));
}

bool TemperatureAlarm(uint16_t degrees) {
    if (chipKind == CHIP_KERNEL) {
        int celsius;
        return SlotTemperature(degrees, celsius) && int(ReadSetting(settings.temperatureLimit)) < celsius;
    }
    return ReadSetting(settings.temperatureLimit) < degrees && degrees < TEMP_SHOWN_MAX;
}

ColourRgb AlarmColour(bool alarm) { return alarm ? ALARM_COLOUR_ON : ALARM_COLOUR_OFF; }
