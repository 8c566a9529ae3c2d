#pragma once
// The X11 display, straight on Xlib: each top-level window of the window
// system is one undecorated X window of the same position and size.
//
// What each window is to the desktop (shown, hidden into the window list,
// minimised, the deferred first map, popups, focus, moves asked for) is
// decided by the window-manager state machine (wm_state_machine.h); this
// display carries out its requests with Xlib and reports what the server
// says. The Xlib side of the window manager conversation (properties, the
// window-manager probe, the error handlers) is in x11_window.h.
//
// Decisions this display makes itself:
// - Positions convert between the window system's lower-left origin and the
//   screen's top-left one here and in the state machine, nowhere else.
// - Popup menus are override-redirect windows that take the keyboard focus;
//   while one is open, or while the window system captures the pointer,
//   the pointer is grabbed for a 1 x 1 input-only window of our own, so
//   that a click anywhere reaches the program. Every pointer event carries
//   its screen position, which is what the window system is told.
// - Activate raises, asks the window manager for the activation
//   (_NET_ACTIVE_WINDOW with the time of the latest input) and focuses.
// - Pictures go to the server with XPutImage of the changed part from a
//   copy kept here, which also repaints every exposed area at once; no
//   request waits for a reply, so a frame costs no round trip.
// - No input method and no Compose table are opened: keys are translated
//   from their key symbols alone.
// - The user-interface thread sleeps in poll() on the X connection and an
//   eventfd, which Wake signals from any thread.
// - A lost connection (the server gone, the socket hung up) is told to the
//   window system once, through pm::input::DisplayLost, on the
//   user-interface thread; Xlib is kept from ending the process itself.
// - X errors for windows already closed are logged once and ignored, a
//   focus request that lost its race with an unmap is dropped, and any
//   other error is logged rather than ending the process.
// - The scale of pixel sizes comes from the chain of display_scale.h; this
//   display offers the Xft.dpi resource and the screen's physical size.
//
// Every operation but Wake runs on the user-interface thread.

#include <memory>
#include <string>

#include "platform/pm/display/display.h"

namespace pm {

class X11Display : public Display {
public:
    // Connects to the X server of DISPLAY; nullptr with the reason when it
    // does not open or its screen cannot show the pictures.
    static std::unique_ptr<X11Display> Open(std::string* error);

    // The X window of a surface, 0 when none (for tests and diagnostics).
    virtual unsigned long WindowOf(SurfaceId id) const = 0;
    // Whether a window manager runs on the X server right now.
    virtual bool WindowManagerRunning() const = 0;
    // X errors ignored so far for windows already closed.
    virtual int ErrorsIgnored() const = 0;
};

}  // namespace pm
