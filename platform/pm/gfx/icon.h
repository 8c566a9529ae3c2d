#pragma once
// Icons as the resources keep them: an AND/XOR mask pair and a colour image.

#include <cstdint>
#include <span>

#include "platform/pm/gfx/bitmap.h"

namespace gfx {

// Builds an ARGB bitmap from an icon image of cx x cy pixels.
// masks: 1 bit per pixel, rows bottom-up, each row padded to 4 bytes, the
//        XOR mask's cy rows first, then the AND mask's cy rows (one bitmap of
//        twice the height).
// colour: 24 bits per pixel in the order blue, green, red, rows bottom-up,
//        each row padded to 4 bytes.
// A pixel is the colour where AND is 0; transparent where AND is 1 and XOR
// is 0; where both are 1 (screen inversion) it is drawn black, which reads
// best on the light dialog background. Returns an empty bitmap when the
// spans are too short.
Bitmap BitmapFromIcon(int cx, int cy, std::span<const uint8_t> masks, std::span<const uint8_t> colour);

}  // namespace gfx
