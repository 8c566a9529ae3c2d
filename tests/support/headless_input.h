// Test support: input injected into the headless display at a window's
// points, and the places of windows on the screen. A fixture mixes this in
// and says how it serves what the input queued.
#pragma once

#include "platform/pm/display/headless_display.h"
#include "platform/pm/pm.h"

namespace test_support {

class HeadlessInput {
public:
    virtual ~HeadlessInput() = default;

    // A point of a window on the screen; (x, y) in the window's coordinates.
    static POINTL OnScreen(HWND hwnd, LONG x, LONG y) {
        POINTL p{x, y};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
        return p;
    }

    static SWP PosOf(HWND hwnd) {
        SWP swp;
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }

    // A press and release of the button at (x, y) of the window, then what
    // it queued served.
    void ClickAt(HWND hwnd, LONG x, LONG y, int button = 1) {
        const POINTL p = OnScreen(hwnd, x, y);
        pm::HeadlessDisplay::Current()->Click(p.x, p.y, button);
        ServeInput();
    }

    // A key pressed and released, then what it queued served.
    void Key(USHORT vk, USHORT kc = 0) {
        pm::HeadlessDisplay::Current()->KeyPress(vk, 0, kc);
        ServeInput();
    }

protected:
    // Dispatches what the injected input queued for the test's thread.
    virtual void ServeInput() = 0;
};

}  // namespace test_support
