/*
 * Builds small graphics archives in temporary folders, imports them into a TGrabbedGraphics and
 * compares the resulting document with literal values or with the digest of another import. Most
 * tests start from SmallArchive, whose 32 chunks end up at fixed places: 8x8 tiles at chunk 7,
 * masked ones at 8, 16x16 tiles from 9 to 26, masked ones at 27 and 28, externs from 29 to 31. The
 * layout reaches an import through the layout file, through an argument of the caller or through
 * detection, and the tests cover how these agree, which one wins and what ImportShortfall lists
 * when the archive holds less or more than was declared. The last test checks that an import that
 * throws leaves the earlier document in place. Changing the chunks of SmallArchive shifts chunk
 * numbers, counts and messages that are spelled out throughout.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "entries_log.h"
#include "import_digest.h"
#include "import_fixture.h"
#include "core/log.h"
#include "core/string_util.h"
#include "platform/notices.h"
#include "project/drovak_graphics_info.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::DocumentDigest;
using testing::SmallArchive;
using testing::TTestArchive;

// Expected messages and several fixture file names spell this extension out, as in EGAGRAPH.TST,
// so a new value here needs the same change in those literals.
constexpr char kExt[] = "TST";

// Gives the size as text, such as "288x16", so one comparison covers width and height and a null
// bitmap shows up as a failed comparison with "null" instead of a crash.
std::string SizeOf(const TBitmapPtr& bm) {
    return bm ? std::to_string(bm->fWidth) + "x" + std::to_string(bm->fHeight) : "null";
}

class ArchiveImport : public ::testing::Test {
protected:
    // Must stay declared before fScope: members are initialised in declaration order, and fScope
    // takes this pointer. Tests read the calls list to tell whether an import raised a notice, and
    // the list keeps growing over all imports of one test.
    std::shared_ptr<TScriptedNotices> fNotices = std::make_shared<TScriptedNotices>();
    TNoticeScope fScope{fNotices};
    testing::TempDir fDir;
};

TEST(Document, StartsEmptyWithTheMaskedEGAPalette) {
    TGrabbedGraphics doc;
    ASSERT_NE(doc.DefaultPalette, nullptr);
    ASSERT_EQ(doc.DefaultPalette->size(), 32u);
    // The 32 entries are two halves of 16. The checks at both ends of each half show a high byte
    // of 0xFF for 0 to 15 and of 0 for 16 to 31, the half that masked pixels index.
    EXPECT_EQ((*doc.DefaultPalette)[0], 0xFF000000u);
    EXPECT_EQ((*doc.DefaultPalette)[15], 0xFFFFFFFFu);
    EXPECT_EQ((*doc.DefaultPalette)[16], 0x007F7F7Fu);
    EXPECT_EQ((*doc.DefaultPalette)[31], 0x00FFFFFFu);
    // Two separately built documents must give the same digest, which the other tests rely on when
    // they compare documents by digest.
    EXPECT_EQ(DocumentDigest(doc), DocumentDigest(TGrabbedGraphics()));
    EXPECT_TRUE(doc.Fonts.empty() && doc.Sprites.empty() && doc.Externs.empty());
    EXPECT_EQ(doc.Tile16, nullptr);
    EXPECT_EQ(doc.UsedTile16, nullptr);
    EXPECT_EQ(doc.LastGrstartsValue, 0);
    doc.CountChunks();
    EXPECT_EQ(doc.numchunks, 0);
}

TEST_F(ArchiveImport, ReadsEveryKindOfEntry) {
    SmallArchive().WriteFiles(fDir.Path(), kExt);
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, nullptr);
    EXPECT_TRUE(fNotices->calls.empty()) << "the layout file fits: no detection notice";

    ASSERT_EQ(doc.Fonts.size(), 1u);
    const TFont& font = *doc.Fonts[0];
    ASSERT_TRUE(font.glyphs[65] && font.glyphs[0]);
    EXPECT_EQ(font.glyphs[65]->fWidth, 8);
    EXPECT_EQ(font.glyphs[65]->fHeight, 2);
    // Pixels are one byte each, row after row, so an 8x2 glyph has 16 values: the first row is
    // fully set in colour 15, the second only at its two ends.
    EXPECT_EQ(font.glyphs[65]->fPixels, (std::vector<uint8_t>{15, 15, 15, 15, 15, 15, 15, 15,  //
                                                              15, 0, 0, 0, 0, 0, 0, 15}));
    // A character without an image still has a glyph object, with width 0, which is why the
    // assertion above can demand that glyph 0 is not null.
    EXPECT_EQ(font.glyphs[0]->fWidth, 0);

    ASSERT_EQ(doc.Pics.size(), 1u);
    EXPECT_EQ(SizeOf(doc.Pics[0]), "8x2");
    EXPECT_EQ(doc.Pics[0]->fPixels, (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(doc.Pics[0]->fColorTable, doc.DefaultPalette);
    ASSERT_EQ(doc.PicMs.size(), 1u);
    EXPECT_EQ(SizeOf(doc.PicMs[0]), "8x1");
    // Masked pixels carry 16 on top of the colour: 17 is colour 1 with the mask set, and as an
    // index it falls in the second half of the palette. The sprite below shows the same with 16
    // for colour 0.
    EXPECT_EQ(doc.PicMs[0]->fPixels, (std::vector<uint8_t>{1, 1, 1, 1, 17, 17, 17, 17}));
    EXPECT_EQ(doc.PicMs[0]->fColorTable, doc.DefaultPalette);

    ASSERT_EQ(doc.Sprites.size(), 1u);
    const TSprite& sprite = *doc.Sprites[0];
    EXPECT_EQ(sprite.bm->fPixels,
              (std::vector<uint8_t>{9, 9, 9, 9, 0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16}));
    EXPECT_EQ(sprite.bm->fColorTable, doc.DefaultPalette);
    // Gathering the fields in one vector makes a failure print them all together. The value -32768
    // is the lowest a signed 16-bit number can hold, so reading yh as unsigned would give 32768
    // and fail here.
    EXPECT_EQ((std::vector<int>{sprite.xoff, sprite.yoff, sprite.xl, sprite.yl, sprite.xh, sprite.yh,
                                sprite.shifts, sprite.protected_}),
              (std::vector<int>{-16, 32, -32, 0, 100, -32768, 4, 0}));

    ASSERT_TRUE(doc.Tile8 && doc.Tile8M && doc.Tile16 && doc.Tile16M);
    EXPECT_EQ(SizeOf(doc.Tile8), "8x16");
    EXPECT_EQ(doc.Tile8->At(3, 0), 15);
    EXPECT_EQ(doc.Tile8->At(2, 0), 0);
    EXPECT_EQ(SizeOf(doc.Tile8M), "8x8");
    // The shape depends on the number of tiles: 18 tiles of 16 pixels side by side give 288x16,
    // while 2 tiles are stacked to 16x32. Code that looks up a tile's pixels has to take this into
    // account.
    EXPECT_EQ(SizeOf(doc.Tile16), "288x16") << "18 tiles in one row";
    EXPECT_EQ(SizeOf(doc.Tile16M), "16x32") << "2 tiles stay a strip";
    // In the one-row shape tile n starts at x = n * 16, so this looks at x = 82 and the next line
    // at x = 98. The tile that is not stored keeps its place as blank pixels, and the tiles after
    // it do not move up.
    EXPECT_EQ(doc.Tile16->At(5 * 16 + 2, 0), 0) << "tile 5 is not stored";
    EXPECT_EQ(doc.Tile16->At(6 * 16 + 2, 0), 15);
    for (const TBitmapPtr& tiles : {doc.Tile8, doc.Tile8M, doc.Tile16, doc.Tile16M})
        EXPECT_EQ(tiles->fColorTable, doc.DefaultPalette);
    // One character per tile, padded with zeros to 32. The sixth character is 0 for tile 5, so the
    // set tells a tile that is not stored from one that is merely blank, which the bitmap alone
    // cannot.
    EXPECT_EQ(testing::SetDigest(doc.UsedTile16), "11111011111111111100000000000000");
    EXPECT_EQ(testing::SetDigest(doc.UsedTile16M), "11000000000000000000000000000000");

    ASSERT_EQ(doc.Externs.size(), 3u);
    EXPECT_EQ(doc.Externs[0]->kind, EXTERN_TEXT);
    // No definition supplies names here, so an extern's name is its index within the externs, not
    // its chunk number: chunk 29 is "0".
    EXPECT_EQ(doc.Externs[0]->defname, "0");
    EXPECT_EQ(std::string(doc.Externs[0]->data.begin(), doc.Externs[0]->data.end()), "Hello, world\r\n");
    EXPECT_EQ(doc.Externs[1]->kind, EXTERN_MISC);
    EXPECT_EQ(doc.Externs[1]->defname, "1");
    EXPECT_EQ(doc.Externs[1]->data, (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(doc.Externs[2]->kind, EXTERN_TEXT) << "a chunk that is not stored is empty text";
    EXPECT_TRUE(doc.Externs[2]->data.empty());

    EXPECT_NE(doc.hufftree, nullptr);
    EXPECT_EQ(doc.ImportShortfall, "");
    EXPECT_EQ(doc.lastext, kExt);
    EXPECT_EQ(doc.LastGrstartsValue, 4);
    EXPECT_EQ(doc.numchunks, 0) << "left to CountChunks";
    doc.CountChunks();
    // Font 1, then 2 each for the single picture, masked picture and sprite, which makes 7 chunks
    // before the 8x8 tiles. With 1 and 1 for the 8x8 sets, 18 and 2 for the 16x16 sets and 3
    // externs the sum is 32. Tile 5 and the last extern count although they are not stored.
    EXPECT_EQ(doc.numchunks, 1 + 2 + 2 + 2 + 1 + 1 + 18 + 2 + 3);
}

TEST_F(ArchiveImport, LayoutComesFromTheFileTheCallerOrTheDetection) {
    TTestArchive archive = SmallArchive();
    archive.WriteFiles(fDir.Path(), kExt);
    TGrabbedGraphics fromFile;
    fromFile.ImportGraphics(fDir.Path(), kExt, nullptr);

    testing::TempDir bare;
    // The last argument leaves out the layout file, so an import from this folder depends on what
    // the caller passes: a layout is used as given, null leads to detection.
    archive.WriteFiles(bare.Path(), kExt, 4, false);
    TGrabbedGraphics given;
    given.ImportGraphics(bare.Path(), kExt, std::make_shared<TGraphicsInfo>(archive.info));
    EXPECT_EQ(DocumentDigest(given), DocumentDigest(fromFile));
    // Has to be checked before the third import, as that one adds the single notice expected below
    // to the same list.
    EXPECT_TRUE(fNotices->calls.empty());

    TGrabbedGraphics detected;
    detected.ImportGraphics(bare.Path(), kExt, nullptr);
    EXPECT_EQ(DocumentDigest(detected), DocumentDigest(fromFile));
    ASSERT_EQ(fNotices->calls.size(), 1u);
    EXPECT_EQ(fNotices->calls[0].kind, "notify");
}

TEST_F(ArchiveImport, DefinitionGivesOffsetWidthAndExternNames) {
    TTestArchive archive = SmallArchive();
    archive.WriteFiles(fDir.Path(), kExt, 3, false);
    auto definition = testing::DefinitionOf(archive, 3);
    // Lower case is accepted here, while the failure cases further down show "VGA" being refused
    // by name.
    definition->grtype = "ega";
    auto named = std::make_shared<TExtern>();
    named->kind = EXTERN_B800TEXT;
    named->defname = "ENDSCREEN";
    // The definition describes one extern of three. It sets kind and name of the first; the other
    // two fall back to the kind and index name they get without a definition.
    definition->Externs = {named};
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, definition);
    EXPECT_EQ(doc.LastGrstartsValue, 3);
    ASSERT_EQ(doc.Externs.size(), 3u);
    EXPECT_EQ(doc.Externs[0]->kind, EXTERN_B800TEXT);
    EXPECT_EQ(doc.Externs[0]->defname, "ENDSCREEN");
    EXPECT_NE(doc.Externs[0], named) << "a new extern takes the definition's name";
    EXPECT_EQ(doc.Externs[1]->kind, EXTERN_MISC);
    EXPECT_EQ(doc.Externs[1]->defname, "1");
    EXPECT_EQ(doc.Externs[2]->defname, "2");
    EXPECT_EQ(doc.Pics.size(), 1u);
    EXPECT_EQ(doc.Sprites.size(), 1u);
}

TEST_F(ArchiveImport, GameWithoutExtensionReadsFilesWithoutADot) {
    TTestArchive archive = SmallArchive();
    archive.WriteFiles(fDir.Path(), "");
    TGrabbedGraphics fromFiles;
    fromFiles.ImportGraphics(fDir.Path(), "", nullptr);
    EXPECT_TRUE(fNotices->calls.empty()) << "the layout file GFXINFOE is read: no detection";
    EXPECT_EQ(fromFiles.Sprites.size(), 1u);
    EXPECT_EQ(fromFiles.Externs.size(), 3u);
    EXPECT_EQ(fromFiles.lastext, "");

    // A definition without GAMEEXT names its chunk file without a dot as well.
    std::string path = fDir.File("bare.def");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ParseDrovakDefinition opens it.
    std::ofstream(path) << "GALAXY GRAPHICSFORMAT EGA GRSTARTS 4 CHUNKS 32\n";
    TGrabbedGraphics doc;
    auto definition = doc.ParseDrovakDefinition(path);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->grfile, "EGAGRAPH");
    // Assigns only the TGraphicsInfo part, the counts and chunk starts. What was parsed from the
    // text, such as grfile and ext, stays and is what the import below is meant to use.
    static_cast<TGraphicsInfo&>(*definition) = archive.info;
    doc.ImportGraphics(fDir.Path(), definition->ext, definition);
    EXPECT_EQ(DocumentDigest(doc), DocumentDigest(fromFiles));
}

TEST_F(ArchiveImport, DefinitionFileNamesAreFoundWhateverTheirCaseAndSeparators) {
    TTestArchive archive = SmallArchive();
    std::filesystem::create_directories(fDir.File("Data"));
    // On disk the folder is "Data" and the file "graphics.tst", while the definition below says
    // "DATA\GRAPHICS.TST". The header and dictionary are also stored in a case other than the
    // upper-case names used elsewhere, so a file system that tells case apart exercises the lookup
    // for all three.
    testing::WriteFileBytes(fDir.File("Data/graphics.tst"), archive.Graph());
    testing::WriteFileBytes(fDir.File("egahead.tst"), archive.Head(4));
    testing::WriteFileBytes(fDir.File("EgaDict.Tst"), TTestArchive::Dictionary());
    auto definition = testing::DefinitionOf(archive, 4);
    definition->grfile = "DATA\\GRAPHICS.TST";
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, definition);
    EXPECT_EQ(doc.Sprites.size(), 1u);
    EXPECT_EQ(doc.Externs.size(), 3u);
}

TEST_F(ArchiveImport, AbsentTileSetLeavesNoUsedTileSet) {
    SmallArchive().WriteFiles(fDir.Path(), kExt);
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, nullptr);
    // The same document is imported into again below, so it must hold both sets first; otherwise
    // the null checks at the end would pass without showing that the second import removed them.
    ASSERT_TRUE(doc.UsedTile16 && doc.UsedTile16M);

    TTestArchive noTiles;
    TTestArchive small = SmallArchive();
    // Copies chunks 0 to 8, all that comes before the 16x16 tiles, then appends the first extern
    // (chunk 29), which becomes chunk 9. The starts set below must agree with that: the emptied
    // tile kinds and the externs all start at 9.
    for (int c = 0; c < 9; ++c) noTiles.chunks.push_back(small.chunks[c]);
    noTiles.chunks.push_back(small.chunks[29]);
    noTiles.info = small.info;
    noTiles.info.Tile16Count = noTiles.info.Tile16MCount = 0;
    noTiles.info.Tile16Start = noTiles.info.Tile16MStart = noTiles.info.Tile32Start = noTiles.info.Tile32MStart = 9;
    noTiles.info.ExternStart = 9;
    noTiles.info.ExternCount = 1;
    testing::TempDir other;
    noTiles.WriteFiles(other.Path(), kExt);
    doc.ImportGraphics(other.Path(), kExt, nullptr);
    EXPECT_TRUE(doc.Tile8 && doc.Tile8M);
    EXPECT_EQ(doc.Tile16, nullptr);
    EXPECT_EQ(doc.Tile16M, nullptr);
    EXPECT_EQ(doc.UsedTile16, nullptr);
    EXPECT_EQ(doc.UsedTile16M, nullptr);
    EXPECT_EQ(doc.Externs.size(), 1u);
}

TEST_F(ArchiveImport, FewerEntriesThanDeclaredAreKeptAndListed) {
    TTestArchive archive = SmallArchive();
    archive.WriteFiles(fDir.Path(), kExt, 4, false);
    auto definition = testing::DefinitionOf(archive, 4);
    definition->FontCount = 2;
    definition->PicCount = definition->PicMCount = definition->SpriteCount = 2;
    // Externs start at chunk 29, so five of them would run to chunk 33 while the archive ends at
    // 31. The third one counts as found although it is not stored, because the offset table has an
    // entry for it.
    definition->ExternCount = 5;  // two past the end of the offset table
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, definition);
    EXPECT_EQ(doc.ImportShortfall, Quoted(fDir.File("EGAGRAPH.TST")) +
                                       " holds fewer entries than declared:\n"
                                       "  fonts: 2 declared, 1 found\n"
                                       "  pictures: 2 declared, 1 found\n"
                                       "  masked pictures: 2 declared, 1 found\n"
                                       "  sprites: 2 declared, 1 found\n"
                                       "  externs: 5 declared, 3 found");
    EXPECT_EQ(doc.Fonts.size(), 1u);
    EXPECT_EQ(doc.Pics.size(), 1u);
    EXPECT_EQ(doc.PicMs.size(), 1u);
    EXPECT_EQ(doc.Sprites.size(), 1u);
    EXPECT_EQ(doc.Externs.size(), 3u) << "no extern is made up for chunks the archive lacks";

    // The layout file declares as well; an import that finds everything clears the list.
    archive.info.PicCount = 3;
    testing::WriteFileBytes(fDir.File("GFXINFOE.TST"), archive.Layout());
    doc.ImportGraphics(fDir.Path(), kExt, nullptr);
    EXPECT_EQ(doc.ImportShortfall, Quoted(fDir.File("EGAGRAPH.TST")) +
                                       " holds fewer entries than declared:\n  pictures: 3 declared, 1 found");
    // The layout file with three pictures is still in the folder. The list comes out empty because
    // the definition that is passed in takes precedence over it.
    doc.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(SmallArchive(), 4));
    EXPECT_EQ(doc.ImportShortfall, "");

    // A bitmap-folder import reads all that its layout declares or fails: it leaves no list.
    doc.ImportGraphics(fDir.Path(), kExt, nullptr);
    // The import before this one has to leave a list again, or the final check could not show that
    // GrabFromFolder clears it.
    ASSERT_NE(doc.ImportShortfall, "");
    testing::TempDir folder;
    doc.DrovakExport(folder.Path(), kExt);
    doc.GrabFromFolder(folder.Path(), kExt, testing::DefinitionOf(SmallArchive(), 4));
    EXPECT_EQ(doc.ImportShortfall, "");
}

// A definition that declares fewer entries than the archive holds, a kind it does not hold or
// chunks that belong to no kind it declares: a bitmap folder imported with it would lose them.
// What was found is kept and listed, after what was found short.
TEST_F(ArchiveImport, MoreThanTheDefinitionDeclaresIsKeptAndListed) {
    const TTestArchive archive = SmallArchive();
    archive.WriteFiles(fDir.Path(), kExt, 4, false);
    const std::string graph = Quoted(fDir.File("EGAGRAPH.TST"));
    const std::string more = graph + " holds more than the definition declares:";
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything. Each one alters
        // a definition made afresh for its case, and no change carries over to the next.
        void (*change)(TGraphicsInfo& declared);
        std::string message;
        // True where the surplus lies in a kind that is still read. All 8x8 tiles of a set share
        // one chunk, so declaring 1 of 2 still loads both. Each 16x16 tile and each extern has a
        // chunk of its own, and chunks beyond the declared ones are listed but not loaded. Only
        // stored chunks count: 17 of the 18 between 9 and 26, and chunk 30 but not 31.
        bool readsAll;  // the document holds every entry of the archive
    } cases[] = {
        {"no font", [](TGraphicsInfo& d) { d.FontCount = 0; }, more + "\n  fonts: 0 declared, 1 found", true},
        {"no pictures", [](TGraphicsInfo& d) { d.PicCount = 0; }, more + "\n  pictures: 0 declared, 1 found", true},
        {"fewer 8x8 tiles", [](TGraphicsInfo& d) { d.Tile8Count = 1; },
         more + "\n  8x8 tiles: 1 declared at chunk 7, 2 found", true},
        {"no masked 8x8 set", [](TGraphicsInfo& d) { d.Tile8MCount = 0; },
         more + "\n  chunks outside the declared kinds: 1 stored, chunk 8", false},
        {"no 16x16 set", [](TGraphicsInfo& d) { d.Tile16Count = 0; },
         more + "\n  chunks outside the declared kinds: 17 stored, from chunk 9 to 26", false},
        {"fewer externs", [](TGraphicsInfo& d) { d.ExternCount = 1; },
         more + "\n  chunks outside the declared kinds: 1 stored, chunk 30", false},
        {"fewer and more",
         [](TGraphicsInfo& d) {
             d.FontCount = 2;
             d.Tile8Count = 1;
         },
         graph + " holds fewer entries than declared:\n  fonts: 2 declared, 1 found\n\n" + more +
             "\n  8x8 tiles: 1 declared at chunk 7, 2 found",
         true},
    };
    TGrabbedGraphics whole;
    whole.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(archive, 4));
    ASSERT_EQ(whole.ImportShortfall, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto definition = testing::DefinitionOf(archive, 4);
        c.change(*definition);
        TGrabbedGraphics doc;
        doc.ImportGraphics(fDir.Path(), kExt, definition);
        EXPECT_EQ(doc.ImportShortfall, c.message);
        // The whole document has an empty list, so this one is emptied as well before the
        // comparison, which then concerns just the entries that were read.
        doc.ImportShortfall.clear();
        if (c.readsAll) {
            EXPECT_EQ(DocumentDigest(doc), DocumentDigest(whole));
        }
    }
    // Bytes after the last chunk's end are no chunk of a layout that counts its chunks.
    std::ofstream(fDir.File("EGAGRAPH.TST"), std::ios::binary | std::ios::app) << std::string(100, '\0');
    TGrabbedGraphics padded;
    padded.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(archive, 4));
    EXPECT_EQ(padded.ImportShortfall, "");
}

// One 16x16 tile stored as large as a masked one: the layout's tile values no longer fit, and the
// detection ends the 16x16 set before it and starts the masked set there. With the layout from
// the layout file or a definition that is listed, not kept silent.
TEST_F(ArchiveImport, TileSetsTheDetectionMovesOrShortensAreListed) {
    TTestArchive archive = SmallArchive();
    // Chunk 21 is tile 12 of the 16x16 set. A plain tile takes 4 planes of 32 bytes, 128 in all,
    // and a masked one 5 planes, 160. With 160 bytes here the plain set keeps chunks 9 to 20,
    // which is 12 tiles, and the masked set covers 21 to 28, which is 8.
    archive.chunks[9 + 12].content = testing::Repeated(0x50, 160);
    archive.WriteFiles(fDir.Path(), kExt);
    const std::string expected = Quoted(fDir.File("EGAGRAPH.TST")) +
                                 " holds fewer entries than declared:\n"
                                 "  16x16 tiles: 18 declared at chunk 9, 12 found\n"
                                 "  masked 16x16 tiles: 2 declared at chunk 27, 8 found at chunk 21";
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, nullptr);
    EXPECT_EQ(doc.ImportShortfall, expected);
    // The layout file is still present, but the definition is used now. Both declare the same
    // values, so the same list is expected by either route.
    doc.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(archive, 4));
    EXPECT_EQ(doc.ImportShortfall, expected);
    EXPECT_TRUE(doc.Tile8 && doc.Tile16 && doc.Tile16M) << "what was found is kept";
    EXPECT_EQ(doc.Externs.size(), 3u);
}

// A definition's CHUNKS says how far the offset table goes: what follows is not read (and
// logged), a table that ends before is refused.
TEST_F(ArchiveImport, DefinitionBoundsTheOffsetTable) {
    TTestArchive archive = SmallArchive();
    archive.WriteFiles(fDir.Path(), kExt, 4, false);
    TGrabbedGraphics whole;
    whole.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(archive, 4));

    testing::TFixtureBytes head = archive.Head(4);
    testing::TFixtureBytes longer = head;
    // The complete table has 33 entries, one for each of the 32 chunks and a last one for the end
    // of the data. The 4096 bytes added after these 132 must change nothing in the document.
    longer.resize(head.size() + 4096, 0xFF);
    testing::WriteFileBytes(fDir.File("EGAHEAD.TST"), longer);
    // Marks the place from which LogSince reads, so that log lines of earlier imports cannot
    // satisfy the search. The text here and in the call below must be identical.
    LogLine("Bounded offset table test starts here");
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(archive, 4));
    EXPECT_EQ(DocumentDigest(doc), DocumentDigest(whole));
    EXPECT_NE(testing::LogSince("Bounded offset table test starts here")
                  .find("EGAHEAD holds more entries than the layout can use: read the first 33 entries of 4 bytes "
                        "and left the 4096 bytes after them unread.\n"),
              std::string::npos);

    // Dropping 8 bytes removes two entries of 4 bytes and leaves 31 where the definition needs 33.
    testing::WriteFileBytes(fDir.File("EGAHEAD.TST"), testing::TFixtureBytes(head.begin(), head.end() - 8));
    EXPECT_EQ(testing::ThrownMessage([&] { doc.ImportGraphics(fDir.Path(), kExt, testing::DefinitionOf(archive, 4)); }),
              Quoted(fDir.File("EGAHEAD.TST")) + " is truncated or damaged.");
    EXPECT_EQ(DocumentDigest(doc), DocumentDigest(whole)) << "the document is as it was";
}

// How one failing import is set up in a folder that holds a complete fixture.
struct FailureCase {
    const char* name;
    // The definition arrives as null. A case that leaves it so imports with the fixture's layout
    // file; a case that sets it imports with that definition instead.
    void (*prepare)(const testing::TempDir& dir, std::shared_ptr<TDrovakGraphicsInfo>& definition);
    // A function and not a fixed string, because the path in the message belongs to a temporary
    // folder that exists only once the case runs.
    std::string (*message)(const testing::TempDir& dir);
};

TEST_F(ArchiveImport, FailedImportLeavesTheDocumentAsItWas) {
    const FailureCase cases[] = {
        {"no dictionary",
         [](const testing::TempDir& dir, auto&) { std::filesystem::remove(dir.File("EGADICT.TST")); },
         [](const testing::TempDir& dir) { return "Cannot open " + Quoted(dir.File("EGADICT.TST")); }},
        {"no header",
         [](const testing::TempDir& dir, auto&) { std::filesystem::remove(dir.File("EGAHEAD.TST")); },
         [](const testing::TempDir& dir) { return "Cannot open " + Quoted(dir.File("EGAHEAD.TST")); }},
        {"no chunk file",
         [](const testing::TempDir& dir, auto&) { std::filesystem::remove(dir.File("EGAGRAPH.TST")); },
         [](const testing::TempDir& dir) { return "cannot open " + dir.File("EGAGRAPH.TST"); }},
        {"graphics type",
         [](const testing::TempDir&, auto& definition) {
             definition = testing::DefinitionOf(SmallArchive(), 4);
             definition->grtype = "VGA";
         },
         [](const testing::TempDir&) { return std::string("Unsupported graphics type: VGA"); }},
        {"offset width",
         [](const testing::TempDir&, auto& definition) { definition = testing::DefinitionOf(SmallArchive(), 5); },
         [](const testing::TempDir&) { return std::string("unsupported GRSTARTS value: 5"); }},
        {"dictionary not valid",
         [](const testing::TempDir& dir, auto&) {
             // Byte 0xAB, which no chunk holds, now decodes as 0xAC too: a value used twice.
             testing::TFixtureBytes dict = TTestArchive::Dictionary();
             // The dictionary is walked in 2-byte values, low byte first. Only values with a
             // second byte of 0 stand for a plain byte, so others that happen to contain 0xAB are
             // left alone.
             for (size_t i = 0; i + 1 < dict.size(); i += 2)
                 if (dict[i] == 0xAB && dict[i + 1] == 0) dict[i] = 0xAC;
             testing::WriteFileBytes(dir.File("EGADICT.TST"), dict);
         },
         [](const testing::TempDir& dir) { return Quoted(dir.File("EGADICT.TST")) + " is truncated or damaged."; }},
        {"dictionary too short",
         [](const testing::TempDir& dir, auto&) { testing::WriteFileBytes(dir.File("EGADICT.TST"), {1, 2, 3}); },
         [](const testing::TempDir& dir) { return Quoted(dir.File("EGADICT.TST")) + " is truncated or damaged."; }},
        {"empty header",
         [](const testing::TempDir& dir, auto&) { testing::WriteFileBytes(dir.File("EGAHEAD.TST"), {}); },
         [](const testing::TempDir& dir) { return Quoted(dir.File("EGAHEAD.TST")) + " is truncated or damaged."; }},
        {"layout file too short",
         [](const testing::TempDir& dir, auto&) { testing::WriteFileBytes(dir.File("GFXINFOE.TST"), {1, 0}); },
         [](const testing::TempDir& dir) { return Quoted(dir.File("GFXINFOE.TST")) + " is truncated or damaged."; }},
        {"offsets declined",
         [](const testing::TempDir& dir, auto&) {
             TTestArchive archive = SmallArchive();
             testing::TFixtureBytes head = archive.Head(4);
             // Changes byte 14, the third byte of the fourth 4-byte offset. The table keeps its
             // full length, so the failure expected here is the aborted import and not the message
             // for a truncated header.
             head[4 * 3 + 2] = 0x7F;  // chunk 3 far beyond the end of the file
             testing::WriteFileBytes(dir.File("EGAHEAD.TST"), head);
         },
         [](const testing::TempDir&) { return std::string("User aborted graphics import."); }},
        {"last tile cut short",
         [](const testing::TempDir& dir, auto&) {
             TTestArchive archive = SmallArchive();
             // Keeps chunks 0 to 28, which makes the last masked 16x16 tile the final chunk of the
             // file. The extern count has to drop to 0 with it, and WriteFiles then replaces the
             // fixture already in the folder.
             archive.chunks.resize(29);
             archive.chunks[28].storedLimit = 100;
             archive.info.ExternCount = 0;
             archive.WriteFiles(dir.Path(), "TST");
         },
         [](const testing::TempDir& dir) {
             return "Tile chunks 27 to 28 of " + Quoted(dir.File("EGAGRAPH.TST")) + " are truncated or damaged.";
         }},
    };
    TTestArchive previous = SmallArchive();
    testing::TempDir previousDir;
    // Uses 3-byte offsets where most of the failing folders use 4, so a LastGrstartsValue changed
    // too early would differ from the earlier document.
    previous.WriteFiles(previousDir.Path(), kExt, 3, false);

    for (const FailureCase& c : cases) {
        TGrabbedGraphics doc;
        doc.ImportGraphics(previousDir.Path(), kExt, testing::DefinitionOf(previous, 3));
        std::string before = DocumentDigest(doc);
        // The earlier document and the failing folders come from the same SmallArchive content, so
        // a digest could match even if entries had been replaced by equal new ones. Keeping the
        // font pointers and the tree and comparing them afterwards shows that the very same
        // objects are still in place.
        auto fonts = doc.Fonts;
        auto hufftree = doc.hufftree;
        ASSERT_EQ(doc.LastGrstartsValue, 3);

        testing::TempDir dir;
        SmallArchive().WriteFiles(dir.Path(), kExt);
        std::shared_ptr<TDrovakGraphicsInfo> definition;
        // Runs after the complete fixture is written, since the cases work by removing,
        // overwriting or replacing parts of it.
        c.prepare(dir, definition);
        EXPECT_EQ(testing::ThrownMessage([&] { doc.ImportGraphics(dir.Path(), kExt, definition); }), c.message(dir))
            << c.name;
        EXPECT_EQ(DocumentDigest(doc), before) << c.name;
        EXPECT_EQ(doc.Fonts, fonts) << c.name;
        EXPECT_EQ(doc.hufftree, hufftree) << c.name;
    }
}

}  // namespace
}  // namespace tavok
