#include "project/font.h"

#include <algorithm>

namespace tavok {

TBitmapPtr TFont::ToBitmap(TPalettePtr palette) const {
    int cellW = 0;
    int cellH = 0;
    for (const TBitmapPtr& glyph : glyphs) {
        if (!glyph) continue;
        cellW = std::max(cellW, glyph->fWidth);
        cellH = std::max(cellH, glyph->fHeight);
        if ((!palette || palette->empty()) && glyph->fColorTable)
            palette = std::make_shared<TPalette>(*glyph->fColorTable);
    }
    TBitmapPtr sheet = CreateBitmap(16 * cellW, 16 * cellH, palette, 8);
    for (int i = 0; i < kGlyphCount; ++i) {
        const TBitmapPtr& glyph = glyphs[i];
        if (glyph)
            sheet->Paste(glyph.get(), 0, 0, glyph->fWidth, glyph->fHeight, (i % 16) * cellW,
                         (i / 16) * cellH, 256);
    }
    return sheet;
}

}  // namespace tavok
