/*
 * Checks the conversions between bitmaps and other resource forms: font sheets, TERMINATOR chunks,
 * and the sprite layouts that carry image and mask side by side. Small bitmaps are built pixel by
 * pixel with Filled and FillColumns, and raw chunks with Shorts and TerminatorOf, so expected
 * bytes can be written out as 16-bit values. The terminator tests run the encoder and the decoder
 * against each other as well as against fixed bytes. Null input gives null or false, and a bitmap
 * in no known layout comes back unchanged.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/message.h"
#include "project/conversions.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using Bytes = std::vector<uint8_t>;

// Puts the palette last so that most tests can leave it out; the bitmap then still has a colour
// table, which some tests read.
TBitmapPtr Filled(int width, int height, uint8_t value, TPalettePtr palette = nullptr) {
    return CreateBitmap(width, height, palette, value);
}

// Fills whole columns from fromX up to but not including toX.
void FillColumns(TBitmap& bm, int fromX, int toX, uint8_t value) {
    for (int y = 0; y < bm.fHeight; ++y)
        for (int x = fromX; x < toX; ++x) bm.At(x, y) = value;
}

// Writes each value as two bytes, low byte first, as chunks store them: 0xFFFE becomes FE FF.
// Higher bits are dropped.
Bytes Shorts(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values) {
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return bytes;
}

// Wraps bytes without checking them, which lets the tests hand the decoder chunks that the encoder
// would never produce.
TExternPtr TerminatorOf(Bytes data) {
    auto terminator = std::make_shared<TExtern>();
    terminator->kind = EXTERN_TERMINATOR;
    terminator->data = std::move(data);
    return terminator;
}

TEST(BitmapToFont, CutsSixteenBySixteenCells) {
    // The 16 by 16 grid gives cells of 128 / 16 = 8 by 256 / 16 = 16 pixels. Colour 8 is the
    // background, and a glyph is as wide as its last column holding another colour.
    TBitmapPtr sheet = Filled(128, 256, 8);
    sheet->At(8 * 1 + 0, 0) = 15;     // glyph 1: width 1
    // Colour 0 differs from the background, so it counts as drawn and makes the glyph the full 8
    // wide.
    sheet->At(8 * 2 + 7, 15) = 0;     // glyph 2: width 8
    // Row 15, column 3 of the grid: 15 x 16 + 3 = 243.
    sheet->At(8 * 3 + 4, 16 * 15) = 15;  // glyph 243: width 5
    TFontPtr font = BitmapToFont(sheet);
    ASSERT_NE(font, nullptr);
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        ASSERT_NE(font->glyphs[i], nullptr);
        EXPECT_EQ(font->glyphs[i]->fHeight, 16);
        // Each glyph needs a table apart from the sheet's, or changing one palette would change
        // the other.
        EXPECT_NE(font->glyphs[i]->fColorTable, sheet->fColorTable);
    }
    EXPECT_EQ(font->glyphs[0]->fWidth, 0) << "a cell drawn only in colour 8";
    EXPECT_EQ(font->glyphs[1]->fWidth, 1);
    EXPECT_EQ(font->glyphs[2]->fWidth, 8);
    EXPECT_EQ(font->glyphs[243]->fWidth, 5);
    // Sheet row 240 is row 0 of the glyph, and column 28 is its column 4.
    EXPECT_EQ(font->glyphs[243]->At(4, 0), 15);
}

TEST(BitmapToFont, RefusesSidesThatAreNotMultiplesOf16) {
    EXPECT_EQ(BitmapToFont(Filled(100, 160, 0)), nullptr);
    EXPECT_EQ(BitmapToFont(Filled(128, 100, 0)), nullptr);
    EXPECT_EQ(BitmapToFont(nullptr), nullptr);
}

TEST(TerminatorCodec, EncodesRunsStartingWithColourZero) {
    TBitmapPtr bm = Filled(3, 1, 0);
    bm->At(1, 0) = 5;
    bm->At(2, 0) = 5;
    TExternPtr terminator = BitmapToTerminator(bm);
    EXPECT_EQ(terminator->kind, EXTERN_TERMINATOR);
    EXPECT_EQ(terminator->defname, "");
    // Height 1, width 3, then the row's offset: 4 header bytes and 2 for the one offset make 6.
    // The runs are 1 zero pixel and 2 non-zero ones, closed by 0xFFFF.
    EXPECT_EQ(terminator->data, Shorts({1, 3, 6, 1, 2, 0xFFFF}));

    // A row is taken to start with zero pixels, so one that does not needs an empty run in front.
    EXPECT_EQ(BitmapToTerminator(Filled(2, 1, 9))->data, Shorts({1, 2, 6, 0, 2, 0xFFFF}));
    EXPECT_EQ(BitmapToTerminator(Filled(0, 0, 0))->data, Shorts({0, 0}));
    EXPECT_EQ(BitmapToTerminator(nullptr), nullptr);
}

TEST(TerminatorCodec, SplitsRunsLongerThan0xFFFE) {
    // A run of 65535 would look like the end mark 0xFFFF. It is split into 65534 and 1 with an
    // empty non-zero run between them, so both parts stay zero pixels.
    EXPECT_EQ(BitmapToTerminator(Filled(65535, 1, 0))->data,
              Shorts({1, 65535, 6, 65534, 0, 1, 0xFFFF}));
}

TEST(TerminatorCodec, RefusesBitmapsAndChunksTooLarge) {
    struct Case {
        int width, height;
        const char* message;
    };
    for (Case c : {Case{65536, 1, "Terminator bitmap is too large!"},
                   Case{1, 65536, "Terminator bitmap is too large!"},
                   Case{1, 20000, "Terminator chunk is too large!"}}) {
        EXPECT_EQ(testing::ThrownMessage([&] { BitmapToTerminator(Filled(c.width, c.height, 0)); }), c.message)
            << c.width << "x" << c.height;
    }
    // The sides are within bounds here, but alternating pixels need a run each: 40000 runs of 2
    // bytes are already more than a chunk can hold.
    TBitmapPtr stripes = Filled(40000, 1, 0);
    for (int x = 0; x < 40000; x += 2) stripes->At(x, 0) = 1;
    EXPECT_THROW(BitmapToTerminator(stripes), Message);
}

// What the encoder takes, the decoder reads: a picture of more pixels than the decoder reads is
// refused by both, and TerminatorRefusal tells each limit with the encoder's own measure.
TEST(TerminatorCodec, EncodesExactlyWhatTheDecoderReadsAndSaysWhichLimitAPictureBreaks) {
    // Its 4096 rows take 6 bytes each, so the chunk is just 24580 bytes and the pixel count is the
    // one limit being tested.
    TBitmapPtr largest = Filled(4096, 4096, 0);  // 16777216 pixels, the decoder's limit
    EXPECT_EQ(TerminatorRefusal(*largest), "");
    TBitmapPtr decoded = TerminatorToBitmap(BitmapToTerminator(largest));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->fPixels.size(), largest->fPixels.size());

    // One column more adds no bytes to the chunk but passes the pixel limit.
    TBitmapPtr tooMany = Filled(4097, 4096, 0);
    EXPECT_EQ(TerminatorRefusal(*tooMany), "a TERMINATOR chunk holds at most 16777216 pixels");
    EXPECT_EQ(testing::ThrownMessage([&] { BitmapToTerminator(tooMany); }), "Terminator bitmap is too large!");
    // Only 65536 pixels in total, but the width no longer fits the 16-bit field of the header.
    EXPECT_EQ(TerminatorRefusal(*Filled(65536, 1, 0)), "a TERMINATOR chunk holds at most 65535 pixels a side");
    // 20000 rows of an offset, one run and the end: 4 + 20000 x 6 bytes.
    EXPECT_EQ(TerminatorRefusal(*Filled(1, 20000, 0)),
              "as a TERMINATOR chunk it would take 120004 bytes, more than the 65535 a chunk can hold");
    // The largest chunk: 10921 rows of 6 bytes and the 4 of the header are 65530 bytes.
    EXPECT_EQ(TerminatorRefusal(*Filled(1, 10921, 0)), "");
    EXPECT_EQ(BitmapToTerminator(Filled(1, 10921, 0))->data.size(), 65530u);
    // One row more makes 4 + 10922 x 6 = 65536 bytes, one over the limit.
    EXPECT_NE(TerminatorRefusal(*Filled(1, 10922, 0)), "");
    EXPECT_THROW(BitmapToTerminator(Filled(1, 10922, 0)), Message);
}

TEST(TerminatorCodec, RoundTripKeepsZeroAndNonZeroPixels) {
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(7);
    TBitmapPtr bm = Filled(77, 23, 0);
    for (uint8_t& pixel : bm->fPixels) pixel = (random() % 3 == 0) ? 0 : uint8_t(1 + random() % 15);
    TExternPtr encoded = BitmapToTerminator(bm);
    TBitmapPtr decoded = TerminatorToBitmap(encoded);
    ASSERT_EQ(decoded->fWidth, 77);
    ASSERT_EQ(decoded->fHeight, 23);
    // The chunk records zero or non-zero and no colours, so the decoder supplies black and white
    // of its own.
    EXPECT_EQ(*decoded->fColorTable, (TPalette{0xFF000000u, 0xFFFFFFFFu}));
    for (size_t i = 0; i < bm->fPixels.size(); ++i)
        ASSERT_EQ(decoded->fPixels[i], bm->fPixels[i] != 0 ? 1 : 0) << "pixel " << i;
    // The colours are lost but the run boundaries are not, so encoding the decoded picture again
    // gives identical bytes.
    EXPECT_EQ(BitmapToTerminator(decoded)->data, encoded->data);
}

TEST(TerminatorCodec, DropsExcessRunsAndStartsEveryRowAtItsOwnFirstPixel) {
    // Row 0 claims 5 white pixels in a 3-wide row; row 1 covers only 1 pixel; row 2 reuses row 0.
    Bytes data = Shorts({3, 3, 10, 18, 10});
    // The header and three offsets take 10 bytes, so this row starts at 10 and, being 8 bytes
    // long, puts the next at 18. Its empty zero run is followed by 5 white pixels, of which 3 fit;
    // the rest and the 2 black ones are dropped and must not spill into row 1.
    Bytes row0 = Shorts({0, 5, 2, 0xFFFF});
    Bytes row1 = Shorts({0, 1, 0xFFFF});
    data.insert(data.end(), row0.begin(), row0.end());
    data.insert(data.end(), row1.begin(), row1.end());
    TBitmapPtr decoded = TerminatorToBitmap(TerminatorOf(data));
    // Row 1 is white for one pixel and stays 0 where its runs end early; row 2 repeats row 0.
    EXPECT_EQ(decoded->fPixels, (Bytes{1, 1, 1, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(TerminatorToBitmap(nullptr), nullptr);
}

TEST(TerminatorCodec, DamagedChunksThrowAMessage) {
    struct Case {
        const char* name;
        Bytes data;
    };
    // The runs 2 and 2 fill the 4 pixels, yet the chunk is refused because the list stops without
    // 0xFFFF.
    Bytes noEnd = Shorts({1, 4, 6, 2, 2});
    // The header asks for 3.6 billion pixels from a chunk of some 120000 bytes, so the size has to
    // be refused before a bitmap is allocated.
    Bytes huge = Shorts({60000, 60000});
    for (int y = 0; y < 60000; ++y) {
        Bytes offset = Shorts({4 + 2 * 60000});
        huge.insert(huge.end(), offset.begin(), offset.end());
    }
    Bytes end = Shorts({0xFFFF});
    huge.insert(huge.end(), end.begin(), end.end());
    // The third case has a height of 3 but a single offset, and the fourth points to byte 40 of an
    // 8-byte chunk. All damage gives the same message, whatever the cause.
    const Case cases[] = {
        {"empty", {}},
        {"half a header", {1, 0, 4}},
        {"row offsets missing", Shorts({3, 8, 10})},
        {"row offset past the end", Shorts({1, 8, 40, 0xFFFF})},
        {"run list without end", noEnd},
        {"pixel total far beyond any picture", huge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::ThrownMessage([&] { TerminatorToBitmap(TerminatorOf(c.data)); }),
                  "Terminator chunk is damaged!")
            << c.name;
    }
}

struct LayoutCase {
    const char* name;
    int width;
    // With a width of 10, {0, 4}, {5, 15}, {7, 0} means columns 0 to 4 hold 4, columns 5 and 6
    // hold 15, and columns 7 to 9 hold 0.
    std::vector<std::pair<int, uint8_t>> columnsFrom;  // (first column, value) up to the next
    bool tarquil, drovak, imageMask;
};

TBitmapPtr LayoutBitmap(const LayoutCase& c) {
    TBitmapPtr bm = Filled(c.width, 4, 0);
    for (size_t i = 0; i < c.columnsFrom.size(); ++i) {
        // The last entry has no successor, so it runs to the right edge.
        int to = i + 1 < c.columnsFrom.size() ? c.columnsFrom[i + 1].first : c.width;
        FillColumns(*bm, c.columnsFrom[i].first, to, c.columnsFrom[i].second);
    }
    return bm;
}

TEST(SpriteLayouts, RecogniseTheExportLayouts) {
    // Tarquil has three equal parts: image, mask of 0 and 15, and a part of 8 and 12. Drovak has
    // two: image, then 8 and 12. Image and mask has two halves, the second of 0 and 15, but an
    // entirely black one is refused because an ordinary picture may look like that. Without
    // columns nothing contradicts any layout, so all three accept.
    const LayoutCase cases[] = {
        {"tarquil", 48, {{0, 3}, {16, 15}, {24, 0}, {32, 8}, {40, 12}}, true, false, false},
        {"seven in the mask third", 48, {{0, 3}, {16, 7}, {24, 0}, {32, 8}}, false, false, false},
        {"drovak", 32, {{0, 5}, {16, 8}, {24, 12}}, false, true, false},
        {"image and mask", 10, {{0, 4}, {5, 15}, {7, 0}}, false, false, true},
        {"picture with a black right half", 10, {{0, 4}, {5, 0}}, false, false, false},
        {"odd width", 11, {{0, 4}, {5, 15}}, false, false, false},
        {"no columns", 0, {}, true, true, true},
    };
    for (const LayoutCase& c : cases) {
        TBitmapPtr bm = LayoutBitmap(c);
        EXPECT_EQ(IsTarquilSpriteLayout(bm), c.tarquil) << c.name;
        EXPECT_EQ(IsDrovakSpriteLayout(bm), c.drovak) << c.name;
        EXPECT_EQ(IsImageMaskLayout(bm), c.imageMask) << c.name;
    }
    EXPECT_FALSE(IsTarquilSpriteLayout(nullptr));
    EXPECT_FALSE(IsDrovakSpriteLayout(nullptr));
    EXPECT_FALSE(IsImageMaskLayout(nullptr));
}

TEST(SpriteLayouts, TarquilLayoutBecomesMaskedImage) {
    // 24 columns make thirds of 8: image from 0, mask from 8, the last part from 16. The palette
    // has two entries, so the test also shows it being extended.
    TBitmapPtr bm = Filled(24, 2, 0, std::make_shared<TPalette>(TPalette{0xFF112233u, 0xFF445566u}));
    FillColumns(*bm, 16, 24, 8);
    bm->At(0, 0) = 1;
    bm->At(1, 0) = 1;
    bm->At(9, 0) = 15;  // mask for pixel (1, 0)
    // Both 8 and 12 are valid in the last third, and neither leaves a trace in the result.
    bm->At(18, 1) = 12;
    TBitmapPtr masked = SpriteLayoutToMasked(bm);
    ASSERT_EQ(masked->fWidth, 8);
    ASSERT_EQ(masked->fHeight, 2);
    EXPECT_EQ(masked->At(0, 0), 1);
    // Mask column 9 belongs to image column 1, so its colour 1 becomes 1 + 16 = 17.
    EXPECT_EQ(masked->At(1, 0), 17);
    EXPECT_EQ(masked->At(2, 1), 0);
    ASSERT_EQ(masked->fColorTable->size(), 32u);
    // Entries 16 to 31 repeat 0 to 15 with the alpha byte cleared, so value 17 keeps the colour of
    // 1 but is transparent.
    EXPECT_EQ((*masked->fColorTable)[16], 0x112233u);
    EXPECT_EQ((*masked->fColorTable)[17], 0x445566u);
    EXPECT_EQ(bm->fColorTable->size(), 2u) << "the layout's own table is untouched";
}

TEST(SpriteLayouts, DrovakLayoutKeepsMaskedValues) {
    TBitmapPtr bm = Filled(16, 1, 8);
    // A value above 15 already means a masked pixel in this layout, so it must pass through
    // without another 16 being added.
    bm->At(0, 0) = 20;
    bm->At(7, 0) = 3;
    bm->At(9, 0) = 12;
    TBitmapPtr image = SpriteLayoutToMasked(bm);
    ASSERT_EQ(image->fWidth, 8);
    EXPECT_EQ(image->At(0, 0), 20);
    EXPECT_EQ(image->At(7, 0), 3);
    EXPECT_EQ(image->fColorTable->size(), bm->fColorTable->size());

    TBitmapPtr plain = Filled(16, 1, 3);
    // The same pointer comes back, not a copy, when no layout is recognised.
    EXPECT_EQ(SpriteLayoutToMasked(plain), plain);
    EXPECT_EQ(SpriteLayoutToMasked(nullptr), nullptr);
}

TEST(ImageMaskLayout, MaskHalfMakesPixelsTransparent) {
    TBitmapPtr bm = Filled(4, 1, 0, std::make_shared<TPalette>(TPalette{0xFF0000FFu, 0xFF00FF00u}));
    bm->At(0, 0) = 1;
    bm->At(1, 0) = 1;
    // Column 3 is the second column of the mask half, so it masks image pixel 1.
    bm->At(3, 0) = 15;
    TBitmapPtr masked = ImageMaskToMasked(bm);
    ASSERT_EQ(masked->fWidth, 2);
    EXPECT_EQ(masked->At(0, 0), 1);
    EXPECT_EQ(masked->At(1, 0), 17);
    // Entries the short palette did not have, and their copies 16 places up, are expected to be 0.
    TPalette expected(32, 0);
    expected[0] = 0xFF0000FFu;
    expected[1] = 0xFF00FF00u;
    expected[16] = 0x0000FFu;
    expected[17] = 0x00FF00u;
    EXPECT_EQ(*masked->fColorTable, expected);

    TBitmapPtr notLayout = Filled(4, 1, 3);
    EXPECT_EQ(ImageMaskToMasked(notLayout), notLayout);
    EXPECT_EQ(ImageMaskToMasked(nullptr), nullptr);
}

TEST(PaletteExtension, LeavesLongTablesAlone) {
    // A table that already has 32 entries or more is left as it is, since its upper entries may
    // hold colours in use.
    TPalette table(40, 0xFF010203u);
    ExtendPaletteTo32(table);
    EXPECT_EQ(table, TPalette(40, 0xFF010203u));
    TPalette shortTable(20, 0xFFABCDEFu);
    ExtendPaletteTo32(shortTable);
    ASSERT_EQ(shortTable.size(), 32u);
    EXPECT_EQ(shortTable[15], 0xFFABCDEFu);
    // The table had an opaque entry 19, but 16 to 31 are rewritten from 0 to 15, so the copy of
    // entry 3 without alpha replaces it.
    EXPECT_EQ(shortTable[19], 0xABCDEFu);
    EXPECT_EQ(shortTable[31], 0xABCDEFu);
}

}  // namespace
}  // namespace tavok
