#pragma once
// The monitors of an X screen, for placing windows: Xinerama's screens, or
// else RandR's monitors (RandR 1.5).
//
// Placement is rare (at the start, and when asked again), so neither
// library is linked: both are loaded with dlopen by soname for one query
// and unloaded after it. An extension library leaves hooks into its own code
// in every connection it has served (called again when that connection
// closes), so the query runs on a short connection of its own to the same
// server, closed before the libraries go; the display's own connection
// never meets them.

#include <string>
#include <vector>

#include "platform/pm/gfx/geometry.h"

namespace pm::x11 {

struct MonitorLibraries {
    const char* xinerama = "libXinerama.so.1";
    const char* randr = "libXrandr.so.2";
};

struct Monitors {
    std::vector<gfx::Rect> rects;  // top-left origin; empty when none is known
    // Why none is known, when a library or the connection failed (not when
    // the server simply has neither extension): for the user, once.
    std::string problem;
};

// The monitors of the server `displayName` names.
Monitors QueryMonitors(const char* displayName, const MonitorLibraries& libraries = {});

}  // namespace pm::x11
