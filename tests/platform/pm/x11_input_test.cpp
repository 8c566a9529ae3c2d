// The X11 display's key and pointer translation, without a server.

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/keysymdef.h>
#include <gtest/gtest.h>

#include "platform/pm/display/x11_input.h"
#include "platform/pm/pm.h"

namespace pm::x11 {
namespace {

// Feeds fixed keysyms, modifier masks, button numbers and timed presses to the translation code
// and compares the results with literal values, so no display connection is opened. The key and
// button tests are single calls whose answer depends on the arguments alone. The click test
// instead runs one ClickSeries object through an ordered list of presses, where each result
// depends on those before it.
TEST(X11Input, KeysTheWindowSystemNeeds) {
    struct Case {
        unsigned long keysym;
        unsigned state;
        // A zero vk or ch means that the key has no such part, and kc must then lack the matching
        // KC_VIRTUALKEY or KC_CHAR bit.
        USHORT vk, ch, kc;
    };
    // The letter rows pass the lower-case keysym whatever the modifiers, so the translation itself
    // must pick the case: Shift or Lock alone turns x into X, and both together cancel out to x.
    // Lock adds no bit to kc, while Shift, Control and Alt each add theirs.
    const Case cases[] = {
        {XK_Tab, 0, VK_TAB, '\t', KC_VIRTUALKEY | KC_CHAR},
        {XK_Tab, SHIFT_MASK, VK_BACKTAB, 0, KC_VIRTUALKEY | KC_SHIFT},
        {XK_ISO_Left_Tab, SHIFT_MASK, VK_BACKTAB, 0, KC_VIRTUALKEY | KC_SHIFT},
        {XK_Left, 0, VK_LEFT, 0, KC_VIRTUALKEY},
        {XK_Right, 0, VK_RIGHT, 0, KC_VIRTUALKEY},
        {XK_Up, 0, VK_UP, 0, KC_VIRTUALKEY},
        {XK_Down, 0, VK_DOWN, 0, KC_VIRTUALKEY},
        {XK_Home, 0, VK_HOME, 0, KC_VIRTUALKEY},
        {XK_End, 0, VK_END, 0, KC_VIRTUALKEY},
        {XK_KP_Home, 0, VK_HOME, 0, KC_VIRTUALKEY},
        {XK_KP_End, 0, VK_END, 0, KC_VIRTUALKEY},
        {XK_Prior, 0, VK_PAGEUP, 0, KC_VIRTUALKEY},
        {XK_Next, 0, VK_PAGEDOWN, 0, KC_VIRTUALKEY},
        {XK_space, 0, VK_SPACE, ' ', KC_VIRTUALKEY | KC_CHAR},
        {XK_Return, 0, VK_NEWLINE, '\r', KC_VIRTUALKEY | KC_CHAR},
        {XK_KP_Enter, 0, VK_ENTER, '\r', KC_VIRTUALKEY | KC_CHAR},
        {XK_Escape, 0, VK_ESC, 0x1B, KC_VIRTUALKEY | KC_CHAR},
        {XK_BackSpace, 0, VK_BACKSPACE, 0x08, KC_VIRTUALKEY | KC_CHAR},
        {XK_Shift_L, 0, VK_SHIFT, 0, KC_VIRTUALKEY},
        {XK_Control_R, CONTROL_MASK, VK_CTRL, 0, KC_VIRTUALKEY | KC_CTRL},
        {XK_Alt_L, 0, VK_ALT, 0, KC_VIRTUALKEY},
        {XK_F1, 0, VK_F1, 0, KC_VIRTUALKEY},
        {XK_F10, SHIFT_MASK, VK_F10, 0, KC_VIRTUALKEY | KC_SHIFT},
        {XK_Menu, 0, VK_CONTEXTMENU, 0, KC_VIRTUALKEY},
        {XK_x, 0, 0, 'x', KC_CHAR},
        {XK_x, SHIFT_MASK, 0, 'X', KC_CHAR | KC_SHIFT},
        {XK_x, LOCK_MASK, 0, 'X', KC_CHAR},
        {XK_x, SHIFT_MASK | LOCK_MASK, 0, 'x', KC_CHAR | KC_SHIFT},
        {XK_x, MOD1_MASK, 0, 'x', KC_CHAR | KC_ALT},
        {XK_1, CONTROL_MASK, 0, '1', KC_CHAR | KC_CTRL},
    };
    for (const Case& c : cases) {
        KeyInput k = TranslateKey(c.keysym, c.state, true, false);
        EXPECT_TRUE(k.deliver) << std::hex << c.keysym;
        EXPECT_EQ(k.vk, c.vk) << std::hex << c.keysym;
        EXPECT_EQ(k.ch, c.ch) << std::hex << c.keysym;
        // Compares the whole flag word, so a stray extra bit fails as surely as a missing one.
        EXPECT_EQ(k.kc, c.kc) << std::hex << c.keysym;
    }
}

TEST(X11Input, ReleaseAndRepeatFlags) {
    // A release keeps the flags of its press and adds KC_KEYUP.
    EXPECT_EQ(TranslateKey(XK_space, 0, false, false).kc, KC_VIRTUALKEY | KC_CHAR | KC_KEYUP);
    EXPECT_EQ(TranslateKey(XK_a, 0, true, true).kc, KC_CHAR | KC_PREVDOWN);
}

TEST(X11Input, KeysWithoutMeaningAreDropped) {
    EXPECT_FALSE(TranslateKey(XK_Caps_Lock, 0, true, false).deliver);
    EXPECT_FALSE(TranslateKey(XK_Print, 0, true, false).deliver);
    EXPECT_FALSE(TranslateKey(0, 0, true, false).deliver);  // NoSymbol
}

TEST(X11Input, Buttons) {
    EXPECT_EQ(TranslateButton(1), 1);
    // X numbers the middle button 2 and the right one 3; the result swaps them.
    EXPECT_EQ(TranslateButton(3), 2);
    EXPECT_EQ(TranslateButton(2), 3);
    EXPECT_EQ(TranslateButton(4), 0);  // the wheel
    EXPECT_EQ(TranslateButton(5), 0);
}

TEST(X11Input, ClickSeries) {
    struct Press {
        int button;
        unsigned long window, time;
        int x, y;
        bool breakBefore;
        int clicks;
    };
    // Rows build on each other, so inserting or reordering one changes later counts. The press at
    // 1400 is near and quick but counts 1, because a double click ends its pair. The one at 2200
    // comes 600 after 1600, over the limit of 500; the one at 2300 is in time but 48 pixels away,
    // over 32.
    const Press presses[] = {
        {1, 7, 1000, 10, 10, false, 1}, {1, 7, 1200, 12, 11, false, 2},  // quick and near: double
        {1, 7, 1400, 12, 11, false, 1}, {1, 7, 1600, 12, 11, false, 2},  // the series goes on
        {1, 7, 2200, 12, 11, false, 1},                                  // too late
        {1, 7, 2300, 60, 11, false, 1},                                  // too far
        {2, 7, 2400, 60, 11, false, 1}, {1, 7, 2500, 60, 11, false, 1},  // another button between
        {1, 8, 2600, 60, 11, false, 1},                                  // another window
        {1, 8, 2700, 60, 11, true, 1},                                   // a key between
        {1, 8, 2800, 60, 11, false, 2}, {1, 8, 5, 60, 11, false, 1},     // the clock went back
    };
    ClickSeries series(500, 32);
    for (const Press& p : presses) {
        // Must come before the press it affects. It spoils only that pairing: the press at 2700
        // counts 1, yet the one at 2800 pairs with it and counts 2.
        if (p.breakBefore) series.Break();
        EXPECT_EQ(series.Press(p.button, p.window, p.time, p.x, p.y), p.clicks) << p.time;
    }
}

}  // namespace
}  // namespace pm::x11
