/*
 * Tests how a font becomes a sheet of 16 by 16 cells and is read back, and how an extern's kind
 * decides its file name and keyword. The font tests build glyphs whose right edge stands out from
 * the background, so position and width can both be read from the sheet.
 */
#include <string>

#include <gtest/gtest.h>

#include "project/conversions.h"
#include "project/extern.h"
#include "project/font.h"

namespace tavok {
namespace {

// A glyph w x h whose rightmost column holds colour 15 and whose other pixels are 8.
TBitmapPtr Glyph(int width, int height, TPalettePtr palette = nullptr) {
    // 8 is also the sheet's background, so only the column of 15 marks where a glyph ends.
    TBitmapPtr glyph = CreateBitmap(width, height, palette, 8);
    // Without the width test an empty glyph would write to column -1.
    for (int y = 0; y < height && width > 0; ++y) glyph->At(width - 1, y) = 15;
    return glyph;
}

TEST(FontSheet, EmptyFontGivesEmptySheet) {
    TFont font;
    TBitmapPtr sheet = font.ToBitmap(nullptr);
    EXPECT_EQ(sheet->fWidth, 0);
    EXPECT_EQ(sheet->fHeight, 0);
    // A glyph without pixels counts the same as a missing one.
    font.glyphs[5] = Glyph(0, 0);
    sheet = font.ToBitmap(nullptr);
    EXPECT_EQ(sheet->fWidth, 0);
    EXPECT_EQ(sheet->fHeight, 0);
}

TEST(FontSheet, CellsAreAsLargeAsTheLargestGlyph) {
    TFont font;
    font.glyphs[0] = Glyph(3, 2);
    // Width and height are the largest of all glyphs, here 5 and 7. 17 is row 1, column 1, so its
    // cell starts at (5, 7) and its last pixel is (9, 13).
    font.glyphs[17] = Glyph(5, 7);
    TBitmapPtr sheet = font.ToBitmap(nullptr);
    ASSERT_EQ(sheet->fWidth, 16 * 5);
    ASSERT_EQ(sheet->fHeight, 16 * 7);
    EXPECT_EQ(sheet->At(2, 0), 15);
    EXPECT_EQ(sheet->At(2, 2), 8) << "below glyph 0: background";
    EXPECT_EQ(sheet->At(5 + 4, 7 + 6), 15) << "glyph 17 sits in row 1, column 1";
    EXPECT_EQ(sheet->At(5 * 15, 7 * 15), 8);
}

TEST(FontSheet, GivenPaletteIsInstalledElseFirstGlyphTableIsCopied) {
    auto glyphTable = std::make_shared<TPalette>(TPalette{0xFF000000u, 0xFF123456u});
    TFont font;
    font.glyphs[3] = Glyph(2, 2, glyphTable);
    font.glyphs[9] = Glyph(2, 2, std::make_shared<TPalette>(TPalette{0xFFFFFFFFu}));

    TBitmapPtr copied = font.ToBitmap(nullptr);
    // The table is a copy, so changing the sheet's colours leaves the glyph's alone.
    EXPECT_NE(copied->fColorTable, glyphTable);
    EXPECT_EQ(*copied->fColorTable, *glyphTable);
    // An empty palette is treated like none.
    EXPECT_EQ(*font.ToBitmap(std::make_shared<TPalette>())->fColorTable, *glyphTable);

    auto given = std::make_shared<TPalette>(TPalette{1, 2, 3});
    EXPECT_EQ(font.ToBitmap(given)->fColorTable, given);
}

TEST(FontSheet, SheetAndBackKeepsGlyphWidths) {
    TFont font;
    // Widths run from 0 to 8, so glyphs as wide as the cell and glyphs without any column both
    // make the trip.
    for (int i = 0; i < TFont::kGlyphCount; ++i) font.glyphs[i] = Glyph(i % 9, 6);
    TFontPtr back = BitmapToFont(font.ToBitmap(nullptr));
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        ASSERT_NE(back->glyphs[i], nullptr);
        EXPECT_EQ(back->glyphs[i]->fWidth, i % 9) << "glyph " << i;
        // The height is that of the cell, even for a glyph of width 0.
        EXPECT_EQ(back->glyphs[i]->fHeight, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < i % 9; ++x)
                ASSERT_EQ(back->glyphs[i]->At(x, y), font.glyphs[i]->At(x, y)) << "glyph " << i;
    }
}

TEST(ExternNames, FileNameAndKindNameFollowTheKind) {
    struct Case {
        int kind;
        const char* fileName;
        const char* kindName;
    };
    // Kinds outside the known range, 7 and 255, fall back to MISC. DEMO alone carries the game
    // extension as its file extension.
    const Case cases[] = {
        {EXTERN_MISC, "CK4_misc_intro.bin", "MISC"},
        {EXTERN_TERMINATOR, "CK4_terminator_intro.bmp", "TERMINATOR"},
        {EXTERN_B800TEXT, "CK4_ansi_intro.bin", "B800TEXT"},
        {EXTERN_TEXT, "CK4_txt_intro.txt", "TEXT"},
        {EXTERN_DEMO, "DEMOintro.CK4", "DEMO"},
        {7, "CK4_misc_intro.bin", "MISC"},
        {255, "CK4_misc_intro.bin", "MISC"},
    };
    for (const Case& c : cases) {
        TExtern entry;
        entry.kind = uint8_t(c.kind);
        entry.defname = "intro";
        EXPECT_EQ(entry.GetFileName("CK4"), c.fileName) << c.kind;
        EXPECT_EQ(entry.GetKindName(), c.kindName) << c.kind;
    }
    TExtern demo;
    demo.kind = EXTERN_DEMO;
    demo.defname = "3";
    EXPECT_EQ(demo.GetFileName("CK4"), "DEMO3.CK4");
    // The dot is dropped together with the extension.
    EXPECT_EQ(demo.GetFileName(""), "DEMO3") << "a game without an extension";
    EXPECT_EQ(TExtern::KindNames(),
              (std::vector<std::string>{"MISC", "TERMINATOR", "B800TEXT", "TEXT", "DEMO"}));
}

}  // namespace
}  // namespace tavok
