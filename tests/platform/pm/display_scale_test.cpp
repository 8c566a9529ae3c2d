// The choice of the program's scale from its sources, and the Xft.dpi
// resource as the X server hands it out.

#include "platform/pm/display/display_scale.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pm/display/headless_display.h"

namespace pm {
namespace {

// One row of the table. The sources are listed in order of precedence: TORVIS_SCALE text, the
// display's own scale, GDK_SCALE text, Xft.dpi and the dpi from the screen size. A null text or a
// zero number means that the source has nothing to say.
struct ScaleCase {
    const char* what;
    ScaleSources sources;
    float scale;
    const char* source;
    // Expected only when TORVIS_SCALE holds text that cannot be used; an unusable GDK_SCALE is
    // passed over without a flag.
    bool bad;
};

TEST(DisplayScale, FirstSourceWithAValueWins) {
    // Dpi values count against 96, so 144 gives 1.5 and 120 gives 1.25. A source can win and still
    // yield 1: 72 dpi is raised to 1 and 2000 dpi is dropped to 1, yet both keep their source
    // name.
    const ScaleCase cases[] = {
        {"nothing known", {}, 1.0f, "default", false},
        {"TORVIS_SCALE over everything", {"1.5", 3.0f, "2", 192.0f, 288.0f}, 1.5f, "TORVIS_SCALE", false},
        {"the display's own over the desktop", {nullptr, 1.25f, "2", 192.0f, 288.0f}, 1.25f, "display", false},
        {"GDK_SCALE over Xft.dpi", {nullptr, 0.0f, "2", 144.0f, 288.0f}, 2.0f, "GDK_SCALE", false},
        {"Xft.dpi over the screen size", {nullptr, 0.0f, nullptr, 192.0f, 96.0f}, 2.0f, "Xft.dpi", false},
        {"Xft.dpi in quarter steps", {nullptr, 0.0f, nullptr, 120.0f, 0.0f}, 1.25f, "Xft.dpi", false},
        {"the screen size last", {nullptr, 0.0f, nullptr, 0.0f, 144.0f}, 1.5f, "screen size", false},
        {"a bad TORVIS_SCALE is skipped", {"big", 0.0f, "2", 0.0f, 0.0f}, 2.0f, "GDK_SCALE", true},
        {"TORVIS_SCALE below 1", {"0.5", 0.0f, nullptr, 192.0f, 0.0f}, 2.0f, "Xft.dpi", true},
        {"TORVIS_SCALE above 8", {"9", 0.0f, nullptr, 0.0f, 0.0f}, 1.0f, "default", true},
        {"an empty TORVIS_SCALE is unset", {"", 0.0f, "3", 0.0f, 0.0f}, 3.0f, "GDK_SCALE", false},
        {"GDK_SCALE takes whole numbers only", {nullptr, 0.0f, "1.5", 96.0f, 0.0f}, 1.0f, "Xft.dpi", false},
        {"GDK_SCALE of 0 is skipped", {nullptr, 0.0f, "0", 0.0f, 192.0f}, 2.0f, "screen size", false},
        {"a desktop below 96 dpi stays at 1", {nullptr, 0.0f, nullptr, 72.0f, 0.0f}, 1.0f, "Xft.dpi", false},
        {"a wrong screen size is ignored", {nullptr, 0.0f, nullptr, 0.0f, 2000.0f}, 1.0f, "screen size", false},
        {"the display's own never below 1", {nullptr, 0.5f, nullptr, 0.0f, 0.0f}, 1.0f, "display", false},
    };
    for (const ScaleCase& c : cases) {
        const ScaleChoice got = ChooseScale(c.sources);
        EXPECT_FLOAT_EQ(got.scale, c.scale) << c.what;
        // Compares the text, as the name is a plain C string and its address says nothing.
        EXPECT_STREQ(got.source, c.source) << c.what;
        EXPECT_EQ(got.badTorvisScale, c.bad) << c.what;
    }
}

TEST(DisplayScale, XftDpiFromTheResourceText) {
    // The name must match exactly, so neither a longer name nor a wildcard counts. Of two entries
    // the later one wins, and the closing newline may be absent. Text that is no number, or a
    // negative one, gives no value.
    const struct {
        const char* text;
        std::optional<float> dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192.0f},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0f},
        {"Xft.dpi: 120", 120.0f},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0f},
        {"Xft.dpinot:\t192\n", std::nullopt},
        {"*.dpi:\t192\n", std::nullopt},
        {"Xft.dpi:\tlarge\n", std::nullopt},
        {"Xft.dpi:\t-5\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DpiFromResources(c.text), c.dpi) << c.text;
}

// The headless display keeps 1 whatever the desktop of the test run says,
// and follows TORVIS_SCALE.
TEST(DisplayScale, HeadlessFollowsOnlyTorvisScale) {
    // Set to a value that would show up as 2 if the headless display listened to it.
    setenv("GDK_SCALE", "2", 1);
    unsetenv("TORVIS_SCALE");
    EXPECT_FLOAT_EQ(HeadlessDisplay().Scale(), 1.0f);
    setenv("TORVIS_SCALE", "3", 1);
    // A new display is made for each check, after the environment has been changed.
    EXPECT_FLOAT_EQ(HeadlessDisplay().Scale(), 3.0f);
    // The environment belongs to the whole process, so later tests would otherwise see these
    // values.
    unsetenv("TORVIS_SCALE");
    unsetenv("GDK_SCALE");
}

}  // namespace
}  // namespace pm
