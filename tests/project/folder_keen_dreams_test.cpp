// Keen Dreams through the bitmap folder and back into an archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "project/drovak_graphics_info.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/command_output.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

using testing::KeenDreamsDefinition;
const int kStoredTile8 = testing::kKeenStoredTile8, kStoredTile8M = testing::kKeenStoredTile8M;

// The caller supplies the layout, so the same function opens the original and the exported
// archive. The graph stream has to be opened first, because its size is passed to the loading of
// the chunk offsets.
std::shared_ptr<TEGAGraphReader> OpenArchive(const std::string& dir, TGraphicsInfoPtr info) {
    auto reader = std::make_shared<TEGAGraphReader>();
    reader->in = ReadStream(dir + "/EGAGRAPH.KDR");
    reader->head = LoadEGAHEAD(dir + "/EGAHEAD.KDR", EGAHEAD_4BYTE, reader->in->Size());
    reader->dict = LoadHuffTree(dir + "/EGADICT.KDR");
    reader->info = info;
    return reader;
}

// A negative tileKind means a chunk read without a tile kind. It has to be tested before the cast,
// which would turn -1 into 255.
TBytes Expand(TEGAGraphReader& reader, int chunk, int tileKind) {
    TDynamicMemoryStream out;
    if (tileKind < 0) {
        reader.ReadNormalChunk(out, chunk);
    } else {
        reader.ReadTileChunk(out, chunk, uint8_t(tileKind));
    }
    return out.ToBytes();
}

// Negative multiples pass too: -32 % 16 is 0, while -8 % 16 is -8 and fails. The shifts value is
// not looked at here.
bool AllMultiplesOf16(const TSprite& s) {
    for (int v : {s.xoff, s.yoff, s.xl, s.yl, s.xh, s.yh}) {
        if (v % 16 != 0) return false;
    }
    return true;
}

// The round trip runs once for the suite and its results are shared through static members, so a
// test must not change the documents or the work folder.
class KeenDreamsFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string graph = testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        // Without the test data fDoc stays null. SetUp asks for the same file before it asserts
        // that fDoc is set.
        if (graph.empty()) return;
        fWork = std::make_unique<testing::TempDir>();
        std::ofstream(Work("kdreams.def")) << KeenDreamsDefinition(72, 36);
        // The archive is read with the first definition and the folder with this one; they differ
        // in the two counts passed in.
        std::ofstream(Work("folder.def")) << KeenDreamsDefinition(kStoredTile8, kStoredTile8M);
        std::filesystem::create_directory(Work("folder"));
        std::filesystem::create_directory(Work("archive"));

        // One document goes the whole way, as in the editor: it keeps the dictionary and the
        // set of stored 16 x 16 tiles across the folder import.
        fDoc = std::make_unique<TGrabbedGraphics>();
        fDoc->ImportGraphics(ExtractDir(graph), "KDR", fDoc->ParseDrovakDefinition(Work("kdreams.def")));
        fDoc->DrovakExport(Work("folder"), "KDR");
        fOriginal = std::make_unique<TGrabbedGraphics>();
        // Must come before the folder import, which puts its own entries into fDoc; afterwards
        // there would be no original left to compare with.
        KeepEntries(*fDoc, *fOriginal);
        fDoc->DrovakImport(Work("folder.def"), Work("folder"));
        fDoc->Export(Work("archive"), "KDR", false, true);
    }
    // The folder import replaces the arrays, so the old entries stay as they were.
    static void KeepEntries(const TGrabbedGraphics& from, TGrabbedGraphics& to) {
        to.DefaultPalette = from.DefaultPalette;
        to.Fonts = from.Fonts;
        to.Pics = from.Pics;
        to.PicMs = from.PicMs;
        to.Sprites = from.Sprites;
        to.Tile8 = from.Tile8;
        to.Tile8M = from.Tile8M;
        to.Tile16 = from.Tile16;
        to.Tile16M = from.Tile16M;
    }
    static void TearDownTestSuite() {
        fOriginal.reset();
        fDoc.reset();
        fWork.reset();
    }
    void SetUp() override {
        TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
        ASSERT_TRUE(fDoc);
    }
    static std::string Work(const std::string& name) { return fWork->File(name); }

    static std::unique_ptr<testing::TempDir> fWork;
    static std::unique_ptr<TGrabbedGraphics> fOriginal, fDoc;
};

std::unique_ptr<testing::TempDir> KeenDreamsFolder::fWork;
std::unique_ptr<TGrabbedGraphics> KeenDreamsFolder::fOriginal, KeenDreamsFolder::fDoc;

// Compares expanded bytes and not the stored ones, so a different compression of the same data
// does not matter. Each archive is read with its own layout, since the chunk numbers may differ.
TEST_F(KeenDreamsFolder, EveryPictureSpriteAndTileChunkExpandsToTheOriginalBytes) {
    auto originalInfo = fOriginal->ParseDrovakDefinition(Work("folder.def"));
    auto exportedInfo = LoadGraphicsInfo(Work("archive/GFXINFOE.KDR"));
    ASSERT_NE(exportedInfo, nullptr);
    auto original = OpenArchive(ExtractDir(testing::TestDataFile("keendreams/EGAGRAPH.KDR")), originalInfo);
    auto exported = OpenArchive(Work("archive"), exportedInfo);

    struct TKind {
        const char* name;
        int count, originalStart, exportedStart, tileKind;
    };
    const TGraphicsInfo &a = *originalInfo, &b = *exportedInfo;
    // Each set of 8x8 tiles is one chunk, hence the count of 1, while 16x16 tiles have a chunk
    // each. The tables are single chunks as well, and -1 sends a kind through the normal read.
    const std::vector<TKind> kinds = {
        {"picture table", 1, a.PicInfo, b.PicInfo, -1},
        {"masked-picture table", 1, a.PicMInfo, b.PicMInfo, -1},
        {"pictures", a.PicCount, a.PicStart, b.PicStart, -1},
        {"masked pictures", a.PicMCount, a.PicMStart, b.PicMStart, -1},
        {"sprites", a.SpriteCount, a.SpriteStart, b.SpriteStart, -1},
        {"8x8 tiles", 1, a.Tile8Start, b.Tile8Start, TILE_8},
        {"masked 8x8 tiles", 1, a.Tile8MStart, b.Tile8MStart, TILE_8M},
        {"16x16 tiles", a.Tile16Count, a.Tile16Start, b.Tile16Start, TILE_16},
        {"masked 16x16 tiles", a.Tile16MCount, a.Tile16MStart, b.Tile16MStart, TILE_16M},
    };
    // The loop below runs to the original's counts, so further entries in the exported archive
    // would go unnoticed without these checks.
    EXPECT_EQ(b.PicCount, a.PicCount);
    EXPECT_EQ(b.PicMCount, a.PicMCount);
    EXPECT_EQ(b.SpriteCount, a.SpriteCount);
    EXPECT_EQ(b.Tile16Count, a.Tile16Count);
    EXPECT_EQ(b.Tile16MCount, a.Tile16MCount);
    int compared = 0;
    for (const TKind& kind : kinds) {
        for (int i = 0; i < kind.count; ++i) {
            // Entries are paired by their place within the kind: with starts of 10 and 12, entry 3
            // compares chunk 13 with chunk 15.
            int from = kind.originalStart + i, to = kind.exportedStart + i;
            ASSERT_EQ(original->IsSparse(from), exported->IsSparse(to)) << kind.name << " " << i;
            if (original->IsSparse(from)) continue;
            TBytes expected = Expand(*original, from, kind.tileKind);
            // Two empty results would be equal, so an empty expansion must fail here before the
            // comparison.
            ASSERT_FALSE(expected.empty()) << kind.name << " " << i;
            ASSERT_EQ(Expand(*exported, to, kind.tileKind), expected) << kind.name << " " << i;
            ++compared;
        }
    }
    // Guards against a run that passes because nearly all chunks were skipped as sparse.
    EXPECT_GT(compared, 1700);
}

// The original's values decide which sprites are compared; the others are passed over. The final
// count makes sure that at least one sprite was checked.
TEST_F(KeenDreamsFolder, SpriteValuesThatAreMultiplesOf16ComeBackUnchanged) {
    ASSERT_EQ(fDoc->Sprites.size(), fOriginal->Sprites.size());
    int kept = 0;
    for (size_t i = 0; i < fOriginal->Sprites.size(); ++i) {
        const TSprite &a = *fOriginal->Sprites[i], &b = *fDoc->Sprites[i];
        if (!AllMultiplesOf16(a)) continue;
        EXPECT_EQ((std::vector<int>{a.xoff, a.yoff, a.xl, a.yl, a.xh, a.yh, a.shifts}),
                  (std::vector<int>{b.xoff, b.yoff, b.xl, b.yl, b.xh, b.yh, b.shifts}))
            << "sprite " << i;
        ++kept;
    }
    EXPECT_GT(kept, 0);
}

// ---- The exported BMP files in an independent reader ----

bool HaveImageMagick() { return std::system("identify -version > /dev/null 2>&1") == 0; }


// The file's size and colours as ImageMagick reads them match the bitmap that was written.
void ExpectReadsAs(const std::string& path, const TBitmap& bitmap, int bits) {
    EXPECT_EQ(testing::CommandOutput("identify -format '%w %h' '" + path + "'"),
              std::to_string(bitmap.fWidth) + " " + std::to_string(bitmap.fHeight))
        << path;
    std::string rgb = testing::CommandOutput("convert '" + path + "' -depth 8 rgb:-");
    // Three bytes per pixel, so an 8 x 2 bitmap needs 48. The indexing below relies on this size.
    ASSERT_EQ(rgb.size(), size_t(bitmap.fWidth) * bitmap.fHeight * 3) << path;
    // Limits the comparison to colours that both the bit depth and the table can hold: 4 bits
    // allow at most 16. Pixels with higher values are skipped, as there is no colour to compare
    // them with.
    size_t colours = std::min<size_t>(size_t(1) << bits, bitmap.fColorTable->size());
    int checked = 0;
    for (int y = 0; y < bitmap.fHeight; ++y) {
        for (int x = 0; x < bitmap.fWidth; ++x) {
            int value = bitmap.At(x, y);
            if (size_t(value) >= colours) continue;
            // Rows follow each other without padding: at width 8, x = 2, y = 1 starts at byte (8 +
            // 2) * 3 = 30.
            size_t at = (size_t(y) * bitmap.fWidth + x) * 3;
            // The cast to uint8_t comes first because char may be signed; 0xAA would otherwise
            // widen to 0xFFFFFFAA and spoil the other channels.
            uint32_t read = uint32_t(uint8_t(rgb[at])) << 16 | uint32_t(uint8_t(rgb[at + 1])) << 8 | uint8_t(rgb[at + 2]);
            // The mask drops the top byte of the table's colour, which the RGB output does not
            // have.
            ASSERT_EQ(read, bitmap.ColorOf(value) & 0xFFFFFF) << path << " at " << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << path;
}

TEST_F(KeenDreamsFolder, ExportedBitmapsReadCorrectlyInImageMagick) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick not installed; skipping";
    // The files were written from these entries, before the folder import replaced those of fDoc.
    // Fonts and sprites are turned into bitmaps again for the comparison.
    const TGrabbedGraphics& doc = *fOriginal;
    ExpectReadsAs(Work("folder/KDR_fon_0000.bmp"), *doc.Fonts[0]->ToBitmap(doc.DefaultPalette), 4);
    ExpectReadsAs(Work("folder/KDR_pic_0000.bmp"), *doc.Pics[0], 4);
    ExpectReadsAs(Work("folder/KDR_pic_0064.bmp"), *doc.Pics[64], 4);
    ExpectReadsAs(Work("folder/KDR_picm_0001.bmp"), *doc.PicMs[1], 8);
    ExpectReadsAs(Work("folder/KDR_sprite_0000.bmp"), *doc.Sprites[0]->GetDrovakBitmap(), 8);
    ExpectReadsAs(Work("folder/KDR_sprite_0296.bmp"), *doc.Sprites[296]->GetDrovakBitmap(), 8);
    ExpectReadsAs(Work("folder/KDR_tile8.bmp"), *doc.Tile8, 4);
    ExpectReadsAs(Work("folder/KDR_tile8m.bmp"), *doc.Tile8M, 8);
    ExpectReadsAs(Work("folder/KDR_tile16.bmp"), *doc.Tile16, 4);
    ExpectReadsAs(Work("folder/KDR_tile16m.bmp"), *doc.Tile16M, 8);
}

}  // namespace
}  // namespace tavok
