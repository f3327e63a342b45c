/*
 * Runs the import on the real Keen Dreams files and on damaged copies of them. Without a
 * definition, ExpectKeenDreamsContent compares the detected document with fixed counts and with
 * the sparse entries of the offset table. With a definition, the tests look at what is reported as
 * missing or refused. Each damage is written to a fresh folder, next to a definition file that the
 * document itself can parse.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/string_util.h"
#include "platform/notices.h"
#include "project/drovak_graphics_info.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/damaged_keen_dreams.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

// The 1440 plain tiles fill chunks 370 to 1809, so the masked ones begin right behind at 1810.
constexpr int kTile16Start = 370;
constexpr int kTile16MStart = 1810;

// Whether the 4-byte offset of chunk in EGAHEAD.KDR is -1.
bool IsSparse(const std::vector<uint8_t>& head, int chunk) {
    // The table must hold at least 4 * chunk + 4 bytes: the last chunk asked for, 1810 + 1205 =
    // 3015, needs 12064.
    return head[4 * chunk] == 0xFF && head[4 * chunk + 1] == 0xFF && head[4 * chunk + 2] == 0xFF &&
           head[4 * chunk + 3] == 0xFF;
}

void ExpectKeenDreamsContent(const TGrabbedGraphics& doc, const std::vector<uint8_t>& head) {
    EXPECT_EQ(doc.Fonts.size(), 1u);
    EXPECT_EQ(doc.Pics.size(), 65u);
    EXPECT_EQ(doc.PicMs.size(), 2u);
    EXPECT_EQ(doc.Sprites.size(), 297u);
    EXPECT_TRUE(doc.Externs.empty());
    // A failed ASSERT leaves only this function, which is enough to protect the dereferences
    // below; the calling test goes on.
    ASSERT_TRUE(doc.Tile8 && doc.Tile8M && doc.Tile16 && doc.Tile16M);
    // The game's header counts 72 and 36 8x8 tiles, but the stored chunks 368 and 369 expand to
    // only 1280 and 1200 bytes (40 and 30 tiles); the tile sets hold what the detection finds.
    for (auto [tiles, most] : {std::pair{doc.Tile8, 72}, std::pair{doc.Tile8M, 36}}) {
        // One tile per row makes the height 8 times the tile count, so the upper bounds are 576
        // and 288 pixels.
        EXPECT_EQ(tiles->fWidth, 8);
        EXPECT_EQ(tiles->fHeight % 8, 0);
        EXPECT_GT(tiles->fHeight, 0);
        EXPECT_LE(tiles->fHeight, 8 * most);
    }
    // Rows of 18 tiles: 288 / 16 = 18, 1280 / 16 = 80, and 18 * 80 = 1440 tiles; the masked set
    // has 67 rows, 18 * 67 = 1206.
    EXPECT_EQ(std::make_pair(doc.Tile16->fWidth, doc.Tile16->fHeight), std::make_pair(288, 1280));
    EXPECT_EQ(std::make_pair(doc.Tile16M->fWidth, doc.Tile16M->fHeight), std::make_pair(288, 1072));
    EXPECT_EQ(doc.LastGrstartsValue, 4);
    // The extension is kept as passed to the import, also when the files on disk are in lower
    // case.
    EXPECT_EQ(doc.lastext, "KDR");
    EXPECT_NE(doc.hufftree, nullptr);
    ASSERT_TRUE(doc.UsedTile16 && doc.UsedTile16M);
    // ASSERT rather than EXPECT ends the loop at the first wrong tile instead of printing up to
    // 1440 failures.
    for (int t = 0; t < 1440; ++t)
        ASSERT_EQ(doc.UsedTile16->Contains(t), !IsSparse(head, kTile16Start + t)) << "tile " << t;
    for (int t = 0; t < 1206; ++t)
        ASSERT_EQ(doc.UsedTile16M->Contains(t), !IsSparse(head, kTile16MStart + t)) << "masked tile " << t;
    for (const TBitmapPtr& pic : doc.Pics) {
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->fColorTable, doc.DefaultPalette);
        // EGA planes store 8 pixels in a byte, so picture widths come in multiples of 8.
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
        // tolower is undefined for negative values, which a plain char can have, hence the
        // unsigned parameter.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        std::filesystem::copy_file(JoinPath(ExtractDir(graph), name), dir.File(lower));
    }
    auto head = ReadWholeFile(dir.File("egahead.kdr"));
    ASSERT_TRUE(head);
    TGrabbedGraphics doc;
    doc.ImportGraphics(dir.Path(), "KDR", nullptr);
    ExpectKeenDreamsContent(doc, *head);
}

TEST_F(KeenDreamsImport, DefinitionWithTheHeaderCountsFindsEverythingItDeclares) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    testing::TempDir dir;
    std::string definition = dir.File("kdreams.def");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the definition is parsed.
    std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
    TGrabbedGraphics doc;
    doc.ImportGraphics(ExtractDir(graph), "KDR", doc.ParseDrovakDefinition(definition));
    EXPECT_EQ(doc.ImportShortfall, "") << "8x8 chunks shorter than declared are no loss";
    EXPECT_EQ(doc.Pics.size(), 65u);
}

// A damaged archive imports what can still be found and lists what is missing; the document
// keeps the found entries (the editor shows them with the list).
TEST_F(KeenDreamsImport, DamagedCopiesKeepWhatIsFoundAndListWhatIsMissing) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    using testing::KeenDreamsDamage;
    // The number is the count of fonts still expected: a sparse first offset costs the font, the
    // other damages do not.
    const std::pair<KeenDreamsDamage, size_t> cases[] = {{KeenDreamsDamage::Chunk4LengthZero, 1},
                                                         {KeenDreamsDamage::HeadEntry0Sparse, 0},
                                                         {KeenDreamsDamage::PictureByteA1, 1}};
    for (const auto& [damage, fonts] : cases) {
        testing::TempDir dir;
        ASSERT_TRUE(testing::WriteDamagedKeenDreams(dir.Path(), damage));
        std::string definition = dir.File("kdreams.def");
        std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
        TGrabbedGraphics doc;
        doc.ImportGraphics(dir.Path(), "KDR", doc.ParseDrovakDefinition(definition));
        EXPECT_EQ(doc.ImportShortfall,
                  Quoted(dir.File("EGAGRAPH.KDR")) + " holds fewer entries than declared:\n" +
                      testing::MissingFromDamagedKeenDreams(damage));
        EXPECT_EQ(doc.Fonts.size(), fonts);
        EXPECT_TRUE(doc.Tile16 && doc.Tile16M) << "the tiles are still there";
    }
}

// An all-zero dictionary is refused like a truncated one; an offset table with fewer entries
// than the definition's CHUNKS + 1 is refused, not taken with the chunks it lacks left empty,
// also when only its end entry is missing or cut (which an end entry made up would hide).
TEST_F(KeenDreamsImport, DamagedDictionaryOrTruncatedHeaderIsRefused) {
    using testing::KeenDreamsDamage;
    const std::pair<KeenDreamsDamage, bool> cases[] = {{KeenDreamsDamage::DictionaryAllZero, false},
                                                       {KeenDreamsDamage::HeadTruncated, true},
                                                       {KeenDreamsDamage::HeadWithoutEndEntry, true},
                                                       {KeenDreamsDamage::HeadCutInEndEntry, true}};
    for (const auto& [damage, withDefinition] : cases) {
        testing::TempDir dir;
        // A copy that cannot be written is taken to mean that the test data is absent, and the
        // skip ends the whole test, not just this case.
        if (!testing::WriteDamagedKeenDreams(dir.Path(), damage))
            GTEST_SKIP() << "test data keendreams/ not found in " << testing::TestDataDir() << "; skipping";
        std::string definition = dir.File("kdreams.def");
        std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
        TGrabbedGraphics doc;
        // The definition is parsed inside the lambda, so an exception from the parser would also
        // be caught and compared with the expected text.
        EXPECT_EQ(testing::ThrownMessage([&] {
                      doc.ImportGraphics(dir.Path(), "KDR",
                                         withDefinition ? doc.ParseDrovakDefinition(definition) : nullptr);
                  }),
                  Quoted(dir.File(testing::RefusedFileOfDamagedKeenDreams(damage))) + " is truncated or damaged.");
        // Nothing of a refused archive may remain in the document, not even a dictionary that was
        // read before the refusal.
        EXPECT_TRUE(doc.Pics.empty() && doc.Sprites.empty() && !doc.hufftree);
    }
}

}  // namespace
}  // namespace tavok
