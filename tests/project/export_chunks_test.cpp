/*
 * Checks the bytes and chunk numbers produced when a document is written as an archive.
 * TWrittenArchive runs WriteChunks into memory with the identity dictionary and then cuts the
 * result into chunks by the returned offsets, so tests can compare plain bytes. An offset of -1
 * marks a chunk that is not stored, and one extra offset at the end gives the archive's length.
 * Normal chunks carry a 4-byte length prefix and tile chunks do not. Other tests cover refused
 * values, a target that cannot be opened and the dictionary built from byte counts.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "project/archive_export.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/null_stream.h"
#include "project/sprite.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using Bytes = std::vector<uint8_t>;

// The pixels are given row by row from the top and replace the whole buffer, so their count must
// be width x height. Without them the image is all 0.
TBitmapPtr MakeBitmap(int width, int height, const std::vector<uint8_t>& pixels = {}) {
    TBitmapPtr bm = CreateBitmap(width, height, nullptr, 0);
    if (!pixels.empty()) bm->fPixels = pixels;
    return bm;
}

// A bitmap whose pixel (x, y) is value(x, y).
template <typename F>
TBitmapPtr PaintBitmap(int width, int height, F value) {
    TBitmapPtr bm = MakeBitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bm->At(x, y) = uint8_t(value(x, y));
    return bm;
}

TExternPtr MakeExtern(const std::string& text) {
    auto ext = std::make_shared<TExtern>();
    ext->data.assign(text.begin(), text.end());
    return ext;
}

// The chunks the document writes with the identity dictionary, so coded bytes are raw bytes.
struct TWrittenArchive {
    std::vector<int32_t> offsets;
    Bytes bytes;
    std::shared_ptr<TGraphicsInfo> info = std::make_shared<TGraphicsInfo>();

    // WriteChunks fills info as it writes, and whatever it throws leaves this constructor; the
    // refusal tests rely on that.
    explicit TWrittenArchive(TGrabbedGraphics& doc) {
        TDynamicMemoryStream out;
        THuffmanStream huff;
        huff.hufftree = CreateDummyHuffTree();
        offsets = doc.WriteChunks(TUrl(out), huff, info);
        bytes = out.ToBytes();
    }

    int32_t Int(size_t at) const {
        // Chunks start at any byte, so the value is copied out rather than read through a cast
        // pointer.
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    // A normal chunk's bytes after its length prefix, checked to be exactly that long.
    Bytes Normal(int c) const {
        EXPECT_GE(offsets[c], 0);
        int32_t length = Int(size_t(offsets[c]));
        // The gap to the next stored chunk must equal prefix plus data, which catches stray or
        // missing bytes between chunks as well as a wrong prefix.
        EXPECT_EQ(NextOffset(c) - offsets[c], 4 + length) << "chunk " << c;
        return Bytes(bytes.begin() + offsets[c] + 4, bytes.begin() + offsets[c] + 4 + length);
    }
    // A tile chunk's bytes: up to the next stored chunk.
    Bytes Tile(int c) const { return Bytes(bytes.begin() + offsets[c], bytes.begin() + NextOffset(c)); }
    // Skips chunks that are not stored. The closing end offset is not negative, so the last real
    // chunk finds its end too.
    int32_t NextOffset(int c) const {
        for (size_t i = size_t(c) + 1; i < offsets.size(); ++i)
            if (offsets[i] >= 0) return offsets[i];
        return -1;
    }
};

Bytes MaskPlane(TGrabbedGraphics& doc, const TBitmap& bm) {
    TDynamicMemoryStream out;
    doc.WriteMaskPlane(out, bm);
    return out.ToBytes();
}

Bytes ColorPlanes(TGrabbedGraphics& doc, const TBitmap& bm) {
    TDynamicMemoryStream out;
    doc.WriteColorPlanes(out, bm);
    return out.ToBytes();
}

TEST(ExportPlanes, BitsFollowPixelValuesLeftmostFirst) {
    struct Case {
        int width, height;
        std::vector<uint8_t> pixels;
        Bytes mask, colors;
    };
    // In the second case, masked pixels at positions 0, 1, 2, 5 and 6 give 11100110 = 0xE6. The
    // colours left after taking off 16 are 0, 1, 15, 15, 0, 4, 0, 1, whose lowest bits read
    // 01110001 = 0x71.
    const Case cases[] = {
        // Values 0..15: plane p holds bit p of each value.
        {16, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {0x00, 0x00}, {0x55, 0x55, 0x33, 0x33, 0x0F, 0x0F, 0x00, 0xFF}},
        // Masked values mark the mask plane and give their hidden colour (value - 16).
        {8, 1, {16, 17, 31, 15, 0, 20, 16, 1}, {0xE6}, {0x71, 0x30, 0x34, 0x30}},
        // Rows top to bottom inside each plane.
        {8, 2, {15, 15, 15, 15, 15, 15, 15, 15, 16, 0, 0, 0, 0, 0, 0, 2},
         {0x00, 0x80}, {0xFF, 0x00, 0xFF, 0x01, 0xFF, 0x00, 0xFF, 0x00}},
    };
    TGrabbedGraphics doc;
    for (const Case& c : cases) {
        TBitmapPtr bm = MakeBitmap(c.width, c.height, c.pixels);
        EXPECT_EQ(MaskPlane(doc, *bm), c.mask);
        EXPECT_EQ(ColorPlanes(doc, *bm), c.colors);
    }
}

TEST(ExportInt24, WritesLowThreeBytesLowFirst) {
    // The last value needs more than 24 bits, and its top byte 0x01 is dropped without an error.
    const std::pair<int32_t, Bytes> cases[] = {
        {0, {0, 0, 0}},
        {0x123456, {0x56, 0x34, 0x12}},
        {-1, {0xFF, 0xFF, 0xFF}},
        {0x01ABCDEF, {0xEF, 0xCD, 0xAB}},
    };
    for (auto& [value, expected] : cases) {
        TDynamicMemoryStream out;
        WriteInt24(out, value);
        EXPECT_EQ(out.ToBytes(), expected) << value;
    }
}

TEST(ExportFontChunk, HeaderOffsetsWidthsAndGlyphRows) {
    TGrabbedGraphics doc;
    auto font = std::make_shared<TFont>();
    // The glyphs cover a zero-width image, a width that fits one byte per row and one that needs a
    // second byte.
    font->glyphs[0] = MakeBitmap(0, 8);
    font->glyphs[1] = PaintBitmap(5, 8, [](int, int y) { return y == 0 ? 15 : 0; });
    font->glyphs[2] = PaintBitmap(9, 8, [](int x, int) { return x == 8 ? 15 : 7; });
    doc.Fonts = {font};
    TWrittenArchive archive(doc);
    Bytes chunk = archive.Normal(0);
    // The header is 2 bytes of height, 256 two-byte offsets and 256 one-byte widths: 2 + 512 + 256
    // = 770. The widths therefore start at 514.
    ASSERT_EQ(chunk.size(), 794u);  // 770 + 8 rows x 1 byte + 8 rows x 2 bytes
    auto u16 = [&](size_t at) { return chunk[at] | chunk[at + 1] << 8; };
    EXPECT_EQ(u16(0), 8);
    // Glyph 0 has no pixels and gets offset 0, so glyph 1 is the first with data, at 770, and
    // glyph 2 follows its 8 bytes at 778.
    EXPECT_EQ(u16(2), 0);
    EXPECT_EQ(u16(4), 770);
    EXPECT_EQ(u16(6), 778);
    for (int i = 3; i < 256; ++i) EXPECT_EQ(u16(2 + 2 * i), 0) << i;
    EXPECT_EQ(chunk[514], 0);
    EXPECT_EQ(chunk[515], 5);
    EXPECT_EQ(chunk[516], 9);
    EXPECT_EQ(chunk[770], 0xF8);  // glyph 1, top row: five set pixels
    EXPECT_EQ(chunk[771], 0x00);
    EXPECT_EQ(chunk[778], 0x00);  // glyph 2: only its ninth column is set (value 7 is not)
    EXPECT_EQ(chunk[779], 0x80);
    EXPECT_EQ(archive.info->FontStart, 0);
    EXPECT_EQ(archive.info->FontCount, 1);
}

TEST(ExportFontChunk, RefusesWhatTheHeaderCannotHold) {
    TGrabbedGraphics doc;
    auto wide = std::make_shared<TFont>();
    wide->glyphs[65] = MakeBitmap(256, 4);
    // The null font still takes index 0, so the message must name font 1.
    doc.Fonts = {nullptr, wide};
    EXPECT_EQ(testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
              "Font 1: glyph 65 is 256 pixels wide, more than the 255 a font chunk can hold");

    // 255-pixel glyphs of 16 rows take 512 bytes each: glyph 127 would start at 65794.
    auto large = std::make_shared<TFont>();
    // 255 pixels need 32 bytes per row, and 32 x 16 = 512. Glyph 126 starts at 770 + 126 x 512 =
    // 65282, which still fits in 16 bits; the next one does not.
    for (auto& glyph : large->glyphs) glyph = MakeBitmap(255, 16);
    doc.Fonts = {large};
    EXPECT_EQ(testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
              "Font 0: glyph 127 would start at byte 65794, beyond the 65535 a font chunk can address");

    auto high = std::make_shared<TFont>();
    high->glyphs[3] = MakeBitmap(1, 70000);
    doc.Fonts = {high};
    EXPECT_EQ(testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
              "Font 0: its glyphs are 70000 pixels high, more than the 65535 a font chunk can hold");
}

TEST(ExportNumbering, PicturesOnly) {
    TGrabbedGraphics doc;
    doc.Pics = {MakeBitmap(8, 2), MakeBitmap(16, 1), MakeBitmap(24, 3)};
    TWrittenArchive archive(doc);
    const TGraphicsInfo& info = *archive.info;
    // The table holds two 16-bit values per picture, the width in bytes and the height in rows:
    // 8x2 becomes 1, 2.
    EXPECT_EQ(archive.Normal(0), (Bytes{1, 0, 2, 0, 2, 0, 1, 0, 3, 0, 3, 0}));
    // Three bytes per row x 3 rows x 4 colour planes.
    EXPECT_EQ(archive.Normal(3).size(), 3u * 3 * 4);
    EXPECT_EQ(info.PicInfo, 0);
    EXPECT_EQ(info.PicStart, 1);
    EXPECT_EQ(info.PicCount, 3);
    EXPECT_EQ(info.PicMInfo, 0);
    EXPECT_EQ(info.SpriteInfo, 0);
    EXPECT_EQ(info.NumChunks, 4);
    // Four chunks give five offsets, the last being the end of the archive.
    EXPECT_EQ(archive.offsets.size(), 5u);
    EXPECT_EQ(archive.offsets.back(), int32_t(archive.bytes.size()));

    // The two descriptions differ for kinds the document lacks: the writer leaves their table
    // numbers at 0, while GetGraphicsInfo gives the number the next table would have had.
    auto described = doc.GetGraphicsInfo();
    EXPECT_EQ(described->PicInfo, 0);
    EXPECT_EQ(described->PicMInfo, 1);
    EXPECT_EQ(described->SpriteInfo, 1);
    EXPECT_EQ(described->PicStart, 1);
    EXPECT_EQ(described->NumChunks, 4);
}

TEST(ExportNumbering, SpritesOnly) {
    TGrabbedGraphics doc;
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = MakeBitmap(8, 1);
    sprite->xoff = -16;
    sprite->yoff = 32;
    sprite->xl = -1;
    sprite->yl = 2;
    sprite->xh = 300;
    sprite->yh = 4;
    sprite->shifts = 4;
    doc.Sprites = {sprite};
    TWrittenArchive archive(doc);
    const TGraphicsInfo& info = *archive.info;
    // Nine 16-bit values, low byte first: width in bytes, height, xoff, yoff, xl, yl, xh, yh,
    // shifts. Negative values are two's complement, so -16 is F0 FF, and 300 is 2C 01.
    EXPECT_EQ(archive.Normal(0), (Bytes{1, 0, 1, 0, 0xF0, 0xFF, 32, 0, 0xFF, 0xFF, 2, 0, 0x2C, 1, 4, 0, 4, 0}));
    // One byte for the mask plane and one for each of the four colour planes.
    EXPECT_EQ(archive.Normal(1).size(), 5u);
    EXPECT_EQ(info.SpriteInfo, 0);
    // Kinds without entries take no chunk, so their start equals the start of the next kind.
    EXPECT_EQ(info.FontStart, 1);
    EXPECT_EQ(info.PicStart, 1);
    EXPECT_EQ(info.PicMStart, 1);
    EXPECT_EQ(info.SpriteStart, 1);
    EXPECT_EQ(info.NumChunks, 2);
}

// One entry of every kind numbers the chunks in archive order.
TEST(ExportNumbering, EveryKindInArchiveOrder) {
    // Chunks 0 to 2 are the picture, masked picture and sprite tables. All 8-pixel tiles of a set
    // share one chunk, so Tile8 takes chunk 8 alone with two tiles, whereas 16-pixel tiles take
    // one chunk each, 10 and 11.
    TGrabbedGraphics doc;
    doc.Pics = {MakeBitmap(8, 1), MakeBitmap(8, 1)};
    doc.PicMs = {MakeBitmap(8, 1)};
    doc.Sprites = {std::make_shared<TSprite>()};
    doc.Fonts = {std::make_shared<TFont>()};
    doc.Tile8 = MakeBitmap(16, 8);
    doc.Tile8M = MakeBitmap(8, 24);
    doc.Tile16 = MakeBitmap(32, 16);
    doc.Tile16M = MakeBitmap(16, 16);
    doc.Externs = {MakeExtern("a"), MakeExtern("b")};
    TWrittenArchive archive(doc);
    auto described = doc.GetGraphicsInfo();
    for (const TGraphicsInfo* info : {archive.info.get(), described.get()}) {
        EXPECT_EQ(info->FontStart, 3);
        EXPECT_EQ(info->FontMStart, 4);
        EXPECT_EQ(info->FontMCount, 0);
        EXPECT_EQ(info->PicStart, 4);
        EXPECT_EQ(info->PicMStart, 6);
        EXPECT_EQ(info->SpriteStart, 7);
        EXPECT_EQ(info->Tile8Start, 8);
        EXPECT_EQ(info->Tile8Count, 2);
        EXPECT_EQ(info->Tile8MStart, 9);
        EXPECT_EQ(info->Tile8MCount, 3);
        EXPECT_EQ(info->Tile16Start, 10);
        EXPECT_EQ(info->Tile16Count, 2);
        EXPECT_EQ(info->Tile16MStart, 12);
        EXPECT_EQ(info->Tile16MCount, 1);
        EXPECT_EQ(info->Tile32Start, 13);
        EXPECT_EQ(info->Tile32MStart, 13);
        EXPECT_EQ(info->ExternStart, 13);
        EXPECT_EQ(info->ExternCount, 2);
        EXPECT_EQ(info->NumChunks, 15);
        EXPECT_EQ(info->PicMInfo, 1);
        EXPECT_EQ(info->SpriteInfo, 2);
    }
    EXPECT_EQ(doc.numchunks, 15);
    // An 8x8 tile takes 8 bytes per plane: 32 with four colour planes, 40 with the mask plane. A
    // masked 16x16 tile takes 32 x 5 = 160.
    EXPECT_EQ(archive.Tile(8).size(), 2u * 32);
    EXPECT_EQ(archive.Tile(9).size(), 3u * 40);
    EXPECT_EQ(archive.Tile(12).size(), 160u);
    EXPECT_EQ(archive.Normal(14), (Bytes{'b'}));
}

TEST(ExportNumbering, AbsentTileSetsKeepTheirFieldsInTheWriterOnly) {
    TGrabbedGraphics doc;
    doc.Pics = {MakeBitmap(8, 1)};
    doc.Externs = {MakeExtern("x")};
    // Chunk 0 is the picture table and chunk 1 the picture, so the extern is chunk 2.
    TWrittenArchive archive(doc);
    EXPECT_EQ(archive.info->Tile8Start, 0);
    EXPECT_EQ(archive.info->Tile16MStart, 0);
    EXPECT_EQ(archive.info->ExternStart, 2);
    auto described = doc.GetGraphicsInfo();
    EXPECT_EQ(described->Tile8Start, 2);
    EXPECT_EQ(described->Tile16MStart, 2);
    EXPECT_EQ(described->Tile16MCount, 0);
}

TEST(ExportTiles, SixteenTilesAreNumberedRowByRowAndSkippedWhenUnused) {
    TGrabbedGraphics doc;
    // 288 x 32: 36 tiles, 18 per row; tile t is filled with colour t % 16, so tiles 0, 16 and 32
    // are all 0, as an import leaves the tiles an archive does not store.
    doc.Tile16 = PaintBitmap(288, 32, [](int x, int y) { return (x / 16 + 18 * (y / 16)) % 16; });
    TWrittenArchive all(doc);
    ASSERT_EQ(all.offsets.size(), 37u);
    for (int t = 0; t < 36; ++t) {
        Bytes expected = ColorPlanes(doc, *MakeBitmap(16, 16, std::vector<uint8_t>(256, uint8_t(t % 16))));
        EXPECT_EQ(all.Tile(t), expected) << "tile " << t;
    }

    doc.UsedTile16 = std::make_shared<TSet>();
    doc.UsedTile16->Init(36);
    // Tiles 16 and 32 are blank and unused, so they are skipped. Tile 20 is unused too but has
    // colour 4, so it must be written. Tile 0 is blank but marked used, so it stays.
    for (int t = 0; t < 36; ++t)
        if (t != 16 && t != 20 && t != 32) doc.UsedTile16->Add(t);
    TWrittenArchive sparse(doc);
    for (int t = 0; t < 36; ++t) EXPECT_EQ(sparse.offsets[t] == -1, t == 16 || t == 32) << "tile " << t;
    EXPECT_EQ(sparse.Tile(20), all.Tile(20)) << "a tile drawn where the archive stored none is written";
    EXPECT_EQ(sparse.Tile(21), all.Tile(21));
}

// Tiles added after the import lie beyond what the used-tile set covers and are written, also
// those below the set's capacity (a multiple of 32).
TEST(ExportTiles, TilesBeyondTheUsedSetAreWritten) {
    TGrabbedGraphics doc;
    std::vector<uint8_t> pixels(16 * 16 * 40, 0);  // all 0 up to tile 20, then transparent
    // The image is one tile wide, so each run of 256 pixels is one tile and the transparent part
    // begins exactly at tile 20.
    std::fill(pixels.begin() + 16 * 16 * 20, pixels.end(), 16);
    doc.Tile16M = MakeBitmap(16, 16 * 40, pixels);
    doc.UsedTile16M = std::make_shared<TSet>();
    // The set covers tiles 0 to 19. Tiles 1 to 19 are unused and blank, so they are skipped; tiles
    // 20 to 31 must not be mistaken for unused ones.
    doc.UsedTile16M->Init(20);
    doc.UsedTile16M->Add(0);
    TWrittenArchive archive(doc);
    for (int t = 0; t < 40; ++t) EXPECT_EQ(archive.offsets[t] == -1, t >= 1 && t < 20) << "tile " << t;
    // The mask plane comes first: 2 bytes x 16 rows = 32 bytes, followed by 128 bytes of colour.
    Bytes transparent(160, 0);  // mask plane all set, colour planes all clear
    std::fill(transparent.begin(), transparent.begin() + 32, 0xFF);
    EXPECT_EQ(archive.Tile(39), transparent);
}

TEST(ExportChunks, NullEntriesWriteEmptyChunks) {
    TGrabbedGraphics doc;
    doc.Pics = {nullptr, MakeBitmap(8, 1)};
    doc.Sprites = {nullptr, std::make_shared<TSprite>()};
    doc.Fonts = {nullptr};
    doc.Externs = {nullptr, std::make_shared<TExtern>()};
    TWrittenArchive archive(doc);
    // A null picture keeps its table entry, filled with zeros, so the entries after it keep their
    // index. The sprite table's 36 bytes are two such entries of 18.
    EXPECT_EQ(archive.Normal(0), (Bytes{0, 0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(archive.Normal(1), Bytes(36, 0));
    // Chunk 2 is left out because a null font still writes a full header. The others are picture
    // 0, both sprites and both externs; an object without data writes the same empty chunk as a
    // null one.
    for (int c : {3, 5, 6, 7, 8}) EXPECT_EQ(archive.Normal(c), Bytes()) << "chunk " << c;
    EXPECT_EQ(archive.Normal(4).size(), 4u);
}

// A font without glyph images still reads as a font: its glyph 0 points past the header.
TEST(ExportFontChunk, FontWithoutGlyphImagesKeepsItsFirstOffset) {
    TGrabbedGraphics doc;
    auto empty = std::make_shared<TFont>();
    // A zero-width image adds no bytes, but its height of 12 still reaches the header; the null
    // font has height 0.
    empty->glyphs[7] = MakeBitmap(0, 12);
    doc.Fonts = {nullptr, empty};
    TWrittenArchive archive(doc);
    for (int c : {0, 1}) {
        Bytes expected(770, 0);
        expected[2] = 770 & 0xFF;
        expected[3] = 770 >> 8;
        if (c == 1) expected[0] = 12;
        EXPECT_EQ(archive.Normal(c), expected) << "font " << c;
    }
}

TEST(ExportChunks, RefusesImagesTheirTableCannotDescribe) {
    TGrabbedGraphics doc;
    // Table widths are in whole bytes, so 12 pixels cannot be described. The valid picture before
    // it shows that the message gives the index.
    doc.PicMs = {MakeBitmap(8, 1), MakeBitmap(12, 1)};
    EXPECT_EQ(testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
              "Masked picture 1 is 12 pixels wide; the width must be a multiple of 8");
    doc.PicMs = {MakeBitmap(8, 70000)};
    EXPECT_EQ(
        testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
        "Masked picture 0 is too large for the archive (8 x 70000 pixels): a table entry holds at most 65535 rows");
}

// The table stores hitbox and offsets in 16 signed bits: a value beyond them is refused, not cut
// to its low 16 bits.
TEST(ExportChunks, RefusesSpriteValuesItsTableCannotHold) {
    TGrabbedGraphics doc;
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = MakeBitmap(8, 1);
    // Both ends of the 16-bit range are accepted, which fixes the limits as inclusive.
    sprite->xl = -32768;
    sprite->xh = 32767;
    doc.Sprites = {sprite};
    EXPECT_NO_THROW(TWrittenArchive archive(doc));
    sprite->xh = 40000;
    EXPECT_EQ(testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
              "Sprite 0: its xh of 40000 lies outside the -32768 to 32767 a sprite table entry holds");
    // Back in range, so that yoff, one below the lowest value, is the only thing left to refuse.
    sprite->xh = 0;
    sprite->yoff = -32769;
    EXPECT_EQ(testing::ThrownMessage([&] { TWrittenArchive archive(doc); }),
              "Sprite 0: its yoff of -32769 lies outside the -32768 to 32767 a sprite table entry holds");
}

TEST(ExportChunks, UnopenableTargetGivesNoOffsets) {
    TGrabbedGraphics doc;
    doc.Pics = {MakeBitmap(8, 1)};
    THuffmanStream huff;
    huff.hufftree = CreateDummyHuffTree();
    auto info = std::make_shared<TGraphicsInfo>();
    // Failure to open is reported by an empty result, not by an exception, and info must stay as
    // it was.
    EXPECT_TRUE(doc.WriteChunks(TUrl(std::string("/nonexistent-folder/EGAGRAPH.X")), huff, info).empty());
    EXPECT_EQ(info->NumChunks, 0);
    EXPECT_EQ(info->PicCount, 0);
}

// The frequency pass counts the bytes that are coded, not the length prefixes.
TEST(ExportOptimalDictionary, BuiltFromTheCodedBytesOnly) {
    TGrabbedGraphics doc;
    doc.Externs = {MakeExtern("aab"), MakeExtern("ca")};
    doc.GetOptimalHuffTree();
    std::vector<int64_t> counts(256);
    // The contents hold a three times, b and c once. If the prefixes 3, 0, 0, 0 and 2, 0, 0, 0
    // were counted too, byte 0 would appear six times and change the tree.
    counts['a'] = 3;
    counts['b'] = 1;
    counts['c'] = 1;
    THuffTreePtr expected = BuildHuffTree(counts);
    ASSERT_TRUE(doc.hufftree);
    // The trees are compared node by node, because equal code lengths alone would not make them
    // the same dictionary.
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        EXPECT_EQ(doc.hufftree->Nodes[i]->Bit0, expected->Nodes[i]->Bit0) << i;
        EXPECT_EQ(doc.hufftree->Nodes[i]->Bit1, expected->Nodes[i]->Bit1) << i;
    }
}

}  // namespace
}  // namespace tavok
