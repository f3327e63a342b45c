#pragma once
#include "platform/pixmap.h"

namespace tavok {

// Lays the tiles of a vertical strip out in rows x cols; null for a null strip. Tiles the strip
// does not hold stay clear.
TPixmapPtr TilesToGrid(const TPixmapPtr& strip, int tileW, int tileH, int rows, int cols);

}  // namespace tavok
