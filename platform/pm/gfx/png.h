#pragma once
// PNG files of bitmaps (8-bit RGBA, written with zlib), for screenshots.

#include <string>

#include "platform/pm/gfx/bitmap.h"

namespace gfx {

// Writes bitmap as an RGBA PNG. False (and no file left) when it cannot.
bool WritePng(const Bitmap& bitmap, const std::string& path);

}  // namespace gfx
