// Layout detection on synthetic archives.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/cga_vga_readers.h"
#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "platform/message.h"
#include "platform/notices.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"

namespace tavok {
namespace {

using testing::TArchiveBuilder;
using testing::TLogCapture;
using L = testing::TMiniGameLayout;

// DetectionNotices compares against this text as a whole, line breaks included. If the reader's
// wording changes and this copy does not, the count drops to 0: tests that expect one detection
// fail, while those that expect none go on passing without checking anything.
const char* const kNotice =
    "The graphics info was missing or incorrect.\n\nThe program will now try to detect the layout of the\n"
    "graphics file. This may take a few seconds.";

// Matches whole lines, not parts of them, so leading and inner spaces count: "  offsprstr  = 2" is
// found only with its two leading and two inner spaces. Use Contains on the log for a substring.
bool HasLine(const TLogCapture& log, const std::string& line) {
    auto lines = log.Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Runs Init with scripted notices; the notices shown are kept.
struct InitRun {
    // Held by shared pointer because the notice scope ends with the constructor, while the tests
    // read the recorded calls afterwards.
    std::shared_ptr<TScriptedNotices> notices = std::make_shared<TScriptedNotices>();
    uint8_t result = 0;
    // As a member it is constructed before the constructor body runs, so the capture is already in
    // place when Init starts to log.
    TLogCapture log;

    InitRun(TEGAGraphReader& reader) {
        TNoticeScope scope(notices);
        result = reader.Init(0, 1, 2);
    }
    // Counts only notices of kind "notify" with the detection text. A result of 0 therefore does
    // not mean that nothing was shown; a test that needs silence checks that calls is empty.
    int DetectionNotices() const {
        return int(std::count_if(notices->calls.begin(), notices->calls.end(),
                                 [](const auto& c) { return c.kind == "notify" && c.text == kNotice; }));
    }
};

// Shared by the tests that start without a layout, with a fitting one and with a wrong one, so all
// three routes through Init must end in the same state. A failed ASSERT leaves only this helper;
// the calling test carries on.
void ExpectMiniGameLayout(const TEGAGraphReader& reader) {
    const TGraphicsInfo& info = *reader.info;
    EXPECT_EQ(info.Tile8Start, L::Tile8Start);
    EXPECT_EQ(info.Tile8Count, L::Tile8Count);
    EXPECT_EQ(info.Tile8MStart, L::Tile8MStart);
    EXPECT_EQ(info.Tile8MCount, L::Tile8MCount);
    EXPECT_EQ(info.Tile16Start, L::Tile16Start);
    EXPECT_EQ(info.Tile16Count, L::Tile16Count);
    EXPECT_EQ(info.Tile16MStart, L::Tile16MStart);
    EXPECT_EQ(info.Tile16MCount, L::Tile16MCount);
    EXPECT_EQ(info.Tile32Count, 0);
    EXPECT_EQ(info.Tile32MCount, 0);
    EXPECT_EQ(info.ExternStart, L::ExternStart);
    // The externs run from the first chunk after the tiles to the end of the archive. With 67
    // chunks and the last tile in chunk 65, that is chunk 66 alone.
    EXPECT_EQ(info.ExternCount, L::Chunks - L::ExternStart);
    EXPECT_EQ(reader.FontStart, 3);
    EXPECT_EQ(reader.FontCount, 1);
    EXPECT_EQ(reader.UnmaskStart, L::PicStart);
    EXPECT_EQ(reader.UnmaskCount, L::PicCount);
    EXPECT_EQ(reader.MaskedStart, L::PicMStart);
    EXPECT_EQ(reader.MaskedCount, L::PicMCount);
    EXPECT_EQ(reader.SpriteStart, L::SpriteStart);
    EXPECT_EQ(reader.SpriteCount, L::SpriteCount);
    ASSERT_EQ(reader.UnmaskInfo.size(), 3u);
    EXPECT_EQ(reader.UnmaskInfo[2]->Width, 3);
    // Sizes are in bytes over all planes: a picture 3 bytes wide and 2 rows high has 3 * 2 * 4 =
    // 24. Masked pictures and sprites have five planes, so the 40 below means 8 bytes per plane.
    EXPECT_EQ(reader.UnmaskInfo[2]->size, 24);
    ASSERT_EQ(reader.MaskedInfo.size(), 1u);
    EXPECT_EQ(reader.MaskedInfo[0]->size, 40);
    ASSERT_EQ(reader.SpriteInfo.size(), 2u);
    // 0xFFE0 is -32 in 16 bits. The comparison holds only while the field yields the unsigned
    // value 65504; a sign-extended field would compare as -32 and fail.
    EXPECT_EQ(reader.SpriteInfo[0]->YOff, 0xFFE0);
    EXPECT_EQ(reader.SpriteInfo[1]->ClipBottom, 4);
    EXPECT_EQ(reader.SpriteInfo[1]->Shifts, 2);
    EXPECT_EQ(reader.SpriteInfo[1]->size, 80);
}

TEST(LayoutDetection, WithoutLayoutTheWholeLayoutIsFound) {
    auto reader = testing::MiniGame().MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(run.DetectionNotices(), 1);
    EXPECT_EQ(run.notices->calls.size(), 1u);
    EXPECT_FALSE(run.notices->calls[0].serious);
    ExpectMiniGameLayout(*reader);
    // The whole log is compared, so order, blank lines and spacing all matter. The numbers chain
    // together: pictures 4 + 3 = 7, masked pictures 7 + 1 = 8, sprites 8 + 2 = 10, the first tile
    // chunk; then 12 + 18 = 30 and 30 + 36 = 66, one past the last tile chunk. The 68 entries are
    // the 67 chunks plus the end entry.
    const std::vector<std::string> expected = {
        "Graphics Reader initialization:",
        "===============================",
        "",
        "Chunks total: 67 (68 entries in EGAHEAD)",
        "EGAHEAD sanity check ok.",
        "Chunks 10 (0x000A) to 65 (0x0041) appear to be tile chunks (no explicit length value in compressed data)",
        "",
        "First possible \"used\" Tile16 is stored in chunk 12",
        "First possible \"used\" Tile16M is stored in chunk 30",
        "Now using the following Tile values:",
        "  tile_8_count = 72",
        "  tile_8_start = 10",
        "  tile_8M_count = 36",
        "  tile_8M_start = 11",
        "  tile_16_count = 18",
        "  tile_16_start = 12",
        "  tile_16M_count = 36",
        "  tile_16M_start = 30",
        "  tile_32_count = 0",
        "  tile_32_start = 0",
        "  tile_32M_count = 0",
        "  tile_32M_start = 0",
        "",
        "Fonts appear to start at chunk 3 (1 font total)",
        "",
        "These Pic values appear to be correct:",
        "  numpics   = 3",
        "  offpic    = 4",
        "  offpicstr = 0",
        "Reading Pic info from chunk 0",
        "",
        "These PicM values appear to be correct:",
        "  numpicm    = 1",
        "  offpicm    = 7",
        "  offpicmstr = 1",
        "Reading PicM info from chunk 1",
        "",
        "These Sprite values appear to be correct:",
        "  numsprites = 2",
        "  offsprites = 8",
        "  offsprstr  = 2",
        "Reading Sprite info from chunk 2",
        "",
    };
    auto lines = run.log.Lines();
    // The first empty line is only written when the log does not already end with one.
    while (!lines.empty() && lines[0].empty()) lines.erase(lines.begin());
    EXPECT_EQ(lines, expected);
}

// A layout that fits is checked, not searched for: no notice of any kind appears, Init returns 1,
// and the log names GFXINFO as the source of each group of values.
TEST(LayoutDetection, FittingLayoutIsConfirmedWithoutNotice) {
    auto reader = testing::MiniGame().MakeReader(testing::MiniGameInfo());
    InitRun run(*reader);
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.notices->calls.empty());
    ExpectMiniGameLayout(*reader);
    for (const char* line : {"Tile values from GFXINFO appear to be correct:", "  tile_16M_count = 36",
                             "Pic values from GFXINFO appear to be correct:",
                             "PicM values from GFXINFO appear to be correct:",
                             "Sprite values from GFXINFO appear to be correct:", "  offsprstr  = 2"})
        EXPECT_TRUE(HasLine(run.log, line)) << line;
}

TEST(LayoutDetection, WrongTile8CountIsCorrectedFromTheChunk) {
    auto info = testing::MiniGameInfo();
    // The 8x8 tiles share one chunk, so its length alone settles the count: 72 tiles of 32 bytes
    // are 2304 bytes, where 80 would need 2560. The value is put right without the full detection,
    // unlike a wrong 16x16 count.
    info->Tile8Count = 80;
    auto reader = testing::MiniGame().MakeReader(info);
    InitRun run(*reader);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.DetectionNotices(), 0);
    EXPECT_TRUE(HasLine(run.log, "Tile8 count was incorrect (correct value is 72)"));
    EXPECT_EQ(reader->info->Tile8Count, 72);
}

TEST(LayoutDetection, WrongTileSetRunsTheDetection) {
    auto info = testing::MiniGameInfo();
    // The set now covers chunks 12 to 30. Chunk 30 holds 160 bytes, five planes of 32, instead of
    // the 128 of an unmasked tile, and that rejects the layout.
    info->Tile16Count = 19;  // takes in the first masked tile
    auto reader = testing::MiniGame().MakeReader(info);
    InitRun run(*reader);
    EXPECT_EQ(run.DetectionNotices(), 1);
    auto lines = run.log.Lines();
    auto at = std::find(lines.begin(), lines.end(), "Tile16 start and/or count appear to be incorrect.");
    ASSERT_NE(at, lines.end());
    // The three lines must follow the message directly and in this order; they show the rejected
    // values, before detection replaces them.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 4),
              (std::vector<std::string>{"  (chunk 30 has the wrong size)", "  tile_16_count = 19",
                                        "  tile_16_start = 12"}));
    ExpectMiniGameLayout(*reader);
}

TEST(LayoutDetection, TileSetReachingPastTheOffsetTableHasTheWrongSize) {
    auto builder = testing::MiniGame();
    auto info = testing::MiniGameInfo();
    // Starting at 30, fifty tiles would reach chunk 79, well past the 68 entries of the offset
    // table.
    info->Tile16MCount = 50;
    auto reader = builder.MakeReader(info);
    // A hostile table: every chunk after the masked tiles is sparse, the end entry too.
    for (size_t i = L::ExternStart; i < reader->head->Offsets.size(); ++i) reader->head->Offsets[i] = -1;
    // Chunks 66 and 67 are sparse by now and raise no complaint about their size, so the check
    // walks on to 68, the first index without an entry. It must report a wrong size there rather
    // than read beyond the table.
    TNoticeScope scope(std::make_shared<TScriptedNotices>());
    TLogCapture log;
    reader->Init(0, 1, 2);
    EXPECT_TRUE(HasLine(log, "  (chunk 68 has the wrong size)"));
}

// ---- Tile sets in rows of 18

// 16x16 tiles, then masked ones, then `after` (regular chunks or sparse ones), identity coded.
TArchiveBuilder TileArchive(int tiles, int maskedTiles, const std::vector<TBytes>& after,
                            const std::vector<bool>& sparseAfter = {}) {
    TArchiveBuilder b;
    // One regular chunk comes first, so the tiles start at chunk 1 and the masked ones at 1 +
    // tiles. The tests' expected starts rely on this.
    b.AddNormal(testing::SkewedBytes(40, 1));
    for (int i = 0; i < tiles; ++i) b.AddTile(testing::SkewedBytes(128, 10 + uint32_t(i)));
    for (int i = 0; i < maskedTiles; ++i) b.AddTile(testing::SkewedBytes(160, 500 + uint32_t(i)));
    for (size_t i = 0; i < after.size(); ++i) {
        // sparseAfter may be shorter than after; entries beyond its end count as stored. For a
        // sparse entry the bytes in after are ignored and only hold its place.
        if (i < sparseAfter.size() && sparseAfter[i]) b.AddSparse();
        else b.AddStored(after[i]);
    }
    return b;
}

// A chunk that is a regular chunk and, read as a tile, a masked 16x16 tile.
TBytes RegularMaskedTile() {
    // Four length bytes plus 156 data bytes make 160, the size of a masked 16x16 tile (16 * 16 / 8
    // * 5). Identity coding keeps the stored bytes as they are, so both readings of the chunk
    // succeed.
    TBytes bytes;
    testing::PutInt32(bytes, 156);
    return testing::Concat(bytes, TBytes(156, 7));
}

TEST(LayoutDetection, BoundaryBetweenTileSetsMovesOntoARow) {
    // Neither 100 nor 44 is a multiple of 18. The ten tiles past the fifth row (5 * 18 = 90) go to
    // the masked set, giving 44 + 10 = 54 = 3 * 18 and a start of 91. The total of 144 stays the
    // same.
    auto reader = TileArchive(100, 44, {}).MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(reader->info->Tile16Count, 90);
    EXPECT_EQ(reader->info->Tile16MCount, 54);
    EXPECT_EQ(reader->info->Tile16MStart, 1 + 100 - 10);
}

TEST(LayoutDetection, MaskedSetTakesInFollowingTilesUpToARow) {
    // Eight bytes in all: a proper regular chunk, but far too short to be read as a masked tile.
    const TBytes regular = [] {
        TBytes b;
        testing::PutInt32(b, 4);
        return testing::Concat(b, {1, 2, 3, 4});
    }();
    // Fifty masked tiles lack four to fill three rows of 18. The four chunks that follow can all
    // be taken in: two have the right size when read as tiles, and the two between them are
    // sparse.
    auto grows = TileArchive(90, 50, {RegularMaskedTile(), {}, {}, RegularMaskedTile()}, {false, true, true, false});
    auto reader = grows.MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(reader->info->Tile16Count, 90);
    EXPECT_EQ(reader->info->Tile16MCount, 54);

    // Here the set keeps its 50: the next chunk has 8 bytes instead of 160, and only two chunks
    // follow where four would be needed to reach 54.
    auto stays = TileArchive(90, 50, {regular, RegularMaskedTile()}).MakeReader();
    InitRun again(*stays);
    EXPECT_EQ(stays->info->Tile16MCount, 50);
}

TEST(LayoutDetection, FirstTileChunkServesAsTheEightPixelChunkToo) {
    // The first tile has 128 bytes, which is also 4 * 32, four whole 8x8 tiles. With no separate
    // 8x8 chunk in front of it, chunk 1 ends up as the start of both sets.
    auto reader = TileArchive(18, 0, {}).MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(reader->info->Tile8Start, 1);
    EXPECT_EQ(reader->info->Tile8Count, 4);
    EXPECT_EQ(reader->info->Tile16Start, 1);
    auto lines = run.log.Lines();
    // Matched as a whole line, so it is spelled exactly as logged, down to "4tiles.".
    auto at = std::find(lines.begin(), lines.end(), "WARNING: Chunk 1 could be a Tile16 chunk or the Tile8 chunk with 4tiles.");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 1), "  It will now be used as the Tile8 AND as the first Tile16");
}

TEST(LayoutDetection, MaskedEightPixelSearchSkipsTheUnmaskedChunk) {
    // 40 unmasked tiles make 1280 bytes, which are also 32 masked tiles.
    TArchiveBuilder b(testing::SkewedDictionary());
    b.AddNormal(testing::SkewedBytes(40, 1));
    b.AddTile(testing::SkewedBytes(40 * 32, 2));
    // 1200 bytes are 30 masked tiles but 37.5 unmasked ones. If the masked search did not start
    // after the unmasked chunk, it would stop at chunk 1 with 32 tiles instead of chunk 2 with 30.
    b.AddTile(testing::SkewedBytes(30 * 40, 3));
    for (int i = 0; i < 18; ++i) b.AddTile(testing::SkewedBytes(128, 10 + uint32_t(i)));
    auto reader = b.MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(reader->info->Tile8Start, 1);
    EXPECT_EQ(reader->info->Tile8Count, 40);
    EXPECT_EQ(reader->info->Tile8MStart, 2);
    EXPECT_EQ(reader->info->Tile8MCount, 30);
    EXPECT_EQ(reader->info->Tile16Start, 3);
}

TEST(LayoutDetection, LoneTileChunkAtTheEndLeavesNoExterns) {
    TArchiveBuilder b;
    b.AddNormal(testing::SkewedBytes(40, 1));
    b.AddNormal(testing::SkewedBytes(40, 2));
    b.AddTile(testing::SkewedBytes(128, 3));
    auto reader = b.MakeReader();
    InitRun run(*reader);
    EXPECT_TRUE(HasLine(run.log, "Chunks 2 (0x0002) to 2 (0x0002) appear to be tile chunks (no explicit length value in "
                                 "compressed data)"));
    // The tile range starts and ends at chunk 2, so the externs start at 3, the chunk count
    // itself. That start is one past the last chunk and is valid only together with a count of 0.
    EXPECT_EQ(reader->info->ExternStart, 3);
    EXPECT_EQ(reader->info->ExternCount, 0);
}

// ---- Fonts and tables

TEST(LayoutDetection, FontRunsAreCountedAndNamed) {
    struct Case {
        int fonts;
        const char* line;
    };
    for (const Case& c : {Case{3, "Fonts appear to start at chunk 3 (3 fonts total)"},
                          Case{1, "Fonts appear to start at chunk 3 (1 font total)"}}) {
        TArchiveBuilder b;
        // These fill chunks 0 to 2, the numbers InitRun passes to Init, so the font run begins at
        // chunk 3.
        for (int i = 0; i < 3; ++i) b.AddNormal(testing::SkewedBytes(12, uint32_t(i)));
        for (int i = 0; i < c.fonts; ++i) b.AddNormal(testing::FontChunk("AB", 8 + i));
        // A chunk that is no font closes the run, so the count has to come from recognising fonts
        // and not from reaching the end of the archive.
        b.AddNormal(testing::SkewedBytes(12, 9));
        auto reader = b.MakeReader();
        InitRun run(*reader);
        EXPECT_TRUE(HasLine(run.log, c.line));
        EXPECT_EQ(reader->FontCount, c.fonts);
    }
}

// The font is in chunk 0, with a valid picture table after it. Tables are expected before the
// fonts, so this one must not be read.
TEST(LayoutDetection, WithoutFontsBeforeTheTablesNothingIsRead) {
    TArchiveBuilder b;
    b.AddNormal(testing::FontChunk("AB", 8));
    b.AddNormal(testing::PictureTable({{1, 1}}));
    b.AddNormal(TBytes(4, 0));
    auto reader = b.MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(reader->FontStart, 0);
    EXPECT_EQ(reader->UnmaskCount, 0);
    // A substring check on purpose: it rules out both "These Pic values" and "Pic values from
    // GFXINFO".
    EXPECT_FALSE(run.log.Contains("Pic values"));
}

// An archive without fonts has its entries right after the tables; each kind of table is found
// without the others, with and without a layout that names them.
TEST(LayoutDetection, WithoutFontsTheEntriesFollowTheTables) {
    struct Case {
        bool pics, picms, sprites;
    };
    const std::vector<std::pair<int, int>> pics = {{2, 3}, {2, 3}, {1, 5}};
    const std::vector<std::pair<int, int>> picms = {{1, 2}, {3, 1}};
    const std::vector<testing::TSpriteEntry> sprites = {{2, 4, 8}};
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true},
                          Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
        TArchiveBuilder b(testing::SkewedDictionary());
        auto info = std::make_shared<TGraphicsInfo>();
        // AddNormal returns the number of the new chunk, which the layout stores as the place of
        // the table. A table left out takes no chunk, so those after it move down.
        if (c.pics) info->PicInfo = uint16_t(b.AddNormal(testing::PictureTable(pics)));
        if (c.picms) info->PicMInfo = uint16_t(b.AddNormal(testing::PictureTable(picms)));
        if (c.sprites) info->SpriteInfo = uint16_t(b.AddNormal(testing::SpriteTable(sprites)));
        // Built while the archive holds nothing but its tables; once entries are added, ChunkCount
        // would name a later chunk. With pictures and sprites only, the line ends in "chunks 0 to
        // 1".
        const std::string tablesLine =
            "No fonts found; the tables appear to be chunks 0 to " + std::to_string(b.ChunkCount() - 1);
        uint32_t seed = 1;
        auto addEntries = [&](bool present, const std::vector<int>& sizes, uint16_t& start, uint16_t& count) {
            // The start is set even for a kind without entries, so the layout stays in ascending
            // order. Its count is left untouched.
            start = uint16_t(b.ChunkCount());
            if (!present) return;
            for (int size : sizes) b.AddNormal(testing::SkewedBytes(size_t(size), seed++));
            count = uint16_t(sizes.size());
        };
        // Turns width in bytes and height into chunk sizes. The pictures give 2 * 3 * 4 = 24, 24
        // and 1 * 5 * 4 = 20 bytes; the masked ones 1 * 2 * 5 = 10 and 3 * 1 * 5 = 15.
        auto planeBytes = [](const std::vector<std::pair<int, int>>& sizes, int planes) {
            std::vector<int> bytes;
            for (auto [w, h] : sizes) bytes.push_back(w * h * planes);
            return bytes;
        };
        addEntries(c.pics, planeBytes(pics, 4), info->PicStart, info->PicCount);
        addEntries(c.picms, planeBytes(picms, 5), info->PicMStart, info->PicMCount);
        addEntries(c.sprites, {sprites[0].width * sprites[0].height * 5}, info->SpriteStart, info->SpriteCount);
        // There are no tiles or externs, so their starts all sit at the end of the archive.
        info->Tile32Start = info->Tile32MStart = info->ExternStart = uint16_t(b.ChunkCount());
        // The reader reports start 0 for a kind it has no table for, whatever the layout says.
        // With masked pictures only, PicStart is 1, yet UnmaskStart must be 0.
        const std::vector<int> expected = {c.pics ? info->PicStart : 0,    info->PicCount,
                                           c.picms ? info->PicMStart : 0,  info->PicMCount,
                                           c.sprites ? info->SpriteStart : 0, info->SpriteCount};

        for (bool withLayout : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.pics << c.picms << c.sprites << " layout " << withLayout);
            auto reader = b.MakeReader(withLayout ? std::make_shared<TGraphicsInfo>(*info) : nullptr);
            InitRun run(*reader);
            EXPECT_TRUE(HasLine(run.log, tablesLine));
            // The phrase appears only when given values are confirmed, so this also proves which
            // route produced the result: confirmation with a layout, detection without.
            EXPECT_EQ(run.log.Contains("values from GFXINFO appear to be correct:"), withLayout);
            EXPECT_EQ(std::vector<int>({reader->UnmaskStart, reader->UnmaskCount, reader->MaskedStart,
                                        reader->MaskedCount, reader->SpriteStart, reader->SpriteCount}),
                      expected);
        }
    }
}

// A layout without 8x8 tiles may leave their start 0 although other chunks precede the tiles:
// its 16x16 tiles are confirmed, and no 8x8 set is made up from them.
TEST(LayoutDetection, LayoutWithoutEightPixelTilesIsConfirmed) {
    TArchiveBuilder b;
    b.AddNormal(testing::PictureTable({{1, 2}}));
    // Eight bytes match the table's single picture, 1 * 2 * 4 planes, so the picture values can be
    // confirmed along with the tiles.
    b.AddNormal(testing::SkewedBytes(8, 1));
    for (int t = 0; t < 18; ++t) b.AddTile(testing::SkewedBytes(128, uint32_t(10 + t)));
    auto info = std::make_shared<TGraphicsInfo>();
    info->PicCount = 1;
    info->PicStart = 1;
    info->Tile16Start = 2;
    info->Tile16Count = 18;
    info->Tile32Start = info->Tile32MStart = info->ExternStart = 20;
    auto reader = b.MakeReader(info);
    InitRun run(*reader);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.DetectionNotices(), 0);
    // The first tile's 128 bytes would also pass as four 8x8 tiles, which is how detection reads
    // such a chunk when no layout is given. A confirmed layout keeps its count of 0.
    EXPECT_EQ(reader->info->Tile8Count, 0);
    EXPECT_EQ(reader->info->Tile16Count, 18);
    EXPECT_EQ(reader->UnmaskCount, 1);
}

// A layout that declares no tiles does not fit an archive that holds tile chunks.
TEST(LayoutDetection, LayoutWithoutTilesRunsTheDetectionOverTileChunks) {
    TArchiveBuilder b;
    b.AddNormal(testing::SkewedBytes(8, 1));
    for (int t = 0; t < 18; ++t) b.AddTile(testing::SkewedBytes(128, uint32_t(10 + t)));
    // The layout is present but empty, which is not the same as passing none. It has to be
    // rejected because of the tile chunks, and the result then matches a plain detection.
    auto reader = b.MakeReader(std::make_shared<TGraphicsInfo>());
    InitRun run(*reader);
    EXPECT_EQ(run.DetectionNotices(), 1);
    EXPECT_EQ(reader->info->Tile16Start, 1);
    EXPECT_EQ(reader->info->Tile16Count, 18);
}

TEST(LayoutDetection, ShortTableChunkIsATableOfNoPictures) {
    TArchiveBuilder b;
    // Two bytes are too few for a single entry, so the table counts as empty instead of failing.
    // The picture start is still worked out as the chunk after the font, 2, although the archive
    // ends there.
    b.AddNormal({1, 2});
    b.AddNormal(testing::FontChunk("AB", 8));
    auto reader = b.MakeReader();
    InitRun run(*reader);
    EXPECT_TRUE(HasLine(run.log, "These Pic values appear to be correct:"));
    EXPECT_TRUE(HasLine(run.log, "  numpics   = 0"));
    EXPECT_TRUE(HasLine(run.log, "  offpic    = 2"));
    EXPECT_EQ(reader->UnmaskCount, 0);
}

TEST(LayoutDetection, WithoutMaskedPicturesTheSpriteSearchTakesTheNextTableChunk) {
    // Picture table at 0, sprite table at 1, font at 2: no masked table at all.
    TArchiveBuilder b(testing::SkewedDictionary());
    b.AddNormal(testing::PictureTable({{1, 2}}));
    // The sprite table sits at chunk 1, where Init is told to look for the masked table. Its one
    // sprite has 1 * 3 * 5 = 15 bytes, the size of chunk 4, after the font and the 8-byte picture.
    b.AddNormal(testing::SpriteTable({{1, 3}}));
    b.AddNormal(testing::FontChunk("AB", 8));
    b.AddNormal(testing::SkewedBytes(8, 1));
    b.AddNormal(testing::SkewedBytes(15, 2));
    auto reader = b.MakeReader();
    InitRun run(*reader);
    EXPECT_EQ(reader->UnmaskCount, 1);
    EXPECT_EQ(reader->MaskedCount, 0);
    EXPECT_EQ(reader->SpriteCount, 1);
    EXPECT_EQ(reader->SpriteStart, 4);
    EXPECT_TRUE(HasLine(run.log, "  offsprstr  = 1"));
}

TEST(LayoutDetection, WithoutTableOrDictionaryNothingHappens) {
    // A reader with neither table nor dictionary must return 0 before it logs anything, even the
    // heading.
    TEGAGraphReader reader;
    TLogCapture log;
    EXPECT_EQ(reader.Init(0, 1, 2), 0);
    EXPECT_EQ(log.Text(), "");
}

TEST(LayoutDetection, DeclinedSanityCheckEndsInit) {
    auto reader = testing::MiniGame().MakeReader();
    // An offset of 1073741824 lies far beyond the small archive's data, so the sanity check fails.
    // With the console notices in place, Init then leaves by throwing Message instead of
    // returning.
    reader->head->Offsets[5] = 1 << 30;
    TNoticeScope scope(std::make_shared<TConsoleNotices>());
    EXPECT_THROW(reader->Init(0, 1, 2), Message);
}

TEST(LayoutDetection, CGAArchiveUsesCGASizes) {
    TArchiveBuilder b(testing::SkewedDictionary());
    b.AddNormal(testing::PictureTable({{2, 4}}));
    b.AddNormal(testing::PictureTable({{1, 2}}));
    b.AddNormal(testing::SpriteTable({{1, 3}}));
    b.AddNormal(testing::FontChunk("AB", 8));
    // CGA pictures have no plane factor: 2 bytes by 4 rows are 8 bytes, and four pixels per byte
    // give the width of 8 checked below. Masked pictures and sprites double that for their mask.
    b.AddNormal(testing::SkewedBytes(2 * 4, 1));
    b.AddNormal(testing::SkewedBytes(2 * 1 * 2, 2));
    b.AddNormal(testing::SkewedBytes(2 * 1 * 3, 3));
    b.AddTile(testing::SkewedBytes(16 * 20, 4));
    // 192 bytes are 6 masked tiles of 32 bytes but also 12 unmasked ones of 16, so size alone does
    // not tell the sets apart; the chunk before it has already been taken as the unmasked set.
    b.AddTile(testing::SkewedBytes(32 * 6, 5));
    for (int i = 0; i < 18; ++i) b.AddTile(testing::SkewedBytes(64, 10 + uint32_t(i)));
    auto reader = b.MakeReader<TCGAGraphReader>();
    InitRun run(*reader);
    EXPECT_TRUE(HasLine(run.log, "CGAHEAD sanity check ok."));
    EXPECT_EQ(reader->info->Tile8Count, 20);
    EXPECT_EQ(reader->info->Tile8MCount, 6);
    EXPECT_EQ(reader->info->Tile8MStart, 8);
    EXPECT_EQ(reader->info->Tile16Start, 9);
    EXPECT_EQ(reader->info->Tile16Count, 18);
    EXPECT_EQ(reader->UnmaskCount, 1);
    EXPECT_EQ(reader->MaskedCount, 1);
    EXPECT_EQ(reader->SpriteCount, 1);
    EXPECT_EQ(reader->SpriteInfo[0]->size, 6);
    TBitmapPtr picture = reader->GetUnMaskedBitmap(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->fWidth, 8);
    EXPECT_EQ(reader->GetTilesetBitmap(TILE_16)->fHeight, 18 * 16);
}

// ---- The count search against the plain algorithm

struct TProbe : TEGAGraphReader {
    using TEGAGraphReader::FindTileCount;
};

// The slow reference for FindTileCount: tries each count upwards from 0 and returns the first
// whose expanded size CheckChunk accepts, or -1 if none fits. Zero tiles is a valid answer,
// distinct from -1.
int PlainTileCount(TEGAGraphReader& reader, int chunk, int tileSize) {
    // A code word takes at least one bit, so a chunk expands to at most eight times its stored
    // size. For 100 stored bytes and 32-byte tiles, 800 / 32 = 25 and counts 0 to 24 are tried. A
    // chunk of size zero or less gives -1 at once.
    int64_t limit = std::min<int64_t>(65536, int64_t(reader.head->Sizes[size_t(chunk)]) * 8 / tileSize);
    for (int64_t k = 0; k < limit; ++k)
        if (reader.CheckChunk(chunk, int(tileSize * k), 0) == 1) return int(k);
    return -1;
}

// Children from 256 up refer to node child - 256, and the last node is 254. The values 600 and 700
// lead to 344 and 444, outside the dictionary. SkewedDictionary must build a new tree on each
// call, or the intact dictionaries in the test would be damaged too.
THuffTreePtr BrokenDictionary() {
    auto tree = testing::SkewedDictionary();
    tree->Nodes[200]->Bit1 = 600;
    tree->Nodes[120]->Bit0 = 700;
    return tree;
}

// The same identity dictionary as the plain one in the test, but with its code words generated
// beforehand, so the search is compared in both states.
THuffTreePtr FlaggedIdentity() {
    auto tree = CreateDummyHuffTree();
    tree->GenerateCodewords();
    return tree;
}

TEST(LayoutCountSearch, EqualsThePlainSearchOnEveryKindOfChunk) {
    using testing::Concat;
    using testing::kIDSignature;
    using testing::kZeroByte;
    // The trailers put bytes after the coded data: none, a zero, other values, and one or two
    // signatures with or without a byte before them. They test where a chunk may end, which both
    // searches must judge alike.
    const TBytes sig2 = Concat(kIDSignature, kIDSignature);
    const std::vector<TBytes> trailers = {{},       kZeroByte, {7},  {0, 0},          kIDSignature,
                                          sig2,     Concat(kZeroByte, sig2), Concat({9}, sig2), {1, 2, 3, 4}};
    const std::vector<THuffTreePtr> dictionaries = {testing::SkewedDictionary(), CreateDummyHuffTree(),
                                                    FlaggedIdentity(), BrokenDictionary()};
    int compared = 0, found = 0;
    for (const auto& dict : dictionaries) {
        // The broken dictionary cannot be relied on for coding, so its chunks are written with the
        // intact one and the reader's dictionary is swapped afterwards. The index 3 ties this to
        // the order of the list above.
        TArchiveBuilder b(dict == dictionaries[3] ? testing::SkewedDictionary() : dict);
        // Chunks with no tile data at all, just signatures, to cover the smallest counts.
        for (const TBytes& stored : {kIDSignature, sig2, Concat(kZeroByte, sig2)}) b.AddStored(stored);
        for (size_t t = 0; t < trailers.size(); ++t)
            for (size_t n : {1u, 7u, 40u, 96u, 150u}) b.AddTile(testing::SkewedBytes(n, uint32_t(n + t)), trailers[t]);
        auto reader = b.MakeReader<TProbe>();
        reader->dict = dict;
        for (int c = 0; c < b.ChunkCount(); ++c)
            for (int size : {1, 2, 3, 5, 8, 32, 40}) {
                int plain = PlainTileCount(*reader, c, size);
                EXPECT_EQ(reader->FindTileCount(c, size), plain) << "chunk " << c << " size " << size;
                ++compared;
                found += plain >= 0;
            }
    }
    // Each dictionary has 3 + 9 * 5 = 48 chunks tried with 7 sizes, 1344 comparisons over all
    // four, so more than 336 must find a count.
    EXPECT_GT(found, compared / 4);  // the cases are not all misses
}

TEST(LayoutCountSearch, EqualsThePlainSearchOnTheMiniGame) {
    auto b = testing::MiniGame();
    auto reader = b.MakeReader<TProbe>();
    for (int c = 0; c < b.ChunkCount(); ++c)
        for (int size : {32, 40}) EXPECT_EQ(reader->FindTileCount(c, size), PlainTileCount(*reader, c, size)) << c;
    // Fixed numbers guard against both searches sharing one mistake. The masked chunk's 36 * 40 =
    // 1440 bytes also make 45 unmasked tiles, so the caller has to choose the right tile size.
    EXPECT_EQ(reader->FindTileCount(L::Tile8Start, 32), 72);
    EXPECT_EQ(reader->FindTileCount(L::Tile8MStart, 40), 36);
}

}  // namespace
}  // namespace tavok
