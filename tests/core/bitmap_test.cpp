/*
 * Exercises paletted bitmaps: creation, cropping, pasting, flipping, tile rearrangement, palette
 * changes and conversion to and from pixmaps. Most tests build a tiny bitmap, run one operation
 * and compare the whole pixel vector, so a pixel written in the wrong place fails as surely as a
 * missing one. Palettes sit behind shared pointers: comparing the pointers tells sharing from
 * copying, comparing the tables behind them tells equal contents. PasteTest runs a single body
 * over a table of clipping cases.
 */
#include "core/bitmap.h"

#include <gtest/gtest.h>

#include <numeric>

#include "core/palettes.h"

namespace tavok {
namespace {

// A bitmap whose pixels count up from start, with a small table of its own.
TBitmapPtr Counting(int width, int height, uint8_t start = 1) {
    auto bitmap = CreateBitmap(width, height, std::make_shared<TPalette>(TPalette{1, 2, 3}));
    std::iota(bitmap->fPixels.begin(), bitmap->fPixels.end(), start);
    return bitmap;
}

TEST(BitmapTest, InitGivesZeroPixelsAndA256EntryTable) {
    TMaskedBitmap bitmap;
    bitmap.Init(3, 2);
    EXPECT_EQ(bitmap.fWidth, 3);
    EXPECT_EQ(bitmap.fHeight, 2);
    EXPECT_EQ(bitmap.fColorTable->size(), 256u);
    EXPECT_EQ(bitmap.fPixels, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(bitmap.fMaskPixels, std::vector<uint8_t>(6, 0));
    // A negative width counts as 0, so no pixels are made although the height asked for is 5.
    bitmap.Init(-4, 5);
    EXPECT_EQ(bitmap.fWidth, 0);
    EXPECT_TRUE(bitmap.fPixels.empty());
}

TEST(BitmapTest, ColourTablesAreSharedOrCopiedAsEachOperationSays) {
    auto palette = std::make_shared<TPalette>(TPalette{0xFF112233, 0xFF445566});
    auto bitmap = CreateBitmap(2, 2, palette, 1);
    EXPECT_EQ(bitmap->fColorTable, palette);
    EXPECT_EQ(bitmap->XFlip()->fColorTable, palette);
    EXPECT_EQ(bitmap->YFlip()->fColorTable, palette);

    // These operations must give a table that is equal but separate, so that recolouring the
    // result leaves the source alone. MaskColor returns a pointer to the masked type and is
    // converted here because the braced list needs one element type.
    for (const TBitmapPtr& copy : {bitmap->Crop(0, 0, 1, 1), bitmap->Clone(), TBitmapPtr(bitmap->MaskColor(1))}) {
        EXPECT_NE(copy->fColorTable, palette);
        EXPECT_EQ(*copy->fColorTable, *palette);
    }
    auto fresh = PixmapToBitmap(bitmap->ToPixmap(1), *palette);
    EXPECT_NE(fresh->fColorTable, palette);

    auto other = std::make_shared<TPalette>(TPalette{0xFF445566});
    bitmap->ApplyPalette(other);
    EXPECT_EQ(bitmap->fColorTable, other);
}

TEST(BitmapTest, CreateBitmapWithoutPaletteGets256Zeros) {
    // A null pointer and a palette without entries both count as no palette.
    for (const TPalettePtr& palette : {TPalettePtr(), std::make_shared<TPalette>()}) {
        auto bitmap = CreateBitmap(2, 1, palette, 7);
        EXPECT_EQ(*bitmap->fColorTable, TPalette(256, 0));
        EXPECT_EQ(bitmap->fPixels, std::vector<uint8_t>(2, 7));
    }
}

TEST(BitmapTest, ColorOfAValueBeyondTheTableIsZero) {
    auto bitmap = CreateBitmap(1, 1, std::make_shared<TPalette>(TPalette{0xFFABCDEF}), 5);
    EXPECT_EQ(bitmap->ColorOf(0), 0xFFABCDEFu);
    // The table has only entry 0, so 5 and -1 find nothing and give 0, alpha included. The pixmap
    // made from the pixel value 5 follows the same rule.
    EXPECT_EQ(bitmap->ColorOf(5), 0u);
    EXPECT_EQ(bitmap->ColorOf(-1), 0u);
    EXPECT_EQ(bitmap->ToPixmap(1)->ReadPixel(0, 0), 0u);
}

TEST(BitmapTest, CropCopiesInsideAndZeroesOutside) {
    auto source = Counting(4, 2);  // 1 2 3 4 / 5 6 7 8
    // Asks for columns 2 to 5 of row 0. Only columns 2 and 3 exist, so 3 4 is followed by two
    // zeros, and the result keeps the requested size.
    auto crop = source->Crop(2, 0, 4, 1);
    EXPECT_EQ(crop->fWidth, 4);
    EXPECT_EQ(crop->fHeight, 1);
    EXPECT_EQ(crop->fPixels, (std::vector<uint8_t>{3, 4, 0, 0}));
    // Starts one column left of the source, in its last row. Source column 0 lands at x = 1 and
    // the second row lies below the source, so the 5 is all that is copied.
    EXPECT_EQ(source->Crop(-1, 1, 2, 2)->fPixels, (std::vector<uint8_t>{0, 5, 0, 0}));
    auto outside = source->Crop(10, 10, 2, 2);
    EXPECT_EQ(outside->fPixels, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(*outside->fColorTable, *source->fColorTable);
}

// One paste: the source rectangle, the target corner and the limit. Source values equal to the
// limit or above it are left out, so with 13 the values 11 and 12 are copied and 13 is not.
struct PasteCase {
    const char* name;
    int srcX, srcY, width, height, dstX, dstY, limit;
    std::vector<uint8_t> expected;  // the 4 x 3 target, filled with 0 before
};

class PasteTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteTest, ClipsToBothBitmaps) {
    const PasteCase& c = GetParam();
    // Values start at 11, so a copied pixel cannot be mistaken for the target's fill of 0.
    auto source = Counting(3, 3, 11);  // 11 12 13 / 14 15 16 / 17 18 19
    auto target = CreateBitmap(4, 3, nullptr);
    // Kept to show that pasting moves indices only and leaves the target's own table in place.
    auto table = target->fColorTable;
    target->Paste(source.get(), c.srcX, c.srcY, c.width, c.height, c.dstX, c.dstY, c.limit);
    EXPECT_EQ(target->fPixels, c.expected);
    EXPECT_EQ(target->fColorTable, table);
}

// Clipping must drop pixels without shifting the others. With dstX = -2, source columns 0 and 1
// fall off and 13 lands at x = 0; with srcY = -1, the first target row stays 0 and 11 12 go into
// the second. At the right edge only the current row may stop: the case with dstX = 2 still has to
// copy 14 15 from the next one. The far corner is large enough that adding two such coordinates
// would overflow an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteTest,
    ::testing::Values(
        PasteCase{"whole", 0, 0, 3, 3, 0, 0, 256, {11, 12, 13, 0, 14, 15, 16, 0, 17, 18, 19, 0}},
        PasteCase{"negativeTargetColumn", 0, 0, 3, 1, -2, 0, 256, {13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PasteCase{"negativeSourceRow", 0, -1, 2, 2, 0, 0, 256, {0, 0, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0}},
        PasteCase{"rightEdgeEndsOnlyTheRow", 0, 0, 3, 2, 2, 0, 256, {0, 0, 11, 12, 0, 0, 14, 15, 0, 0, 0, 0}},
        PasteCase{"bottomEdgeEndsThePaste", 0, 0, 3, 3, 0, 2, 256, {0, 0, 0, 0, 0, 0, 0, 0, 11, 12, 13, 0}},
        PasteCase{"sourceEdge", 2, 2, 5, 5, 0, 0, 256, {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PasteCase{"limitSkipsHighValues", 0, 0, 3, 1, 0, 0, 13, {11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PasteCase{"negativeSize", 0, 0, -3, -3, 0, 0, 256, std::vector<uint8_t>(12, 0)},
        PasteCase{"farAway", 0, 0, 3, 3, 2000000000, 2000000000, 256, std::vector<uint8_t>(12, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, PasteOfNullDoesNothing) {
    auto target = Counting(2, 2);
    target->Paste(nullptr, 0, 0, 2, 2, 0, 0);
    EXPECT_EQ(target->fPixels, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(BitmapTest, FlipsMirrorEveryFrameOfTheChain) {
    auto first = Counting(3, 1);  // 1 2 3
    // The frames differ in size, so each has to be mirrored by its own width and height, not by
    // those of the first.
    first->fNextFrame = Counting(2, 2, 5);  // 5 6 / 7 8
    auto x = first->XFlip();
    EXPECT_EQ(x->fPixels, (std::vector<uint8_t>{3, 2, 1}));
    ASSERT_TRUE(x->fNextFrame);
    EXPECT_EQ(x->fNextFrame->fPixels, (std::vector<uint8_t>{6, 5, 8, 7}));
    // A flipped frame shares the table of the frame it was made from, not that of the chain's
    // head.
    EXPECT_EQ(x->fNextFrame->fColorTable, first->fNextFrame->fColorTable);
    EXPECT_FALSE(x->fNextFrame->fNextFrame);

    auto y = first->YFlip();
    // A single row looks the same upside down; the second frame, with two rows, shows the swap.
    EXPECT_EQ(y->fPixels, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(y->fNextFrame->fPixels, (std::vector<uint8_t>{7, 8, 5, 6}));
    EXPECT_EQ(first->fPixels, (std::vector<uint8_t>{1, 2, 3}));  // the source stays
}

TEST(BitmapTest, ToPixmapWritesEntriesWithOrWithoutAlpha) {
    auto bitmap = CreateBitmap(2, 1, std::make_shared<TPalette>(TPalette{0x12345678, 0x80ABCDEF}));
    bitmap->fPixels = {0, 1};
    auto plain = bitmap->ToPixmap(0);
    EXPECT_EQ(plain->Format(), PixelFormat::RGB888);
    // Without alpha the entry's top byte 0x12 is dropped and the pixel reads back as opaque.
    EXPECT_EQ(plain->ReadPixel(0, 0), 0xFF345678u);
    auto withAlpha = bitmap->ToPixmap(1);
    EXPECT_EQ(withAlpha->Format(), PixelFormat::RGBA8888);
    EXPECT_EQ(withAlpha->ReadPixel(1, 0), 0x80ABCDEFu);
}

TEST(BitmapTest, MaskedToPixmapTurnsTheMaskIntoAlpha) {
    auto masked = CreateBitmap(2, 1, std::make_shared<TPalette>(TPalette{0x12345678}))->MaskColor(1);
    // Both pixels have index 0, so the mask alone makes them differ: 1 becomes alpha 0xFF and 0
    // becomes alpha 0. The entry's own alpha, 0x12, is not used.
    masked->fMaskPixels = {1, 0};
    // The argument makes no difference for a masked bitmap; the result has an alpha channel either
    // way.
    for (uint8_t alpha : {0, 1}) {
        auto pixmap = masked->ToPixmap(alpha);
        EXPECT_EQ(pixmap->Format(), PixelFormat::RGBA8888);
        EXPECT_EQ(pixmap->ReadPixel(0, 0), 0xFF345678u);
        EXPECT_EQ(pixmap->ReadPixel(1, 0), 0x00345678u);
    }
    masked->fMaskPixels.clear();  // a mask that is too short reads as transparent
    EXPECT_EQ(masked->ToPixmap(1)->ReadPixel(0, 0), 0x00345678u);
}

TEST(BitmapTest, MaskColorHidesOneValue) {
    auto bitmap = Counting(3, 1);
    auto masked = bitmap->MaskColor(2);
    EXPECT_EQ(masked->fPixels, bitmap->fPixels);
    // The pixel with value 2 keeps its index and is hidden only through its mask byte.
    EXPECT_EQ(masked->fMaskPixels, (std::vector<uint8_t>{1, 0, 1}));
}

TEST(BitmapTest, ReduceTo16ColorsKeeps16EntriesAndLowNibbles) {
    // The pixels are 0x1E and 0x1F. Their low four bits, 0x0E and 0x0F, remain, and the
    // three-entry table is filled up with zeros to 16.
    auto bitmap = Counting(2, 1, 0x1E);
    bitmap->ReduceTo16Colors();
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{0x0E, 0x0F}));
    TPalette expected(16, 0);
    expected[0] = 1, expected[1] = 2, expected[2] = 3;
    EXPECT_EQ(*bitmap->fColorTable, expected);
}

TEST(BitmapTest, ReduceTo6BitColorsCopiesHighBitsDown) {
    // Each colour byte keeps its top six bits and gets its two highest bits again as the two
    // lowest: 0x80 becomes 0x80 | 2 = 0x82, and 0x41 becomes 0x40 | 1 = 0x41. The alpha byte 0x12
    // stays as it is.
    auto bitmap = CreateBitmap(1, 1, std::make_shared<TPalette>(TPalette{0x12FF8041, 0xFFFFFFFF}));
    bitmap->ReduceTo6BitColors();
    EXPECT_EQ(*bitmap->fColorTable, (TPalette{0x12FF8241, 0xFFFFFFFF}));
}

TEST(BitmapTest, CloneCopiesEverythingButTheNextFrame) {
    auto masked = Counting(2, 1)->MaskColor(1);
    masked->fNextFrame = Counting(1, 1);
    auto clone = masked->Clone();
    // Clone returns the base pointer type, so only the cast can show that the masked part was
    // copied too.
    auto* maskedClone = dynamic_cast<TMaskedBitmap*>(clone.get());
    ASSERT_NE(maskedClone, nullptr);
    EXPECT_EQ(maskedClone->fMaskPixels, masked->fMaskPixels);
    EXPECT_EQ(clone->fPixels, masked->fPixels);
    EXPECT_FALSE(clone->fNextFrame);
    // The reverse case: a plain bitmap must not turn into a masked one.
    EXPECT_EQ(dynamic_cast<TMaskedBitmap*>(Counting(1, 1)->Clone().get()), nullptr);
}

// Pixel (x, y) of tile t in a strip of 16 x 16 tiles holds t, so where each tile landed shows.
TBitmapPtr TileStrip(int tiles) {
    auto strip = CreateBitmap(16, 16 * tiles, nullptr);
    for (int y = 0; y < strip->fHeight; ++y)
        for (int x = 0; x < 16; ++x) strip->At(x, y) = uint8_t(y / 16);
    return strip;
}

TEST(BitmapTest, RearrangeTilesIntoAGridAndBack) {
    auto strip = TileStrip(36);
    auto grid = strip->Clone();
    // 36 tiles in 18 columns make two rows, hence 18 * 16 = 288 by 2 * 16 = 32 pixels.
    grid->RearrangeTiles(16, 16, 18);
    EXPECT_EQ(grid->fWidth, 288);
    EXPECT_EQ(grid->fHeight, 32);
    for (int t = 0; t < 36; ++t) {
        // Tiles fill the grid row by row: tile 20 goes to column 2 of row 1, at (32, 16). Checking
        // two opposite corners shows that the whole tile arrived there.
        int x0 = (t % 18) * 16, y0 = (t / 18) * 16;
        EXPECT_EQ(grid->At(x0, y0), t);
        EXPECT_EQ(grid->At(x0 + 15, y0 + 15), t);
    }
    EXPECT_EQ(grid->At(0, 16), 18);
    // Going back to one column also tests a source that is itself a grid, since its tiles must be
    // read in the same row-by-row order.
    grid->RearrangeTiles(16, 16, 1);
    EXPECT_EQ(grid->fWidth, 16);
    EXPECT_EQ(grid->fPixels, strip->fPixels);
}

TEST(BitmapTest, RearrangeTilesKeepsRowsInsideEachTile) {
    auto grid = CreateBitmap(4, 2, nullptr);  // two 2 x 2 tiles side by side
    // Each stored row runs across both tiles: 1 2 and 5 6, then 3 4 and 7 8. Merely changing the
    // width to 2 would leave 5 6 as the second row instead of 3 4.
    grid->fPixels = {1, 2, 5, 6, 3, 4, 7, 8};
    grid->RearrangeTiles(2, 2, 1);
    EXPECT_EQ(grid->fPixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(BitmapTest, RearrangeTilesIgnoresSizesThatDoNotDivide) {
    // 35 tiles do not fill whole rows of 18, 15 does not divide the width 16, and a tile height or
    // column count of 0 cannot be divided by. Each call must leave the bitmap untouched.
    auto strip = TileStrip(35);
    auto before = strip->fPixels;
    strip->RearrangeTiles(16, 16, 18);
    strip->RearrangeTiles(15, 16, 1);
    strip->RearrangeTiles(16, 0, 1);
    strip->RearrangeTiles(16, 16, 0);
    EXPECT_EQ(strip->fWidth, 16);
    EXPECT_EQ(strip->fPixels, before);

    // No tiles at all divide evenly, so the new width of 18 * 16 is still set.
    TBitmap empty;
    empty.RearrangeTiles(16, 16, 18);
    EXPECT_EQ(empty.fWidth, 288);
    EXPECT_EQ(empty.fHeight, 0);
}

TEST(BitmapTest, ApplyPaletteReindexesToTheNearestEntry) {
    auto bitmap = CreateBitmap(4, 1, std::make_shared<TPalette>(TPalette{0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFF7F7F7F}));
    bitmap->fPixels = {0, 1, 2, 3};
    // Entries 1 and 3 are equal to force a tie. The grey 0x7F is 111 from 0x10 and 128 from 0xFF
    // in each channel, so it takes entry 1. The pixel 0x00FFFFFF takes entry 2, whose alpha
    // matches, although entry 0 has exactly its colour.
    auto palette = std::make_shared<TPalette>(TPalette{0xFFFFFFFF, 0xFF101010, 0x00F0F0F0, 0xFF101010});
    bitmap->ApplyPalette(palette);
    // alpha outweighs colour; of equal distances the first entry wins
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{1, 0, 2, 1}));
    EXPECT_EQ(bitmap->fColorTable, palette);
}

TEST(BitmapTest, ApplyPaletteWithAnEmptyPaletteGivesZeros) {
    auto bitmap = Counting(3, 1);
    // With nothing to choose from, the pixels become 0 and the empty palette is still taken over.
    bitmap->ApplyPalette(std::make_shared<TPalette>());
    EXPECT_EQ(bitmap->fPixels, std::vector<uint8_t>(3, 0));
    EXPECT_TRUE(bitmap->fColorTable->empty());
}

TEST(BitmapTest, ReplaceColorAndPaletteIsEmpty) {
    auto bitmap = Counting(3, 1);
    bitmap->fPixels = {2, 1, 2};
    bitmap->ReplaceColor(2, 9);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{9, 1, 9}));
    EXPECT_FALSE(bitmap->PaletteIsEmpty());
    // A table fresh from NewPalette(4) counts as empty just like one without entries, while the
    // table 1 2 3 above does not.
    bitmap->fColorTable = NewPalette(4);
    EXPECT_TRUE(bitmap->PaletteIsEmpty());
    bitmap->fColorTable = NewPalette(0);
    EXPECT_TRUE(bitmap->PaletteIsEmpty());
}

TEST(BitmapTest, PixmapToBitmapFindsNearestByAllFourBytes) {
    auto pixmap = std::make_shared<TPixmap>(4, 1, PixelFormat::RGBA8888);
    pixmap->WritePixel(0, 0, 0x00000000);  // distance 1019 and more: nothing qualifies
    pixmap->WritePixel(1, 0, 0x7FFFFFFE);  // alpha 0x7F: hidden
    pixmap->WritePixel(2, 0, 0x80FFFFFF);  // alpha 0x80: shown
    pixmap->WritePixel(3, 0, 0xFFFFFFFF);  // the first exact match ends the search
    // The distance is the sum of the four byte differences. From 0x00000000 it is 3 * 255 + 254 =
    // 1019 to entry 1 and 1020 to the others, so index 0 there is a fallback, not a match.
    // 0x7FFFFFFE is 128 from entry 1 and 129 from entry 0.
    TPalette white{0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    auto bitmap = PixmapToBitmap(pixmap, white);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(bitmap->fMaskPixels, (std::vector<uint8_t>{0, 0, 1, 1}));
    EXPECT_EQ(*bitmap->fColorTable, white);
    EXPECT_EQ(PixmapToBitmap(nullptr, white), nullptr);
}

TEST(BitmapTest, NearestColorIndexIgnoresAlpha) {
    // Entries 1 and 2 differ in alpha alone. A search that counted alpha would pick entry 2 for
    // 0x00FF0000; ignoring it makes a tie, which the lower index wins.
    TPalette palette{0xFF000000, 0xFFFF0000, 0x00FF0000};
    EXPECT_EQ(NearestColorIndex(0x00FF0000, palette), 1);
    EXPECT_EQ(NearestColorIndex(0xFFF00000, palette), 1);
    EXPECT_EQ(NearestColorIndex(0xFF123456, {}), 0);
    EXPECT_EQ(NearestColorIndex(0xFF0000FF, *DefaultEGAPalette()), 1);
    EXPECT_EQ(NearestColorIndex(0xFF000000, {0xFF000010, 0xFF100000}), 0);  // first of equals
}

TEST(BitmapTest, InconsistentFieldsAreNeverWalkedPast) {
    auto broken = Counting(4, 4);
    // The fields still claim 4 x 4 pixels, but three are stored, less than one row. Pasting from
    // or into such a bitmap must change nothing.
    broken->fPixels.resize(3);
    auto target = CreateBitmap(4, 4, nullptr, 9);
    target->Paste(broken.get(), 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(target->fPixels, std::vector<uint8_t>(16, 9));
    broken->Paste(target.get(), 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(broken->fPixels.size(), 3u);
    // Even pixel (0, 0), which is stored, comes out as 0.
    EXPECT_EQ(broken->ToPixmap(1)->ReadPixel(0, 0), 0u);
    broken->RearrangeTiles(2, 2, 1);
    // Tiles of 2 x 2 in one column would make a sound 4 x 4 bitmap 2 wide; the old width shows
    // that the call was refused.
    EXPECT_EQ(broken->fWidth, 4);
}

}  // namespace
}  // namespace tavok
