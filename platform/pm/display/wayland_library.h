#pragma once

#include <string>

namespace pm {

// Loads libwayland-client and libxkbcommon (by soname) the first time the
// Wayland display opens; the program's calls into them go through forwarding
// functions, so an X11 or headless run never maps either library. False, with
// the reason, when a library or one of its calls is missing.
bool LoadWaylandLibraries(std::string* error);

}  // namespace pm
