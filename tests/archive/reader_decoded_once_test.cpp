// The reader decodes a chunk once: bitmaps made from what the layout checks decoded equal a
// fresh decoding, and a changed dictionary or chunk file is decoded anew. Also the tile rows
// and the glyph sheet conversion, which take shortcuts of their own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "core/memory_stream.h"
#include "platform/notices.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"

namespace tavok {
namespace {

using L = testing::TMiniGameLayout;

// What a getter gave: the bitmap's size, pixels and colours, or that it threw.
struct TOutcome {
    // A getter that returns null leaves all fields at their defaults, so "no bitmap" and "threw"
    // stay different outcomes. The defaulted comparison covers each field.
    bool threw = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    TPalette colours;
    bool operator==(const TOutcome&) const = default;
};

TOutcome OutcomeOf(const std::function<TBitmapPtr()>& get) {
    TOutcome outcome;
    try {
        TBitmapPtr bitmap = get();
        if (!bitmap) return outcome;
        outcome.width = bitmap->fWidth;
        outcome.height = bitmap->fHeight;
        outcome.pixels = bitmap->fPixels;
        // The colours are copied out of the table, because comparing the pointers would make equal
        // bitmaps of two readers differ.
        if (bitmap->fColorTable) outcome.colours = *bitmap->fColorTable;
    } catch (const std::exception&) {
        outcome.threw = true;
    }
    return outcome;
}

// Every bitmap the reader offers, in one list.
std::vector<TOutcome> AllBitmaps(TEGAGraphReader& reader) {
    std::vector<TOutcome> all;
    for (int i = 0; i < reader.UnmaskCount; ++i) all.push_back(OutcomeOf([&] { return reader.GetUnMaskedBitmap(i); }));
    for (int i = 0; i < reader.MaskedCount; ++i) all.push_back(OutcomeOf([&] { return reader.GetMaskedBitmap(i); }));
    for (int i = 0; i < reader.SpriteCount; ++i) all.push_back(OutcomeOf([&] { return reader.GetSpriteBitmap(i); }));
    for (int i = 0; i < reader.FontCount; ++i) all.push_back(OutcomeOf([&] { return reader.GetFontBitmap(i); }));
    for (uint8_t kind : {TILE_8, TILE_8M, TILE_16, TILE_16M})
        all.push_back(OutcomeOf([&] { return reader.GetTilesetBitmap(kind); }));
    return all;
}

// Copies the nodes too. A plain copy of the tree would share them through their pointers, and
// swapping children for one reader would change the other as well.
THuffTreePtr CopyOf(const THuffTree& tree) {
    auto copy = std::make_shared<THuffTree>();
    for (size_t i = 0; i < tree.Nodes.size(); ++i) copy->Nodes[i] = std::make_shared<THuffNode>(*tree.Nodes[i]);
    return copy;
}

// A reader that ran Init, and one with the same layout that never did.
struct TTwoReaders {
    // The builder must stay the first member, because both readers are made from it in the order
    // of declaration.
    testing::TArchiveBuilder builder = testing::MiniGame();
    std::shared_ptr<TEGAGraphReader> initialised = builder.MakeReader();
    std::shared_ptr<TEGAGraphReader> fresh = builder.MakeReader();

    TTwoReaders() {
        // Notices and log lines from Init are caught until the constructor ends.
        TNoticeScope quiet(std::make_shared<TScriptedNotices>());
        testing::TLogCapture log;
        initialised->Init(0, 1, 2);
        TEGAGraphReader& from = *initialised;
        TEGAGraphReader& to = *fresh;
        to.info = std::make_shared<TGraphicsInfo>(*from.info);
        to.dict = CopyOf(*from.dict);
        // Assigning one tie to another copies member by member. In this way the second reader gets
        // the ranges that Init found without having decoded anything for them.
        std::tie(to.UnmaskStart, to.UnmaskCount, to.UnmaskInfo) =
            std::tie(from.UnmaskStart, from.UnmaskCount, from.UnmaskInfo);
        std::tie(to.MaskedStart, to.MaskedCount, to.MaskedInfo) =
            std::tie(from.MaskedStart, from.MaskedCount, from.MaskedInfo);
        std::tie(to.SpriteStart, to.SpriteCount, to.SpriteInfo) =
            std::tie(from.SpriteStart, from.SpriteCount, from.SpriteInfo);
        std::tie(to.FontStart, to.FontCount) = std::tie(from.FontStart, from.FontCount);
    }
};

TEST(ReaderDecodedOnce, BitmapsAfterInitEqualAFreshDecode) {
    TTwoReaders readers;
    // These make sure that the layout was really found. With counts of 0 the lists below would be
    // short and equal without showing much.
    ASSERT_EQ(readers.initialised->SpriteCount, L::SpriteCount);
    ASSERT_EQ(readers.initialised->FontCount, 1);
    std::vector<TOutcome> decoded = AllBitmaps(*readers.initialised);
    EXPECT_EQ(decoded, AllBitmaps(*readers.fresh));
    // Two readers that fail in the same way would also be equal, so each outcome must hold a real
    // bitmap.
    for (const TOutcome& outcome : decoded) {
        EXPECT_FALSE(outcome.threw);
        EXPECT_FALSE(outcome.pixels.empty());
    }
    // Asking again gives the same again.
    EXPECT_EQ(AllBitmaps(*readers.initialised), decoded);
}

// Swaps the children of the root: every code word changes its first bit.
void SwapRootChildren(THuffTree& tree) { std::swap(tree.Nodes[HUFF_ROOT]->Bit0, tree.Nodes[HUFF_ROOT]->Bit1); }

TEST(ReaderDecodedOnce, ChangedDictionaryOrChunkFileIsDecodedAnew) {
    // The first change keeps the dictionary's pointer, so comparing pointers would miss it. The
    // second brings a new pointer as well as new codes, and the third replaces the stream and
    // leaves the dictionary alone.
    const std::vector<std::pair<std::string, std::function<void(TEGAGraphReader&)>>> changes = {
        {"a node of the dictionary changed in place", [](TEGAGraphReader& r) { SwapRootChildren(*r.dict); }},
        {"another dictionary",
         [](TEGAGraphReader& r) {
             r.dict = CopyOf(*r.dict);
             SwapRootChildren(*r.dict);
         }},
        {"another chunk file",
         [](TEGAGraphReader& r) {
             TBytes whole(size_t(r.ChunkFileSize()));
             // Earlier reads leave the stream at some other position, and the copy must start at
             // byte 0.
             r.in->Seek(0);
             r.in->ReadBytes(whole.data(), int64_t(whole.size()));
             // XOR with a value other than 0 changes each byte it touches: every seventh, from a
             // third of the file on.
             for (size_t i = whole.size() / 3; i < whole.size(); i += 7) whole[i] ^= 0x5A;
             r.in = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(whole));
         }},
    };
    for (const auto& [name, change] : changes) {
        TTwoReaders readers;
        // Taken from the second reader, so that the first one still holds just what Init decoded
        // when the change comes.
        const std::vector<TOutcome> before = AllBitmaps(*readers.fresh);
        change(*readers.initialised);
        change(*readers.fresh);
        const std::vector<TOutcome> after = AllBitmaps(*readers.fresh);
        // This shows that the change reaches the bitmaps at all. It also fails if the second
        // reader keeps its own earlier decodings, which would make the next comparison worthless.
        EXPECT_NE(after, before) << name;
        EXPECT_EQ(AllBitmaps(*readers.initialised), after) << name;
    }
}

// ---- Tiles in rows

TEST(ReaderTiles, RowsOfTilesAreTheStripRearrangedWhenTheyFillWholeRows) {
    auto reader = testing::MiniGame().MakeReader(testing::MiniGameInfo());
    struct Case {
        uint8_t kind;
        int perRow;
        bool arranged;
    };
    // With 5 per row the tiles do not fill whole rows, and 0 gives no row at all, so the strip
    // stays as it is. One per row is the strip already.
    for (const Case& c : {Case{TILE_16, 18, true}, Case{TILE_16M, 18, true}, Case{TILE_16M, 12, true},
                          Case{TILE_16, 5, false}, Case{TILE_16, 0, false}, Case{TILE_8, 1, false},
                          Case{TILE_8M, 36, true}}) {
        TBitmapPtr strip = reader->GetTilesetBitmap(c.kind);
        TBitmapPtr rows = reader->GetTilesetBitmap(c.kind, c.perRow);
        ASSERT_TRUE(strip && rows);
        const int tileSize = c.kind == TILE_8 || c.kind == TILE_8M ? 8 : 16;
        // The strip is rearranged by the separate bitmap method and serves as the reference for
        // what the getter built directly.
        if (c.arranged) strip->RearrangeTiles(tileSize, tileSize, c.perRow);
        EXPECT_EQ(rows->fWidth, c.arranged ? tileSize * c.perRow : tileSize) << int(c.kind) << " " << c.perRow;
        EXPECT_EQ(OutcomeOf([&] { return rows; }), OutcomeOf([&] { return strip; })) << int(c.kind) << " " << c.perRow;
    }
}

// ---- The glyph sheet

TEST(ReaderFont, GlyphSheetEqualsTheGeneralConversion) {
    TTwoReaders readers;
    TEGAGraphReader& reader = *readers.fresh;
    // The palette has to be set before the sheet is asked for, since its colours go into the table
    // compared at the end.
    reader.palette = {0xFF000000, 0xFFFFFFFF, 0x80FF0000, 0x00000000, 0xFF00FF00};
    // The cast gives null for a bitmap without a mask, and the assertion below stops the test
    // before the pointer is used.
    auto sheet = std::dynamic_pointer_cast<TMaskedBitmap>(reader.GetFontBitmap(0));
    // The general conversion starts from the font's pixmap and is the reference for pixels, mask
    // and colours alike.
    TMaskedBitmapPtr general = PixmapToBitmap(reader.GetFont(0), reader.palette);
    ASSERT_TRUE(sheet && general);
    EXPECT_EQ(sheet->fWidth, general->fWidth);
    EXPECT_EQ(sheet->fHeight, general->fHeight);
    EXPECT_EQ(sheet->fPixels, general->fPixels);
    EXPECT_EQ(sheet->fMaskPixels, general->fMaskPixels);
    EXPECT_EQ(*sheet->fColorTable, *general->fColorTable);
}

}  // namespace
}  // namespace tavok
