// The program's one scale of pixel sizes (1.0 = 96 dpi), chosen from the
// sources below in this order, the first one that gives a value winning:
//   1. TORVIS_SCALE, a number from 1 to 8 (a bad value is reported once on
//      stderr and skipped);
//   2. the display's own scale (Display::OwnScale: what a compositor says of
//      its output);
//   3. GDK_SCALE, a whole number from 1 to 8, as the desktops set it;
//   4. the desktop's dots per inch (Display::DesktopDpi: the X resource
//      Xft.dpi), 96 dpi = 1;
//   5. the screen's physical size (Display::PhysicalDpi).
// Without any of them the scale is 1. Dots per inch become a scale in
// quarter steps, never below 1.
#pragma once

#include <optional>
#include <string_view>

namespace pm {

struct ScaleSources {
    const char* torvisScale = nullptr;  // TORVIS_SCALE, or nullptr when unset
    float own = 0.0f;                   // 0: the display has none
    const char* gdkScale = nullptr;     // GDK_SCALE, or nullptr when unset
    float desktopDpi = 0.0f;            // 0: not set
    float physicalDpi = 0.0f;           // 0: not known
};

struct ScaleChoice {
    float scale = 1.0f;
    const char* source = "default";  // "TORVIS_SCALE", "display", "GDK_SCALE", "Xft.dpi", "screen size"
    bool badTorvisScale = false;     // TORVIS_SCALE was set but is not a scale
};

ScaleChoice ChooseScale(const ScaleSources& sources);

// dpi / 96 rounded to a quarter, at least 1; 1 for a value outside 48..480
// (a wrong report of the screen's size).
float ScaleForDpi(float dpi);

// The value of Xft.dpi in an X resource database's text (the root window's
// RESOURCE_MANAGER property, lines "name:\tvalue"), or nothing when it is
// absent or not a positive number.
std::optional<float> DpiFromResources(std::string_view resources);

}  // namespace pm
