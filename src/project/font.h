#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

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

    // What a font chunk can hold: one byte per glyph width, a 16-bit height for every glyph and
    // 16-bit offsets of the glyph images from the chunk's start.
    static constexpr int kMaxGlyphWidth = 0xFF;
    static constexpr int kMaxHeight = 0xFFFF;
    static constexpr int64_t kMaxGlyphOffset = 0xFFFF;
    // The font's height in a chunk: that of its highest glyph.
    int Height() const;
    // The bytes of a glyph image of that width in a chunk of that height: a bit per pixel.
    static int64_t GlyphImageBytes(int width, int height);
    // Why a font chunk cannot hold the font ("glyph 65 is 256 pixels wide, more than the 255 a
    // font chunk can hold"), or "" when it can.
    std::string ChunkRefusal() const;
};

using TFontPtr = std::shared_ptr<TFont>;

}  // namespace tavok
