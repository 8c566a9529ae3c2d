// The program icon as pictures for the desktop's icon theme: the icon
// resource's pixels at any square size.
#pragma once

#include "platform/pm/gfx/bitmap.h"
#include "platform/pm/pm.h"

// The icon at size x size pixels (ARGB, transparent where the icon is). An
// image of the icon whose size divides the wanted one is repeated pixel for
// pixel, so it stays sharp; otherwise the largest image is resampled by area,
// weighting colours by their opacity so that the transparent surround does
// not darken the edges. Empty when the icon has no usable image or size is
// not positive.
gfx::Bitmap IconAtSize(const ICONTEMPLATE& icon, int size);

// gfx::Bitmap of src scaled to width x height by area averaging (alpha
// weighted); integer factors give exact pixel repetition.
gfx::Bitmap ScaleByArea(const gfx::Bitmap& src, int width, int height);
