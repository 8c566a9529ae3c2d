// Behaviour the built-in controls share: which messages are user input,
// mouse points, the text style from presentation parameters, and pressing
// a part with the pointer captured.
#pragma once

#include <memory>

#include "platform/pm/controls/style_painter.h"
#include "platform/pm/pm.h"
#include "platform/pm/pm_internal.h"

namespace controls {

// Pointer and keyboard messages: a disabled control drops them at the top
// of its dispatch.
bool IsUserInput(ULONG msg);
bool IsMouseMessage(ULONG msg);

// The point of a mouse message (window coordinates, signed: a captured
// pointer may lie left of or below the window).
struct Point {
    int x = 0;
    int y = 0;
};
Point PointFromMp(MPARAM mp1);
gfx::Rect WindowBounds(HWND hwnd);
bool Contains(const gfx::Rect& r, Point p);

// The control's font, foreground and background colours and enabled state,
// read afresh at every paint.
TextStyle TextStyleOf(HWND hwnd);

// The control's state record, made on first use (normally in WM_CREATE).
template <class T>
T& StateOf(HWND hwnd) {
    if (T* state = pm::GetControlStateAs<T>(hwnd)) return *state;
    auto made = std::make_unique<T>();
    T* raw = made.get();
    pm::SetControlState(hwnd, std::move(made));
    return *raw;
}

// A press of one part of a control with button 1: the pointer is captured
// until release, the part looks pressed while the pointer stays over it, and
// the press counts only when released over it.
struct PressTracker {
    int part = -1;        // the part being pressed, -1 none
    bool inside = false;  // the pointer is over it

    bool Active() const { return part >= 0; }
    bool Pressed(int p) const { return part == p && inside; }
    void Begin(HWND hwnd, int pressedPart);
    // True when the pressed look changed.
    bool Move(bool overPart);
    // Ends the press and releases the pointer; the part released over, or -1.
    int End(HWND hwnd);

    // Feeds a pointer message, with the part under the pointer (-1 none), and
    // repaints the control when its look changes. True when the message
    // belonged to a press; *released is then the part a release completed a
    // press on, else -1.
    bool Handle(HWND hwnd, ULONG msg, int partUnderPointer, int* released);
};

}  // namespace controls
