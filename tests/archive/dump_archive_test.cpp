// The dump of a whole archive into a folder, and the tile grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "archive/archive_dump.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "imagefiles/png_file.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "platform/notices.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

// Collects bare file names into a set, so comparisons do not depend on the order in which the
// folder is walked, which the standard leaves open.
std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// A file that cannot be read counts as empty, so a missing export shows up as a failed comparison
// with the expected bytes instead of stopping the test program.
TBytes FileBytes(const std::string& path) { return ReadWholeFile(path).value_or(TBytes{}); }

// Runs a complete export in its constructor. Members are initialised in the order they are
// declared, so builder must stay ahead of reader, which is made from it. The folder lives as long
// as the struct, which lets a test read the files back.
struct DumpedMiniGame {
    testing::TArchiveBuilder builder = testing::MiniGame();
    std::shared_ptr<TEGAGraphReader> reader = builder.MakeReader();
    std::shared_ptr<TScriptedNotices> notices = std::make_shared<TScriptedNotices>();
    testing::TempDir dir;

    DumpedMiniGame() {
        TNoticeScope scope(notices);
        reader->Init(0, 1, 2);
        // Drops what Init may have reported, so that the calls left are those of the export alone.
        notices->calls.clear();
        reader->ExportAll(dir.Path(), SavePNG);
    }
};

TEST(DumpArchive, EveryPartOfTheArchiveGetsItsFile) {
    DumpedMiniGame dump;
    // Compares the whole set: a file too many fails the test just as a missing one does.
    EXPECT_EQ(FilesIn(dump.dir.Path()),
              (std::set<std::string>{"EGADICT.EXT", "GFXINFOE.EXT", "EGAHEAD.EXT", "UNMASKED 0 CHUNK 4.PNG",
                                     "UNMASKED 1 CHUNK 5.PNG", "UNMASKED 2 CHUNK 6.PNG", "MASKED 0 CHUNK 7.PNG",
                                     "SPRITE 0 CHUNK 8.PNG", "SPRITE 1 CHUNK 9.PNG", "FONT 0.BIN", "FONT 0.PNG",
                                     "TILE8.PNG", "TILE8M.PNG", "TILE16.PNG", "TILE16M.PNG", "CHUNK 66.TXT"}));
    EXPECT_TRUE(dump.notices->calls.empty());
}

TEST(DumpArchive, HeaderFilesReadBackAsTheReaderHasThem) {
    DumpedMiniGame dump;
    auto dict = LoadHuffTree(dump.dir.File("EGADICT.EXT"));
    ASSERT_TRUE(dict);
    // A Huffman tree with 256 leaves, one for each byte value, has 255 inner nodes.
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(dict->Nodes[size_t(i)]->Bit0, dump.reader->dict->Nodes[size_t(i)]->Bit0);
        EXPECT_EQ(dict->Nodes[size_t(i)]->Bit1, dump.reader->dict->Nodes[size_t(i)]->Bit1);
    }
    auto info = LoadGraphicsInfo(dump.dir.File("GFXINFOE.EXT"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Tile16MStart, dump.reader->info->Tile16MStart);
    EXPECT_EQ(info->SpriteStart, dump.reader->info->SpriteStart);
    // The graphics size of 0 keeps the loader from adding an end entry, so the offsets can be
    // compared one for one.
    auto head = LoadEGAHEAD(dump.dir.File("EGAHEAD.EXT"), EGAHEAD_4BYTE, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Offsets, dump.reader->head->Offsets);
}

TEST(DumpArchive, ChunksAndBitmapsReadBack) {
    DumpedMiniGame dump;
    EXPECT_EQ(FileBytes(dump.dir.File("FONT 0.BIN")), testing::FontChunk("ABC", 8));
    const std::string text = "HELLO WORLD\r\n";
    EXPECT_EQ(FileBytes(dump.dir.File("CHUNK 66.TXT")), TBytes(text.begin(), text.end()));
    TBitmapPtr picture = LoadPNG(dump.dir.File("UNMASKED 2 CHUNK 6.PNG"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->fPixels, dump.reader->GetUnMaskedBitmap(2)->fPixels);
    TBitmapPtr sprite = LoadPNG(dump.dir.File("SPRITE 1 CHUNK 9.PNG"));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->fPixels, dump.reader->GetSpriteBitmap(1)->fPixels);
    TBitmapPtr tiles = LoadPNG(dump.dir.File("TILE16.PNG"));
    ASSERT_TRUE(tiles);
    EXPECT_EQ(tiles->fWidth, 18 * 16);  // one row of 18 tiles
    EXPECT_EQ(tiles->fHeight, 16);
}

TEST(DumpArchive, SixteenPixelSetsOutOfRowsAreNoticed) {
    testing::TArchiveBuilder builder = testing::MiniGame();
    auto reader = builder.MakeReader();
    auto notices = std::make_shared<TScriptedNotices>();
    TNoticeScope scope(notices);
    reader->Init(0, 1, 2);
    notices->calls.clear();
    // The counts are changed after Init, so only the export sees them. Both leave a remainder of
    // 17 when divided by 18 (17 = 0 * 18 + 17, 35 = 18 + 17), so each set gives its own notice,
    // Tile16 first.
    reader->info->Tile16Count = 17;
    reader->info->Tile16MCount = 35;
    testing::TempDir dir;
    reader->ExportAll(dir.Path(), SavePNG);
    ASSERT_EQ(notices->calls.size(), 2u);
    EXPECT_EQ(notices->calls[0].text, "WARNING: Tile16 <> 0 (mod 18)");
    EXPECT_FALSE(notices->calls[0].serious);
    EXPECT_EQ(notices->calls[1].text, "WARNING: Tile16m <> 0 (mod 18)");
    // The notice is only a warning: the sheet is written all the same.
    EXPECT_TRUE(FilesIn(dir.Path()).count("TILE16.PNG"));
}

TEST(DumpArchive, ExternsAreTextOrBinaryAndSparseOnesAreSkipped) {
    testing::TArchiveBuilder builder(testing::SkewedDictionary());
    // Both chunks hold letters; the zero byte is what sets the binary one apart and gives it the
    // BIN ending.
    const TBytes text = {'A', 'B', '\r', '\n'}, binary = {'A', 0, 'B'};
    builder.AddNormal(text);
    builder.AddNormal(binary);
    builder.AddSparse();
    builder.AddNormal(text);
    auto info = std::make_shared<TGraphicsInfo>();
    // With the externs starting at chunk 0, every chunk of this archive is exported as one.
    info->ExternStart = 0;
    auto reader = builder.MakeReader(info);
    // A negative offset other than -1 has to count as a chunk that is not stored, too.
    reader->head->Offsets[2] = -3;
    testing::TempDir dir;
    reader->ExportAll(dir.Path(), SavePNG);
    auto files = FilesIn(dir.Path());
    EXPECT_EQ(FileBytes(dir.File("CHUNK 0.TXT")), text);
    EXPECT_EQ(FileBytes(dir.File("CHUNK 1.BIN")), binary);
    EXPECT_EQ(files.count("CHUNK 2.BIN") + files.count("CHUNK 2.TXT"), 0u);
    // The skipped chunk keeps its number: the text after it is still chunk 3.
    EXPECT_EQ(FileBytes(dir.File("CHUNK 3.TXT")), text);
}

TEST(DumpArchive, FolderThatCannotBeWrittenIsAnError) {
    testing::TArchiveBuilder builder;
    builder.AddNormal({1, 2, 3, 4});
    auto reader = builder.MakeReader(std::make_shared<TGraphicsInfo>());
    testing::TempDir dir;
    // The folder is named but not created, so the export has nowhere to write and must throw.
    EXPECT_THROW(reader->ExportAll(dir.File("missing"), SavePNG), Message);
}

// ---- Tile grid

TPixmapPtr StripOf(int tiles, int side) {
    // The tiles lie one below the other in a single column. Tile t is filled with 0xFF000001 + t,
    // so each tile is told apart by its colour and none equals the clear value 0.
    auto strip = std::make_shared<TPixmap>(side, side * tiles, PixelFormat::RGBA8888);
    for (int t = 0; t < tiles; ++t)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) strip->WritePixel(x, t * side + y, 0xFF000000u | uint32_t(t + 1));
    return strip;
}

TEST(DumpTilesToGrid, TilesGoRowByRow) {
    // Six tiles of 16 by 16 in 2 rows and 3 columns make a grid 3 * 16 = 48 wide and 2 * 16 = 32
    // high.
    TPixmapPtr grid = TilesToGrid(StripOf(6, 16), 16, 16, 2, 3);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Width(), 48);
    EXPECT_EQ(grid->Height(), 32);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // The first and last pixel of each cell catch a tile that is shifted or cut. For row
            // 1, column 2 the value is 2 + 3 * 1 + 1 = 6, the last tile of the strip.
            EXPECT_EQ(grid->ReadPixel(c * 16, r * 16), 0xFF000000u | uint32_t(c + 3 * r + 1));
            EXPECT_EQ(grid->ReadPixel(c * 16 + 15, r * 16 + 15), 0xFF000000u | uint32_t(c + 3 * r + 1));
        }
    // No strip gives no grid, rather than an empty one.
    EXPECT_FALSE(TilesToGrid(nullptr, 16, 16, 2, 3));
}

TEST(DumpTilesToGrid, MissingTilesStayClear) {
    // Four tiles for six cells: the fourth lands in row 1, column 0, at (0, 8), and the two cells
    // to its right have no tile, so they stay 0.
    TPixmapPtr grid = TilesToGrid(StripOf(4, 8), 8, 8, 2, 3);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->ReadPixel(0, 8), 0xFF000004u);
    EXPECT_EQ(grid->ReadPixel(8, 8), 0u);
    EXPECT_EQ(grid->ReadPixel(16, 15), 0u);
}

}  // namespace
}  // namespace tavok
