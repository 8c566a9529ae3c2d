// The user-interface thread writes settings words while the monitor thread
// reads them without a lock; every read must see a whole word.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "monitor/reading_text.h"
#include "settings/settings.h"

namespace {

TEST(SettingsThreads, WordsAreSeenWhole) {
    settings = Settings{};
    SetDefaults();
    // The two values differ in both bytes, so a read that mixed an old half with a new one would
    // give 0x0000 or 0xFFFF.
    constexpr uint16_t A = 0x00FF, B = 0xFF00;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            uint16_t v = i % 2 ? A : B;
            WriteSetting(settings.voltageLimit, v);
            WriteSetting(settings.temperatureLimit, i % 2 ? 30 : 80);
            WriteSetting(settings.optionFlags, uint16_t(i % 2 ? OPT_CELSIUS : 0));
            WriteSetting(settings.fanDivisor, uint16_t(i % 2 ? 1 : 2));
        }
        done = true;
    });
    int torn = 0, badText = 0;
    while (!done) {
        uint16_t v = ReadSetting(settings.voltageLimit);
        // 5 is the default, seen until the writer's first store.
        if (v != A && v != B && v != 5) ++torn;
        // 50 degrees Celsius is 50 * 9 / 5 + 32 = 122 Fahrenheit; any other text means a bad flag
        // read.
        std::string t = FormatTemperature(50);
        if (t != "50 \xF8"
                 "C" &&
            t != "122 \xF8"
                 "F")
            ++badText;
        // Divisor 1 leaves 1000, divisor 2 gives 500.
        std::string f = FormatFan(1, 1000);
        if (f != "1000 rpm" && f != "500 rpm") ++badText;
        TemperatureAlarm(50);
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(badText, 0);
    // The last pass has i = 19999, which is odd, so A is stored last.
    EXPECT_EQ(ReadSetting(settings.voltageLimit), A);
}

}  // namespace
