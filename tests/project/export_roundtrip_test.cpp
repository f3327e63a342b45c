/*
 * Exports documents to temporary folders, imports them again and checks that the entries come
 * back, in many cases also that a second export gives the same files byte for byte. The comparison
 * helpers treat null and empty entries as equal, because the archive does not keep them apart. The
 * sample builders paint patterns that depend on position and index, so swapped or shifted entries
 * show up as differences. The last part does the same with the Keen Dreams archive, which is
 * imported and exported once and shared by its tests; without the test data they are skipped.
 */
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "core/string_util.h"
#include "project/drovak_graphics_info.h"
#include "platform/file_system.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/archive_on_disk.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::FileBytes;
using testing::TArchiveOnDisk;
using testing::TempDir;

// Base names of the files compared byte for byte; the caller's extension is appended. The
// definition file is not among them.
const char* const kArchiveFiles[] = {"EGAGRAPH", "EGAHEAD", "EGADICT", "GFXINFOE"};

// Null, 0 x 0 and an image with just one side of 0 all count as empty.
bool IsEmptyImage(const TBitmapPtr& bm) { return !bm || bm->fWidth == 0 || bm->fHeight == 0; }

// Two empty images match whatever their stored sizes, so a null picture may come back as a 0 x 0
// bitmap. The early return also keeps null pointers away from the comparisons below it.
void ExpectSameImage(const TBitmapPtr& a, const TBitmapPtr& b, const std::string& what) {
    if (IsEmptyImage(a) || IsEmptyImage(b)) {
        EXPECT_EQ(IsEmptyImage(a), IsEmptyImage(b)) << what;
        return;
    }
    // Sizes are checked apart from the pixels, since 8 x 2 and 16 x 1 images hold the same number
    // of them.
    EXPECT_EQ(a->fWidth, b->fWidth) << what;
    EXPECT_EQ(a->fHeight, b->fHeight) << what;
    EXPECT_TRUE(a->fPixels == b->fPixels) << what;
}

// A null font counts as one whose glyphs are all empty.
void ExpectSameFont(const TFontPtr& a, const TFontPtr& b, const std::string& what) {
    static const TFont kNoFont;
    const TFont& fa = a ? *a : kNoFont;
    const TFont& fb = b ? *b : kNoFont;
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        const TBitmapPtr& ga = fa.glyphs[i];
        const TBitmapPtr& gb = fb.glyphs[i];
        // A missing glyph counts as width 0. If just one side has the glyph and it has a width,
        // this check already fails, so the image comparison below can skip nulls. The height of a
        // glyph of width 0 is not compared.
        EXPECT_EQ(ga ? ga->fWidth : 0, gb ? gb->fWidth : 0) << what << " glyph " << i;
        if (ga && gb && ga->fWidth > 0) ExpectSameImage(ga, gb, what + " glyph " + std::to_string(i));
    }
}

// A null sprite matches one without a bitmap. Offsets, bounds and shifts are compared only if both
// objects exist.
void ExpectSameSprite(const TSpritePtr& a, const TSpritePtr& b, const std::string& what) {
    ExpectSameImage(a ? a->bm : nullptr, b ? b->bm : nullptr, what);
    if (!a || !b) return;
    // Compared as one list, so a failure prints all seven values of both sprites together.
    EXPECT_EQ(std::vector<int>({a->xoff, a->yoff, a->xl, a->yl, a->xh, a->yh, a->shifts}),
              std::vector<int>({b->xoff, b->yoff, b->xl, b->yl, b->xh, b->yh, b->shifts}))
        << what;
}

void ExpectSameExtern(const TExternPtr& a, const TExternPtr& b, const std::string& what) {
    if (!a || !b) {  // a null extern comes back as an empty one
        EXPECT_TRUE((a ? a->data : Bytes()).empty() && (b ? b->data : Bytes()).empty()) << what;
        return;
    }
    EXPECT_TRUE(a->data == b->data) << what;
    EXPECT_EQ(a->kind, b->kind) << what;
    EXPECT_EQ(a->defname, b->defname) << what;
}

// Calls same(a[i], b[i], label) for each pair, with the index added to the label, as in "picture
// 1".
template <typename T, typename F>
void ExpectSameList(const std::vector<T>& a, const std::vector<T>& b, const std::string& what, F same) {
    // Guards the indexing of b below. ASSERT leaves just this function, so ExpectSameContent still
    // goes on to the other kinds.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) same(a[i], b[i], what + " " + std::to_string(i));
}

// Covers the entries alone: dictionary, chunk count, extension and offset width are left out, and
// tests that care about them check them separately. The tile members are single bitmaps holding
// many tiles, so they go straight to the image comparison.
void ExpectSameContent(const TGrabbedGraphics& a, const TGrabbedGraphics& b) {
    ExpectSameList(a.Fonts, b.Fonts, "font", ExpectSameFont);
    ExpectSameList(a.Pics, b.Pics, "picture", ExpectSameImage);
    ExpectSameList(a.PicMs, b.PicMs, "masked picture", ExpectSameImage);
    ExpectSameList(a.Sprites, b.Sprites, "sprite", ExpectSameSprite);
    ExpectSameImage(a.Tile8, b.Tile8, "Tile8");
    ExpectSameImage(a.Tile8M, b.Tile8M, "Tile8M");
    ExpectSameImage(a.Tile16, b.Tile16, "Tile16");
    ExpectSameImage(a.Tile16M, b.Tile16M, "Tile16M");
    ExpectSameList(a.Externs, b.Externs, "extern", ExpectSameExtern);
}

void ExpectSameArchiveFiles(const std::string& dirA, const std::string& dirB, const std::string& ext) {
    for (const char* name : kArchiveFiles) {
        std::string file = std::string(name) + "." + ext;
        // EXPECT_TRUE on the comparison, unlike EXPECT_EQ, reports a mismatch by file name without
        // printing the contents.
        EXPECT_TRUE(FileBytes(dirA + "/" + file) == FileBytes(dirB + "/" + file)) << file;
    }
}

// ---------------------------------------------------------------------------------------------
// A document with entries of every kind.

template <typename F>
TBitmapPtr PaintBitmap(int width, int height, F value) {
    // The result of value(x, y) is cut to a byte. Callers keep it below 16 for plain images and
    // below 32 for masked ones, masked sprites included.
    TBitmapPtr bm = CreateBitmap(width, height, nullptr, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bm->At(x, y) = uint8_t(value(x, y));
    return bm;
}

TFontPtr SampleFont() {
    auto font = std::make_shared<TFont>();
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        int width = i % 11;  // 0..10, so some glyphs take two bytes a row
        // One pixel in four along a row is 15, the rest 0, and the glyph number shifts the
        // pattern. In glyph 1, pixel (0, 0) gives 1 % 4 = 1 and stays 0, while (1, 0) gives 4 % 4
        // = 0 and becomes 15.
        font->glyphs[i] = PaintBitmap(width, 9, [i](int x, int y) { return (x * 3 + y + i) % 4 ? 0 : 15; });
    }
    return font;
}

// The seed changes both the pixels and xoff, so sprites in the wrong order are noticed: seed 1
// gives xoff -32 and a first pixel of 1, seed 2 gives -64 and 2. The negative values check that
// signs survive the sprite table.
TSpritePtr SampleSprite(int seed) {
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = PaintBitmap(16, 5, [seed](int x, int y) { return (x + 2 * y + seed) % 32; });
    sprite->xoff = -32 * seed;
    sprite->yoff = 48;
    sprite->xl = -16;
    sprite->yl = 0;
    sprite->xh = 250;
    sprite->yh = 79;
    sprite->shifts = 4;
    return sprite;
}

// Callers name an extern by its position ("0", "1"), because imports without a definition file
// must give back equal names and kinds.
TExternPtr SampleExtern(const std::string& text, uint8_t kind, const std::string& name) {
    auto ext = std::make_shared<TExtern>();
    ext->data.assign(text.begin(), text.end());
    ext->kind = kind;
    ext->defname = name;
    return ext;
}

// Fills every kind that ExpectSameContent compares. The dictionary is left as the document has it.
void FillSampleDocument(TGrabbedGraphics& doc) {
    doc.Fonts = {SampleFont()};
    doc.Pics = {PaintBitmap(8, 3, [](int x, int y) { return (x + y) % 16; }),
                PaintBitmap(24, 2, [](int x, int y) { return (x * y) % 16; })};
    doc.PicMs = {PaintBitmap(16, 4, [](int x, int y) { return (x + 5 * y) % 32; })};
    doc.Sprites = {SampleSprite(1), SampleSprite(2)};
    doc.Tile8 = PaintBitmap(8, 32, [](int x, int y) { return (x ^ y) % 16; });
    doc.Tile8M = PaintBitmap(8, 16, [](int x, int y) { return (x + y) % 32; });
    // 288 x 32 pixels are 18 tiles across and 2 down, 36 in all. x / 16 is the tile's column, so
    // neighbouring tiles differ by 1 and a tile put in the wrong column is seen.
    doc.Tile16 = PaintBitmap(288, 32, [](int x, int y) { return (x / 16 + y) % 16; });
    doc.Tile16M = PaintBitmap(16, 32, [](int x, int y) { return (x * 7 + y) % 32; });
    // The explicit length 4 keeps the zero byte and what follows; without it the string would end
    // after two bytes.
    doc.Externs = {SampleExtern(std::string("\x01\x02\x00\xFF", 4), EXTERN_MISC, "0"),
                   SampleExtern("Hello, Keen.\r\n", EXTERN_TEXT, "1")};
}

// The parameter chooses the width of the offsets in EGAHEAD: false for three bytes, true for four.
class ExportOffsetWidths : public ::testing::TestWithParam<bool> {};

TEST_P(ExportOffsetWidths, EveryKindComesBackEqual) {
    const bool fourByteOffsets = GetParam();
    TempDir dir;
    TGrabbedGraphics doc;
    FillSampleDocument(doc);
    doc.Export(dir.Path(), "TST", false, fourByteOffsets);
    EXPECT_EQ(doc.LastGrstartsValue, fourByteOffsets ? 4 : 3);
    EXPECT_EQ(doc.lastext, "TST");
    // One offset per chunk plus one for the end of the data: 10 chunks would take 33 bytes with
    // three-byte offsets and 44 with four-byte ones.
    EXPECT_EQ(FileBytes(dir.File("EGAHEAD.TST")).size(), size_t(doc.numchunks + 1) * (fourByteOffsets ? 4 : 3));

    // A fresh document, so whatever is found in it came from the files. The offset width is not
    // passed to the import, which has to find it out.
    TGrabbedGraphics back;
    back.ImportGraphics(dir.Path(), "TST", nullptr);
    ExpectSameContent(doc, back);
    EXPECT_EQ(back.LastGrstartsValue, fourByteOffsets ? 4 : 3);
    // Counts from the imported entries, so the totals agree only if no entry was lost or added.
    back.CountChunks();
    EXPECT_EQ(back.numchunks, doc.numchunks);
}

INSTANTIATE_TEST_SUITE_P(ThreeAndFourBytes, ExportOffsetWidths, ::testing::Bool());

// The definition file written with the export describes it: importing through it gives the
// same entries, extern kinds and names included.
TEST(ExportRoundTrip, DefinitionFileDescribesTheExport) {
    TempDir dir;
    TGrabbedGraphics doc;
    FillSampleDocument(doc);
    // The third argument makes Export write gfxTST.def next to the archive, the fourth selects
    // four-byte offsets, hence the grstarts of 4 expected below.
    doc.Export(dir.Path(), "TST", true, true);
    auto def = doc.ParseDrovakDefinition(dir.File("gfxTST.def"));
    // Everything after this line dereferences def, so a definition that fails to parse has to end
    // the test here.
    ASSERT_TRUE(def);
    EXPECT_EQ(def->grstarts, 4);
    auto layout = doc.GetGraphicsInfo();
    EXPECT_EQ(def->NumChunks, doc.numchunks);
    EXPECT_EQ(std::vector<int>({def->FontStart, def->PicStart, def->PicMStart, def->SpriteStart, def->Tile8Start,
                                def->Tile16Start, def->Tile16MStart, def->Tile16MCount, def->ExternStart}),
              std::vector<int>({layout->FontStart, layout->PicStart, layout->PicMStart, layout->SpriteStart,
                                layout->Tile8Start, layout->Tile16Start, layout->Tile16MStart,
                                layout->Tile16MCount, layout->ExternStart}));

    TGrabbedGraphics back;
    back.ImportGraphics(dir.Path(), "TST", def);
    ExpectSameContent(doc, back);
}

// Null entries and zero-sized images export, come back empty, and export to the same files.
TEST(ExportRoundTrip, NullEntriesSurviveReimport) {
    TempDir first, second;
    TGrabbedGraphics doc;
    doc.hufftree = CreateDummyHuffTree();
    doc.Fonts = {SampleFont(), nullptr};
    // A null entry, a real picture and a 0 x 0 one: the real one in the middle shows that empty
    // neighbours do not shift it.
    doc.Pics = {nullptr, PaintBitmap(8, 1, [](int, int) { return 3; }), CreateBitmap(0, 0, nullptr, 0)};
    doc.Sprites = {nullptr, std::make_shared<TSprite>(), SampleSprite(1)};
    doc.Externs = {nullptr, SampleExtern("x", EXTERN_TEXT, "1")};
    doc.Export(first.Path(), "NUL", false, false);

    TGrabbedGraphics back;
    back.ImportGraphics(first.Path(), "NUL", nullptr);
    ExpectSameContent(doc, back);
    back.Export(second.Path(), "NUL", false, false);
    // Stricter than the comparison of entries, which accepts null for empty: here both forms must
    // also be written as the same bytes.
    ExpectSameArchiveFiles(first.Path(), second.Path(), "NUL");
}

// An empty extern is a chunk of its length 0 alone, also as the archive's last chunk: the
// externs come back wherever it stands.
TEST(ExportRoundTrip, EmptyExternFirstOrLastComesBack) {
    // The sizes 3, 0 put the empty extern last in the archive, 0, 3 put it before the other one.
    for (const auto& sizes : {std::vector<size_t>{3, 0}, std::vector<size_t>{0, 3}}) {
        const std::string what = std::to_string(sizes[0]) + ", " + std::to_string(sizes[1]);
        TempDir first, second;
        TGrabbedGraphics doc;
        doc.Pics = {PaintBitmap(8, 3, [](int x, int y) { return (x + y) % 16; })};
        for (size_t i = 0; i < sizes.size(); ++i)
            doc.Externs.push_back(SampleExtern(std::string(sizes[i], 'x'), EXTERN_TEXT, std::to_string(i)));
        doc.Export(first.Path(), "TST", false, false);

        TGrabbedGraphics back;
        back.ImportGraphics(first.Path(), "TST", nullptr);
        // An empty extern must count as found; if it were taken for a missing one, the shortfall
        // text would name it.
        EXPECT_EQ(back.ImportShortfall, "") << what;
        ExpectSameContent(doc, back);
        back.Export(second.Path(), "TST", false, false);
        ExpectSameArchiveFiles(first.Path(), second.Path(), "TST");
    }
}

// A sprite whose table entry has no bitmap is not found: with the definition that declares it,
// the import lists it as missing.
TEST(ExportRoundTrip, SpriteWithoutABitmapIsListedAsMissing) {
    TempDir dir;
    TGrabbedGraphics doc;
    // The second sprite exists but has no bitmap, so the definition declares two sprites while the
    // archive holds data for one.
    doc.Sprites = {SampleSprite(1), std::make_shared<TSprite>()};
    doc.Export(dir.Path(), "TST", true, false);

    TGrabbedGraphics back;
    back.ImportGraphics(dir.Path(), "TST", doc.ParseDrovakDefinition(dir.File("gfxTST.def")));
    // The missing sprite keeps its place in the list, so later indexes would not move; the ASSERT
    // also protects the access to Sprites[1].
    ASSERT_EQ(back.Sprites.size(), 2u);
    EXPECT_EQ(back.Sprites[1]->bm, nullptr);
    EXPECT_EQ(back.ImportShortfall, Quoted(dir.File("EGAGRAPH.TST")) +
                                        " holds fewer entries than declared:\n  sprites: 2 declared, 1 found");
}

// ---------------------------------------------------------------------------------------------
// Documents that hold only a few kinds of entries: the import must find each kind without the
// others around it (pictures without a font before them, tiles without pictures, ...).

enum TKinds : unsigned {
    // Each value is a bit of its own, so kinds combine with |: pictures and a font are 1 | 8 = 9.
    // A new kind needs the next free bit, a branch in FillKinds and a case in the list of the test
    // suite.
    kPictures = 1,
    kMaskedPictures = 2,
    kSprites = 4,
    kFonts = 8,
    kTile8 = 16,
    kTile16 = 32,
    kExterns = 64,
};

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct TKindsCase {
    const char* name;
    unsigned kinds;
};

// GoogleTest prints parameters with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const TKindsCase& c) { return out << c.name; }

// T appears only in the return type and cannot be deduced, so callers have to spell it out, as in
// MakeEntries<TBitmapPtr>.
template <typename T, typename F>
std::vector<T> MakeEntries(int count, F make) {
    std::vector<T> entries;
    for (int i = 0; i < count; ++i) entries.push_back(make(i));
    return entries;
}

// Kinds whose bit is not set stay as the new document has them, so the import meets an archive
// without them.
void FillKinds(TGrabbedGraphics& doc, unsigned kinds) {
    if (kinds & kPictures)
        doc.Pics = MakeEntries<TBitmapPtr>(40, [](int i) {
            return PaintBitmap(32, 24, [i](int x, int y) { return (x + 3 * y + i) % 16; });
        });
    if (kinds & kMaskedPictures)
        doc.PicMs = MakeEntries<TBitmapPtr>(7, [](int i) {
            // Heights run from 10 to 16, so a size taken from the wrong table entry does not fit.
            return PaintBitmap(16, 10 + i, [i](int x, int y) { return (x * y + i) % 32; });
        });
    // Seeds start at 1, because seed 0 would give an xoff of 0 and check nothing about its sign.
    if (kinds & kSprites) doc.Sprites = MakeEntries<TSpritePtr>(5, [](int i) { return SampleSprite(i + 1); });
    if (kinds & kFonts) doc.Fonts = {SampleFont()};
    if (kinds & kTile8) doc.Tile8 = PaintBitmap(8, 48, [](int x, int y) { return (x ^ y) % 16; });
    if (kinds & kTile16) doc.Tile16 = PaintBitmap(288, 32, [](int x, int y) { return (x / 16 + y) % 16; });
    if (kinds & kExterns)
        doc.Externs = {SampleExtern(std::string("\x01\x02\x00\xFF", 4), EXTERN_MISC, "0"),
                       SampleExtern("Hello, Keen.\r\n", EXTERN_TEXT, "1")};
}

class ExportKinds : public ::testing::TestWithParam<TKindsCase> {};

// Export, import, export again: the same entries and the same files.
TEST_P(ExportKinds, RoundTripGivesTheSameEntriesAndFiles) {
    TempDir first, second;
    TGrabbedGraphics doc;
    FillKinds(doc, GetParam().kinds);
    doc.Export(first.Path(), "TST", false, false);

    TGrabbedGraphics back;
    back.ImportGraphics(first.Path(), "TST", nullptr);
    EXPECT_EQ(back.ImportShortfall, "");
    ExpectSameContent(doc, back);
    back.Export(second.Path(), "TST", false, false);
    ExpectSameArchiveFiles(first.Path(), second.Path(), "TST");
}

// Each kind alone, then chosen combinations, one of them with three kinds. Not every pair is here:
// Tile8 with externs, for one, is not.
INSTANTIATE_TEST_SUITE_P(
    EachKindAndPairs, ExportKinds,
    ::testing::Values(TKindsCase{"Pictures", kPictures}, TKindsCase{"MaskedPictures", kMaskedPictures},
                      TKindsCase{"Sprites", kSprites}, TKindsCase{"Fonts", kFonts}, TKindsCase{"Tile8", kTile8},
                      TKindsCase{"Tile16", kTile16}, TKindsCase{"Externs", kExterns},
                      TKindsCase{"PicturesAndFont", kPictures | kFonts},
                      TKindsCase{"SpritesAndFont", kSprites | kFonts},
                      TKindsCase{"PicturesAndMaskedPictures", kPictures | kMaskedPictures},
                      TKindsCase{"PicturesAndSprites", kPictures | kSprites},
                      TKindsCase{"MaskedPicturesAndSprites", kMaskedPictures | kSprites},
                      TKindsCase{"AllThreeTables", kPictures | kMaskedPictures | kSprites},
                      TKindsCase{"PicturesAndTile8", kPictures | kTile8},
                      TKindsCase{"SpritesAndTile16", kSprites | kTile16},
                      TKindsCase{"PicturesAndExterns", kPictures | kExterns},
                      TKindsCase{"Tile16AndExterns", kTile16 | kExterns},
                      TKindsCase{"FontAndExterns", kFonts | kExterns}),
    [](const ::testing::TestParamInfo<TKindsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The Keen Dreams archive.

using testing::kKeenChunks;
using testing::kKeenStoredTile8;
using testing::kKeenStoredTile8M;
using testing::KeenDreamsLayout;
using testing::KeenDreamsTileChunkSize;

// Import and export of the game's archive happen once for the whole suite. The tests share sDoc
// and sKept and must leave both unchanged; those that need another dictionary import a document of
// their own.
class ExportKeenDreams : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string head = testing::TestDataFile("keendreams/EGAHEAD.KDR");
        // Without the test data sDoc stays null, which is how SetUp knows to skip.
        if (head.empty()) return;
        sOriginal = ExtractDir(head);
        sDoc = new TGrabbedGraphics;
        // The game's files are read with an explicit layout, while tests that read the exported
        // folder pass none.
        sDoc->ImportGraphics(sOriginal, "KDR", KeenDreamsLayout());
        sKept = new TempDir;
        sDoc->Export(sKept->Path(), "KDR", false, true);
    }
    static void TearDownTestSuite() {
        delete sDoc;
        delete sKept;
        sDoc = nullptr;
        sKept = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can use sDoc and sKept
        // without checking them.
        if (!sDoc) {
            GTEST_SKIP() << "test data keendreams/ not found in " << testing::TestDataDir() << "; skipping";
        }
    }

    static std::string sOriginal;
    static TGrabbedGraphics* sDoc;
    static TempDir* sKept;
};

std::string ExportKeenDreams::sOriginal;
TGrabbedGraphics* ExportKeenDreams::sDoc = nullptr;
TempDir* ExportKeenDreams::sKept = nullptr;

TEST_F(ExportKeenDreams, ChunksExpandToTheOriginalBytes) {
    TArchiveOnDisk original(sOriginal, "KDR", 1);
    TArchiveOnDisk exported(sKept->Path(), "KDR", 1);
    // Both counts must be right before the loop, which uses the same chunk numbers for both
    // archives.
    ASSERT_EQ(original.Chunks(), kKeenChunks);
    ASSERT_EQ(exported.Chunks(), kKeenChunks);
    const int tile16Start = KeenDreamsLayout()->Tile16Start;
    for (int c = 0; c < kKeenChunks; ++c) {
        // An offset of -1 marks a chunk without data. From the first 16-pixel tile on, the two
        // archives must agree on which chunks are absent; for earlier chunks, one absent from the
        // original is simply passed over.
        if (c >= tile16Start) {
            EXPECT_EQ(exported.Offset(c) == -1, original.Offset(c) == -1) << "chunk " << c;
        }
        // The game's font chunk is already in the writer's normal form (glyph images in glyph
        // order, offset 0 for glyphs of width 0), so it compares equal like every other chunk.
        if (original.Offset(c) == -1) continue;
        const int size = KeenDreamsTileChunkSize(c);
        EXPECT_TRUE(exported.Chunk(c, size) == original.Chunk(c, size)) << "chunk " << c;
    }
    Bytes dict = FileBytes(sKept->File("EGADICT.KDR"));
    Bytes originalDict = FileBytes(sOriginal + "/EGADICT.KDR");
    ASSERT_EQ(dict.size(), 1020u);
    // Compares as many bytes as the exported dictionary has, so anything the game's file holds
    // after them does not matter.
    EXPECT_TRUE(std::equal(dict.begin(), dict.end(), originalDict.begin()));
}

// Keen Dreams' own dictionary is the optimal one and its chunks are in the writer's normal form,
// so with the game's layout the export gives back the game's files byte for byte.
TEST_F(ExportKeenDreams, ExportGivesBackTheGameFiles) {
    EXPECT_TRUE(FileBytes(sKept->File("EGAGRAPH.KDR")) == FileBytes(sOriginal + "/EGAGRAPH.KDR"));
    EXPECT_TRUE(FileBytes(sKept->File("EGAHEAD.KDR")) == FileBytes(sOriginal + "/EGAHEAD.KDR"));
}

TEST_F(ExportKeenDreams, LayoutFileHoldsTheGamesLayout) {
    auto info = LoadGraphicsInfo(sKept->File("GFXINFOE.KDR"));
    ASSERT_TRUE(info);
    // The starts follow from the counts: 4 + 65 = 69, 69 + 2 = 71, and 71 + 297 = 368, where the
    // 8-pixel tiles begin.
    EXPECT_EQ(std::vector<int>({info->PicInfo, info->PicMInfo, info->SpriteInfo, info->PicStart, info->PicCount,
                                info->PicMStart, info->PicMCount, info->SpriteStart, info->SpriteCount}),
              std::vector<int>({0, 1, 2, 4, 65, 69, 2, 71, 297}));
    // All 8-pixel tiles of a kind share one chunk, so the starts go 368, 369, 370 whatever the
    // counts. The larger tiles take one chunk each: 370 + 1440 = 1810 and 1810 + 1206 = 3016. With
    // no 32-pixel tiles and no externs, both of those start at 3016.
    EXPECT_EQ(std::vector<int>({info->Tile8Start, info->Tile8Count, info->Tile8MStart, info->Tile8MCount,
                                info->Tile16Start, info->Tile16Count, info->Tile16MStart, info->Tile16MCount,
                                info->Tile32Start, info->ExternStart, info->ExternCount}),
              std::vector<int>({368, kKeenStoredTile8, 369, kKeenStoredTile8M, 370, 1440, 1810, 1206, 3016, 3016, 0}));
}

TEST_F(ExportKeenDreams, ReimportedArchiveExportsToTheSameFiles) {
    TGrabbedGraphics again;
    again.ImportGraphics(sKept->Path(), "KDR", nullptr);
    ExpectSameContent(*sDoc, again);
    TempDir second;
    // Four-byte offsets again, as for sKept; three-byte ones would make EGAHEAD differ.
    again.Export(second.Path(), "KDR", false, true);
    ExpectSameArchiveFiles(sKept->Path(), second.Path(), "KDR");
}

TEST_F(ExportKeenDreams, OptimalDictionaryIsNoLargerAndLosesNothing) {
    TGrabbedGraphics doc;
    // Imported anew, because the next call works on the document's dictionary and sDoc is shared.
    doc.ImportGraphics(sOriginal, "KDR", KeenDreamsLayout());
    doc.GetOptimalHuffTree();
    TempDir optimal;
    doc.Export(optimal.Path(), "KDR", false, true);

    const size_t keptSize = FileBytes(sKept->File("EGAGRAPH.KDR")).size();
    const size_t optimalSize = FileBytes(optimal.File("EGAGRAPH.KDR")).size();
    std::cout << "EGAGRAPH.KDR with the game's dictionary: " << keptSize << " bytes, with the optimal one: "
              << optimalSize << " bytes\n";
    // Equal sizes are allowed, since the game's own dictionary may already be optimal.
    EXPECT_LE(optimalSize, keptSize);

    TGrabbedGraphics back;
    back.ImportGraphics(optimal.Path(), "KDR", nullptr);
    ExpectSameContent(*sDoc, back);
}

TEST_F(ExportKeenDreams, IdentityDictionaryStoresChunksRaw) {
    TGrabbedGraphics doc;
    doc.ImportGraphics(sOriginal, "KDR", KeenDreamsLayout());
    // Replaces the imported dictionary with one that codes each byte as itself, so a stored chunk
    // should equal its expanded bytes.
    doc.hufftree = CreateDummyHuffTree();
    TempDir raw;
    doc.Export(raw.Path(), "KDR", false, true);

    TArchiveOnDisk kept(sKept->Path(), "KDR", 1);
    TArchiveOnDisk identity(raw.Path(), "KDR", 1);
    ASSERT_EQ(identity.Chunks(), kKeenChunks);
    // The entry after the last chunk marks the end of the data. The loop runs backwards from
    // there, so each present chunk ends where the next present one starts.
    int32_t next = identity.Offset(kKeenChunks);
    for (int c = kKeenChunks - 1; c >= 0; --c) {
        int32_t at = identity.Offset(c);
        // An absent chunk leaves next alone: with chunk 5 at 100, chunk 6 absent and chunk 7 at
        // 140, chunk 5 takes 40 bytes.
        if (at < 0) continue;
        const int size = KeenDreamsTileChunkSize(c);
        Bytes expanded = kept.Chunk(c, size);
        // A negative size means the chunk's length is not fixed by its kind, so four bytes with
        // the expanded length come first: 100 bytes of data take 104 in the file, or 100 if the
        // size is known.
        int prefix = size < 0 ? 4 : 0;
        // Must hold before the bytes are compared, as it shows that the chunk really spans the
        // range read below.
        ASSERT_EQ(next - at, prefix + int64_t(expanded.size())) << "chunk " << c;
        if (prefix) {
            EXPECT_EQ(identity.StoredLength(c), int32_t(expanded.size())) << "chunk " << c;
        }
        EXPECT_TRUE(std::equal(expanded.begin(), expanded.end(), identity.Graph().begin() + at + prefix))
            << "chunk " << c;
        next = at;
    }
}

}  // namespace
}  // namespace tavok
