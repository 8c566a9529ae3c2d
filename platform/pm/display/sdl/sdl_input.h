#pragma once
// Translation of SDL input into the window system's terms, kept free of any
// SDL state so that it can be checked without a screen.

#include <SDL2/SDL_keyboard.h>

#include "platform/os/os_types.h"

namespace pm::sdl {

// A key for pm::input::Key; deliver is false for keys the window system has
// no use for.
struct KeyInput {
    bool deliver = false;
    USHORT vk = 0;  // VK_ value, 0 for a plain character
    USHORT ch = 0;  // code page 437 character, 0 for none
    USHORT kc = 0;  // KC_ flags
};

// sym and mod as SDL reports them; repeat for an auto-repeated press.
KeyInput TranslateKey(SDL_Keycode sym, Uint16 mod, bool down, bool repeat);

// SDL's button number to the window system's (1 left, 2 right, 3 middle),
// 0 for others.
int TranslateButton(int sdlButton);

// SDL's running click count to the window system's: every second press of
// a quick series is a double click, the others single clicks.
int TranslateClicks(int sdlClicks);

// SDL counts quick presses of a button at one place as a series whatever
// happens between them; a series here also ends when a key is pressed, a
// window comes or goes, another button is pressed or the press lands in
// another window, so that a right click, a key choosing a menu item and a
// right click again are two single clicks, however quick.
class ClickSeries {
public:
    // A press SDL counted as click sdlClicks of its series; the window
    // system's count (1 single, 2 double).
    int Press(int sdlClicks, int button, Uint32 window);
    // Ends the current series.
    void Break() { broken_ = true; }

private:
    int base_ = 0;  // SDL's count when the series began, less one
    int button_ = 0;
    Uint32 window_ = 0;
    bool broken_ = false;
};

// Converts a row between the screen's top-left origin and the window
// system's lower-left one (the formula is its own inverse).
constexpr int FlipPointY(int y, int screenHeight) { return screenHeight - 1 - y; }
// The same for the edge of a rectangle of height cy: its top row in
// top-left terms from its bottom row in lower-left terms, and back.
constexpr int FlipRectY(int y, int cy, int screenHeight) { return screenHeight - y - cy; }

// The scale of pixel sizes for a screen of the given dots per inch: 1.0 at
// 96 dpi, in quarter steps, never below 1.
float ScaleForDpi(float dpi);

}  // namespace pm::sdl
