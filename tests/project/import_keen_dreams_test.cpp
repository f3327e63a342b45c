#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/notices.h"
#include "project/entries_init.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

constexpr int kTile16Start = 370;
constexpr int kTile16MStart = 1810;

// Whether the 4-byte offset of chunk in EGAHEAD.KDR is -1.
bool IsSparse(const std::vector<uint8_t>& head, int chunk) {
    return head[4 * chunk] == 0xFF && head[4 * chunk + 1] == 0xFF && head[4 * chunk + 2] == 0xFF &&
           head[4 * chunk + 3] == 0xFF;
}

void ExpectKeenDreamsContent(const TGrabbedGraphics& doc, const std::vector<uint8_t>& head) {
    EXPECT_EQ(doc.Fonts.size(), 1u);
    EXPECT_EQ(doc.Pics.size(), 65u);
    EXPECT_EQ(doc.PicMs.size(), 2u);
    EXPECT_EQ(doc.Sprites.size(), 297u);
    EXPECT_TRUE(doc.Externs.empty());
    ASSERT_TRUE(doc.Tile8 && doc.Tile8M && doc.Tile16 && doc.Tile16M);
    // The game's header counts 72 and 36 8x8 tiles, but the 951 stored bytes of chunk 368 expand
    // to only 1280 bytes (40 tiles), and the masked count search, which also starts at chunk 368,
    // settles there on 32 masked tiles of the same 1280 bytes.
    EXPECT_EQ(std::make_pair(doc.Tile8->fWidth, doc.Tile8->fHeight), std::make_pair(8, 320));
    EXPECT_EQ(std::make_pair(doc.Tile8M->fWidth, doc.Tile8M->fHeight), std::make_pair(8, 256));
    EXPECT_EQ(std::make_pair(doc.Tile16->fWidth, doc.Tile16->fHeight), std::make_pair(288, 1280));
    EXPECT_EQ(std::make_pair(doc.Tile16M->fWidth, doc.Tile16M->fHeight), std::make_pair(288, 1072));
    EXPECT_EQ(doc.LastGrstartsValue, 4);
    EXPECT_EQ(doc.lastext, "KDR");
    EXPECT_NE(doc.hufftree, nullptr);
    ASSERT_TRUE(doc.UsedTile16 && doc.UsedTile16M);
    for (int t = 0; t < 1440; ++t)
        ASSERT_EQ(doc.UsedTile16->Contains(t), !IsSparse(head, kTile16Start + t)) << "tile " << t;
    for (int t = 0; t < 1206; ++t)
        ASSERT_EQ(doc.UsedTile16M->Contains(t), !IsSparse(head, kTile16MStart + t)) << "masked tile " << t;
    for (const TBitmapPtr& pic : doc.Pics) {
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->fColorTable, doc.DefaultPalette);
        EXPECT_EQ(pic->fWidth % 8, 0);
    }
    for (const TSpritePtr& sprite : doc.Sprites) {
        ASSERT_TRUE(sprite && sprite->bm);
        EXPECT_EQ(sprite->bm->fColorTable, doc.DefaultPalette);
        EXPECT_EQ(sprite->protected_, 0);
    }
    EXPECT_EQ(doc.Tile16->fColorTable, doc.DefaultPalette);
}

class KeenDreamsImport : public ::testing::Test {
protected:
    void SetUp() override { InitGraphicsProjectFile(); }
    TNoticeScope notices{std::make_shared<TScriptedNotices>()};
};

TEST_F(KeenDreamsImport, DetectsTheWholeLayoutWithoutADefinition) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    auto head = ReadWholeFile(testing::TestDataFile("keendreams/EGAHEAD.KDR"));
    ASSERT_TRUE(head);
    TGrabbedGraphics doc;
    doc.ImportGraphics(ExtractDir(graph), "KDR", nullptr);
    ExpectKeenDreamsContent(doc, *head);
}

TEST_F(KeenDreamsImport, FindsLowerCaseFileNames) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    testing::TempDir dir;
    for (const char* name : {"EGAGRAPH.KDR", "EGAHEAD.KDR", "EGADICT.KDR"}) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        std::filesystem::copy_file(JoinPath(ExtractDir(graph), name), dir.File(lower));
    }
    auto head = ReadWholeFile(dir.File("egahead.kdr"));
    ASSERT_TRUE(head);
    TGrabbedGraphics doc;
    doc.ImportGraphics(dir.Path(), "KDR", nullptr);
    ExpectKeenDreamsContent(doc, *head);
}

}  // namespace
}  // namespace tavok
