/*
 * Lays a font's glyphs out as one sheet bitmap and works out whether a font chunk can hold them.
 * ChunkRefusal takes the common height from Height and adds up the image sizes from
 * GlyphImageBytes to find where each glyph would start.
 */
#include "project/font.h"

#include <algorithm>
#include <limits>

#include "archive/xga_font.h"

namespace tavok {

namespace {

template <class Field>
constexpr int64_t MaxOf() {
    return std::numeric_limits<Field>::max();
}
// These tie the limits to the field types of TxGAFont: changing a type there without its limit
// stops the build.
static_assert(TFont::kMaxGlyphWidth == MaxOf<decltype(TxGAFont::Widths)::value_type>());
static_assert(TFont::kMaxHeight == MaxOf<decltype(TxGAFont::Height)>());
static_assert(TFont::kMaxGlyphOffset == MaxOf<decltype(TxGAFont::Offsets)::value_type>());

}  // namespace

TBitmapPtr TFont::ToBitmap(TPalettePtr palette) const {
    int cellW = 0;
    int cellH = 0;
    for (const TBitmapPtr& glyph : glyphs) {
        if (!glyph) continue;
        cellW = std::max(cellW, glyph->fWidth);
        cellH = std::max(cellH, glyph->fHeight);
        // Only the first glyph table found while the palette is null or empty is taken, and as a
        // copy, so the sheet does not share the glyph's own table.
        if ((!palette || palette->empty()) && glyph->fColorTable)
            palette = std::make_shared<TPalette>(*glyph->fColorTable);
    }
    TBitmapPtr sheet = CreateBitmap(16 * cellW, 16 * cellH, palette, 8);
    for (int i = 0; i < kGlyphCount; ++i) {
        const TBitmapPtr& glyph = glyphs[i];
        // Glyph 65 goes to column 1, row 4; with cells of 8 x 10 that is pixel (8, 40).
        if (glyph)
            sheet->Paste(glyph.get(), 0, 0, glyph->fWidth, glyph->fHeight, (i % 16) * cellW,
                         (i / 16) * cellH, 256);
    }
    return sheet;
}

int TFont::Height() const {
    int height = 0;
    for (const TBitmapPtr& glyph : glyphs)
        if (glyph) height = std::max(height, glyph->fHeight);
    return height;
}

int64_t TFont::GlyphImageBytes(int width, int height) {
    // Rows are rounded up to whole bytes: 9 pixels take 2 bytes, so 10 rows take 20. Widening to
    // 64 bits first keeps large sizes from overflowing.
    return int64_t(height) * ((int64_t(width) + 7) / 8);
}

std::string TFont::ChunkRefusal() const {
    const int height = Height();
    if (height > kMaxHeight) {
        return "its glyphs are " + std::to_string(height) + " pixels high, more than the " +
               std::to_string(kMaxHeight) + " a font chunk can hold";
    }
    // The images follow one another after the header, in glyph order; a glyph without pixels
    // has none and needs no offset.
    int64_t offset = FONT_HEADER_SIZE;
    for (int i = 0; i < kGlyphCount; ++i) {
        const TBitmap* glyph = glyphs[i].get();
        if (!glyph || glyph->fWidth <= 0) continue;
        if (glyph->fWidth > kMaxGlyphWidth) {
            return "glyph " + std::to_string(i) + " is " + std::to_string(glyph->fWidth) +
                   " pixels wide, more than the " + std::to_string(kMaxGlyphWidth) + " a font chunk can hold";
        }
        // Only the start has to fit: an image that starts at 65535 passes, whatever its length.
        if (offset > kMaxGlyphOffset) {
            return "glyph " + std::to_string(i) + " would start at byte " + std::to_string(offset) +
                   ", beyond the " + std::to_string(kMaxGlyphOffset) + " a font chunk can address";
        }
        // Each image takes the font's full height, so a glyph lower than the highest one still
        // counts all its rows.
        offset += GlyphImageBytes(glyph->fWidth, height);
    }
    return "";
}

}  // namespace tavok
