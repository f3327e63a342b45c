/*
 * Builds font chunks in memory, loads them into a TxGAFont and checks the graphics type it settles
 * on, the pixels of single glyphs and the sheet of 16 by 16 glyph cells. Glyph descriptions go
 * through FontChunk, which lays out header and images, and LoadFont, which reads the result from a
 * stream. The type is worked out from how many bytes lie between the images, and GetGlyph and
 * GetFont depend on it. GetGlyphEGA and its siblings draw in their own format, so their tests need
 * no clear vote. Later tests feed in truncated or oversized data and read the log, and the last
 * one loads a real game font.
 */
#include <gtest/gtest.h>

#include "archive/egahead.h"
#include "archive/huffman.h"
#include "archive/xga_font.h"
#include "huffman_test_support.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

using testing::Bytes;

// The top byte is alpha. Comparisons cover all 32 bits, so a transparent pixel must carry exactly
// the colour bits of kClear as well.
constexpr uint32_t kClear = 0x00FF55FF, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// A font chunk: glyph images one after another from offset 770, width-0 glyphs at offset 0.
struct TGlyphSpec {
    int index;
    int width;
    Bytes image;
};

// Lays out the header little-endian: the height in bytes 0 and 1, 256 image offsets from byte 2,
// 256 widths from byte 514. Glyphs not listed keep width 0 and offset 0.
Bytes FontChunk(int height, const std::vector<TGlyphSpec>& glyphs) {
    Bytes chunk(FONT_HEADER_SIZE);
    chunk[0] = uint8_t(height);
    chunk[1] = uint8_t(height >> 8);
    for (const TGlyphSpec& g : glyphs) {
        // Taken before the image is appended, so it is the place where the image will start. The
        // first image starts at 770 (bytes 02 03); after an 8-byte image the next starts at 778.
        size_t offset = g.width ? chunk.size() : 0;
        chunk[2 + 2 * g.index] = uint8_t(offset);
        chunk[3 + 2 * g.index] = uint8_t(offset >> 8);
        chunk[514 + g.index] = uint8_t(g.width);
        chunk.insert(chunk.end(), g.image.begin(), g.image.end());
    }
    return chunk;
}

TxGAFont LoadFont(const Bytes& chunk) {
    TxGAFont font;
    font.LoadHeader(*testing::ReadOnly(chunk));
    return font;
}

// Gives all 256 glyphs the same width and image length, so that every gap between offsets tells
// the same about the type.
std::vector<TGlyphSpec> AllGlyphs(int width, int bytesPerGlyph, uint8_t fill = 0x81) {
    std::vector<TGlyphSpec> glyphs;
    for (int i = 0; i < 256; ++i) glyphs.push_back({i, width, Bytes(bytesPerGlyph, fill)});
    return glyphs;
}

TEST(FontChunk, WriterLayoutIsDetectedAsEGA) {
    TxGAFont font = LoadFont(FontChunk(8, AllGlyphs(8, 8)));
    EXPECT_EQ(font.GraphType, FONT_TYPE_EGA);
    EXPECT_EQ(font.Height, 8);
    EXPECT_EQ(font.Width, 8);
    for (int i = 1; i < 256; ++i) EXPECT_EQ(font.Offsets[i] - font.Offsets[i - 1], 8);
}

TEST(FontChunk, GraphicsTypeVote) {
    struct Case {
        const char* name;
        int width, height, bytes;
        uint8_t type;
    };
    // The byte counts are what a glyph takes in the format meant. At 12 wide, one bit a pixel
    // needs 2 bytes a row, so 6 rows take 12. At 6 wide, CGA needs 2 bytes a row for its two bits
    // a pixel, and two planes need 1 byte each: both make 10 bytes for 5 rows, so neither wins.
    const Case cases[] = {
        {"one bit, 12 wide", 12, 6, 2 * 6, FONT_TYPE_EGA},
        {"one bit, 3 wide counts for CGA", 3, 6, 6, FONT_TYPE_CGA},
        {"one byte per pixel", 9, 4, 36, FONT_TYPE_VGA},
        {"two planes, 12 wide", 12, 5, 2 * 2 * 5, FONT_TYPE_EGA_M},
        {"two bytes per row, 6 wide: CGA and two planes tie", 6, 5, 10, FONT_TYPE_NONE},
    };
    for (const Case& c : cases) {
        TxGAFont font = LoadFont(FontChunk(c.height, AllGlyphs(c.width, c.bytes)));
        EXPECT_EQ(font.GraphType, c.type) << c.name;
    }
    // Ten pixels take 2 bytes a row, so 7 rows take 14, just what lies between offset 770 and the
    // chunk end at 784.
    TxGAFont single = LoadFont(FontChunk(7, {{255, 10, Bytes(14, 0xFF)}}));  // the last glyph votes by the chunk end
    EXPECT_EQ(single.GraphType, FONT_TYPE_EGA);
}

TEST(FontChunk, NarrowEGAGlyphLeavesTheRestTransparent) {
    // Glyph 0 is there to make the font 8 wide. Glyph 1 is 5 wide, and 0xF8 sets exactly its five
    // pixels; columns 5 to 7 belong to the cell but not to the glyph.
    TxGAFont font = LoadFont(FontChunk(2, {{0, 8, Bytes(2, 0)}, {1, 5, {0xF8, 0x00}}}));
    TPixmapPtr glyph = font.GetGlyphEGA(1);
    ASSERT_EQ(glyph->Width(), 8);
    ASSERT_EQ(glyph->Height(), 2);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(glyph->ReadPixel(x, 0), x < 5 ? kWhite : kClear) << x;
        EXPECT_EQ(glyph->ReadPixel(x, 1), x < 5 ? kBlack : kClear) << x;
    }
}

TEST(FontChunk, TwoPlaneGlyphColours) {
    // One byte for each plane: pixel 0 is set in both, pixel 1 only in the second (0xC0), the rest
    // in neither, which gives the three colours checked.
    TxGAFont font = LoadFont(FontChunk(1, {{0, 8, {0x80, 0xC0}}}));
    TPixmapPtr glyph = font.GetGlyphEGA_M(0);
    EXPECT_EQ(glyph->ReadPixel(0, 0), 0xFFFFFFFF);
    EXPECT_EQ(glyph->ReadPixel(1, 0), 0xFF55FFFF);
    for (int x = 2; x < 8; ++x) EXPECT_EQ(glyph->ReadPixel(x, 0), 0xFF00AAAA);
}

TEST(FontChunk, CGAAndVGAGlyphs) {
    // Glyph 0 is packed at two bits a pixel, glyph 1 at one byte a pixel. The cell is 4 wide, so
    // column 3 lies outside the 3-wide glyph 1.
    TxGAFont font = LoadFont(FontChunk(1, {{0, 4, {0x1B}}, {1, 3, {0, 7, 0}}}));
    TPixmapPtr cga = font.GetGlyphCGA(0);  // 00 01 10 11
    const uint32_t cgaColours[] = {0xFF000000, 0xFF55FFFF, 0xFFFF55FF, 0xFFFFFFFF};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(cga->ReadPixel(x, 0), cgaColours[x]);
    TPixmapPtr vga = font.GetGlyphVGA(1);
    EXPECT_EQ(vga->ReadPixel(0, 0), kBlack);
    EXPECT_EQ(vga->ReadPixel(1, 0), kWhite);
    EXPECT_EQ(vga->ReadPixel(3, 0), kClear);
}

TEST(FontChunk, SheetPlacesEveryGlyph) {
    std::vector<TGlyphSpec> glyphs = AllGlyphs(8, 10, 0x00);
    // The new image must keep the length of 10 bytes, or the gaps between offsets would no longer
    // agree. Cell 17 covers (8, 10) to (15, 19); the two black pixels checked lie just outside it,
    // in cells 18 and 0.
    glyphs[17].image = Bytes(10, 0xFF);  // row 1, column 1
    TxGAFont font = LoadFont(FontChunk(10, glyphs));
    TPixmapPtr sheet = font.GetFont();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Width(), 128);
    EXPECT_EQ(sheet->Height(), 160);
    EXPECT_EQ(sheet->ReadPixel(8, 10), kWhite);
    EXPECT_EQ(sheet->ReadPixel(15, 19), kWhite);
    EXPECT_EQ(sheet->ReadPixel(16, 10), kBlack);
    EXPECT_EQ(sheet->ReadPixel(7, 9), kBlack);
    EXPECT_EQ(font.GetGlyph(256), nullptr);
    EXPECT_EQ(font.GetGlyph(-1), nullptr);
}

TEST(FontChunk, UndecidedTypeDrawsNoGlyphs) {
    // The 6-wide tie again, now with every bit set: any glyph drawn would turn pixel (0, 0) white.
    // The sheet itself is still made.
    TxGAFont font = LoadFont(FontChunk(5, AllGlyphs(6, 10, 0xFF)));
    ASSERT_EQ(font.GraphType, FONT_TYPE_NONE);
    EXPECT_EQ(font.GetGlyph(3), nullptr);
    TPixmapPtr sheet = font.GetFont();
    ASSERT_TRUE(sheet);
    EXPECT_NE(sheet->ReadPixel(0, 0), kWhite);
}

TEST(FontChunk, MappingRedirectsGlyphs) {
    TxGAFont font = LoadFont(FontChunk(1, {{0, 8, {0x00}}, {1, 8, {0xFF}}}));
    // A one-entry mapping sends glyph 0 to glyph 1 and has nothing to say about glyph 1.
    font.Mapping = {1};
    EXPECT_EQ(font.GetGlyphEGA(0)->ReadPixel(0, 0), kWhite);
    EXPECT_EQ(font.GetGlyphEGA(1)->ReadPixel(0, 0), kWhite);  // beyond the mapping: itself
}

using FontChunkHostile = testing::LogInTempDir;

TEST_F(FontChunkHostile, ImagesPastTheEndReadAsBackground) {
    Bytes chunk = FontChunk(4, {{0, 8, {0xFF, 0xFF}}});  // two of four rows present
    TxGAFont font = LoadFont(chunk);
    TPixmapPtr glyph = font.GetGlyphEGA(0);
    EXPECT_EQ(glyph->ReadPixel(0, 1), kWhite);
    EXPECT_EQ(glyph->ReadPixel(0, 2), kBlack);
    EXPECT_EQ(glyph->ReadPixel(7, 3), kBlack);
    // Offset 65535 lies far past the 772 bytes of the chunk, so even the first row reads as
    // background.
    font.Offsets[0] = 0xFFFF;
    EXPECT_EQ(font.GetGlyphEGA(0)->ReadPixel(0, 0), kBlack);
}

TEST_F(FontChunkHostile, HugeHeaderGivesNoSheet) {
    std::vector<TGlyphSpec> glyphs;
    // Widths without image data: the header alone asks for the huge sheet.
    for (int i = 0; i < 256; ++i) glyphs.push_back({i, 255, {}});
    TxGAFont font = LoadFont(FontChunk(0xFFFF, glyphs));
    EXPECT_EQ(font.GetFont(), nullptr);
    EXPECT_EQ(font.GetFontEGA(), nullptr);
    EXPECT_NE(LogText().find("no glyph sheet made"), std::string::npos);
}

// One wide glyph whose data is all there still asks for a sheet of 256 such cells.
TEST_F(FontChunkHostile, SheetTooLargeForMemoryGivesNoSheet) {
    // At one bit a pixel, 255 pixels take 32 bytes a row, so the image is complete. The sheet
    // would be 16 * 255 = 4080 wide and 16 * 65535 = 1048560 high.
    const int height = 0xFFFF, width = 255;
    TxGAFont font = LoadFont(FontChunk(height, {{65, width, Bytes(size_t(height) * 32, 0x81)}}));
    EXPECT_EQ(font.GetFont(), nullptr);
    EXPECT_NE(LogText().find("Font glyph sheet of 4080 x 1048560 pixels is too large; no glyph sheet made."),
              std::string::npos);
}

TEST(FontChunk, ShortChunkIsAReadError) {
    TxGAFont font;
    // One byte short of the 770-byte header. A stream that ends early throws, while a path that
    // cannot be opened leaves the font without a type.
    EXPECT_THROW(font.LoadHeader(*testing::ReadOnly(Bytes(769))), TStreamReadException);
    TxGAFont unopened;
    unopened.LoadHeader(std::string("/no/such/font"));
    EXPECT_EQ(unopened.GraphType, FONT_TYPE_NONE);
}

TEST(FontChunkRealData, KeenDreamsFontIsEGA) {
    TAVOK_REQUIRE_TESTDATA(graphPath, "keendreams/EGAGRAPH.KDR");
    TAVOK_REQUIRE_TESTDATA(headPath, "keendreams/EGAHEAD.KDR");
    TAVOK_REQUIRE_TESTDATA(dictPath, "keendreams/EGADICT.KDR");
    TEGAHEADPtr head = LoadEGAHEAD(headPath, EGAHEAD_DETECT, 0);
    Bytes graph = testing::ReadFile(graphPath);
    auto in = testing::ReadOnly(graph);
    in->Seek(head->Offsets[3]);
    TDynamicMemoryStream chunk;
    HuffDecompress(*in, chunk, LoadHuffTree(dictPath), -1);
    // Goes back to the first byte of the expanded chunk, where the header starts.
    chunk.Seek(0);
    TxGAFont font;
    font.LoadHeader(chunk);
    EXPECT_EQ(font.GraphType, FONT_TYPE_EGA);
    EXPECT_GE(font.Height, 6);
    EXPECT_LE(font.Height, 16);
    EXPECT_GT(std::count_if(font.Widths.begin(), font.Widths.end(), [](uint8_t w) { return w > 0; }), 60);
    TPixmapPtr sheet = font.GetFont();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Width(), 16 * font.Width);
    EXPECT_EQ(sheet->Height(), 16 * font.Height);
    // 'A' (65) has set pixels, the space (32) has none
    auto setPixels = [&](int glyph) {
        // Counts white pixels only, so black background and clear pixels beside a narrow glyph add
        // nothing.
        TPixmapPtr g = font.GetGlyph(glyph);
        int n = 0;
        for (int y = 0; y < g->Height(); ++y)
            for (int x = 0; x < g->Width(); ++x) n += g->ReadPixel(x, y) == kWhite;
        return n;
    };
    EXPECT_GT(setPixels('A'), 5);
    EXPECT_EQ(setPixels(' '), 0);
}

}  // namespace
}  // namespace tavok
