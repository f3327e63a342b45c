// Planar pixel decoding, the bitmap getters and the tile strips of the EGA, CGA and VGA readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "archive/cga_vga_readers.h"
#include "archive/chunk_tables.h"
#include "archive/graphics_reader.h"
#include "core/memory_stream.h"
#include "core/palettes.h"
#include "support/archive_builder.h"

namespace tavok {
namespace {

using testing::TArchiveBuilder;

// The stream gets a shared copy of the bytes, so a temporary list can be passed in.
std::shared_ptr<TMemoryStream> StreamOf(const TBytes& bytes) {
    return CreateReadOnlyMemoryStream(std::make_shared<TBytes>(bytes));
}

std::vector<uint8_t> Row(const TBitmap& bitmap, int y) {
    return {bitmap.fPixels.begin() + size_t(y) * bitmap.fWidth, bitmap.fPixels.begin() + size_t(y + 1) * bitmap.fWidth};
}

// Independent decoder of planar EGA data: pixel (x, y) takes bit 7 - x % 8 of byte
// y * w + x / 8 of every plane; the mask plane comes first and gives the value 16.
std::vector<uint8_t> DecodePlanes(const TBytes& data, int w, int h, bool masked) {
    // w counts bytes here, so a row has 8 * w pixels. For w = 2, h = 3 and pixel (9, 2) the index
    // is 2 * 2 + 1 = 5 and the bit 7 - 1 = 6; with a mask, the first colour plane starts at byte
    // 6.
    std::vector<uint8_t> pixels(size_t(w) * 8 * h);
    const size_t plane = size_t(w) * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8 * w; ++x) {
            size_t index = size_t(y) * w + x / 8;
            int bit = 7 - x % 8;
            int value = 0;
            for (int p = 0; p < 4; ++p) value |= ((data[(masked ? plane : 0) + p * plane + index] >> bit) & 1) << p;
            if (masked) value |= ((data[index] >> bit) & 1) << 4;
            pixels[size_t(y) * 8 * w + x] = uint8_t(value);
        }
    return pixels;
}

TEST(ReaderPlanar, UnmaskedPlanesGiveColourBits) {
    TEGAGraphReader reader;
    // Four planes of one byte. Planes 0 and 2 have bit 7 set, so the leftmost pixel is 1 + 4 = 5.
    auto stream = StreamOf({0x80, 0x00, 0x80, 0x00});
    TBitmapPtr bitmap = reader.RawToBitmap(stream.get(), 0, 1, 1, 0);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fWidth, 8);
    EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bitmap->fColorTable->size(), 16u);
}

TEST(ReaderPlanar, MaskPlaneGivesTransparentValuesOrIsDropped) {
    TEGAGraphReader reader;
    // The mask byte 0xFF gives each pixel 16, and the first also has planes 0 and 2: 16 + 5 = 21.
    // Mode 3 keeps the mask bit and needs 32 colours; mode 7 skips the mask plane and needs 16.
    auto stream = StreamOf({0xFF, 0x80, 0x00, 0x80, 0x00});
    TBitmapPtr masked = reader.RawToBitmap(stream.get(), 3, 1, 1, 0);
    EXPECT_EQ(Row(*masked, 0), (std::vector<uint8_t>{21, 16, 16, 16, 16, 16, 16, 16}));
    EXPECT_EQ(masked->fColorTable->size(), 32u);
    // The stream is not rewound in between, so RawToBitmap has to position itself.
    TBitmapPtr dropped = reader.RawToBitmap(stream.get(), 7, 1, 1, 0);
    EXPECT_EQ(Row(*dropped, 0), (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dropped->fColorTable->size(), 16u);
    EXPECT_FALSE(reader.RawToBitmap(nullptr, 0, 1, 1, 0));
}

TEST(ReaderPlanar, RandomPicturesMatchTheIndependentDecoder) {
    TEGAGraphReader reader;
    for (bool masked : {false, true}) {
        const int w = 3, h = 5;
        TBytes data = testing::SkewedBytes(size_t(w) * h * (masked ? 5 : 4), masked ? 11 : 12);
        auto stream = StreamOf(data);
        TBitmapPtr bitmap = reader.RawToBitmap(stream.get(), masked ? 3 : 0, w, h, 0);
        EXPECT_EQ(bitmap->fPixels, DecodePlanes(data, w, h, masked));
    }
}

TEST(ReaderPlanar, ShortDataFailsBeforeAllocating) {
    TEGAGraphReader reader;
    auto stream = StreamOf(TBytes(10, 0));
    // This picture would need 60000 * 60000 * 5 = 18000000000 bytes of data, more than 32 bits can
    // count. The length has to be compared with the 10 bytes present first, or a huge allocation
    // would be tried before the read fails.
    EXPECT_THROW(reader.RawToBitmap(stream.get(), 3, 60000, 60000, 0), TStreamReadException);
}

TEST(ReaderPlanar, MaskedPaletteMarksTransparentColours) {
    TEGAGraphReader reader;
    TPalettePtr egaPalette = DefaultEGAPalette();
    const TPalette& ega = *egaPalette;
    TPalettePtr masked = reader.GetMaskedPalette(ega);
    ASSERT_EQ(masked->size(), 32u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ((*masked)[size_t(i)], ega[size_t(i)]);
    // Entry 16 is mask without colour and is fully transparent. The entries after it flip the top
    // alpha bit and the lowest bit of each colour, so alpha 0xFF becomes 0x7F and the entry
    // differs from its opaque twin.
    EXPECT_EQ((*masked)[16], 0u);
    for (int i = 1; i < 16; ++i) EXPECT_EQ((*masked)[size_t(16 + i)], ega[size_t(i)] ^ 0x80010101u);
    EXPECT_EQ(((*masked)[31] >> 24), 0x7Fu);
    TPalettePtr fromShort = reader.GetMaskedPalette(TPalette{0xFF112233});
    // A palette with fewer than 16 colours is filled up with 0, so entry 17 is 0 ^ 0x80010101.
    EXPECT_EQ((*fromShort)[1], 0u);
    EXPECT_EQ((*fromShort)[17], 0x80010101u);
}

// ---- Getters

struct PictureArchive {
    TArchiveBuilder builder{testing::SkewedDictionary()};
    // Sizes are width in bytes times height times planes: 2 * 3 * 4 = 24, then 1 * 4 * 5 = 20 and
    // 2 * 2 * 5 = 20.
    TBytes picture = testing::SkewedBytes(2 * 3 * 4, 21);
    TBytes maskedPicture = testing::SkewedBytes(1 * 4 * 5, 22);
    TBytes sprite = testing::SkewedBytes(2 * 2 * 5, 23);
    std::shared_ptr<TEGAGraphReader> reader;

    PictureArchive() {
        // The order of these calls fixes the chunk numbers 0 to 3 used below.
        builder.AddNormal(picture);
        builder.AddNormal(maskedPicture);
        builder.AddNormal(sprite);
        builder.AddSparse();
        reader = builder.MakeReader();
        reader->UnmaskStart = 0;
        // Two unmasked pictures from chunk 0 also cover chunk 1, which holds the masked picture,
        // and the second sprite falls on the sparse chunk 3. The short-read test depends on both.
        reader->UnmaskCount = 2;
        reader->UnmaskInfo = {Entry(2, 3, false), Entry(4, 4, false)};  // the second one's chunk is chunk 1
        reader->MaskedStart = 1;
        reader->MaskedCount = 1;
        reader->MaskedInfo = {Entry(1, 4, true)};
        reader->SpriteStart = 2;
        reader->SpriteCount = 2;
        auto s = std::make_shared<TSpriteInfo>();
        s->Width = 2;
        s->Height = 2;
        s->size = 20;
        reader->SpriteInfo = {s, s};
    }
    std::shared_ptr<TPictureInfo> Entry(int w, int h, bool masked) {
        auto e = std::make_shared<TPictureInfo>();
        e->Width = uint16_t(w);
        e->Height = uint16_t(h);
        // The product is made in 64 bits and capped: 65535 * 65535 * 4 = 17179344900 does not fit
        // an int.
        e->size = int(std::min<int64_t>(int64_t(w) * h * (masked ? 5 : 4), INT_MAX));
        return e;
    }
};

TEST(ReaderGetters, PicturesMaskedPicturesAndSpritesDecode) {
    PictureArchive a;
    TBitmapPtr picture = a.reader->GetUnMaskedBitmap(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->fWidth, 16);
    EXPECT_EQ(picture->fHeight, 3);
    EXPECT_EQ(picture->fPixels, DecodePlanes(a.picture, 2, 3, false));
    TBitmapPtr masked = a.reader->GetMaskedBitmap(0);
    EXPECT_EQ(masked->fPixels, DecodePlanes(a.maskedPicture, 1, 4, true));
    EXPECT_EQ(masked->fColorTable->size(), 32u);
    TBitmapPtr sprite = a.reader->GetSpriteBitmap(0);
    EXPECT_EQ(sprite->fPixels, DecodePlanes(a.sprite, 2, 2, true));
    EXPECT_EQ(a.reader->GetSpriteBM(0)->fPixels, sprite->fPixels);
    TPixmapPtr pixmap = a.reader->GetSprite(0);
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->Width(), 16);
}

// An index below 0 or at the count gives null, while bad data behind a valid index throws, as the
// next test shows.
TEST(ReaderGetters, OutOfRangeIndicesGiveNull) {
    PictureArchive a;
    EXPECT_FALSE(a.reader->GetUnMaskedBitmap(-1));
    EXPECT_FALSE(a.reader->GetUnMaskedBitmap(2));
    EXPECT_FALSE(a.reader->GetMaskedBitmap(1));
    EXPECT_FALSE(a.reader->GetSpriteBitmap(5));
    EXPECT_FALSE(a.reader->GetUnMasked(9));
}

TEST(ReaderGetters, ChunkShorterThanItsEntryFailsAsAShortRead) {
    PictureArchive a;
    // Entry 1 wants 64 bytes from chunk 1, which holds 20.
    EXPECT_THROW(a.reader->GetUnMaskedBitmap(1), TStreamReadException);
    // Sprite 1 lies on a sparse chunk.
    EXPECT_THROW(a.reader->GetSpriteBitmap(1), TStreamReadException);
    // An entry far larger than the file could expand to fails before anything is allocated.
    a.reader->UnmaskInfo[1] = a.Entry(65535, 65535, false);
    EXPECT_THROW(a.reader->GetUnMaskedBitmap(1), TStreamReadException);
}

// ---- Tiles

TEST(ReaderTiles, SixteenPixelStripWithASparseTile) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    TBytes first = testing::SkewedBytes(128, 31), last = testing::SkewedBytes(128, 32);
    builder.AddTile(first);
    builder.AddSparse();
    builder.AddTile(last);
    auto info = std::make_shared<TGraphicsInfo>();
    info->Tile16Start = 0;
    info->Tile16Count = 3;
    auto reader = builder.MakeReader(info);
    TBitmapPtr strip = reader->GetTilesetBitmap(TILE_16);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->fWidth, 16);
    EXPECT_EQ(strip->fHeight, 48);
    // The strip is one tile wide, so the 16 * 16 = 256 pixels of tile j lie together from 256 * j
    // on.
    auto expectTile = [&](int j, const std::vector<uint8_t>& pixels) {
        std::vector<uint8_t> got(strip->fPixels.begin() + 256 * j, strip->fPixels.begin() + 256 * (j + 1));
        EXPECT_EQ(got, pixels) << "tile " << j;
    };
    expectTile(0, DecodePlanes(first, 2, 16, false));
    // The sparse tile leaves its place blank; it must not shift the tile after it.
    expectTile(1, std::vector<uint8_t>(256, 0));
    expectTile(2, DecodePlanes(last, 2, 16, false));
    EXPECT_EQ(strip->fColorTable->size(), 16u);
    EXPECT_EQ(reader->TileExists(TILE_16, 0), 1);
    EXPECT_EQ(reader->TileExists(TILE_16, 1), 0);
    EXPECT_EQ(reader->TileExists(TILE_16, 3), 0);
    EXPECT_EQ(reader->TileExists(TILE_16, -1), 0);
    EXPECT_EQ(reader->GetTileBM()->fPixels, strip->fPixels);
}

TEST(ReaderTiles, EightPixelTilesShareOneChunk) {
    TArchiveBuilder builder(testing::SkewedDictionary());
    TBytes tiles = testing::SkewedBytes(3 * 40, 33);
    // One chunk holds all three tiles of 1 * 8 * 5 = 40 bytes, so Tile8MCount counts tiles while
    // Tile8MStart names a chunk.
    builder.AddTile(tiles);
    auto info = std::make_shared<TGraphicsInfo>();
    info->Tile8MStart = 0;
    info->Tile8MCount = 3;
    auto reader = builder.MakeReader(info);
    TBitmapPtr strip = reader->GetTilesetBitmap(TILE_8M);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->fHeight, 24);
    for (int j = 0; j < 3; ++j) {
        TBytes one(tiles.begin() + 40 * j, tiles.begin() + 40 * (j + 1));
        std::vector<uint8_t> got(strip->fPixels.begin() + 64 * j, strip->fPixels.begin() + 64 * (j + 1));
        EXPECT_EQ(got, DecodePlanes(one, 1, 8, true));
    }
    EXPECT_EQ(strip->fColorTable->size(), 32u);
    EXPECT_EQ(reader->TileExists(TILE_8M, 2), 1);
    EXPECT_EQ(reader->TileExists(TILE_8M, 3), 0);
    // No Tile8Count was set, so there is nothing to show for that kind; 6 gives null as well.
    EXPECT_FALSE(reader->GetTilesetBitmap(TILE_8));
    EXPECT_FALSE(reader->GetTilesetBitmap(6));
}

// ---- CGA and VGA

TEST(ReaderCGA, TwoBitPixelsAndMaskBlocks) {
    TCGAGraphReader reader;
    EXPECT_EQ(reader.GetGraphLetter(), "C");
    EXPECT_EQ(reader.PPB, 4);
    // 0xE4 is 11 10 01 00, read from the high bits down: 3, 2, 1, 0.
    auto plain = StreamOf({0xE4});
    TBitmapPtr bitmap = reader.RawToBitmap(plain.get(), 0, 1, 1, 0);
    EXPECT_EQ(Row(*bitmap, 0), (std::vector<uint8_t>{3, 2, 1, 0}));
    EXPECT_EQ(bitmap->fColorTable->size(), 4u);
    // The mask block comes first and its two bits go above the colour bits: 3 * 4 + 0 = 12. That
    // makes 16 possible values, hence the 16 colours.
    auto masked = StreamOf({0xFF, 0x00});
    TBitmapPtr m = reader.RawToBitmap(masked.get(), 3, 1, 1, 0);
    EXPECT_EQ(Row(*m, 0), (std::vector<uint8_t>{12, 12, 12, 12}));
    EXPECT_EQ(m->fColorTable->size(), 16u);
    auto sizes = TArchiveBuilder().MakeReader<TCGAGraphReader>();
    EXPECT_EQ(sizes->PictureSize(3, 4, false), 12);
    EXPECT_EQ(sizes->PictureSize(3, 4, true), 24);
    EXPECT_EQ(sizes->SpriteSize(3, 4), 24);
}

TEST(ReaderVGA, FourUnchainedPlanes) {
    TVGAGraphReader reader;
    EXPECT_EQ(reader.GetGraphLetter(), "V");
    // Widths are in pixels here. Pixel x comes from plane x % 4, byte x / 4, so in the second case
    // pixel 5 is byte 1 of plane 1, value 6.
    auto four = StreamOf({10, 20, 30, 40});
    EXPECT_EQ(Row(*reader.RawToBitmap(four.get(), 0, 4, 1, 0), 0), (std::vector<uint8_t>{10, 20, 30, 40}));
    auto eight = StreamOf({1, 5, 2, 6, 3, 7, 4, 8});
    EXPECT_EQ(Row(*reader.RawToBitmap(eight.get(), 3, 8, 1, 0), 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Width 5: plane 0 holds pixels 0 and 4, the others one pixel and a byte that is dropped.
    auto five = StreamOf({1, 5, 2, 99, 3, 99, 4, 99});
    EXPECT_EQ(Row(*reader.RawToBitmap(five.get(), 0, 5, 1, 0), 0), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    TPalettePtr vga = DefaultVGAPalette();
    TPalettePtr masked = reader.GetMaskedPalette(*vga);
    ASSERT_EQ(masked->size(), 256u);
    // Entry 255 is the transparent one: it loses its alpha and keeps its colour, while 254 stays
    // as it was.
    EXPECT_EQ((*masked)[255], (*vga)[255] & 0x00FFFFFF);
    EXPECT_EQ((*masked)[254], (*vga)[254]);
}

template <typename Reader>
void ExpectTileStripWidths() {
    // A bare reader is made just to ask for its tile sizes, since each chunk below has to hold one
    // whole tile of that reader's format.
    Reader sizes;
    TArchiveBuilder builder;
    builder.AddTile(TBytes(size_t(sizes.T8S), 1));
    builder.AddTile(TBytes(size_t(sizes.T16S), 2));
    builder.AddTile(TBytes(size_t(sizes.T32S), 3));
    auto info = std::make_shared<TGraphicsInfo>();
    // Tile8Start is left alone, so the test relies on its default being chunk 0.
    info->Tile8Count = 1;
    info->Tile16Start = 1;
    info->Tile16Count = 1;
    info->Tile32Start = 2;
    info->Tile32Count = 1;
    auto reader = builder.MakeReader<Reader>(info);
    EXPECT_EQ(reader->GetTilesetBitmap(TILE_8)->fWidth, 8);
    EXPECT_EQ(reader->GetTilesetBitmap(TILE_16)->fWidth, 16);
    EXPECT_EQ(reader->GetTilesetBitmap(TILE_32)->fWidth, 32);
    EXPECT_EQ(reader->GetTilesetBitmap(TILE_32)->fHeight, 32);
}

TEST(ReaderCGAVGA, TileStripsHaveTheWidthsOfTheirKinds) {
    ExpectTileStripWidths<TCGAGraphReader>();
    ExpectTileStripWidths<TVGAGraphReader>();
}

}  // namespace
}  // namespace tavok
