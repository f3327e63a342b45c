/*
 * Checks the PNG reader and writer with fixture files, with files assembled in memory and with
 * files the writer has just made. TPNGBuilder makes the assembled ones: its calls append to one
 * byte vector and return the builder, so chunks stand in the file in call order, even where that
 * order is wrong on purpose, and End closes the file and gives out its bytes. LoadPNGBytes and
 * SavedPNG put streams around such bytes, so a round trip needs no disk. Bad input is tried both
 * on LoadPNG alone, which may return null, throw or give a partial picture, and on the loader
 * chain, which reports damage.
 */
#include <zlib.h>

#include "core/palettes.h"
#include "imagefiles/png_file.h"
#include "image_test_util.h"
#include "platform/message.h"
#include "support/damaged_images.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok::testing {
namespace {

// Highest byte first, as PNG stores its numbers: 0x49484452 becomes 49 48 44 52.
void PutBE(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// A PNG put together chunk by chunk.
class TPNGBuilder {
public:
    TPNGBuilder() { fBytes.assign(PNGSignature.begin(), PNGSignature.end()); }

    // The length counts the data alone, while the CRC covers the type and the data. Taking an
    // array of five characters makes the compiler accept only four-letter literals; the closing
    // null is not copied.
    TPNGBuilder& Chunk(const char (&type)[5], const std::vector<uint8_t>& data) {
        PutBE(fBytes, uint32_t(data.size()));
        // An index and not a pointer, since the inserts below may move the vector's memory.
        const size_t typeAt = fBytes.size();
        fBytes.insert(fBytes.end(), type, type + 4);
        fBytes.insert(fBytes.end(), data.begin(), data.end());
        PutBE(fBytes, uint32_t(crc32(0, fBytes.data() + typeAt, uInt(4 + data.size()))));
        return *this;
    }
    TPNGBuilder& Header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0) {
        std::vector<uint8_t> data;
        PutBE(data, width);
        PutBE(data, height);
        // The two zeros are the compression and filter methods, the only values PNG defines.
        // Nothing is checked here, so tests can also write headers that a reader must refuse.
        data.insert(data.end(), {depth, colourType, 0, 0, interlace});
        return Chunk("IHDR", data);
    }
    // The scanlines as a zlib stream; level 0 stores them as they are.
    TPNGBuilder& Image(const std::vector<uint8_t>& scanlines, int level = Z_DEFAULT_COMPRESSION) {
        // The caller puts the filter type byte in front of each row; nothing adds it here.
        uLongf length = compressBound(uLong(scanlines.size()));
        std::vector<uint8_t> packed(length);
        compress2(packed.data(), &length, scanlines.data(), uLong(scanlines.size()), level);
        // compress2 took length as the room available and set it to the bytes used, so this cuts
        // off the unused tail.
        packed.resize(length);
        return Chunk("IDAT", packed);
    }
    // Returns a copy of the bytes, which therefore outlive a builder that was only a temporary in
    // the calling expression.
    std::vector<uint8_t> End() { return Chunk("IEND", {}).fBytes; }

private:
    std::vector<uint8_t> fBytes;
};

TBitmapPtr LoadPNGBytes(const std::vector<uint8_t>& bytes) {
    // The stream stays in a local variable because the TUrl is made from a reference to it and it
    // must live until the load is done.
    auto stream = MemoryStreamOf(bytes);
    return LoadPNG(TUrl(*stream));
}

std::vector<uint8_t> SavedPNG(const TBitmapPtr& bitmap, bool transparency) {
    return WrittenBytes([&](TStream& s) { SavePNG(bitmap, TUrl(s), transparency); });
}

using PNGTest = ImageFilesTest;

TEST_F(PNGTest, ReadsEveryFilterTypeOfAnotherTool) {
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        TBitmapPtr bitmap = LoadPNG(FixturePath("netpbm_grey8_filter" + std::to_string(kind) + ".png"));
        ASSERT_TRUE(bitmap);
        // In 13 x 7 pixels the pattern peaks at 12 + 12 + 24 = 48, so with 256 levels it never
        // wraps and each sample is the plain sum.
        ExpectPatternIndices(*bitmap, 13, 7, 256);
        EXPECT_EQ(*bitmap->fColorTable, *DefaultVGAPalette());  // the 256 grey levels
    }
    TBitmapPtr packed = LoadPNG(FixturePath("netpbm_palette4_paeth.png"));
    ASSERT_TRUE(packed);
    ExpectPatternColours(*packed, 13, 7, 16);
}

// A greyscale picture's table holds its 2^depth levels from black to white, so it shows and
// converts as grey instead of black; the samples stay the pixel values.
TEST_F(PNGTest, GreyscaleTableHoldsTheGreyLevelsOfItsDepth) {
    // One row: filter type 0, then one byte whose bit pairs 00 01 10 11 are the four pixels,
    // leftmost in the highest bits. The levels are v * 255 / 3, that is 0, 0x55, 0xAA and 0xFF;
    // the table entries from 4 on stay 0.
    TBitmapPtr bitmap = LoadPNGBytes(TPNGBuilder().Header(4, 1, 2, 0).Image({0, 0b00011011}).End());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{0, 1, 2, 3}));
    TPalette expected(256, 0);
    expected[0] = 0xFF000000, expected[1] = 0xFF555555, expected[2] = 0xFFAAAAAA, expected[3] = 0xFFFFFFFF;
    EXPECT_EQ(*bitmap->fColorTable, expected);
}

TEST_F(PNGTest, ReadsImageDataSplitOverSeveralChunks) {
    TBitmapPtr whole = LoadPNG(FixturePath("pil_8bit.png")), split = LoadPNG(FixturePath("split_idat_8bit.png"));
    ASSERT_TRUE(whole && split);
    ExpectPatternIndices(*whole, 13, 7, 256);
    ExpectPatternColours(*whole, 13, 7, 256);
    // The zlib stream runs on across chunk borders, so a reader that started afresh at each IDAT
    // would differ here from the unsplit picture.
    EXPECT_EQ(split->fPixels, whole->fPixels);
    EXPECT_EQ(*split->fColorTable, *whole->fColorTable);
}

TEST_F(PNGTest, ReadsInterlacedImagesOfSmallOddSizes) {
    struct TCase {
        int width, height;
        std::vector<int> depths;
    };
    // Small sizes leave some Adam7 passes without pixels, and such passes have no bytes in the
    // data, not even filter types. Pass 2 starts at column 4, so it is empty at width 3; pass 3
    // starts at row 4, so it is empty at height 3. At 10 x 9 all seven passes have pixels.
    const TCase cases[] = {{1, 1, {1}}, {3, 5, {1, 2, 4}}, {5, 3, {1, 2, 4}}, {10, 9, {1, 2, 4, 8}}};
    for (const auto& c : cases)
        for (int depth : c.depths) {
            const std::string name = "netpbm_adam7_grey" + std::to_string(depth) + "_" + std::to_string(c.width) + "x" +
                                     std::to_string(c.height) + ".png";
            SCOPED_TRACE(name);
            TBitmapPtr bitmap = LoadPNG(FixturePath(name));
            ASSERT_TRUE(bitmap);
            ExpectPatternIndices(*bitmap, c.width, c.height, 1 << depth);
        }
    for (auto [depth, colours] : {std::pair{2, 4}, std::pair{8, 200}}) {
        TBitmapPtr bitmap = LoadPNG(FixturePath("netpbm_adam7_palette" + std::to_string(depth) + "_10x9.png"));
        ASSERT_TRUE(bitmap);
        ExpectPatternColours(*bitmap, 10, 9, colours);
    }
}

TEST_F(PNGTest, TransparencyChunkSetsTheAlphaOfItsEntries) {
    TBitmapPtr bitmap = LoadPNG(FixturePath("pil_trns.png"));
    ASSERT_TRUE(bitmap);
    ExpectPatternIndices(*bitmap, 13, 7, 16);
    const TPalette& table = *bitmap->fColorTable;
    ASSERT_GE(table.size(), 16u);
    const uint32_t alphas[] = {0, 128, 255, 64};
    // The chunk covers the first four entries and the rest must stay opaque. Alpha is checked over
    // the whole table, which may be longer than 16, but colours only for the 16 that the pattern
    // defines.
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i] >> 24, i < 4 ? alphas[i] : 0xFFu) << i;
        if (i < 16) {
            EXPECT_EQ(table[i] & 0xFFFFFF, PatternColour(int(i)) & 0xFFFFFF) << i;
        }
    }
}

TEST_F(PNGTest, RefusesOtherColourTypesAndDepths) {
    for (const char* name : {"pil_rgb.png", "pil_rgba.png", "im_grey16.png", "pil_8bit.bmp"})
        EXPECT_FALSE(LoadPNG(FixturePath(name))) << name;
    EXPECT_FALSE(LoadPNG("/nonexistent/file.png"));
    // Both headers come with enough scanline bytes for their size, so the refusal is due to the
    // depth: PNG allows 16 bits for grey but not for palette pictures, and 3 bits for neither.
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Header(2, 2, 16, 3).Image(std::vector<uint8_t>(18, 0)).End()));
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Header(2, 2, 3, 0).Image(std::vector<uint8_t>(4, 0)).End()));
}

TEST_F(PNGTest, PredictsLikeTheStandardFilters) {
    struct TCase {
        uint8_t type, left, up, upperLeft, expected;
    };
    // Type 3 averages without losing the carry: 255 and 255 give 255, where an 8-bit sum would
    // give 127. Type 4 (Paeth) takes the neighbour nearest to left + up - upperLeft: for 10, 20,
    // 15 that is 15, so upperLeft wins, and for 20, 10, 30 it is 0, so up wins with 10. Types
    // beyond 4 predict 0.
    const TCase cases[] = {
        {0, 10, 20, 30, 0},     {1, 10, 20, 30, 10},   {2, 10, 20, 30, 20},  {3, 200, 100, 0, 150},
        {3, 255, 255, 0, 255},  {4, 7, 7, 7, 7},       {4, 10, 20, 15, 15},  {4, 10, 20, 30, 10},
        {4, 30, 20, 10, 30},    {4, 20, 10, 30, 10},   {4, 0, 100, 0, 100},  {5, 10, 20, 30, 0},
        {255, 1, 2, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PNGFilterPredict(c.type, c.left, c.up, c.upperLeft), c.expected)
            << int(c.type) << " " << int(c.left) << " " << int(c.up) << " " << int(c.upperLeft);
}

TEST_F(PNGTest, RoundTripKeepsPixelsAndColours) {
    for (bool transparency : {false, true}) {
        for (auto [width, height] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{64, 3}, std::pair{3, 64}}) {
            SCOPED_TRACE(::testing::Message() << width << "x" << height << (transparency ? " with alpha" : ""));
            TBitmapPtr bitmap = PatternBitmap(width, height, 32);
            for (size_t i = 0; i < 32; ++i) (*bitmap->fColorTable)[i] = (PatternColour(int(i)) & 0x00FFFFFF) | uint32_t(i * 8) << 24;
            const std::vector<uint8_t> file = SavedPNG(bitmap, transparency);
            TBitmapPtr back = LoadPNGBytes(file);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->fPixels, bitmap->fPixels);
            // The whole table is written, not just the colours in use: the 1 x 1 picture has only
            // index 0 and still comes back with 32 entries.
            ASSERT_EQ(back->fColorTable->size(), 32u);
            for (size_t i = 0; i < 32; ++i)
                EXPECT_EQ((*back->fColorTable)[i], transparency ? (*bitmap->fColorTable)[i]
                                                                : (*bitmap->fColorTable)[i] | 0xFF000000u);
            EXPECT_EQ(SavedPNG(back, transparency), transparency ? file : SavedPNG(back, false));
        }
    }
}

TEST_F(PNGTest, PaletteCoversEveryPixelValue) {
    // The pixels are 0, 3 and 6 but the table has 2 colours. The saved palette must reach index 6,
    // so it has 7 entries: the two given ones, then opaque black.
    TBitmapPtr bitmap = MakeBitmap(3, 1, 2, [](int x, int) { return x * 3; });
    TBitmapPtr back = LoadPNGBytes(SavedPNG(bitmap, false));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fPixels, bitmap->fPixels);
    ASSERT_EQ(back->fColorTable->size(), 7u);
    EXPECT_EQ((*back->fColorTable)[1], PatternColour(1));
    EXPECT_EQ((*back->fColorTable)[6], 0xFF000000u);
}

TEST_F(PNGTest, SavingToAPlaceThatCannotBeCreatedIsAnError) {
    TempDir dir;
    // The directory "missing" is never made, so the file cannot be opened; the message must name
    // the full path.
    const std::string target = dir.File("missing/x.png");
    EXPECT_EQ(testing::ThrownMessage([&] { SavePNG(PatternBitmap(2, 2, 16), target, false); }),
              "cannot open " + target);
    SavePNG(PatternBitmap(5, 4, 16), dir.File("x.png"), false);
    EXPECT_TRUE(IsPNG(dir.File("x.png")));
    TBitmapPtr back = LoadPNG(dir.File("x.png"));
    ASSERT_TRUE(back);
    ExpectPatternIndices(*back, 5, 4, 16);
}

TEST_F(PNGTest, ChunksAroundTheHeader) {
    // Two rows of filter type 0 and two pixels each: 1 2 and 3 4.
    const std::vector<uint8_t> rows = {0, 1, 2, 0, 3, 4};
    TBitmapPtr textFirst =
        LoadPNGBytes(TPNGBuilder().Chunk("tEXt", {'a', 0, 'b'}).Header(2, 2, 8, 3).Image(rows).End());
    ASSERT_TRUE(textFirst);
    EXPECT_EQ(textFirst->fPixels, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(*textFirst->fColorTable, TPalette(256, 0));  // no palette: the empty table of Init
    // A text chunk ahead of the header is passed over, but a palette or transparency chunk there
    // makes the file unreadable.
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Chunk("PLTE", {1, 2, 3}).Header(2, 2, 8, 3).Image(rows).End()));
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Chunk("tRNS", {1}).Header(2, 2, 8, 3).Image(rows).End()));
}

TEST_F(PNGTest, OnlyTheFirstRunOfImageChunksIsDecoded) {
    // The second run would fill the picture with 9, so any of its bytes that got through would
    // show.
    const std::vector<uint8_t> first = {0, 1, 2, 0, 3, 4}, second = {0, 9, 9, 0, 9, 9};
    TBitmapPtr bitmap =
        LoadPNGBytes(TPNGBuilder().Header(2, 2, 8, 3).Image(first).Chunk("tEXt", {'x'}).Image(second).End());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(PNGTest, DamagedFilesFailCleanly) {
    std::vector<uint8_t> file = FixtureBytes("pil_8bit.png");
    EXPECT_FALSE(LoadPNGBytes(std::vector<uint8_t>(file.begin(), file.begin() + 8)));  // no chunk at all
    // With 12 bytes the file ends after the header chunk's length, with 20 inside its data. IEND
    // takes 12 bytes, so dropping 13 also takes the last CRC byte of the chunk before it. Unlike
    // the bare signature, which gives null, these cuts throw.
    for (size_t cut : {size_t(12), size_t(20), file.size() / 2, file.size() - 13}) {
        auto stream = MemoryStreamOf(std::vector<uint8_t>(file.begin(), file.begin() + cut));
        EXPECT_THROW(LoadPNG(TUrl(*stream)), TStreamReadException) << cut;
    }
    // A zlib stream cut short leaves the bytes it does not give 0.
    std::vector<uint8_t> rows(2 * 101, 7);
    // Each row is a filter type byte and 100 pixels, so the filter bytes lie at 0 and 101.
    rows[0] = rows[101] = 0;
    uLongf length = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(length);
    compress(packed.data(), &length, rows.data(), uLong(rows.size()));
    packed.resize(length / 2);
    // Chunk writes a length and CRC that fit the halved data, so only the zlib stream inside is
    // short and the load gives a picture instead of throwing.
    TBitmapPtr bitmap = LoadPNGBytes(TPNGBuilder().Header(100, 2, 8, 3).Chunk("IDAT", packed).End());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels[0], 7);
    EXPECT_EQ(bitmap->fPixels[199], 0);
}

// Each file is a damaged form of a 3 x 2 palette picture. The loader chain refuses it and marks
// it damaged, so that no other reader makes a picture of it; LoadPNG itself reads what it can.
TEST_F(PNGTest, TheChainRefusesDamagedFiles) {
    const std::vector<uint8_t> rows = {0, 0, 1, 2, 0, 2, 1, 0};
    const std::vector<uint8_t> plte = {255, 0, 0, 0, 0, 255, 255, 255, 255};
    // The deduced return type is a value, so the local builder is copied out; returning a
    // reference would leave it dangling. An empty palette leaves the PLTE chunk out.
    auto picture = [&](const std::vector<uint8_t>& scanlines, const std::vector<uint8_t>& palette) {
        TPNGBuilder builder;
        builder.Header(3, 2, 8, 3);
        if (!palette.empty()) builder.Chunk("PLTE", palette);
        return builder.Image(scanlines, 0);
    };
    const std::vector<uint8_t> whole = picture(rows, plte).End();
    // Level 0 stores the scanlines as they are: the last pixel byte lies before the Adler-32.
    std::vector<uint8_t> pixelChanged = whole;
    const testing::TPNGChunkPlace idat = testing::FindPNGChunk(whole, "IDAT");
    // Counted back from the end of the chunk: 4 bytes of CRC, 4 of Adler-32, then the last pixel.
    // It goes from 0 to 1, still a valid index, so only the checksums can tell.
    pixelChanged[idat.end - 4 - 4 - 1] = 1;
    const std::vector<uint8_t> packed = testing::PNGChunkData(whole, "IDAT");
    std::vector<uint8_t> otherAdler = packed;
    otherAdler[otherAdler.size() - 1] ^= 1;
    const std::vector<uint8_t> badFilter = {0, 0, 1, 2, 5, 2, 1, 0};
    // The palette has 3 entries, so index 3 is the first one beyond it.
    const std::vector<uint8_t> indexBeyond = {0, 0, 1, 2, 0, 2, 3, 0};
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a pixel byte changed, CRC and Adler-32 wrong", pixelChanged},
        {"a wrong Adler-32", testing::WithPNGChunkData(whole, "IDAT", otherAdler)},
        {"a zlib stream without its end",
         testing::WithPNGChunkData(whole, "IDAT", std::vector<uint8_t>(packed.begin(), packed.end() - 4))},
        {"an unknown filter type", picture(badFilter, plte).End()},
        {"a palette picture without PLTE", picture(rows, {}).End()},
        {"no IEND", testing::WithoutPNGChunk(whole, "IEND")},
        {"an index beyond the PLTE", picture(indexBeyond, plte).End()},
    };
    // The undamaged picture must load through the chain first, or the refusals below would prove
    // nothing about the damage.
    ASSERT_TRUE(LoadBitmapFile(TUrl(*MemoryStreamOf(whole))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream lives to the end of the full expression, so the read is over before
        // it goes.
        const TBitmapFile file = ReadBitmapFile(TUrl(*MemoryStreamOf(c.bytes)));
        EXPECT_FALSE(file.bitmap);
        EXPECT_TRUE(file.damaged);
        EXPECT_TRUE(LoadPNGBytes(c.bytes));
    }
}

TEST_F(PNGTest, RefusesImagesLargerThanTheFileCouldHold) {
    const std::vector<uint8_t> rows = {0, 1, 2};
    // 2^20 x 2^20 is 2^40 pixels, a product that becomes 0 in 32 bits. 40000 x 40000 at 1 bit
    // needs 5001 bytes a row, about 200 MB, from three bytes of scanlines. A width of 0 is refused
    // as well.
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Header(1 << 20, 1 << 20, 8, 3).Image(rows).End()));
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Header(40000, 40000, 1, 0).Image(rows).End()));
    EXPECT_FALSE(LoadPNGBytes(TPNGBuilder().Header(0, 5, 8, 3).Image(rows).End()));
}

TEST_F(PNGTest, SignatureAndChunkNames) {
    EXPECT_TRUE(IsPNG(FixturePath("pil_8bit.png")));
    EXPECT_FALSE(IsPNG(FixturePath("pil_8bit.bmp")));
    EXPECT_FALSE(IsPNG("/nonexistent/file.png"));
    EXPECT_FALSE(IsPNGStream(nullptr));
    EXPECT_EQ(PNGChunkTypeText(PNGChunkType("tRNS")), "tRNS");
    // The first letter goes into the highest byte: I, H, D, R are 49, 48, 44, 52.
    EXPECT_EQ(PNGChunkType("IHDR"), 0x49484452u);
}

}  // namespace
}  // namespace tavok::testing
