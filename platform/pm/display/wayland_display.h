#pragma once
// The Wayland display, on libwayland-client with the stable xdg-shell
// protocol: each top-level window of the window system is one wl_surface.
//
// Decisions this display makes for the desktop:
// - Frames, dialogs and message boxes are xdg_toplevels (dialogs and message
//   boxes with their owner's toplevel as parent); popup menus are xdg_popups
//   placed by a positioner relative to the surface below them, with a grab
//   taken with the serial of the press or key that opened them.
// - Wayland gives a client no position of its own windows: the window
//   system's rectangles stay what the window system made them, positions it
//   asks for are not applied (and never overwritten with anything the
//   compositor chose), and a pointer position is the surface-relative one
//   placed on the window system's rectangle of that surface.
// - A drag of a frame is handed to the compositor (xdg_toplevel.move).
// - A hidden frame that belongs in the window list is minimised; one the
//   window system shows again, or un-minimises, is mapped afresh, since
//   Wayland has no request to restore a window. Activation by the
//   compositor is reported as such, which is how the window system learns
//   that the user restored it.
// - Server-side decorations are asked for where xdg-decoration is offered.
// - Raise, Activate and the window icon have no Wayland request and do
//   nothing.
// - Pictures go into wl_shm buffers; only the changed parts are damaged.
// - Keys are translated from their unshifted key symbols of the layout the
//   compositor sends (libxkbcommon), as the X11 display does.
// - The scale of pixel sizes is the largest output scale; surfaces carry it
//   as their buffer scale, or follow the fractional-scale protocol through
//   a viewport where the compositor offers both.
// - The user-interface thread sleeps in poll() on the compositor's socket and
//   an eventfd, which Wake signals from any thread.
// - A lost connection (the compositor gone, or a protocol error) is told to
//   the window system once, through pm::input::DisplayLost.
//
// Every operation but Wake runs on the user-interface thread.

#include <memory>
#include <string>

#include "platform/pm/display/display.h"

namespace pm {

class WaylandDisplay : public Display {
public:
    // Connects to the compositor of WAYLAND_DISPLAY; nullptr with the reason
    // when it does not answer or lacks what the display needs (wl_compositor,
    // wl_shm, xdg_wm_base).
    static std::unique_ptr<WaylandDisplay> Open(std::string* error);

    // Whether the surface has a mapped role right now (for tests).
    virtual bool Mapped(SurfaceId id) const = 0;
    // The compositor's decoration mode for a frame: true when it draws them.
    virtual bool ServerDecorated(SurfaceId id) const = 0;
};

}  // namespace pm
