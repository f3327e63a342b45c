#pragma once
#include <cstddef>

#include "core/bitmap.h"
#include "platform/pixmap.h"

namespace tavok {

// How the pixel values of a loaded picture are taken.
// GameColours: as the game's colours, in the masked-pixel convention (0 to 15 the colours, 16 + c
// a transparent pixel over colour c). A picture with a colour table of its own is converted by
// colour, and a pixel that its file makes transparent gets the value a masked BMP gives it.
// ByIndex: as they are stored, for the two-colour pictures of TERMINATOR externs.
enum class TPixelValues { GameColours, ByIndex };

// The red, green and blue differences of the first `entries` entries of two tables; an entry a
// table lacks counts as 0.
int PaletteDifference(const TPalette& a, const TPalette& b, size_t entries);
// From this difference on, a table's colours are not the palette's.
constexpr int kPaletteDifferenceLimit = 200;

// Paint programs save a picture of few colours with a table of just those, in an order of their
// own: a table of fewer than 16 entries whose colours are not the palette's at the same indices.
bool HasColourTableOfItsOwn(const TBitmap& bitmap, const TPalette& palette);

// PixmapToBitmap, with each transparent pixel (alpha below 0x80) given 16 + the nearest of the
// palette's first 16 colours: the value of a pixel hidden over that colour.
TMaskedBitmapPtr PixmapToGameBitmap(const TPixmapPtr& pixmap, const TPalette& palette);

// The picture converted by colour: each pixel the nearest palette colour of its own colour, as
// PixmapToGameBitmap makes it, with the palette as its table.
TMaskedBitmapPtr ConvertByColour(const TBitmap& bitmap, const TPalette& palette);

// A loaded picture's values as the game's colours: converted by colour when its table is one of
// its own, otherwise its pixels of the 16 colours whose table entry is transparent hidden
// (16 + the value), in place.
struct TGamePicture {
    TBitmapPtr bitmap;
    bool converted = false;  // by colour
};
TGamePicture InGameColours(const TBitmapPtr& bitmap, const TPalette& palette);

}  // namespace tavok
