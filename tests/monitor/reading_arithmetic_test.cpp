// Every raw value of every input of both chips, through the readout and the
// voltage text, against an exact computation in integers: each real product
// and quotient is the double next to the exact value on the side of zero,
// and only the rounding of the text to two decimals goes to the nearest, an
// exact half to even.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "monitor/reading_text.h"
#include "platform/hw/emulated/board.h"
#include "platform/hw/hardware.h"
#include "platform/hw/via_registers.h"
#include "platform/os/info_seg.h"
#include "sensors/port_gate.h"
#include "sensors/via_readout.h"
#include "sensors/winbond_readout.h"

namespace {

using u128 = unsigned __int128;

// A double as m x 2^e, m below 2^53.
struct Binary {
    bool negative = false;
    uint64_t m = 0;
    int e = 0;
    double Value() const { return (negative ? -1.0 : 1.0) * std::ldexp(double(m), e); }
};

// The double next to num / den on the side of zero (num, den > 0, the
// quotient in the range of normal doubles).
Binary Truncate(bool negative, u128 num, u128 den) {
    Binary b{negative, 0, 0};
    if (num == 0) return b;
    const u128 low = u128(1) << 52, high = u128(1) << 53;
    while (num / den >= high) {
        den <<= 1;
        ++b.e;
    }
    while (num / den < low) {
        num <<= 1;
        --b.e;
    }
    b.m = uint64_t(num / den);
    return b;
}

// A double as the exact ratio num / den (den a power of two).
void Ratio(double d, u128* num, u128* den) {
    int e;
    double f = std::frexp(std::fabs(d), &e);  // d = f x 2^e, 0.5 <= f < 1
    *num = u128(std::ldexp(f, 53));
    e -= 53;
    *den = 1;
    if (e >= 0)
        *num <<= e;
    else
        *den <<= -e;
}

// The text of the voltage v: v x 100 truncated, rounded to a whole number of
// hundredths (halves to even), written with two decimals.
std::string ExactVoltageText(const Binary& v) {
    if (v.m == 0) return "0.00 V";
    u128 num, den;
    Ratio(v.Value(), &num, &den);
    const Binary h = Truncate(v.negative, num * 100, den);
    uint64_t n;
    if (h.e >= 0) {
        n = h.m << h.e;
    } else {
        const int shift = -h.e;
        n = shift >= 64 ? 0 : h.m >> shift;
        const u128 rest = u128(h.m) - (u128(n) << shift), half = u128(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1))) ++n;
    }
    std::string digits = std::to_string(n / 100) + "." + (n % 100 < 10 ? "0" : "") + std::to_string(n % 100);
    return std::string(v.negative ? "-" : "+") + digits + " V";
}

// The Winbond-class factors by slot, volts per raw step.
const double WINBOND_FACTORS[6] = {0.016, 0.016, 0.0265, -0.02407, 0.0608, -0.05556};
// The VIA inputs' divisors.
const uint32_t VIA_DIVISORS[5] = {210240, 210240, 157370, 101080, 41714};

Binary ExactWinbondVolts(int slot, uint8_t raw) {
    u128 num, den;
    Ratio(WINBOND_FACTORS[slot], &num, &den);
    return Truncate(WINBOND_FACTORS[slot] < 0, num * raw, den);
}

Binary ExactViaVolts(int input, uint8_t raw) { return Truncate(false, u128(raw) * 2500 + 133, VIA_DIVISORS[input]); }

// Degrees of a raw VIA temperature from 1 to 1022 as the exact quotient
// num / den with its sign.
void ExactViaDegrees(uint16_t raw, bool* negative, int64_t* num, int64_t* den) {
    const int i = raw >> 2, f = raw & 3;
    if (f == 0 || i == 255) {
        *num = ViaTempTable[i];
        *den = 10;
    } else {
        *num = int64_t(ViaTempTable[i]) * 25 * (4 - f) + int64_t(ViaTempTable[i + 1]) * 25 * f;
        *den = 1000;
    }
    *negative = *num < 0;
}

// The rounding modes a thread may run with; the results never depend on it.
const int MODES[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

class ReadingArithmetic : public ::testing::Test {
protected:
    void TearDown() override {
        std::fesetround(FE_TONEAREST);
        InstallHostHardware();
        InfoSegUseRealClock();
        viaIoBase = 0;
        viaState = {};
    }
};

TEST_F(ReadingArithmetic, EveryWinbondInputAndItsText) {
    auto board = std::make_shared<EmulatedBoard>(BoardKind::WINBOND);
    InstallBoard(board);
    for (int mode : MODES) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (int raw = 0; raw <= 255; ++raw) {
            for (uint8_t reg : WINBOND_VOLT_REGISTERS) board->Winbond()->SetRegister(0, reg, uint8_t(raw), false);
            SensorReadings r{};
            ReadWinbondSensors(r);
            for (int slot = 0; slot < 6; ++slot) {
                const Binary exact = ExactWinbondVolts(slot, uint8_t(raw));
                EXPECT_EQ(r.volts[slot], exact.Value()) << "slot " << slot << " raw " << raw << " mode " << mode;
                EXPECT_EQ(FormatVoltage(r.volts[slot]), ExactVoltageText(exact))
                    << "slot " << slot << " raw " << raw << " mode " << mode;
            }
        }
    }
}

TEST_F(ReadingArithmetic, FiveVoltTextsOfTheTruncatingProduct) {
    // Under rounding to nearest these would read one hundredth higher.
    const struct {
        uint8_t raw;
        const char* text;
    } cases[] = {{10, "+0.26 V"}, {110, "+2.91 V"}, {150, "+3.97 V"}, {190, "+5.03 V"}, {189, "+5.01 V"}};
    for (const auto& c : cases) EXPECT_EQ(FormatVoltage(WinbondVoltageFromRaw(2, c.raw)), c.text) << int(c.raw);
}

TEST_F(ReadingArithmetic, EveryViaInputTemperatureAndText) {
    constexpr uint16_t BASE = 0x6000;
    auto board = std::make_shared<EmulatedBoard>(BoardKind::VIA686);
    ViaMonitor* via = board->Via();
    via->SetConfigWord(VIA_BASE_REGISTER, BASE | 1);
    via->SetConfigWord(VIA_ENABLE_REGISTER, 1);
    InstallBoard(board);
    viaIoBase = BASE;
    InfoSegSetFakeClock(100000);
    for (int mode : MODES) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (int raw = 0; raw <= 1023; ++raw) {
            for (int input = 0; input < 5; ++input) via->SetRegister(uint8_t(0x22 + input), uint8_t(raw & 0xFF), false);
            for (int c = 0; c < 3; ++c) via->SetRawTemp(c, uint16_t(raw), false);
            SensorReadings r{};
            ReadViaSensors(r);
            if (raw <= 255) {
                for (int input = 0; input < 5; ++input) {
                    const Binary exact = ExactViaVolts(input, uint8_t(raw));
                    EXPECT_EQ(r.volts[input], exact.Value()) << "input " << input << " raw " << raw;
                    EXPECT_EQ(FormatVoltage(r.volts[input]), ExactVoltageText(exact))
                        << "input " << input << " raw " << raw;
                }
            }
            if (raw == 0 || raw == 1023) continue;  // -70.9 and 146.2 as they stand
            bool negative;
            int64_t num, den;
            ExactViaDegrees(uint16_t(raw), &negative, &num, &den);
            const Binary degrees = Truncate(negative, u128(std::llabs(num)), u128(den));
            EXPECT_EQ(ViaTemperature(0, false), degrees.Value()) << "raw " << raw;
            // Stored: the exact degrees plus one half, truncated toward zero.
            const int64_t twice = 2 * num + den;  // (degrees + 0.5) x 2 den
            const int64_t whole = twice / (2 * den);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(r.temps[c], uint16_t(whole)) << "raw " << raw << " channel " << c;
        }
    }
}

TEST_F(ReadingArithmetic, ViaTemperatureEnds) {
    EXPECT_EQ(ViaTemperatureFromRaw(0), -70.9);
    EXPECT_EQ(ViaTemperatureFromRaw(1023), 146.2);
    EXPECT_EQ(ViaTemperatureFromRaw(1021), ViaTemperatureFromRaw(1020));
    EXPECT_EQ(ViaTemperatureFromRaw(1), -70.375);  // exact in binary
}

}  // namespace
