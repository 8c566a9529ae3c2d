// Views and the frame's layout. The frame has no size of its own: it is sized
// around what the main sensor window shows. For "All" it fits the whole
// dialog; for the other views the dialog is moved inside the client so that
// only the chosen group box (or, for "Fans & Temp", the two lower boxes)
// falls into the visible area, and the frame shrinks to fit. The title bar
// with its system menu and buttons can be taken off the frame and put back.
#pragma once

#include <cstdint>

#include "platform/pm/pm.h"

// The frame's title bar, system menu and button controls, and whether they
// are children of the frame.
struct FrameDecorations {
    HWND systemMenu = NULLHANDLE;
    HWND minMax = NULLHANDLE;
    HWND titleBar = NULLHANDLE;
    HWND frame = NULLHANDLE;
    bool attached = true;

    // Records the frame and its three controls.
    void Bind(HWND frameWindow);
    // Takes the three controls off the frame (show false) or puts them back,
    // and shrinks or grows the frame by the title bar's height, keeping its
    // lower-left corner. Nothing happens when show equals attached or when
    // the frame has no title bar.
    void SetAttached(bool show);
};

// The one instance, constant-initialised: attached, no handles.
extern FrameDecorations frameDecorations;

// The program's frame and the SWP flags of its first placement; both set by
// the main sensor window before it loads the dialog.
extern HWND frameWindow;
extern uint16_t initialPlacementFlags;
// The dialog's position and size right after it was moved to the client's
// origin at main-window start: x and y 0, cx and cy the full dialog.
extern SWP InitialDialogPos;

enum class View { ALL, VOLTAGES, FANS, TEMPERATURES, FANS_TEMP };

// optionFlags after a Views menu choice: the view's bit alone (none for All).
uint16_t ViewFlagsAfterSelect(uint16_t flags, View view);
// optionFlags after a double-click on a group box: the group's bit inverted,
// "Fans & Temp" cleared, the rest as it was.
uint16_t ViewFlagsAfterToggle(uint16_t flags, USHORT groupId);

// First placement and size of the frame at windowX, windowY.
void PlaceFrameInitially(HWND dialog);
// Lays frame and dialog out for the view optionFlags holds; groupId names the
// group box of a single-group view.
void ApplyViewLayout(HWND dialog, USHORT groupId);
void SelectView(HWND dialog, View view);
void ToggleGroupView(HWND dialog, USHORT groupId);
// The stored view at main-window start; with no view bit set, nothing (the
// dialog already has the "All" layout).
void ApplyStoredView(HWND dialog);
// The view the frame shows now (All before the first layout).
View ShownView();
// At start, once the frame has its size and decorations: a frame whose
// title bar (without one, a strip of that height at its top) would not lie
// wholly inside the work area of the monitor it overlaps most (the nearest
// one where it overlaps none), as a position stored under another screen
// layout can leave it, is moved just far enough into it. A position that
// fits stays exactly as stored.
void KeepFrameOnScreen();
