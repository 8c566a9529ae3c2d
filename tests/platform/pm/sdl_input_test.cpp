#include <SDL2/SDL_mouse.h>
#include <gtest/gtest.h>

#include "platform/pm/display/sdl/sdl_input.h"
#include "platform/pm/pm.h"

namespace pm::sdl {
namespace {

TEST(SdlInput, KeysTheWindowSystemNeeds) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        USHORT vk, ch, kc;
    };
    const Case cases[] = {
        {SDLK_TAB, 0, VK_TAB, '\t', KC_VIRTUALKEY | KC_CHAR},
        {SDLK_TAB, KMOD_LSHIFT, VK_BACKTAB, 0, KC_VIRTUALKEY | KC_SHIFT},
        {SDLK_LEFT, 0, VK_LEFT, 0, KC_VIRTUALKEY},
        {SDLK_RIGHT, 0, VK_RIGHT, 0, KC_VIRTUALKEY},
        {SDLK_UP, 0, VK_UP, 0, KC_VIRTUALKEY},
        {SDLK_DOWN, 0, VK_DOWN, 0, KC_VIRTUALKEY},
        {SDLK_SPACE, 0, VK_SPACE, ' ', KC_VIRTUALKEY | KC_CHAR},
        {SDLK_RETURN, 0, VK_NEWLINE, '\r', KC_VIRTUALKEY | KC_CHAR},
        {SDLK_KP_ENTER, 0, VK_ENTER, '\r', KC_VIRTUALKEY | KC_CHAR},
        {SDLK_ESCAPE, 0, VK_ESC, 0x1B, KC_VIRTUALKEY | KC_CHAR},
        {SDLK_x, 0, 0, 'x', KC_CHAR},
        {SDLK_x, KMOD_RSHIFT, 0, 'X', KC_CHAR | KC_SHIFT},
        {SDLK_x, KMOD_CAPS, 0, 'X', KC_CHAR},
        {SDLK_x, KMOD_LALT, 0, 'x', KC_CHAR | KC_ALT},
        {SDLK_1, KMOD_LCTRL, 0, '1', KC_CHAR | KC_CTRL},
        {SDLK_HOME, 0, VK_HOME, 0, KC_VIRTUALKEY},
        {SDLK_END, 0, VK_END, 0, KC_VIRTUALKEY},
        {SDLK_F10, KMOD_LSHIFT, VK_F10, 0, KC_VIRTUALKEY | KC_SHIFT},
        {SDLK_F10, 0, VK_F10, 0, KC_VIRTUALKEY},
        {SDLK_APPLICATION, 0, VK_CONTEXTMENU, 0, KC_VIRTUALKEY},  // the Menu key
        {SDLK_MENU, 0, VK_CONTEXTMENU, 0, KC_VIRTUALKEY},
    };
    for (const Case& c : cases) {
        KeyInput k = TranslateKey(c.sym, c.mod, true, false);
        EXPECT_TRUE(k.deliver) << c.sym;
        EXPECT_EQ(k.vk, c.vk) << c.sym;
        EXPECT_EQ(k.ch, c.ch) << c.sym;
        EXPECT_EQ(k.kc, c.kc) << c.sym;
    }
}

TEST(SdlInput, ReleaseAndRepeatFlags) {
    EXPECT_EQ(TranslateKey(SDLK_SPACE, 0, false, false).kc, KC_VIRTUALKEY | KC_CHAR | KC_KEYUP);
    EXPECT_EQ(TranslateKey(SDLK_a, 0, true, true).kc, KC_CHAR | KC_PREVDOWN);
}

TEST(SdlInput, KeysWithoutMeaningAreDropped) {
    EXPECT_FALSE(TranslateKey(SDLK_CAPSLOCK, 0, true, false).deliver);
    EXPECT_FALSE(TranslateKey(SDLK_PRINTSCREEN, 0, true, false).deliver);
    EXPECT_FALSE(TranslateKey(SDLK_UNKNOWN, 0, true, false).deliver);
}

TEST(SdlInput, ButtonsAndClicks) {
    EXPECT_EQ(TranslateButton(SDL_BUTTON_LEFT), 1);
    EXPECT_EQ(TranslateButton(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(TranslateButton(SDL_BUTTON_MIDDLE), 3);
    EXPECT_EQ(TranslateButton(SDL_BUTTON_X1), 0);
    // A quick series: single, double, single, double...
    EXPECT_EQ(TranslateClicks(1), 1);
    EXPECT_EQ(TranslateClicks(2), 2);
    EXPECT_EQ(TranslateClicks(3), 1);
    EXPECT_EQ(TranslateClicks(4), 2);
    EXPECT_EQ(TranslateClicks(0), 1);
}

TEST(SdlInput, ClickSeriesEndsWithWhatHappensBetweenTheClicks) {
    {
        // Undisturbed, SDL's series stands: single, double, single.
        ClickSeries c;
        EXPECT_EQ(c.Press(1, 1, 5), 1);
        EXPECT_EQ(c.Press(2, 1, 5), 2);
        EXPECT_EQ(c.Press(3, 1, 5), 1);
    }
    {
        // Right click, a key choosing a menu item, right click: SDL says 2.
        ClickSeries c;
        EXPECT_EQ(c.Press(1, 2, 5), 1);
        c.Break();
        EXPECT_EQ(c.Press(2, 2, 5), 1);
        // The series begun by that press goes on as a series of its own.
        EXPECT_EQ(c.Press(3, 2, 5), 2);
        EXPECT_EQ(c.Press(4, 2, 5), 1);
    }
    {
        // Another window or another button in between.
        ClickSeries c;
        EXPECT_EQ(c.Press(1, 1, 5), 1);
        EXPECT_EQ(c.Press(2, 1, 6), 1);
        EXPECT_EQ(c.Press(3, 1, 6), 2);
        EXPECT_EQ(c.Press(1, 2, 6), 1);
        EXPECT_EQ(c.Press(4, 1, 6), 1);
        // A new series of SDL's starts afresh even after a break.
        c.Break();
        EXPECT_EQ(c.Press(1, 1, 6), 1);
        EXPECT_EQ(c.Press(2, 1, 6), 2);
    }
}

TEST(SdlInput, OriginConversionIsItsOwnInverse) {
    const int h = 1024;
    // The top row of the screen is the window system's row 1023.
    EXPECT_EQ(FlipPointY(0, h), 1023);
    EXPECT_EQ(FlipPointY(1023, h), 0);
    // A window 80 high whose bottom edge is at 200 starts 744 rows down.
    EXPECT_EQ(FlipRectY(200, 80, h), 744);
    EXPECT_EQ(FlipRectY(744, 80, h), 200);
    for (int y : {0, 5, 500, 1023}) EXPECT_EQ(FlipPointY(FlipPointY(y, h), h), y);
}

TEST(SdlInput, ScaleInQuarterStepsNeverBelowOne) {
    EXPECT_FLOAT_EQ(ScaleForDpi(96), 1.0f);
    EXPECT_FLOAT_EQ(ScaleForDpi(72), 1.0f);
    EXPECT_FLOAT_EQ(ScaleForDpi(120), 1.25f);
    EXPECT_FLOAT_EQ(ScaleForDpi(144), 1.5f);
    EXPECT_FLOAT_EQ(ScaleForDpi(192), 2.0f);
    EXPECT_FLOAT_EQ(ScaleForDpi(0), 1.0f);
}

}  // namespace
}  // namespace pm::sdl
