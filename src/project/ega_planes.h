#pragma once
#include "core/bitmap.h"
#include "core/memory_stream.h"

namespace tavok {

// Which planes AppendPlanes writes: the mask plane, the four colour planes, or the mask plane
// followed by the colour planes.
enum class TPlanes { Mask, Colors, MaskAndColors };

// Appends the planes of the width x height region at (left, top) of bm, one after the other.
// A plane holds height rows of (width + 7) / 8 bytes, bit 7 the leftmost pixel; the mask plane
// has a 1 bit for each pixel above 15 (transparent), colour plane p bit p of each pixel. The
// region must lie inside the bitmap.
void AppendPlanes(TBytes& out, const TBitmap& bm, int left, int top, int width, int height, TPlanes planes);

}  // namespace tavok
