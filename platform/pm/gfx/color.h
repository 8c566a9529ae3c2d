#pragma once
// Colours as 0x00RRGGBB and the window system's standard palette.

#include <cstdint>

namespace gfx {

using Color = uint32_t;  // 0x00RRGGBB; the top byte is ignored when drawing

constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return (Color(r) << 16) | (Color(g) << 8) | Color(b); }
constexpr uint8_t RedOf(Color c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenOf(Color c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(Color c) { return uint8_t(c); }

// A colour given as three bytes in the order blue, green, red, as
// presentation parameters carry it.
constexpr Color ColorFromBgr(const uint8_t bgr[3]) { return Rgb(bgr[2], bgr[1], bgr[0]); }

// Pixels in a Bitmap are ARGB8888: 0xAARRGGBB.
using Pixel = uint32_t;
constexpr Pixel Opaque(Color c) { return 0xFF000000u | (c & 0x00FFFFFFu); }
constexpr uint8_t AlphaOf(Pixel p) { return uint8_t(p >> 24); }

// Standard palette of the 3-D look.
inline constexpr Color BLACK = 0x000000;
inline constexpr Color WHITE = 0xFFFFFF;
inline constexpr Color RED = 0xFF0000;
inline constexpr Color DIALOG_BACKGROUND = 0xCCCCCC;  // dialogs, buttons, frames
inline constexpr Color BEVEL_LIGHT = 0xFFFFFF;        // lit top-left edges
inline constexpr Color BEVEL_DARK = 0x808080;         // shaded bottom-right edges
inline constexpr Color BEVEL_DARKER = 0x404040;       // outer shadow of wide bevels
inline constexpr Color WINDOW_TEXT = 0x000000;
inline constexpr Color DISABLED_TEXT = 0x808080;
inline constexpr Color FIELD_BACKGROUND = 0xFFFFFF;  // check box and radio interiors
inline constexpr Color ACTIVE_TITLE = 0x000080;      // title bar of the active frame
inline constexpr Color INACTIVE_TITLE = 0x808080;
inline constexpr Color TITLE_TEXT = 0xFFFFFF;
inline constexpr Color MENU_HIGHLIGHT = 0x000080;  // selected menu item
inline constexpr Color MENU_HIGHLIGHT_TEXT = 0xFFFFFF;

}  // namespace gfx
