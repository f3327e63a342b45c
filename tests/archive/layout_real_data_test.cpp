// Layout detection and decoding on the Keen Dreams archive.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "core/memory_stream.h"
#include "platform/file_stream.h"
#include "platform/notices.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

// Assembles a reader by hand and leaves Init to the caller. A null info makes Init work the layout
// out for itself, while a loaded one is checked and corrected.
std::shared_ptr<TEGAGraphReader> KeenDreamsReader(const std::string& graph, const std::string& header,
                                                  const std::string& dictionary, TGraphicsInfoPtr info) {
    auto reader = std::make_shared<TEGAGraphReader>();
    reader->in = TFileStream::OpenRead(graph);
    // The graph file has to be open before this line, because its size is passed along with
    // EGAHEAD_DETECT.
    reader->head = LoadEGAHEAD(header, EGAHEAD_DETECT, reader->in->Size());
    reader->dict = LoadHuffTree(dictionary);
    reader->info = std::move(info);
    return reader;
}

using testing::kKeenStoredTile8;
using testing::kKeenStoredTile8M;

// The expected ranges follow each other without gaps: 3 + 1 = 4, 4 + 65 = 69, 69 + 2 = 71, 71 +
// 297 = 368. The 8-pixel tiles take a single chunk per kind, 368 and 369, however many tiles it
// stores. The 16-pixel tiles take one chunk each, so 370 + 1440 = 1810 and 1810 + 1206 = 3016.
void ExpectKeenDreamsLayout(const TEGAGraphReader& reader) {
    const TGraphicsInfo& info = *reader.info;
    EXPECT_EQ(info.Tile8Start, 368);
    EXPECT_EQ(info.Tile8Count, kKeenStoredTile8);
    EXPECT_EQ(info.Tile8MStart, 369);
    EXPECT_EQ(info.Tile8MCount, kKeenStoredTile8M);
    EXPECT_EQ(info.Tile16Start, 370);
    EXPECT_EQ(info.Tile16Count, 1440);
    EXPECT_EQ(info.Tile16MStart, 1810);
    EXPECT_EQ(info.Tile16MCount, 1206);
    EXPECT_EQ(info.Tile32Count, 0);
    EXPECT_EQ(info.Tile32MCount, 0);
    EXPECT_EQ(info.ExternStart, 3016);
    EXPECT_EQ(info.ExternCount, 0);
    EXPECT_EQ(reader.FontStart, 3);
    EXPECT_EQ(reader.FontCount, 1);
    EXPECT_EQ(reader.UnmaskStart, 4);
    EXPECT_EQ(reader.UnmaskCount, 65);
    EXPECT_EQ(reader.MaskedStart, 69);
    EXPECT_EQ(reader.MaskedCount, 2);
    EXPECT_EQ(reader.SpriteStart, 71);
    EXPECT_EQ(reader.SpriteCount, 297);
    EXPECT_EQ(reader.UnmaskInfo.size(), 65u);
    EXPECT_EQ(reader.MaskedInfo.size(), 2u);
    EXPECT_EQ(reader.SpriteInfo.size(), 297u);
}

// rfind with position 0 can match only at the start of the text, so this counts the notices that
// begin with the sentence and ignores whatever follows it.
int DetectionNotices(const TScriptedNotices& notices) {
    return int(std::count_if(notices.calls.begin(), notices.calls.end(), [](const auto& c) {
        return c.kind == "notify" && c.text.rfind("The graphics info was missing or incorrect.", 0) == 0;
    }));
}

// With no layout given, Init must raise the detection notice once; the check on the total shows
// that no other notice came with it.
TEST(LayoutRealData, KeenDreamsLayoutIsDetected) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    TAVOK_REQUIRE_TESTDATA(header, "keendreams/EGAHEAD.KDR");
    TAVOK_REQUIRE_TESTDATA(dictionary, "keendreams/EGADICT.KDR");
    auto reader = KeenDreamsReader(graph, header, dictionary, nullptr);
    auto notices = std::make_shared<TScriptedNotices>();
    // The scripted notices have to be in place before Init runs, since Init raises the notice that
    // is counted below.
    TNoticeScope scope(notices);
    reader->Init(0, 1, 2);
    EXPECT_EQ(DetectionNotices(*notices), 1);
    EXPECT_EQ(notices->calls.size(), 1u);
    ExpectKeenDreamsLayout(*reader);
}

// Gives Init a saved layout in place of none. The 8-pixel tile counts are put right with log lines
// only, so no notice may appear and the result must equal the detected layout.
TEST(LayoutRealData, KeenDreamsLayoutFileIsConfirmed) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    TAVOK_REQUIRE_TESTDATA(header, "keendreams/EGAHEAD.KDR");
    TAVOK_REQUIRE_TESTDATA(dictionary, "keendreams/EGADICT.KDR");
    testing::TempDir dir;
    testing::KeenDreamsLayout()->SaveToFile(dir.File("GFXINFOE.KDR"));
    auto reader = KeenDreamsReader(graph, header, dictionary, LoadGraphicsInfo(dir.File("GFXINFOE.KDR")));
    auto notices = std::make_shared<TScriptedNotices>();
    TNoticeScope scope(notices);
    testing::TLogCapture log;
    EXPECT_EQ(reader->Init(0, 1, 2), 1);
    EXPECT_TRUE(notices->calls.empty());
    EXPECT_TRUE(log.Contains("Tile8 count was incorrect (correct value is 40)"));
    EXPECT_TRUE(log.Contains("Tile8M count was incorrect (correct value is 30)"));
    EXPECT_TRUE(log.Contains("Tile values from GFXINFO appear to be correct:"));
    EXPECT_TRUE(log.Contains("Sprite values from GFXINFO appear to be correct:"));
    ExpectKeenDreamsLayout(*reader);
}

// Pixel (x, y) of planar EGA data: bit 7 - x % 8 of byte y * w + x / 8 in every plane.
uint8_t PlanarPixel(const TBytes& data, int w, int h, bool masked, int x, int y) {
    // Here w counts bytes, not pixels. With w = 2 and h = 3, pixel (9, 1) lies in byte 1 * 2 + 1 =
    // 3 of its 6-byte plane, at bit 7 - 1 = 6.
    const size_t plane = size_t(w) * h, index = size_t(y) * w + size_t(x) / 8;
    const int bit = 7 - x % 8;
    int value = masked ? ((data[index] >> bit) & 1) << 4 : 0;
    // With a mask the colour planes begin one plane later. Plane p supplies bit p, so a pixel set
    // in the mask and in planes 0 and 2 gives 16 + 1 + 4 = 21.
    for (int p = 0; p < 4; ++p) value |= ((data[(masked ? plane : 0) + p * plane + index] >> bit) & 1) << p;
    return uint8_t(value);
}

// The sizes are asserted first so that At stays inside the bitmap. Differences are counted and
// reported once, as one failure per pixel would flood the output.
void ExpectSamePixels(const TBitmap& bitmap, const TBytes& data, int w, int h, bool masked) {
    ASSERT_EQ(bitmap.fWidth, 8 * w);
    ASSERT_EQ(bitmap.fHeight, h);
    int differences = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 8 * w; ++x) differences += bitmap.At(x, y) != PlanarPixel(data, w, h, masked, x, y);
    EXPECT_EQ(differences, 0);
}

TEST(LayoutRealData, EveryEntryDecodesWithItsTableSize) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    TAVOK_REQUIRE_TESTDATA(header, "keendreams/EGAHEAD.KDR");
    TAVOK_REQUIRE_TESTDATA(dictionary, "keendreams/EGADICT.KDR");
    auto reader = KeenDreamsReader(graph, header, dictionary, nullptr);
    TNoticeScope scope(std::make_shared<TScriptedNotices>());
    reader->Init(0, 1, 2);
    for (int i = 0; i < reader->UnmaskCount; ++i) {
        TBitmapPtr bitmap = reader->GetUnMaskedBitmap(i);
        ASSERT_TRUE(bitmap) << i;
        EXPECT_EQ(bitmap->fWidth, 8 * reader->UnmaskInfo[size_t(i)]->Width);
        EXPECT_EQ(bitmap->fHeight, reader->UnmaskInfo[size_t(i)]->Height);
    }
    for (int i = 0; i < reader->MaskedCount; ++i) ASSERT_TRUE(reader->GetMaskedBitmap(i)) << i;
    for (int i = 0; i < reader->SpriteCount; ++i) {
        TBitmapPtr bitmap = reader->GetSpriteBitmap(i);
        ASSERT_TRUE(bitmap) << i;
        EXPECT_EQ(bitmap->fHeight, reader->SpriteInfo[size_t(i)]->Height);
    }
    struct Strip {
        uint8_t kind;
        int side, count;
    };
    // A strip is one tile wide with its tiles stacked downwards, so 1440 tiles of 16 pixels make
    // it 23040 high.
    for (const Strip& s : {Strip{TILE_8, 8, kKeenStoredTile8}, Strip{TILE_8M, 8, kKeenStoredTile8M},
                           Strip{TILE_16, 16, 1440}, Strip{TILE_16M, 16, 1206}}) {
        TBitmapPtr strip = reader->GetTilesetBitmap(s.kind);
        ASSERT_TRUE(strip);
        EXPECT_EQ(strip->fWidth, s.side);
        EXPECT_EQ(strip->fHeight, s.side * s.count);
    }
    TBitmapPtr font = reader->GetFontBitmap(0);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fWidth % 16, 0);

    // A few bitmaps pixel by pixel against the planes of their decoded chunks.
    struct Sample {
        int chunk, width, height;
        bool masked;
        TBitmapPtr bitmap;
    };
    const TPictureInfo& pic = *reader->UnmaskInfo[0];
    const TPictureInfo& picm = *reader->MaskedInfo[1];
    const TSpriteInfo& sprite = *reader->SpriteInfo[100];
    // Each chunk number is the start of its range plus the index: 4 + 0, 69 + 1 = 70 and 71 + 100
    // = 171.
    for (const Sample& s : {Sample{4, pic.Width, pic.Height, false, reader->GetUnMaskedBitmap(0)},
                            Sample{70, picm.Width, picm.Height, true, reader->GetMaskedBitmap(1)},
                            Sample{171, sprite.Width, sprite.Height, true, reader->GetSpriteBitmap(100)}}) {
        TDynamicMemoryStream decoded;
        // Reading the chunk directly yields the unpacked planes, so PlanarPixel can check the
        // getter's pixel conversion without using it.
        reader->ReadNormalChunk(decoded, s.chunk);
        ExpectSamePixels(*s.bitmap, decoded.ToBytes(), s.width, s.height, s.masked);
    }
}

}  // namespace
}  // namespace tavok
