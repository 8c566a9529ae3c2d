#pragma once
// PNG files of bitmaps (8-bit RGBA, written with zlib).

#include <string>

#include "platform/pm/gfx/bitmap.h"

namespace gfx {

// Writes bitmap as an RGBA PNG. False (and no file left) when it cannot.
bool WritePng(const Bitmap& bitmap, const std::string& path);

// Reads an 8-bit non-interlaced RGB or RGBA PNG (the forms screenshots and
// WritePng produce). False when the file is missing or of another form.
bool ReadPng(const std::string& path, Bitmap& out);

}  // namespace gfx
