/*
 * Turns X key symbols, modifier bits and button numbers into the window system's key and mouse
 * terms, and tells single presses from double ones. Key and button translation keep no state, so
 * their results depend on the arguments alone. The click series remembers its latest press, so
 * presses must reach it in the order they happened.
 */
#include "platform/pm/display/x11_input.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/keysymdef.h>

#include <cstdlib>

#include "platform/pm/pm.h"

namespace pm::x11 {

namespace {

// TranslateKey takes the first row whose keysym matches; a ch of 0 marks a key without a
// character.
struct VirtualKey {
    unsigned long keysym;
    USHORT vk;
    USHORT ch;
};

// Keys that carry a VK_ value, with the character they also produce.
constexpr VirtualKey VIRTUAL_KEYS[] = {
    {XK_Tab, VK_TAB, '\t'},
    {XK_ISO_Left_Tab, VK_BACKTAB, 0},
    {XK_Return, VK_NEWLINE, '\r'},
    {XK_KP_Enter, VK_ENTER, '\r'},
    {XK_Escape, VK_ESC, 0x1B},
    {XK_space, VK_SPACE, ' '},
    {XK_BackSpace, VK_BACKSPACE, 0x08},
    {XK_Left, VK_LEFT, 0},
    {XK_Right, VK_RIGHT, 0},
    {XK_Up, VK_UP, 0},
    {XK_Down, VK_DOWN, 0},
    {XK_Home, VK_HOME, 0},
    {XK_End, VK_END, 0},
    {XK_Prior, VK_PAGEUP, 0},
    {XK_Next, VK_PAGEDOWN, 0},
    {XK_KP_Left, VK_LEFT, 0},
    {XK_KP_Right, VK_RIGHT, 0},
    {XK_KP_Up, VK_UP, 0},
    {XK_KP_Down, VK_DOWN, 0},
    {XK_KP_Home, VK_HOME, 0},
    {XK_KP_End, VK_END, 0},
    {XK_KP_Prior, VK_PAGEUP, 0},
    {XK_KP_Next, VK_PAGEDOWN, 0},
    {XK_Shift_L, VK_SHIFT, 0},
    {XK_Shift_R, VK_SHIFT, 0},
    {XK_Control_L, VK_CTRL, 0},
    {XK_Control_R, VK_CTRL, 0},
    {XK_Alt_L, VK_ALT, 0},
    {XK_Alt_R, VK_ALT, 0},
    {XK_F1, VK_F1, 0},
    {XK_F10, VK_F10, 0},
    {XK_Menu, VK_CONTEXTMENU, 0},
};

}  // namespace

// The modifier, release and repeat flags are set before any lookup, so a key without a translation
// still returns them, with deliver left false.
KeyInput TranslateKey(unsigned long keysym, unsigned state, bool down, bool repeat) {
    KeyInput k;
    if (state & SHIFT_MASK) k.kc |= KC_SHIFT;
    if (state & CONTROL_MASK) k.kc |= KC_CTRL;
    if (state & MOD1_MASK) k.kc |= KC_ALT;
    if (!down) k.kc |= KC_KEYUP;
    if (repeat) k.kc |= KC_PREVDOWN;

    for (const VirtualKey& v : VIRTUAL_KEYS) {
        if (v.keysym != keysym) continue;
        k.vk = v.vk;
        k.ch = v.ch;
        // Shift+Tab is a key of its own.
        if (v.vk == VK_TAB && (state & SHIFT_MASK)) {
            k.vk = VK_BACKTAB;
            k.ch = 0;
        }
        // Plain Tab gets both flags; for Shift+Tab ch was just cleared, so KC_CHAR stays off.
        k.kc |= KC_VIRTUALKEY | (k.ch ? KC_CHAR : 0);
        k.deliver = true;
        return k;
    }
    // Printable characters of the keyboard layout, by their unshifted symbol
    // (Latin-1 keysyms are the characters themselves); letters follow Shift
    // and Caps Lock.
    if (keysym >= 0x21 && keysym <= 0x7E) {
        USHORT ch = USHORT(keysym);
        // Shift and Caps Lock cancel each other out: 'a' becomes 'A' with either one and stays 'a'
        // with both.
        bool upper = ((state & SHIFT_MASK) != 0) != ((state & LOCK_MASK) != 0);
        if (upper && ch >= 'a' && ch <= 'z') ch = USHORT(ch - 'a' + 'A');
        k.ch = ch;
        k.kc |= KC_CHAR;
        k.deliver = true;
    }
    return k;
}

int TranslateButton(unsigned xButton) {
    switch (xButton) {
    case 1: return 1;
    case 3: return 2;
    case 2: return 3;
    default: return 0;
    }
}

// Time and distance are measured from the press before, not from the first of the series. With a
// limit of 500 ms, presses at 1000, 1200 and 1400 ms on one spot return 1, 2 and 1.
int ClickSeries::Press(int button, unsigned long window, unsigned long timeMs, int x, int y) {
    // Server times wrap around; the difference tells the order.
    bool continues = count_ > 0 && button == button_ && window == window_ && long(timeMs - time_) >= 0 &&
                     long(timeMs - time_) <= timeMs_ && std::abs(x - x_) <= radius_ && std::abs(y - y_) <= radius_;
    count_ = continues ? count_ + 1 : 1;
    button_ = button;
    window_ = window;
    time_ = timeMs;
    x_ = x;
    y_ = y;
    return count_ % 2 == 0 ? 2 : 1;
}

}  // namespace pm::x11
