// Presentation parameters: stored per window, inherited through owners and
// parents unless asked not to, told to the window, and repainted at once.
#include <cstring>
#include <map>

#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/pm_fixture.h"

namespace pm_test {
namespace {

using PmPresentation = PmTest;

TEST_F(PmPresentation, ParametersAreInheritedUnlessAskedNotTo) {
    HWND top = Recorder(HWND_DESKTOP, 10, 10, 200, 100);
    HWND child = Recorder(top, 5, 5, 50, 20, WS_VISIBLE, 2);
    const char font[] = "9.WarpSans";
    ASSERT_TRUE(WinSetPresParam(top, PP_FONTNAMESIZE, sizeof font, font));  // with its NUL
    char buf[32] = {};
    ULONG found = 0;
    ULONG n = WinQueryPresParam(child, PP_FOREGROUNDCOLOR, PP_FONTNAMESIZE, &found, sizeof buf, buf, 0);
    EXPECT_EQ(found, PP_FONTNAMESIZE);
    EXPECT_EQ(std::string(buf, n), "9.WarpSans");
    EXPECT_EQ(WinQueryPresParam(child, PP_FONTNAMESIZE, 0, &found, sizeof buf, buf, QPF_NOINHERIT), 0u);
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(pm::WindowFont(child).Name(), pm::WindowFont(top).Name());
    EXPECT_EQ(pm::WindowFont(child).Name(), "9.WarpSans");
    // The child's own value wins; removing it brings the inherited one back.
    const uint8_t red[3] = {0, 0, 255}, blue[3] = {255, 0, 0};
    WinSetPresParam(top, PP_FOREGROUNDCOLOR, 3, blue);
    WinSetPresParam(child, PP_FOREGROUNDCOLOR, 3, red);
    EXPECT_EQ(pm::ForegroundColor(child), gfx::RED);
    EXPECT_TRUE(WinRemovePresParam(child, PP_FOREGROUNDCOLOR));
    EXPECT_EQ(pm::ForegroundColor(child), gfx::Rgb(0, 0, 255));
    EXPECT_FALSE(WinRemovePresParam(child, PP_FOREGROUNDCOLOR));
    // A refused value names what was wrong and leaves the old one.
    WinGetLastError(hab);
    EXPECT_FALSE(WinSetPresParam(child, PP_FONTNAMESIZE, 4, nullptr));
    EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_PARAMETER);
    EXPECT_EQ(pm::WindowFont(child).Name(), "9.WarpSans");
    WinDestroyWindow(top);
    EXPECT_FALSE(WinSetPresParam(top, PP_FOREGROUNDCOLOR, 3, red));
    EXPECT_EQ(WinGetLastError(hab), PMERR_INVALID_HWND);
}

TEST_F(PmPresentation, AChangeIsToldToTheWindowAndRepaintsItAtOnce) {
    HWND top = Recorder(HWND_DESKTOP, 10, 10, 60, 40);
    Pump();
    int presents = Screen()->View(top).presents;
    Log().clear();
    const uint8_t red[3] = {0, 0, 255};
    ASSERT_TRUE(WinSetPresParam(top, PP_BACKGROUNDCOLOR, 3, red));
    auto told = LogOf(top, WM_PRESPARAMCHANGED);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].mp1, PP_BACKGROUNDCOLOR);
    Pump();
    auto view = Screen()->View(top);
    EXPECT_EQ(view.presents, presents + 1);
    gfx::Canvas c(view.pixels);
    EXPECT_EQ(c.ColorAt(30, 20), gfx::RED);
    // The same value again changes nothing.
    Log().clear();
    WinSetPresParam(top, PP_BACKGROUNDCOLOR, 3, red);
    EXPECT_TRUE(LogOf(top, WM_PRESPARAMCHANGED).empty());
    WinDestroyWindow(top);
}

TEST_F(PmPresentation, OnlyWhatChangedIsRepainted) {
    HWND top = Recorder(HWND_DESKTOP, 10, 10, 100, 100);
    HWND a = Recorder(top, 0, 0, 20, 20, WS_VISIBLE, 1);
    HWND b = Recorder(top, 60, 60, 20, 20, WS_VISIBLE, 2);
    Pump();
    std::map<HWND, int> paints;
    Answer() = [&](HWND hwnd, ULONG msg, MPARAM, MPARAM, bool*) -> MRESULT {
        if (msg == WM_PAINT) ++paints[hwnd];
        return 0;
    };
    const uint8_t blue[3] = {255, 0, 0};
    WinSetPresParam(a, PP_BACKGROUNDCOLOR, 3, blue);
    Pump();
    // a and the part of its parent under it; b lies elsewhere.
    EXPECT_EQ(paints[a], 1);
    EXPECT_EQ(paints[top], 1);
    EXPECT_EQ(paints[b], 0);
    gfx::Bitmap pixels = Screen()->View(top).pixels;
    gfx::Canvas c(pixels);
    EXPECT_EQ(c.ColorAt(10, 10), gfx::Rgb(0, 0, 255));
    EXPECT_EQ(c.ColorAt(70, 70), gfx::DIALOG_BACKGROUND);
    WinDestroyWindow(top);
}

}  // namespace
}  // namespace pm_test
