/*
 * Tests reading and writing of BMP files through the indexed reader, the pixmap reader and the
 * loader chain. Input comes from fixtures made by other tools, from files the writer has just
 * produced, and from small files that BuildBMP assembles out of TBMPFields, often with one field
 * patched afterwards. The indexed reader reports through its return value and through
 * BMPLastError, which holds the result of the latest call and so must be checked before the next
 * load. BMPTest also collects the notices shown during a test, which lets the tests tell silent
 * refusals from announced ones.
 */
#include <array>
#include <cstring>

#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "image_test_util.h"
#include "platform/message.h"
#include "platform/notices.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok::testing {
namespace {

// Appends the low byte first, as BMP stores its numbers: 0x436 in 4 bytes becomes 36 04 00 00.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// A BMP with a 40-byte header, a table of `colours` pattern colours and the given pixel data.
struct TBMPFields {
    // The default size needs no padding, since 4 pixels of 8 bits fill a 4-byte row. Eight bytes
    // of data then make a complete picture.
    int width = 4, height = 2, bits = 8;
    uint32_t compression = 0;
    int colours = 16;
    // This is just the number written into the size field. BuildBMP lays out 40 header bytes
    // whatever it says, so another value gives a header that contradicts the layout.
    int32_t headerSize = 40;
    int planes = 1;
    // Stores the height as a negative number. The rows in data are not reordered, so a test has to
    // supply them in the matching order.
    bool topDown = false;
    // Goes into the file as it stands, so rows must already contain their padding and run-length
    // data its end code.
    std::vector<uint8_t> data;
};

std::vector<uint8_t> BuildBMP(const TBMPFields& s) {
    std::vector<uint8_t> out = {'B', 'M'};
    // File header, info header and table come before the pixels: with 16 colours the offset is 14
    // + 40 + 64 = 118.
    const uint32_t offset = 14 + 40 + 4 * s.colours;
    PutLE(out, offset + uint32_t(s.data.size()), 4);
    PutLE(out, 0, 4);
    PutLE(out, offset, 4);
    PutLE(out, uint32_t(s.headerSize), 4);
    PutLE(out, uint32_t(s.width), 4);
    // A height of -2 is written in two's complement as 0xFFFFFFFE.
    PutLE(out, uint32_t(s.topDown ? -s.height : s.height), 4);
    PutLE(out, s.planes, 2);
    PutLE(out, s.bits, 2);
    PutLE(out, s.compression, 4);
    // Image size and the two resolutions stay 0. They still have to be written, because they put
    // the colour count at byte 46 and the table at byte 54.
    for (int i = 0; i < 3; ++i) PutLE(out, 0, 4);
    PutLE(out, uint32_t(s.colours), 4);
    PutLE(out, 0, 4);
    // Little-endian order turns 0xRRGGBB into blue, green, red and a zero fourth byte, which is
    // the layout of a table entry.
    for (int i = 0; i < s.colours; ++i) PutLE(out, PatternColour(i) & 0xFFFFFF, 4);
    out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

TBitmapPtr LoadBMPBytes(const std::vector<uint8_t>& bytes) {
    // The stream is a local variable so that it outlives the URL that refers to it.
    auto stream = MemoryStreamOf(bytes);
    return LoadBMP(TUrl(*stream));
}

std::vector<uint8_t> SavedBMP(const TBitmapPtr& bitmap, int bits, bool widen = false, bool topDown = false) {
    return WrittenBytes([&](TStream& s) { SaveBMP(bitmap, TUrl(s), bits, widen, topDown); });
}

// The bytes are widened before the shift: a byte of 0x80 or more shifted by 24 as a plain int
// would reach the sign bit.
uint32_t FieldLE(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The depth is the two-byte field at 28, after 14 bytes of file header and 14 bytes of info
// header.
uint16_t BitsOf(const std::vector<uint8_t>& bytes) { return uint16_t(bytes[28] | bytes[29] << 8); }

class BMPTest : public ImageFilesTest {
protected:
    void SetUp() override {
        ImageFilesTest::SetUp();
        notices = std::make_shared<TScriptedNotices>();
        scope = std::make_unique<TNoticeScope>(notices);
    }
    std::shared_ptr<TScriptedNotices> notices;
    // Declared after notices, so it is destroyed first and the scope ends while the fixture still
    // holds the object it was given.
    std::unique_ptr<TNoticeScope> scope;
};

struct TIndexedFixture {
    const char* name;
    int colours;
    bool sameIndices;  // the tool kept the palette order
};

TEST_F(BMPTest, ReadsIndexedFilesOfOtherTools) {
    const TIndexedFixture fixtures[] = {
        {"pil_8bit.bmp", 256, true},       {"hand_topdown_8bit.bmp", 256, true}, {"hand_rle4.bmp", 16, true},
        {"im_1bit.bmp", 2, false},         {"netpbm_4bit.bmp", 16, false},
        {"netpbm_os2_8bit.bmp", 16, false}, {"im_rle8.bmp", 200, false},          {"im_v5_8bit.bmp", 200, false},
        {"im_v4_8bit.bmp", 200, false},    {"im_v5_rle8.bmp", 200, false},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        TBitmapPtr bitmap = LoadBMP(FixturePath(f.name));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(BMPLastError(), BMP_OK);
        // Colours are compared for all fixtures, since a tool may sort its palette and renumber
        // the pixels without changing the picture. Indices are compared just where the order was
        // kept.
        ExpectPatternColours(*bitmap, 13, 7, f.colours);
        if (f.sameIndices) ExpectPatternIndices(*bitmap, 13, 7, f.colours);
    }
    EXPECT_TRUE(notices->calls.empty());
}

TEST_F(BMPTest, IndexedReaderRefusesDeepColourWithItsCode) {
    for (const char* name : {"pil_24bit.bmp", "im_v4_rgb565.bmp", "pil_32bit.bmp"}) {
        EXPECT_FALSE(LoadBMP(FixturePath(name))) << name;
        // A depth the indexed reader does not handle has a code of its own, which sets it apart
        // from a broken file, reported as BMP_FAILED.
        EXPECT_EQ(BMPLastError(), BMP_UNSUPPORTED_BITS) << name;
    }
}

struct TPixmapFixture {
    const char* name;
    int colours;
    int tolerance;     // per channel, for files that keep fewer bits of colour
    bool patternAlpha;  // alpha is AlphaAt(x, y); otherwise opaque
};

TEST_F(BMPTest, PixmapLoaderReadsEveryDepthAndHeaderOfOtherTools) {
    const TPixmapFixture fixtures[] = {
        {"pil_24bit.bmp", 64, 0, false},      {"im_v5_24bit.bmp", 64, 0, false},  {"im_v4_rgb565.bmp", 64, 8, false},
        {"hand_rgb555.bmp", 64, 8, false},    {"pil_32bit.bmp", 64, 0, false},    {"pil_32bit_alpha.bmp", 64, 0, true},
        {"im_v5_argb32.bmp", 64, 0, true},    {"im_v5_8bit.bmp", 200, 0, false},  {"im_v4_8bit.bmp", 200, 0, false},
        {"netpbm_os2_8bit.bmp", 16, 0, false}, {"im_1bit.bmp", 2, 0, false},       {"netpbm_4bit.bmp", 16, 0, false},
        {"hand_topdown_8bit.bmp", 256, 0, false},
    };
    TPixmapLoaderBMP2 loader;
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        auto stream = MemoryStreamOf(FixtureBytes(f.name));
        TPixmapPtr pixmap = loader.LoadPixmap(*stream);
        ASSERT_TRUE(pixmap);
        ASSERT_EQ(pixmap->Width(), 13);
        ASSERT_EQ(pixmap->Height(), 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const uint32_t got = pixmap->ReadPixel(x, y), want = PatternColour(Pattern(x, y, f.colours));
                const uint32_t alpha = f.patternAlpha ? uint32_t(AlphaAt(x, y)) : 0xFFu;
                ASSERT_EQ(got >> 24, alpha) << x << "," << y;
                if (alpha == 0) continue;  // some tools clear the colour of invisible pixels
                // Channels are compared one by one so that the tolerance applies to each. A 5-bit
                // channel has 32 levels, about 8 apart on the 8-bit scale, which is why the 555
                // and 565 files are allowed a difference of 8.
                for (int shift = 0; shift < 24; shift += 8)
                    ASSERT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), f.tolerance) << x << "," << y;
            }
    }
}

TEST_F(BMPTest, RunLengthFilesReachPixmapsThroughTheIndexedReader) {
    auto stream = MemoryStreamOf(FixtureBytes("im_v5_rle8.bmp"));
    // The pixmap reader declines run-length data, yet LoadPixmap below succeeds on the same file,
    // so the indexed reader has to stay reachable as a second route.
    EXPECT_FALSE(TPixmapLoaderBMP2().LoadPixmap(*stream));
    TPixmapPtr pixmap = LoadPixmap(FixturePath("im_v5_rle8.bmp"));
    ASSERT_TRUE(pixmap);
    // Setting the alpha bits on the value read limits this check to the colour.
    EXPECT_EQ(pixmap->ReadPixel(5, 3) | 0xFF000000u, PatternColour(Pattern(5, 3, 200)));
}

TEST_F(BMPTest, RoundTripKeepsPixelsAtRowBoundaries) {
    for (int bits : {1, 4, 8}) {
        // Rows are padded to multiples of 4 bytes, and these widths lie on both sides of the
        // limits. At 1 bit, 32 pixels fill 4 bytes and 33 need 8; at 4 bits the step is from 8 to
        // 9 pixels, at 8 bits from 4 to 5.
        for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
            for (bool topDown : {false, true}) {
                SCOPED_TRACE(::testing::Message() << bits << " bits, width " << width << (topDown ? " top-down" : ""));
                const int colours = 1 << bits;
                TBitmapPtr original = PatternBitmap(width, 3, colours);
                const std::vector<uint8_t> file = SavedBMP(original, bits, false, topDown);
                // The size field at byte 2 has to count the whole file, padding included.
                EXPECT_EQ(FieldLE(file, 2), file.size());
                // For 4 bits this is 54 + 4 * 16 = 118, where the pixels follow the table without
                // a gap.
                EXPECT_EQ(FieldLE(file, 10), 54u + 4 * colours);
                TBitmapPtr back = LoadBMPBytes(file);
                ASSERT_TRUE(back);
                EXPECT_EQ(back->fPixels, original->fPixels);
                EXPECT_EQ(*back->fColorTable, *original->fColorTable);
                // Saving the loaded bitmap again must give identical bytes, which also covers
                // parts the reader does not return, such as padding.
                EXPECT_EQ(SavedBMP(back, bits, false, topDown), file);
            }
        }
    }
}

TEST_F(BMPTest, WritesOneBitRowsFromTheTopBit) {
    TBitmapPtr bitmap = MakeBitmap(3, 1, 2, [](int x, int) { return x == 1 ? 0 : 1; });
    const std::vector<uint8_t> file = SavedBMP(bitmap, 1);
    ASSERT_EQ(file.size(), 54u + 8 + 4);
    // The pixels 1, 0, 1 fill the byte from its highest bit down. It lies at 62, behind 54 header
    // bytes and two table entries of 4 bytes.
    EXPECT_EQ(file[62], 0b10100000);
    // One byte holds the three pixels, and the other three pad the row to 4 bytes and have to be
    // zero.
    EXPECT_EQ(file[63] | file[64] | file[65], 0);
}

struct TWidening {
    int bits;
    bool widen;
    int pixel;  // the value of one pixel, the others are 0
    int tableSize;
    int writtenBits;
    int writtenColours;
    // Differs from pixel when the value was cut to the depth.
    int readBack;
};

TEST_F(BMPTest, WidensOnlyWhenAPixelIsBeyondTheDepth) {
    // With widening, 20 does not fit in 4 bits and the file gets 8; without it the low four bits
    // remain, 20 & 15 = 4. A requested depth of 2 is written as 1 bit if the pixels allow it and
    // as 8 bits otherwise. Short tables matter too: pixel 200 with 16 entries gives a table of
    // 201, and pixel 5 with 4 entries gives 8 bits and 6 entries although 5 would fit in 4 bits.
    const TWidening cases[] = {
        {4, true, 15, 256, 4, 16, 15},  {4, true, 20, 256, 8, 256, 20}, {4, false, 20, 256, 4, 16, 4},
        {2, true, 1, 256, 1, 2, 1},     {2, true, 3, 256, 8, 256, 3},   {1, true, 1, 2, 1, 2, 1},
        {8, true, 200, 16, 8, 201, 200}, {4, true, 3, 4, 4, 4, 3},      {4, true, 5, 4, 8, 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, pixel " << c.pixel << ", table " << c.tableSize);
        // One deviating pixel in the second row is enough to decide the depth, so the writer has
        // to look at the whole bitmap and not just at its first row.
        TBitmapPtr bitmap = MakeBitmap(5, 2, c.tableSize, [&](int x, int y) { return x == 3 && y == 1 ? c.pixel : 0; });
        const std::vector<uint8_t> file = SavedBMP(bitmap, c.bits, c.widen);
        EXPECT_EQ(BitsOf(file), c.writtenBits);
        EXPECT_EQ(FieldLE(file, 46), uint32_t(c.writtenColours));
        TBitmapPtr back = LoadBMPBytes(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->At(3, 1), c.readBack);
        EXPECT_EQ(int(back->fColorTable->size()), c.writtenColours);
    }
}

TEST_F(BMPTest, AnEmptyColourTableIsWrittenAsOneBlackEntry) {
    TBitmapPtr bitmap = MakeBitmap(2, 2, 0, [](int, int) { return 0; });
    const std::vector<uint8_t> file = SavedBMP(bitmap, 8, true);
    // A count of 0 in this field would stand for the full table of the depth, so an empty table
    // cannot be written as 0. The one entry also covers index 0, which all the pixels use.
    EXPECT_EQ(FieldLE(file, 46), 1u);
    TBitmapPtr back = LoadBMPBytes(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->fColorTable, TPalette({0xFF000000u}));
}

TEST_F(BMPTest, SavingToAPlaceThatCannotBeCreatedIsAnError) {
    TempDir dir;
    const std::string target = dir.File("missing/folder/x.bmp");
    EXPECT_EQ(testing::ThrownMessage([&] { SaveBMP(PatternBitmap(2, 2, 16), target, 4); }), "cannot open " + target);
    // The same target threw just before, so a null bitmap has to be dropped before the writer
    // tries to open anything.
    EXPECT_NO_THROW(SaveBMP(nullptr, target, 4));
}

TEST_F(BMPTest, SavesToAPathAndReadsItBack) {
    TempDir dir;
    TBitmapPtr bitmap = PatternBitmap(9, 4, 16);
    SaveBMP(bitmap, dir.File("p.bmp"), 4);
    TBitmapPtr back = LoadBMP(dir.File("p.bmp"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fPixels, bitmap->fPixels);
    EXPECT_TRUE(IsBMP(dir.File("p.bmp")));
}

TEST_F(BMPTest, ColourTableLengthFollowsColoursUsed) {
    TBMPFields fields;
    fields.bits = 4;
    fields.colours = 5;
    // Each row has two bytes of pixels and two of padding, bottom row first: 0x04 0x12 is 0, 4, 1,
    // 2 and 0x34 0x00 is 3, 4, 0, 0. The expected pixels list the top row first.
    fields.data = {0x04, 0x12, 0, 0, 0x34, 0x00, 0, 0};
    TBitmapPtr bitmap = LoadBMPBytes(BuildBMP(fields));
    ASSERT_TRUE(bitmap);
    // The count in the header decides, not the 16 entries that 4 bits could address.
    EXPECT_EQ(bitmap->fColorTable->size(), 5u);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{3, 4, 0, 0, 0, 4, 1, 2}));
    EXPECT_EQ((*bitmap->fColorTable)[4], PatternColour(4));
}

// A table that covers fewer values than the bitmap holds is written with black entries up to
// the highest, so that the file reads back.
TEST_F(BMPTest, TheTableWrittenCoversEveryPixelValue) {
    // The pixels are 0, 3 and 6, but the table has two entries. The writer must add entries 2 to
    // 6, seven in all, since the reader refuses a pixel beyond the table.
    TBitmapPtr bitmap = MakeBitmap(3, 1, 2, [](int x, int) { return x * 3; });
    const std::vector<uint8_t> file = SavedBMP(bitmap, 4);
    EXPECT_EQ(FieldLE(file, 46), 7u);
    TBitmapPtr back = LoadBMPBytes(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fPixels, bitmap->fPixels);
    EXPECT_EQ((*back->fColorTable)[1], PatternColour(1));
    EXPECT_EQ((*back->fColorTable)[6], 0xFF000000u);
}

// The fourth byte of an entry is reserved: a colour's alpha is not written into it.
TEST_F(BMPTest, TheColourTableHoldsZeroInEveryEntrysFourthByte) {
    TBitmapPtr bitmap = MakeBitmap(4, 1, 4, [](int x, int) { return x; });
    *bitmap->fColorTable = {0xFF123456u, 0x80ABCDEFu, 0x00FFFFFFu, 0x01000000u};
    const std::vector<uint8_t> file = SavedBMP(bitmap, 8);
    ASSERT_EQ(FieldLE(file, 46), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // For example 0x80ABCDEF must be stored as 0x00ABCDEF: the colour is kept and the alpha
        // dropped.
        EXPECT_EQ(FieldLE(file, 54 + 4 * i), (*bitmap->fColorTable)[i] & 0xFFFFFF) << i;
        EXPECT_EQ(file[54 + 4 * i + 3], 0) << i;
    }
}

TEST_F(BMPTest, PositiveAndNegativeHeightsGiveTheSameBitmap) {
    TBMPFields bottomUp;
    // With a positive height the first stored row is the bottom one, so 5 to 8 come first here and
    // last in the bitmap.
    bottomUp.data = {5, 6, 7, 8, 1, 2, 3, 4};
    TBMPFields topDown = bottomUp;
    topDown.topDown = true;
    topDown.data = {1, 2, 3, 4, 5, 6, 7, 8};
    TBitmapPtr a = LoadBMPBytes(BuildBMP(bottomUp)), b = LoadBMPBytes(BuildBMP(topDown));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->fPixels, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(a->fPixels, b->fPixels);
}

struct TRunLengthCase {
    const char* what;
    int bits;
    std::vector<uint8_t> data;
    // Listed from the top row down, although the data starts with the bottom row unless topDown is
    // set. Pixels that the data does not reach are expected to be 0.
    std::vector<uint8_t> pixels;  // of a 4 x 2 bitmap
    bool topDown = false;
};

TEST_F(BMPTest, DecodesRunLengthItems) {
    // In the first case 4 9 fills the bottom row with 9, 0 0 ends the line, 2 1 2 2 writes 1, 1,
    // 2, 2 above it and 0 1 ends the bitmap. A zero followed by 3 or more announces that many
    // literal pixels, padded to an even number of bytes: three RLE8 pixels need a pad, three RLE4
    // pixels fill two bytes and do not. An RLE4 run alternates two values, so 4 0x12 gives 1, 2,
    // 1, 2. A run longer than the row loses its surplus pixels and does not spill into the next
    // row.
    const TRunLengthCase cases[] = {
        {"RLE8 runs and end of lines", 8, {4, 9, 0, 0, 2, 1, 2, 2, 0, 1}, {1, 1, 2, 2, 9, 9, 9, 9}},
        {"RLE8 early end of bitmap", 8, {4, 9, 0, 1}, {0, 0, 0, 0, 9, 9, 9, 9}},
        {"RLE8 odd absolute run and its pad", 8, {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 7, 0, 1}, {7, 7, 7, 7, 1, 2, 3, 4}},
        {"RLE8 run ends at the row's last pixel", 8, {6, 5, 0, 0, 1, 3, 0, 1}, {3, 0, 0, 0, 5, 5, 5, 5}},
        {"RLE8 run ends at the row's last pixel, top-down", 8, {6, 5, 0, 1}, {5, 5, 5, 5, 0, 0, 0, 0}, true},
        {"RLE8 absolute run ends at the row's last pixel", 8, {0, 6, 1, 2, 3, 4, 5, 6, 0, 1}, {0, 0, 0, 0, 1, 2, 3, 4}},
        {"RLE4 alternating run", 4, {4, 0x12, 0, 0, 3, 0x34, 0, 1}, {3, 4, 3, 0, 1, 2, 1, 2}},
        {"RLE4 absolute run of 3, no pad", 4, {0, 3, 0x12, 0x30, 1, 0x90, 0, 0, 4, 0x55, 0, 1}, {5, 5, 5, 5, 1, 2, 3, 9}},
        {"RLE4 absolute run of 5 with a pad", 4, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, {0, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBMPFields fields;
        fields.bits = c.bits;
        // Compression 1 is RLE8 and 2 is RLE4, and each has to go with its own depth.
        fields.compression = c.bits == 8 ? 1 : 2;
        fields.data = c.data;
        fields.topDown = c.topDown;
        TBitmapPtr bitmap = LoadBMPBytes(BuildBMP(fields));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->fPixels, c.pixels);
    }
}

TEST_F(BMPTest, RunLengthDataThatEndsEarlyFailsTheRead) {
    TBMPFields fields;
    fields.compression = 1;
    // The last 2 is a run length whose colour byte is absent, so the decoder runs into the end of
    // the stream.
    fields.data = {4, 9, 0, 0, 2};
    EXPECT_THROW(LoadBMPBytes(BuildBMP(fields)), TStreamReadException);
    auto stream = MemoryStreamOf(BuildBMP(fields));
    // What LoadBMP throws must not leave the chain: here the same bytes simply give null.
    EXPECT_FALSE(LoadBitmapFile(TUrl(*stream)));
}

struct TRefusal {
    const char* what;
    // Applied to fields that describe a readable 4 x 2 picture, so the refusal can be traced to
    // this change.
    std::function<void(TBMPFields&)> change;
    int code;
};

TEST_F(BMPTest, RefusesHeadersItCannotRead) {
    // The size cases rest on arithmetic. Three rows of 4 bytes need 12 bytes where 8 exist; 2^15 *
    // 2^14 is 2^29 pixels; 60000 * 1000 pixels cannot sensibly come from 8 bytes of runs.
    // Run-length data has no fixed length, so its sizes need limits of their own. In the table
    // cases, 0x50 starts with pixel 5 while five colours end at index 4, and the last case writes
    // a third row into a bitmap of two.
    const TRefusal cases[] = {
        {"two planes", [](TBMPFields& s) { s.planes = 2; }, BMP_FAILED},
        {"24 bits", [](TBMPFields& s) { s.bits = 24; }, BMP_UNSUPPORTED_BITS},
        {"2 bits", [](TBMPFields& s) { s.bits = 2; }, BMP_UNSUPPORTED_BITS},
        {"bit fields", [](TBMPFields& s) { s.compression = 3; }, BMP_FAILED},
        {"width 0", [](TBMPFields& s) { s.width = 0; }, BMP_FAILED},
        {"negative width", [](TBMPFields& s) { s.width = -4; }, BMP_FAILED},
        {"more rows than data", [](TBMPFields& s) { s.height = 3; }, BMP_FAILED},
        {"2^28 pixels and more", [](TBMPFields& s) { s.width = 1 << 15, s.height = 1 << 14, s.compression = 1; }, BMP_FAILED},
        {"run-length image far larger than its data", [](TBMPFields& s) { s.width = 60000, s.height = 1000, s.compression = 1; },
         BMP_FAILED},
        {"RLE4 of an 8-bit picture", [](TBMPFields& s) { s.compression = 2, s.data = {4, 0x77, 0, 1}; }, BMP_FAILED},
        {"RLE8 of a 4-bit picture", [](TBMPFields& s) { s.bits = 4, s.compression = 1, s.data = {4, 7, 0, 1}; }, BMP_FAILED},
        {"JPEG compression", [](TBMPFields& s) { s.compression = 4; }, BMP_FAILED},
        {"PNG compression", [](TBMPFields& s) { s.compression = 5; }, BMP_FAILED},
        {"alpha bit fields of an 8-bit picture", [](TBMPFields& s) { s.compression = 6; }, BMP_FAILED},
        {"compression 99", [](TBMPFields& s) { s.compression = 99; }, BMP_FAILED},
        {"no planes", [](TBMPFields& s) { s.planes = 0; }, BMP_FAILED},
        {"a pixel beyond the colour table", [](TBMPFields& s) { s.colours = 32, s.data[1] = 155; }, BMP_FAILED},
        {"a 4-bit pixel beyond the colour table", [](TBMPFields& s) { s.bits = 4, s.colours = 5, s.data = {0x50, 0, 0, 0, 0, 0, 0, 0}; },
         BMP_FAILED},
        {"run-length rows beyond the height", [](TBMPFields& s) { s.compression = 1, s.data = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1}; },
         BMP_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBMPFields fields;
        fields.data = {1, 2, 3, 4, 5, 6, 7, 8};
        c.change(fields);
        EXPECT_FALSE(LoadBMPBytes(BuildBMP(fields)));
        EXPECT_EQ(BMPLastError(), c.code);
    }
    // These refusals are silent. The two that show a notice have their own test,
    // TwoRefusalsShowANotice.
    EXPECT_TRUE(notices->calls.empty());
}

// Overwrites bytes in place and does not extend the vector, so at + size must lie within it. PutLE
// is the counterpart that appends.
void PutFieldLE(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// A 16-bit BMP of one row with a 40-byte header and the red, green and blue masks after it.
std::vector<uint8_t> BitFieldsBMP(const std::vector<uint8_t>& row, const std::array<uint32_t, 3>& masks) {
    TBMPFields fields;
    fields.bits = 16;
    fields.compression = 3;
    fields.colours = 3;  // the three masks take the place of the table
    // Two bytes make a pixel. No padding is added, so the row passed in has to be a multiple of 4
    // bytes long.
    fields.width = int(row.size() / 2);
    fields.height = 1;
    fields.data = row;
    std::vector<uint8_t> bytes = BuildBMP(fields);
    // BuildBMP has written 3 here to make room for 12 bytes, which puts the pixel data at 54 + 12
    // = 66.
    PutFieldLE(bytes, 46, 0, 4);  // colours used: the masks are none
    for (size_t i = 0; i < 3; ++i) PutFieldLE(bytes, 54 + 4 * i, masks[i], 4);
    return bytes;
}

// Five bits of red at the top, six of green, five of blue.
const std::array<uint32_t, 3> kRGB565 = {0xF800, 0x07E0, 0x001F};

// Collects the pixels row by row from the top, alpha included, so two pixmaps of the same size can
// be compared in one step.
std::vector<uint32_t> ColoursOf(const TPixmap& pixmap) {
    std::vector<uint32_t> colours;
    for (int y = 0; y < pixmap.Height(); ++y)
        for (int x = 0; x < pixmap.Width(); ++x) colours.push_back(pixmap.ReadPixel(x, y));
    return colours;
}

// A file whose pixel data starts inside its headers or the colour table they declare (or whose
// table runs into its pixels) would read header bytes as pixels or pixels as colours: every
// reader refuses it, and the loader chain marks it damaged so that no other reader takes it.
// Each change keeps the rows filling the data, which is what let such files through.
TEST_F(BMPTest, PixelDataInsideTheHeadersOrTableIsRefusedByEveryReader) {
    const std::vector<uint8_t> four = SavedBMP(PatternBitmap(136, 4, 16), 4);  // table 54..118, rows of 68 bytes
    const std::vector<uint8_t> eight = FixtureBytes("pil_8bit.bmp");          // table 54..1078
    const std::vector<uint8_t> os2 = FixtureBytes("netpbm_os2_8bit.bmp");     // 3-byte entries 26..794
    const std::vector<uint8_t> deep = FixtureBytes("pil_24bit.bmp");          // data at 54
    const std::vector<uint8_t> fields = BitFieldsBMP(std::vector<uint8_t>(16, 0x5A), kRGB565);  // masks 54..66
    const struct {
        const char* what;
        // A reference, so the vectors above have to outlive the table, and each case patches a
        // copy.
        const std::vector<uint8_t>& original;
        size_t at;
        // Written to a 4-byte field. Offset 117 cuts just the last byte of the table, 17 colours
        // would end it at 122 instead of 118, and a 124-byte header ends at 138. A count of
        // 0xFFFFFFFF checks for overflow: times 4 it is 0xFFFFFFFC in 32 bits, and adding 54 wraps
        // round to 50, which would seem to lie before the pixels.
        uint32_t value;
    } cases[] = {
        {"data offset 118 set to 54", four, 10, 54},
        {"data offset 118 set to 117", four, 10, 117},
        {"colours used 16 set to 17", four, 46, 17},
        {"header size 40 set to 124", four, 14, 124},
        {"8-bit colours used 256 set to 0xFFFFFFFF", eight, 46, 0xFFFFFFFF},
        {"8-bit header size 40 set to 124", eight, 14, 124},
        {"OS/2 data offset 794 set to 791", os2, 10, 791},
        {"24-bit data offset 54 set to 40", deep, 10, 40},
        {"bit-field data offset 66 set to 58", fields, 10, 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.original;
        PutFieldLE(bytes, c.at, c.value, 4);
        EXPECT_FALSE(LoadBMPBytes(bytes));
        EXPECT_EQ(BMPLastError(), BMP_FAILED);
        // The chain must mark the file as damaged, not merely return no bitmap; otherwise another
        // reader could still take it.
        const TBitmapFile file = ReadBitmapFile(TUrl(*MemoryStreamOf(bytes)));
        EXPECT_FALSE(file.bitmap);
        EXPECT_TRUE(file.damaged);
        EXPECT_FALSE(TPixmapLoaderBMP2().LoadPixmap(*MemoryStreamOf(bytes)));
        EXPECT_FALSE(LoadPixmap(TUrl(*MemoryStreamOf(bytes))));
    }
    EXPECT_TRUE(notices->calls.empty());
}

// Pixel data may start anywhere after the table (writers leave gaps, a V5 header's colour
// profile may lie there): bytes put in front of the pixels, with the offset moved past them,
// give the same picture for every header form and depth.
TEST_F(BMPTest, PixelDataAfterAGapBehindTheTableIsRead) {
    const struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"the program's 4-bit file", SavedBMP(PatternBitmap(13, 7, 16), 4)},
        {"Pillow's 8-bit file", FixtureBytes("pil_8bit.bmp")},
        {"colours used 0", FixtureBytes("netpbm_4bit.bmp")},
        {"OS/2 header", FixtureBytes("netpbm_os2_8bit.bmp")},
        {"V4 header", FixtureBytes("im_v4_8bit.bmp")},
        {"V5 header", FixtureBytes("im_v5_8bit.bmp")},
        {"24 bits", FixtureBytes("pil_24bit.bmp")},
        {"bit fields after a 40-byte header", BitFieldsBMP({1, 2, 3, 4, 5, 6, 7, 8}, kRGB565)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t offset = FieldLE(c.file, 10);
        std::vector<uint8_t> gap = c.file;
        // Six is not a multiple of 4, so the pixel data also loses its alignment, and 0xEE bytes
        // taken for pixels would change the picture. The size field at byte 2 keeps its old value,
        // which the readers have to accept.
        gap.insert(gap.begin() + std::ptrdiff_t(offset), 6, 0xEE);
        PutFieldLE(gap, 10, uint32_t(offset + 6), 4);
        const TPixmapPtr want = TPixmapLoaderBMP2().LoadPixmap(*MemoryStreamOf(c.file));
        const TPixmapPtr got = TPixmapLoaderBMP2().LoadPixmap(*MemoryStreamOf(gap));
        ASSERT_TRUE(want && got);
        EXPECT_EQ(ColoursOf(*got), ColoursOf(*want));
        // Deeper files have no indices to compare, because the indexed reader refuses them.
        if (BitsOf(c.file) > 8) continue;
        TBitmapPtr original = LoadBMPBytes(c.file), moved = LoadBMPBytes(gap);
        ASSERT_TRUE(original && moved);
        EXPECT_EQ(moved->fPixels, original->fPixels);
        EXPECT_EQ(*moved->fColorTable, *original->fColorTable);
    }
}

// A width, height or depth other than the file's would read some of its rows, or parts of
// them, as the picture: none of the readers may take such a file.
TEST_F(BMPTest, SizesThatDoNotFitTheFileAreRefusedByEveryReader) {
    const std::vector<uint8_t> file = SavedBMP(PatternBitmap(32, 26, 16), 4);
    const std::vector<uint8_t> deep = FixtureBytes("pil_24bit.bmp");  // 13 x 7
    const struct {
        const char* what;
        const std::vector<uint8_t>& original;
        size_t at;
        uint32_t value;
        // The depth field has two bytes, the others four. The 32 x 26 file holds 26 rows of 16
        // bytes, 416 in all: height 27 would need 432, width 24 just 312 and depth 1 just 104. The
        // 24-bit file has 7 rows of 40 bytes, 13 * 3 = 39 padded to 40, while width 10 would give
        // rows of 32. Too much data is thus refused as well as too little.
        int size;
    } cases[] = {
        {"height 26 set to 1", file, 22, 1, 4},       {"height 26 set to 27", file, 22, 27, 4},
        {"width 32 set to 24", file, 18, 24, 4},      {"depth 4 set to 1", file, 28, 1, 2},
        {"24-bit height 7 set to 6", deep, 22, 6, 4}, {"24-bit width 13 set to 10", deep, 18, 10, 4},
    };
    // The unchanged file is readable, so the refusals below come from the patched field.
    ASSERT_TRUE(LoadBMPBytes(file));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.original;
        PutFieldLE(bytes, c.at, c.value, c.size);
        EXPECT_FALSE(LoadBMPBytes(bytes));
        EXPECT_FALSE(LoadBitmapFile(TUrl(*MemoryStreamOf(bytes))));
        EXPECT_FALSE(TPixmapLoaderBMP2().LoadPixmap(*MemoryStreamOf(bytes)));
        EXPECT_FALSE(LoadPixmap(TUrl(*MemoryStreamOf(bytes))));
    }
}

struct TNoticedRefusal {
    const char* what;
    std::function<void(TBMPFields&)> change;
    std::string text;
    bool serious;
};

TEST_F(BMPTest, TwoRefusalsShowANotice) {
    // Size 20 is no known header, though the bytes behind it are laid out as usual. In the second
    // case 2 1 writes two pixels, and 0 2 1 1 then asks to move the position one right and one up,
    // which the decoder does not do.
    const TNoticedRefusal cases[] = {
        {"an unknown header size", [](TBMPFields& s) { s.headerSize = 20; }, "BMP ERROR: Wrong header size!", false},
        {"a position change in run-length data",
         [](TBMPFields& s) { s.compression = 1, s.data = {2, 1, 0, 2, 1, 1, 0, 1}; },
         "An error occured while reading RLE-compressed bitmap:\n\n"
         "The pixel position needs to be changed, but I don't know how!",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the count below would include the notice of the case before.
        notices->calls.clear();
        TBMPFields fields;
        fields.data = {1, 2, 3, 4, 5, 6, 7, 8};
        c.change(fields);
        EXPECT_FALSE(LoadBMPBytes(BuildBMP(fields)));
        EXPECT_EQ(BMPLastError(), BMP_FAILED);
        ASSERT_EQ(notices->calls.size(), 1u);
        EXPECT_EQ(notices->calls[0].text, c.text);
        EXPECT_EQ(notices->calls[0].serious, c.serious);
    }
}

TEST_F(BMPTest, DataWithoutTheSignatureIsNotABitmap) {
    EXPECT_EQ(testing::ThrownMessage([&] { LoadBMPBytes(FixtureBytes("pil_8bit.png")); }), "Not a bitmap!");
    // The code must be set even though the call ended in an exception. A file that cannot be
    // opened gives null instead, as the next line shows.
    EXPECT_EQ(BMPLastError(), BMP_FAILED);
    EXPECT_FALSE(LoadBMP("/nonexistent/file.bmp"));
    EXPECT_EQ(BMPLastError(), BMP_FAILED);
}

TEST_F(BMPTest, IsBMPChecksSignatureReservedFieldAndHeaderSize) {
    EXPECT_TRUE(IsBMP(FixturePath("pil_8bit.bmp")));
    EXPECT_TRUE(IsBMP(FixturePath("netpbm_os2_8bit.bmp")));
    EXPECT_FALSE(IsBMP(FixturePath("pil_8bit.png")));
    EXPECT_FALSE(IsBMP("/nonexistent/file.bmp"));
    std::vector<uint8_t> bytes = FixtureBytes("pil_8bit.bmp");
    // Byte 6 starts the reserved field, which has to be 0. The signature and header size stay
    // valid, so this byte alone causes the refusal.
    bytes[6] = 1;
    auto stream = MemoryStreamOf(bytes);
    EXPECT_FALSE(IsBMP(TUrl(*stream)));
}

TEST_F(BMPTest, PixmapLoaderReadsBitFieldsWithAnEmptyMask) {
    // Found by fuzzing: a channel without bits made the widening loop run for ever.
    auto stream = MemoryStreamOf(BitFieldsBMP({0xFF, 0xFF, 0x00, 0xF8}, {0x7C00, 0, 0xF800}));
    TPixmapPtr pixmap = TPixmapLoaderBMP2().LoadPixmap(*stream);
    ASSERT_TRUE(pixmap);
    // All bits are set, so red and blue become 0xFF, while green has no mask bits and stays 0.
    EXPECT_EQ(pixmap->ReadPixel(0, 0), 0xFFFF00FFu);
    // The pixel is 0xF800. Red under mask 0x7C00 is 11110, and repeating its top bits to fill
    // eight gives 11110111, or 0xF7. Blue has all five of its bits set and becomes 0xFF.
    EXPECT_EQ(pixmap->ReadPixel(1, 0), 0xFFF700FFu);
}

TEST_F(BMPTest, PixmapLoaderRefusesWhatItDoesNotRead) {
    TPixmapLoaderBMP2 loader;
    auto png = MemoryStreamOf(FixtureBytes("pil_8bit.png"));
    EXPECT_FALSE(loader.LoadPixmap(*png));
    TBMPFields huge;
    huge.bits = 24;
    huge.colours = 0;
    // 100000 * 100000 pixels exceed the 32-bit range, so the size check must not be done in 32-bit
    // arithmetic. The file has no pixel data at all.
    huge.width = 100000;
    huge.height = 100000;
    auto stream = MemoryStreamOf(BuildBMP(huge));
    EXPECT_FALSE(loader.LoadPixmap(*stream));
    TBMPFields shortRows = huge;
    shortRows.width = 4;
    shortRows.height = 4;
    // Four rows of 4 * 3 = 12 bytes need 48 bytes, and 20 are present.
    shortRows.data.assign(20, 0);
    auto shortStream = MemoryStreamOf(BuildBMP(shortRows));
    EXPECT_FALSE(loader.LoadPixmap(*shortStream));
    auto tiny = MemoryStreamOf({'B'});
    // A stream too short for the signature ends in an exception, whereas the refusals above return
    // null. Callers of this loader have to expect both.
    EXPECT_THROW(loader.LoadPixmap(*tiny), TStreamReadException);
}

}  // namespace
}  // namespace tavok::testing
