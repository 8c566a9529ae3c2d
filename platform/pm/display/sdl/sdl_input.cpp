/*
 * Translates SDL's keys, mouse buttons, click counts and screen resolution into the window
 * system's terms. The free functions depend on their arguments alone, while ClickSeries carries
 * state from one press to the next. It rebases SDL's running count and leaves the choice between
 * single and double to TranslateClicks.
 */
#include "platform/pm/display/sdl/sdl_input.h"

#include <SDL2/SDL_mouse.h>

#include <cmath>

#include "platform/pm/pm.h"

namespace pm::sdl {

namespace {

struct VirtualKey {
    SDL_Keycode sym;
    USHORT vk;
    USHORT ch;
};

// Keys that carry a VK_ value, with the character they also produce.
constexpr VirtualKey VIRTUAL_KEYS[] = {
    {SDLK_TAB, VK_TAB, '\t'},
    {SDLK_RETURN, VK_NEWLINE, '\r'},
    {SDLK_KP_ENTER, VK_ENTER, '\r'},
    {SDLK_ESCAPE, VK_ESC, 0x1B},
    {SDLK_SPACE, VK_SPACE, ' '},
    {SDLK_BACKSPACE, VK_BACKSPACE, 0x08},
    {SDLK_LEFT, VK_LEFT, 0},
    {SDLK_RIGHT, VK_RIGHT, 0},
    {SDLK_UP, VK_UP, 0},
    {SDLK_DOWN, VK_DOWN, 0},
    {SDLK_HOME, VK_HOME, 0},
    {SDLK_END, VK_END, 0},
    {SDLK_PAGEUP, VK_PAGEUP, 0},
    {SDLK_PAGEDOWN, VK_PAGEDOWN, 0},
    {SDLK_LSHIFT, VK_SHIFT, 0},
    {SDLK_RSHIFT, VK_SHIFT, 0},
    {SDLK_LCTRL, VK_CTRL, 0},
    {SDLK_RCTRL, VK_CTRL, 0},
    {SDLK_LALT, VK_ALT, 0},
    {SDLK_RALT, VK_ALT, 0},
    {SDLK_F1, VK_F1, 0},
    {SDLK_F10, VK_F10, 0},
    {SDLK_APPLICATION, VK_CONTEXTMENU, 0},
    {SDLK_MENU, VK_CONTEXTMENU, 0},
};

}  // namespace

KeyInput TranslateKey(SDL_Keycode sym, Uint16 mod, bool down, bool repeat) {
    KeyInput k;
    if (mod & KMOD_SHIFT) k.kc |= KC_SHIFT;
    if (mod & KMOD_CTRL) k.kc |= KC_CTRL;
    if (mod & KMOD_ALT) k.kc |= KC_ALT;
    if (!down) k.kc |= KC_KEYUP;
    if (repeat) k.kc |= KC_PREVDOWN;

    // The table is searched before the printable range, so a listed key gets its VK_ value. A key
    // found in neither place returns with deliver still false, though its kc flags are set.
    for (const VirtualKey& v : VIRTUAL_KEYS) {
        if (v.sym != sym) continue;
        k.vk = v.vk;
        k.ch = v.ch;
        // Shift+Tab is a key of its own.
        if (v.vk == VK_TAB && (mod & KMOD_SHIFT)) {
            k.vk = VK_BACKTAB;
            k.ch = 0;
        }
        k.kc |= KC_VIRTUALKEY | (k.ch ? KC_CHAR : 0);
        k.deliver = true;
        return k;
    }
    // Printable characters of the keyboard layout, as SDL names them (the
    // unshifted character); letters follow Shift and Caps Lock.
    if (sym >= 0x21 && sym <= 0x7E) {
        USHORT ch = USHORT(sym);
        // Shift and Caps Lock cancel each other: with both on, 'a' stays 'a'; with one on, 0x61
        // becomes 0x41. Only letters change.
        bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
        if (upper && ch >= 'a' && ch <= 'z') ch = USHORT(ch - 'a' + 'A');
        k.ch = ch;
        k.kc |= KC_CHAR;
        k.deliver = true;
    }
    return k;
}

int TranslateButton(int sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
    }
}

// Counts 1, 2, 3, 4 give 1, 2, 1, 2; zero or less counts as a single click.
int TranslateClicks(int sdlClicks) { return sdlClicks >= 2 && sdlClicks % 2 == 0 ? 2 : 1; }

int ClickSeries::Press(int sdlClicks, int button, Uint32 window) {
    if (sdlClicks <= 1) {
        base_ = 0;
    } else if (broken_ || button != button_ || window != window_) {
        // After Break, an SDL count of 3 sets base_ to 2, so this press yields 1 and the next,
        // counted 4, yields 2.
        base_ = sdlClicks - 1;
    }
    broken_ = false;
    button_ = button;
    window_ = window;
    return TranslateClicks(sdlClicks - base_);
}

float ScaleForDpi(float dpi) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(dpi > 0.0f)) return 1.0f;
    // At 110 dpi, 1.146 * 4 = 4.58 rounds to 5, which gives 1.25; 72 dpi gives 0.75, raised to 1.
    float scale = std::round(dpi / 96.0f * 4.0f) / 4.0f;
    return scale < 1.0f ? 1.0f : scale;
}

}  // namespace pm::sdl
