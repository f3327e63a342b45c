#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/bitmap.h"
#include "project/extern.h"
#include "project/font.h"

namespace tavok {

// Cuts a sheet of 16 x 16 glyph cells into a font; a glyph is as wide as its rightmost column
// that holds a pixel of value 0 or 15. Null for a null sheet or sides not multiples of 16.
TFontPtr BitmapToFont(const TBitmapPtr& bitmap);

// Encodes a bitmap as a TERMINATOR extern (pixel value 0 is colour 0, any other colour 1).
// Throws "Terminator bitmap is too large!" or "Terminator chunk is too large!".
TExternPtr BitmapToTerminator(const TBitmapPtr& bitmap);
// Why a TERMINATOR chunk cannot encode the bitmap ("a TERMINATOR chunk holds at most 65535
// pixels a side"), or "" when it can: the sides, the pixels the decoder reads and the chunk's
// bytes have their limits, and BitmapToTerminator throws for the same bitmaps.
std::string TerminatorRefusal(const TBitmap& bitmap);
// Decodes a TERMINATOR extern into a black (0) and white (1) bitmap; throws a Message when the
// chunk is damaged.
TBitmapPtr TerminatorToBitmap(const TExternPtr& terminator);

// The whole side x side tiles of a tile set.
int64_t TileCount(const TBitmap& set, int side);
// Why the archive layout cannot count the tiles of side x side in the set ("its 65536 tiles of
// 8 x 8 are more than the 65535 a tile set can count"), or "" when it can.
std::string TileSetRefusal(const TBitmap& set, int side);

// Image | mask | hitbox: width a multiple of 24, mask third only 0 and 15, hitbox third only
// 8 and 12.
bool IsTarquilSpriteLayout(const TBitmapPtr& bitmap);
// Image | hitbox: width a multiple of 16, right half only 8 and 12.
bool IsDrovakSpriteLayout(const TBitmapPtr& bitmap);
// The masked sprite image of either layout (Tarquil tested first); any other bitmap itself.
TBitmapPtr SpriteLayoutToMasked(const TBitmapPtr& bitmap);

// Image | mask: even width, right half only 0 and 15.
bool IsImageMaskLayout(const TBitmapPtr& bitmap);
// The masked image of an image | mask layout; any other bitmap itself.
TBitmapPtr ImageMaskToMasked(const TBitmapPtr& bitmap);

// Widens a colour table of fewer than 32 entries to 32: entries 0..15 keep their colours (0
// where absent), entries 16..31 are entries 0..15 with the alpha byte cleared.
void ExtendPaletteTo32(TPalette& palette);

}  // namespace tavok
