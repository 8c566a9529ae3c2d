// What the controls of the program's dialogs look like on the headless
// display's pixel buffers: a label in red after its foreground colour is set,
// a check mark after BM_SETCHECK, and the longest readings whole in the main
// window's check boxes. Leaves PNGs of the dialogs in tests/artifacts of the
// build tree for a person to look at.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/pm/controls/control_base.h"
#include "platform/pm/controls/style_painter.h"
#include "platform/pm/pm_internal.h"
#include "tests/platform/pm/controls_fixture.h"

namespace controls_test {
namespace {

class MainDialogRenderTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        Open(mainDialogTemplate);
        background = pm::BackgroundColor(dialog);
    }

    // The label part of a check box in the dialog's pixels, up to the next
    // control to its right when that one overlaps it.
    gfx::Rect LabelArea(USHORT id) {
        HWND box = Item(id);
        gfx::Rect r = RectInDialog(box);
        controls::CheckLayout layout = controls::LayoutCheck({0, 0, r.cx, r.cy}, pm::WindowFont(box));
        int right = r.Right();
        for (HWND other : pm::ChildWindows(dialog)) {
            gfx::Rect o = RectInDialog(other);
            bool besideIt = o.x > r.x && o.y < r.Top() && o.Top() > r.y;
            if (other != box && besideIt && pm::WindowClassName(other) == WC_BUTTON) {
                right = std::min(right, o.x);
            }
        }
        return {r.x + layout.label.x, r.y, right - (r.x + layout.label.x), r.cy};
    }

    // The ink the same label leaves with all the room it could want.
    int ReferenceInk(USHORT id, const std::string& text) {
        HWND box = Item(id);
        gfx::Bitmap roomy(400, 80, gfx::Opaque(background));
        gfx::Canvas canvas(roomy);
        controls::PaintCheckBox(canvas, {0, 0, 400, 80}, text, controls::TextStyleOf(box), 0, false, false);
        controls::CheckLayout layout = controls::LayoutCheck({0, 0, 400, 80}, pm::WindowFont(box));
        return CountPixels(roomy, {layout.label.x, 0, 400 - layout.label.x, 80},
                           [&](gfx::Color c) { return c != background; });
    }

    gfx::Color background = gfx::DIALOG_BACKGROUND;
};

TEST_F(MainDialogRenderTest, LabelTurnsRedWithItsForegroundColour) {
    const BYTE red[3] = {0x00, 0x00, 0xFF};  // blue, green, red
    const BYTE black[3] = {0x00, 0x00, 0x00};
    WinSetDlgItemText(dialog, CHK_TEMP2,
                      "61 \xF8"
                      "C");
    gfx::Bitmap before = Pixels();
    gfx::Rect label = LabelArea(CHK_TEMP2);
    EXPECT_EQ(CountPixels(before, label, IsStrongRed), 0);

    WinSetPresParam(Item(CHK_TEMP2), PP_FOREGROUNDCOLOR, sizeof red, red);
    gfx::Bitmap after = Pixels();
    EXPECT_GT(CountPixels(after, label, IsStrongRed), 15);
    // Only that label changed colour.
    EXPECT_EQ(CountPixels(after, LabelArea(CHK_TEMP1), IsStrongRed), 0);

    WinSetPresParam(Item(CHK_TEMP2), PP_FOREGROUNDCOLOR, sizeof black, black);
    EXPECT_EQ(CountPixels(Pixels(), label, IsStrongRed), 0);
}

// WCAG's relative luminance and contrast ratio of two colours.
double Luminance(gfx::Color c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(gfx::RedOf(c)) + 0.7152 * channel(gfx::GreenOf(c)) + 0.0722 * channel(gfx::BlueOf(c));
}
double Contrast(gfx::Color a, gfx::Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a label is drawn on (its most frequent colour) and its text (the
// colour of the most pixels among those furthest from that face).
struct LabelColours {
    gfx::Color face = 0;
    gfx::Color text = 0;
};
LabelColours ColoursOf(const gfx::Bitmap& pixels, const gfx::Rect& r) {
    gfx::Canvas canvas(const_cast<gfx::Bitmap&>(pixels));  // only read
    std::map<gfx::Color, int> counts;
    for (int y = r.y; y < r.Top(); ++y)
        for (int x = r.x; x < r.Right(); ++x) ++counts[canvas.ColorAt(x, y)];
    LabelColours out;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) most = n, out.face = c;
    // Edge pixels blend text and face; the text's own colour is the most
    // contrasting one that fills a few pixels.
    double best = 0;
    for (const auto& [c, n] : counts) {
        if (n >= 4 && c != out.face && Contrast(c, out.face) > best) best = Contrast(c, out.face), out.text = c;
    }
    return out;
}

// An alarm keeps its red, and is told apart without hue: its label is drawn
// inverse, readable at 4.5:1 at least, and a disabled box looks otherwise.
TEST_F(MainDialogRenderTest, AnAlarmIsMarkedWithoutHueAndReadableAndUnlikeADisabledBox) {
    const BYTE red[3] = {0x00, 0x00, 0xFF};
    const BYTE black[3] = {0x00, 0x00, 0x00};
    WinSetDlgItemText(dialog, CHK_TEMP2,
                      "61 \xF8"
                      "C");
    WinSetPresParam(Item(CHK_TEMP2), PP_FOREGROUNDCOLOR, sizeof red, red);
    WinSetPresParam(Item(CHK_TEMP2), PP_HILITEBACKGROUNDCOLOR, sizeof black, black);
    WinSetDlgItemText(dialog, CHK_FAN3, "n/a");
    WinEnableWindow(Item(CHK_FAN3), FALSE);
    WinSetDlgItemText(dialog, CHK_TEMP1,
                      "33 \xF8"
                      "C");
    WinSetFocus(HWND_DESKTOP, dialog);
    const gfx::Bitmap pixels = Pixels();

    // The face covers the text's run, not the whole label's room.
    HWND alarmBox = Item(CHK_TEMP2);
    const gfx::Rect box = RectInDialog(alarmBox);
    const controls::CheckLayout layout = controls::LayoutCheck({0, 0, box.cx, box.cy}, pm::WindowFont(alarmBox));
    const int textWidth = pm::WindowFont(alarmBox).TextWidth(
        "61 \xF8"
        "C");
    const gfx::Rect faceArea{box.x + layout.label.x, box.y + 1, textWidth, box.cy - 2};

    const LabelColours alarm = ColoursOf(pixels, faceArea);
    EXPECT_TRUE(IsStrongRed(alarm.text)) << std::hex << alarm.text;
    EXPECT_GE(Contrast(alarm.text, alarm.face), 4.5) << std::hex << alarm.text << " on " << alarm.face;
    // In grey alone the alarm stands out: its face is far from the window's.
    EXPECT_GE(Contrast(alarm.face, background), 3.0);

    const LabelColours disabled = ColoursOf(pixels, LabelArea(CHK_FAN3));
    EXPECT_EQ(disabled.face, background);
    EXPECT_GE(Contrast(alarm.face, disabled.face), 3.0) << "a disabled box is not drawn like an alarm";
    const LabelColours normal = ColoursOf(pixels, LabelArea(CHK_TEMP1));
    EXPECT_EQ(normal.face, background);
    EXPECT_GE(Contrast(normal.text, normal.face), 4.5);

    // An empty value takes the face away again.
    WinSetPresParam(Item(CHK_TEMP2), PP_HILITEBACKGROUNDCOLOR, 0, nullptr);
    EXPECT_EQ(ColoursOf(Pixels(), faceArea).face, background);
}

TEST_F(MainDialogRenderTest, CheckMarkAppearsAfterSetCheck) {
    HWND box = Item(CHK_VCORE);
    gfx::Rect r = RectInDialog(box);
    controls::CheckLayout layout = controls::LayoutCheck({0, 0, r.cx, r.cy}, pm::WindowFont(box));
    gfx::Rect inside = layout.box.Offset(r.x, r.y).Inset(1);
    gfx::Bitmap unchecked = Pixels();
    EXPECT_EQ(CountPixels(unchecked, inside, IsBlack), 0);
    Send(CHK_VCORE, BM_SETCHECK, 1);
    gfx::Bitmap checked = Pixels();
    EXPECT_GT(CountPixels(checked, inside, IsBlack), 6);
    // The neighbour is untouched.
    gfx::Rect other = RectInDialog(Item(CHK_3_3V));
    EXPECT_EQ(CountPixels(checked, other, IsBlack), CountPixels(unchecked, other, IsBlack));
    Send(CHK_VCORE, BM_SETCHECK, 0);
    EXPECT_EQ(CountPixels(Pixels(), inside, IsBlack), 0);
}

// The widest reading of each channel fits its box, clear of the neighbour
// to its right, with every pixel of its letters.
TEST_F(MainDialogRenderTest, LongestReadingsAreNotClipped) {
    struct Case {
        USHORT id;
        const char* text;
    };
    const Case cases[] = {
        {CHK_VCORE, "+3.50 V"},
        {CHK_3_3V, "+3.30 V"},
        {CHK_5V, "+5.00 V"},
        {CHK_M5V, "-5.00 V"},
        {CHK_12V, "+12.10 V"},
        {CHK_M12V, "-12.10 V"},
        {CHK_FAN1, "10000 rpm"},
        {CHK_FAN2, "10000 rpm"},
        {CHK_FAN3, "10000 rpm"},
        {CHK_TEMP1,
         "176 \xF8"
         "F"},
        {CHK_TEMP2,
         "176 \xF8"
         "F"},
        {CHK_TEMP3,
         "176 \xF8"
         "F"},
    };
    for (const Case& c : cases) WinSetDlgItemText(dialog, c.id, c.text);
    WinSetFocus(HWND_DESKTOP, dialog);  // no focus mark on any box
    gfx::Bitmap pixels = Pixels();
    for (const Case& c : cases) {
        int expected = ReferenceInk(c.id, c.text);
        ASSERT_GT(expected, 0) << c.text;
        int shown = CountPixels(pixels, LabelArea(c.id), [&](gfx::Color p) { return p != background; });
        EXPECT_EQ(shown, expected) << c.id << " \"" << c.text << "\"";
    }
    // The same texts against the sizes named for the main window: 46 x 6 and
    // 36 x 8 dialog units.
    EXPECT_EQ(PosOf(Item(CHK_FAN1)).cx, pm::CurrentDialogUnits().ToPixelsX(46));
    EXPECT_EQ(PosOf(Item(CHK_FAN1)).cy, pm::CurrentDialogUnits().ToPixelsY(6));
    EXPECT_EQ(PosOf(Item(CHK_VCORE)).cy, pm::CurrentDialogUnits().ToPixelsY(8));

    const BYTE red[3] = {0x00, 0x00, 0xFF};
    WinSetPresParam(Item(CHK_12V), PP_FOREGROUNDCOLOR, sizeof red, red);
    WinSetPresParam(Item(CHK_TEMP1), PP_FOREGROUNDCOLOR, sizeof red, red);
    const BYTE face[3] = {0x00, 0x00, 0x00};
    WinSetPresParam(Item(CHK_12V), PP_HILITEBACKGROUNDCOLOR, sizeof face, face);
    WinSetPresParam(Item(CHK_TEMP1), PP_HILITEBACKGROUNDCOLOR, sizeof face, face);
    Send(CHK_VCORE, BM_SETCHECK, 1);
    Send(CHK_FAN2, BM_SETCHECK, 1);
    WinEnableWindow(Item(CHK_FAN3), FALSE);
    Pump();
    EXPECT_TRUE(Screen()->WriteSurfacePng(dialog, Artifact("controls_main_dialog.png")));
}

using DialogPictureTest = ControlsTest;

TEST_F(DialogPictureTest, SetupAndAboutDialogsDrawEveryControl) {
    Open(setupDialogTemplate);
    WinSetDlgItemText(dialog, SETUP_SLIDER_TEXT, "2.0 seconds");
    WinSendDlgItemMsg(dialog, SETUP_SLIDER, SBM_SETSCROLLBAR, MPFROMSHORT(20), MPFROM2SHORT(10, 100));
    gfx::Bitmap setup = Pixels();
    gfx::Color background = pm::BackgroundColor(dialog);
    for (HWND child : pm::ChildWindows(dialog)) {
        if (pm::WindowId(child) >= 0x8000) continue;  // the frame's own controls
        gfx::Rect r = RectInDialog(child);
        EXPECT_GT(CountPixels(setup, r, [&](gfx::Color c) { return c != background; }), 20) << pm::WindowId(child);
    }
    EXPECT_TRUE(Screen()->WriteSurfacePng(dialog, Artifact("controls_setup_dialog.png")));
    WinDestroyWindow(dialog);

    Open(aboutDialogTemplate);
    gfx::Bitmap about = Pixels();
    // The icon at the lower-left corner of its static, with its green body.
    gfx::Rect icon = RectInDialog(Item(ABOUT_ICON));
    int side = int(WinQuerySysValue(HWND_DESKTOP, SV_CXICON));
    auto greenish = [](gfx::Color c) {
        return gfx::GreenOf(c) > gfx::RedOf(c) + 30 && gfx::GreenOf(c) > gfx::BlueOf(c) + 30;
    };
    EXPECT_GT(CountPixels(about, {icon.x, icon.y, side, side}, greenish), side);
    EXPECT_TRUE(Screen()->WriteSurfacePng(dialog, Artifact("controls_about_box.png")));
}

constexpr USHORT ID_LINES = 30, ID_VALUE = 31, ID_GROUP = 32;
const DLGTITEM STATIC_ITEMS[] = {
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_GROUPBOX, ID_GROUP, 2, 2, 110, 60, "Group"},
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_WORDBREAK, ID_LINES, 8, 30, 97, 22,
     "First line\nSecond line\n Revision 0.15"},
    {WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT | DT_CENTER | DT_VCENTER, ID_VALUE, 12, 10, 74, 8, "seconds"},
};
const DLGTEMPLATE STATIC_DIALOG = {
    {WC_FRAME, WS_VISIBLE | FS_DLGBORDER, 120, 40, 40, 116, 66, "Statics"},
    0,
    STATIC_ITEMS,
};

using StaticTest = ControlsTest;

// Rows of r that hold ink, grouped into bands separated by empty rows.
std::vector<gfx::Rect> InkBands(const gfx::Bitmap& pixels, const gfx::Rect& r, gfx::Color bg) {
    std::vector<gfx::Rect> bands;
    bool inBand = false;
    for (int y = r.Top() - 1; y >= r.y; --y) {
        bool ink = CountPixels(pixels, {r.x, y, r.cx, 1}, [&](gfx::Color c) { return c != bg; }) > 0;
        if (ink && !inBand) bands.push_back({r.x, y, r.cx, 1});
        if (ink) bands.back() = {r.x, y, r.cx, bands.back().Top() - y};
        inBand = ink;
    }
    return bands;
}

TEST_F(StaticTest, TextIsLaidOutByItsStyle) {
    Open(STATIC_DIALOG);
    gfx::Color bg = pm::BackgroundColor(dialog);
    gfx::Bitmap pixels = Pixels();
    gfx::Rect lines = RectInDialog(Item(ID_LINES));
    std::vector<gfx::Rect> bands = InkBands(pixels, lines, bg);
    ASSERT_EQ(bands.size(), 3u);  // one band per line, top to bottom
    EXPECT_LT(bands[0].y, lines.Top());
    EXPECT_GE(bands[2].y, lines.y);

    // Centred both ways: as much room on either side, above and below.
    WinSetDlgItemText(dialog, ID_VALUE, "10.0 seconds");
    pixels = Pixels();
    gfx::Rect value = RectInDialog(Item(ID_VALUE));
    int minX = value.Right(), maxX = value.x, minY = value.Top(), maxY = value.y;
    for (int y = value.y; y < value.Top(); ++y) {
        for (int x = value.x; x < value.Right(); ++x) {
            if (CountPixels(pixels, {x, y, 1, 1}, [&](gfx::Color c) { return c != bg; }) == 0) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    ASSERT_LT(minX, maxX);
    EXPECT_LE(std::abs((minX - value.x) - (value.Right() - 1 - maxX)), 2);
    EXPECT_LE(std::abs((minY - value.y) - (value.Top() - 1 - maxY)), 4);
}

TEST_F(StaticTest, FontPresentationParameterChangesTheTextAtOnce) {
    Open(STATIC_DIALOG);
    gfx::Color bg = pm::BackgroundColor(dialog);
    gfx::Rect value = RectInDialog(Item(ID_VALUE));
    auto inkHeight = [&] {
        std::vector<gfx::Rect> bands = InkBands(Pixels(), value, bg);
        return bands.empty() ? 0 : bands.front().cy;
    };
    int before = inkHeight();
    ASSERT_GT(before, 0);
    const char big[] = "16.WarpSans";
    WinSetPresParam(Item(ID_VALUE), PP_FONTNAMESIZE, sizeof big - 1, big);
    EXPECT_GT(inkHeight(), before + 3);
    WinRemovePresParam(Item(ID_VALUE), PP_FONTNAMESIZE);
    EXPECT_EQ(inkHeight(), before);
}

TEST_F(StaticTest, ClicksOnStaticsReachTheDialog) {
    Open(STATIC_DIALOG);
    ClickAt(Item(ID_GROUP), 3, 3);
    ClickCentre(Item(ID_VALUE));
    std::vector<Report> presses = ReportsOf(WM_BUTTON1DOWN);
    ASSERT_EQ(presses.size(), 2u);
    // The point arrives in the dialog's coordinates.
    gfx::Rect group = RectInDialog(Item(ID_GROUP));
    EXPECT_EQ(SHORT(SHORT1FROMMP(presses[0].mp2)), group.x + 3);
    EXPECT_EQ(SHORT(SHORT2FROMMP(presses[0].mp2)), group.y + 3);
    EXPECT_TRUE(ReportsOf(WM_CONTROL).empty());
}

}  // namespace
}  // namespace controls_test
