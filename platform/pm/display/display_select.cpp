// Chooses the display at start-up: TORVIS_DISPLAY "x11" (the default where
// DISPLAY is set), "wayland" (the default where WAYLAND_DISPLAY is set and
// DISPLAY is not) or "headless". With neither DISPLAY nor WAYLAND_DISPLAY
// and no choice there is no screen to show the windows on, which is said as
// for an X display that does not open.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pm/display/headless_display.h"

namespace pm {

namespace core {

std::unique_ptr<Display> MakeDisplay() {
    const char* env = std::getenv("TORVIS_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    std::string choice = env && *env ? env : (!(x && *x) && wl && *wl ? "wayland" : "x11");
    if (choice == "headless") return std::make_unique<HeadlessDisplay>();
    std::string error;
    std::unique_ptr<Display> d;
    if (choice == "x11") {
        d = CreateX11Display(&error);
    } else if (choice == "wayland") {
        d = CreateWaylandDisplay(&error);
    } else {
        std::fprintf(stderr, "TORVIS_DISPLAY=%s is not a display (use x11, wayland or headless)\n", choice.c_str());
        return nullptr;
    }
    if (!d) std::fprintf(stderr, "Cannot open the screen: %s\n", error.c_str());
    return d;
}

}  // namespace core

}  // namespace pm
