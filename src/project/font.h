#pragma once
#include <array>
#include <memory>

#include "core/bitmap.h"

namespace tavok {

// A font: one glyph bitmap per character code (null = no glyph). Each glyph has its own width
// (0 is allowed: the glyph is not drawn) and height.
class TFont {
public:
    static constexpr int kGlyphCount = 256;
    std::array<TBitmapPtr, kGlyphCount> glyphs;

    // The glyph sheet: 16 x 16 cells as large as the largest glyph, background colour 8, glyph i
    // at cell (i % 16, i / 16). The colour table is palette itself when it is not empty, else a
    // copy of the first glyph's table.
    TBitmapPtr ToBitmap(TPalettePtr palette) const;
};

using TFontPtr = std::shared_ptr<TFont>;

}  // namespace tavok
