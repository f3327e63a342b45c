// An 8x8 tile set (one chunk) of a bitmap folder may hold fewer tiles than its definition
// declares, as Keen Dreams' chunks do: it is written with the tiles it holds, and the layout
// keeps the declared count.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "core/log.h"
#include "imagefiles/bmp_file.h"
#include "platform/file_system.h"
#include "project/grabbed_graphics.h"
#include "support/temp_dir.h"
#include "entries_log.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

TBitmapPtr Tiles(int width, int height, int modulo) {
    TBitmapPtr bitmap = CreateBitmap(width, height, nullptr, 0);
    for (size_t i = 0; i < bitmap->fPixels.size(); ++i) bitmap->fPixels[i] = uint8_t((i * 5 + 3) % modulo);
    return bitmap;
}

// The folder of a document with 3 plain and 2 masked 8x8 tiles and 2 tiles of 16x16.
class ShortTileSet : public ::testing::Test {
protected:
    void SetUp() override {
        TGrabbedGraphics source;
        source.Tile8 = Tiles(8, 24, 16);
        source.Tile8M = Tiles(8, 16, 32);
        source.Tile16 = Tiles(16, 32, 16);
        source.DrovakExport(folder.Path(), "KDR");
    }

    std::string Definition(int tile8, int tile8M, int tile16) {
        std::string path = folder.File("kdr.def");
        std::ofstream(path) << "GALAXY\n\tGAMEEXT KDR\n\tGRSTARTS 4\n\tCHUNKS 8\n\t\tTILE8 " << tile8
                            << " 0\n\t\tTILE8M " << tile8M << " 1\n\t\tTILE16 " << tile16 << " 2\n";
        return path;
    }

    testing::TempDir folder, game;
    TGrabbedGraphics doc;
};

std::vector<int32_t> Offsets(const std::string& headPath) {
    auto bytes = ReadWholeFile(headPath);
    std::vector<int32_t> offsets(bytes ? bytes->size() / 4 : 0);
    if (bytes) std::memcpy(offsets.data(), bytes->data(), offsets.size() * 4);
    return offsets;
}

TEST_F(ShortTileSet, EightByEightSetIsWrittenWithItsTilesAndTheLayoutKeepsTheDeclaredCount) {
    LogLine("ShortTileSet test starts here");
    doc.DrovakImport(Definition(5, 4, 2), folder.Path());
    EXPECT_EQ(testing::LogSince("ShortTileSet test starts here"),
              "ShortTileSet test starts here\n"
              "TILE8: the bitmap holds 3 tiles, fewer than the 5 the definition declares; the chunk is written "
              "with the 3 it holds and the layout keeps 5.\n"
              "TILE8M: the bitmap holds 2 tiles, fewer than the 4 the definition declares; the chunk is written "
              "with the 2 it holds and the layout keeps 4.\n");
    ASSERT_TRUE(doc.Tile8 && doc.Tile8M);
    EXPECT_EQ(doc.Tile8->fHeight, 24);
    EXPECT_EQ(doc.Tile8M->fHeight, 16);

    doc.hufftree = CreateDummyHuffTree();  // chunks stored as they are
    doc.Export(game.Path(), "KDR", false, true);
    auto layout = LoadGraphicsInfo(game.File("GFXINFOE.KDR"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(std::vector<int>({layout->Tile8Count, layout->Tile8MCount, layout->Tile16Count}),
              std::vector<int>({5, 4, 2}));
    EXPECT_EQ(std::vector<int>({layout->Tile8Start, layout->Tile8MStart, layout->Tile16Start}),
              std::vector<int>({0, 1, 2}));
    // 3 tiles of 32 bytes, 2 masked tiles of 40, then 2 tiles of 128: nothing else in the chunks,
    // whose CHUNKS 8 leaves the last four unused.
    EXPECT_EQ(Offsets(game.File("EGAHEAD.KDR")), std::vector<int32_t>({0, 96, 176, 304, -1, -1, -1, -1, 432}));
    auto definition = doc.GetGraphicsInfo();
    EXPECT_EQ(std::vector<int>({definition->Tile8Count, definition->Tile8MCount}), std::vector<int>({5, 4}));

    // The written archive reads back with the tiles it holds; the count is no longer declared.
    TGrabbedGraphics back;
    back.ImportGraphics(game.Path(), "KDR", nullptr);
    ASSERT_TRUE(back.Tile8 && back.Tile8M);
    EXPECT_EQ(back.Tile8->fPixels, doc.Tile8->fPixels);
    EXPECT_EQ(back.Tile8M->fPixels, doc.Tile8M->fPixels);
    EXPECT_EQ(back.Tile8DeclaredCount, 0);
}

TEST_F(ShortTileSet, SetThatHoldsTheDeclaredCountLogsNothingAndDeclaresNothing) {
    doc.DrovakImport(Definition(5, 4, 2), folder.Path());
    LogLine("ShortTileSet exact test starts here");
    doc.DrovakImport(Definition(3, 2, 2), folder.Path());
    EXPECT_EQ(testing::LogSince("ShortTileSet exact test starts here"), "ShortTileSet exact test starts here\n");
    EXPECT_EQ(doc.Tile8DeclaredCount, 0);
    EXPECT_EQ(doc.Tile8MDeclaredCount, 0);
    auto layout = doc.GetGraphicsInfo();
    EXPECT_EQ(std::vector<int>({layout->Tile8Count, layout->Tile8MCount}), std::vector<int>({3, 2}));
}

// More tiles than declared, a 16x16 set (one chunk per tile) short of its count, and a bitmap of
// no whole number of tiles stay refused, and the document keeps what it held.
TEST_F(ShortTileSet, MoreTilesShortSixteenBySixteenSetsAndPartTilesStayRefused) {
    EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakImport(Definition(2, 2, 2), folder.Path()); }),
              "Bad tile count for TILE8: expected 2, found 3");
    EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakImport(Definition(3, 1, 2), folder.Path()); }),
              "Bad tile count for TILE8M: expected 1, found 2");
    EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakImport(Definition(3, 2, 3), folder.Path()); }),
              "Bad tile count for TILE16: expected 3, found 2");
    SaveBMP(Tiles(8, 20, 16), TUrl(folder.File("KDR_tile8.bmp")), 4, false);
    EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakImport(Definition(5, 2, 2), folder.Path()); }),
              "Bad bitmap size for TILE8: 8x20 pixels");
    EXPECT_EQ(doc.Tile8, nullptr);
    EXPECT_EQ(doc.Tile8DeclaredCount, 0);
}

}  // namespace
}  // namespace tavok
