#pragma once
// Icons as the resources keep them: an AND/XOR mask pair and a colour image.

#include <cstdint>
#include <span>
#include <vector>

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

// The icon at size x size pixels, made from one of the images of an icon
// (pixel art, never blended): an image grows by a whole step (each pixel
// drawn as step x step) and shrinks by a whole step (every n-th pixel). The
// image and step chosen come nearest to the size without passing it; at a
// tie an image kept as it is or grown wins over one shrunk, and the larger
// image over a smaller one grown more. What the size leaves around the
// picture is transparent, the picture centred in it. Empty when there is no
// image or the size is below 1.
Bitmap WholeStepIcon(const std::vector<const Bitmap*>& images, int size);

}  // namespace gfx
