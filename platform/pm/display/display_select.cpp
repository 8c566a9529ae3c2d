// Chooses the display at start-up: TORVIS_DISPLAY "x11" (the default where
// DISPLAY is set) or "headless". Without DISPLAY and without a choice there
// is no screen to show the windows on, which is said as for an X display
// that does not open.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pm/display/headless_display.h"

namespace pm {

namespace core {

std::unique_ptr<Display> MakeDisplay() {
    const char* env = std::getenv("TORVIS_DISPLAY");
    std::string choice = env && *env ? env : "x11";
    if (choice == "headless") return std::make_unique<HeadlessDisplay>();
    if (choice != "x11") {
        std::fprintf(stderr, "TORVIS_DISPLAY=%s is not a display (use x11 or headless)\n", choice.c_str());
        return nullptr;
    }
    std::string error;
    std::unique_ptr<Display> d = CreateX11Display(&error);
    if (!d) std::fprintf(stderr, "Cannot open the screen: %s\n", error.c_str());
    return d;
}

}  // namespace core

}  // namespace pm
