/*
 * Takes a document through a bitmap folder and back: DrovakExport writes one file per entry plus a
 * sprite text file, WriteDrovakDefinition writes the definition, and DrovakImport needs both to
 * rebuild the document. FillDocument supplies the shared content, and whole folders are compared
 * as maps from file name to bytes. The failure tests hold both directions to all or nothing: a
 * refused import leaves the document as it was, and a refused export leaves the folder and the
 * document's extension alone. The last tests cover the bitmap loading beneath the import.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "archive/huffman.h"
#include "core/palettes.h"
#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/conversions.h"
#include "project/drovak_graphics_info.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/commit_steps.h"
#include "support/resource_limit.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;

// A bitmap whose pixels run through values 0 .. modulo - 1 in a pattern that differs per seed.
TBitmapPtr Pattern(int width, int height, int modulo, int seed, TPalettePtr palette = DefaultEGAPalette()) {
    // The modulo sets the bit depth a picture needs: 16 fits four bits, 32 needs an 8-bit file and
    // 2 fits one bit. With modulo 16 and seed 1, pixel (2, 1) is (14 + 3 + 1) % 16 = 2.
    TBitmapPtr bitmap = CreateBitmap(width, height, palette, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = uint8_t((x * 7 + y * 3 + seed) % modulo);
    }
    return bitmap;
}

TExternPtr MakeExtern(uint8_t kind, const std::string& name, std::vector<uint8_t> data) {
    auto entry = std::make_shared<TExtern>();
    entry->kind = kind;
    entry->defname = name;
    entry->data = std::move(data);
    return entry;
}

TFontPtr MakeFont() {
    auto font = std::make_shared<TFont>();
    // Widths follow from the character code, 3 + c % 4: 33 and 65 give 4 pixels, 66 gives 5 and
    // 200 gives 3. The codes leave gaps, so empty cells are covered too.
    for (int c : {33, 65, 66, 200}) {
        TBitmapPtr glyph = CreateBitmap(3 + c % 4, 8, DefaultEGAPalette(), 8);
        for (int y = 0; y < 8; ++y) glyph->At(glyph->fWidth - 1, y) = (y + c) % 2 ? 15 : 0;
        glyph->At(0, c % 8) = 15;
        font->glyphs[c] = glyph;
    }
    return font;
}

// The values come in the order xoff, yoff, xl, yl, xh, yh, shifts. Modulo 32 makes the picture
// need more than four bits.
TSpritePtr MakeSprite(int width, int seed, std::array<int, 7> values) {
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = Pattern(width, 5, 32, seed);
    sprite->xoff = values[0];
    sprite->yoff = values[1];
    sprite->xl = values[2];
    sprite->yl = values[3];
    sprite->xh = values[4];
    sprite->yh = values[5];
    sprite->shifts = values[6];
    return sprite;
}

// A document with every kind of entry and every kind of extern.
void FillDocument(TGrabbedGraphics& doc) {
    doc.Fonts = {MakeFont(), MakeFont()};
    doc.Pics = {Pattern(16, 4, 16, 1), Pattern(8, 2, 16, 2), Pattern(24, 3, 16, 3)};
    doc.PicMs = {Pattern(8, 3, 32, 4)};
    // Offsets and hitboxes are multiples of 16 throughout, because the sprite text keeps whole
    // pixels and the round trip below expects equal numbers.
    doc.Sprites = {MakeSprite(16, 5, {-128, -256, 0, -128, 240, 0, 4}), MakeSprite(8, 6, {32, 48, 16, 64, 96, 112, 1})};
    doc.Tile8 = Pattern(24, 8, 16, 7);      // 3 tiles in a row: the folder holds them in a column
    doc.Tile8M = Pattern(8, 16, 32, 8);     // 2 tiles, already a column
    doc.Tile16 = Pattern(96, 96, 16, 9);    // 36 tiles, 6 per row: the folder holds rows of 18
    doc.Tile16M = Pattern(320, 32, 32, 10); // 40 tiles: not a multiple of 18, kept as it is
    TBitmapPtr terminator = Pattern(20, 3, 2, 11);
    // Tests reach into this list by index (0 misc, 1 terminator, 3 text), so new externs belong at
    // the end.
    doc.Externs = {
        MakeExtern(EXTERN_MISC, "m", {0, 1, 2, 255}),
        MakeExtern(EXTERN_TERMINATOR, "t", BitmapToTerminator(terminator)->data),
        MakeExtern(EXTERN_B800TEXT, "scr", {'A', 0x1F, 'B', 0x4E}),
        MakeExtern(EXTERN_TEXT, "help", {'H', 'i', '\r', '\n'}),
        MakeExtern(EXTERN_DEMO, "0", {3, 0, 0, 1}),
    };
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A map sorts by name, so two folders compare equal whatever order the directory is listed in. A
// subfolder shows up by name as well.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

// A null bitmap ends only this helper, not the calling test, so callers that go on to use the
// bitmap need their own check. Palettes are not compared.
void ExpectSamePixels(const TBitmapPtr& a, const TBitmapPtr& b, const std::string& what) {
    ASSERT_TRUE(a && b) << what;
    EXPECT_EQ(a->fWidth, b->fWidth) << what;
    EXPECT_EQ(a->fHeight, b->fHeight) << what;
    EXPECT_EQ(a->fPixels, b->fPixels) << what;
}

class BitmapFolder : public ::testing::Test {
protected:
    // The start value is set before the definition is written, since the import is expected to
    // read it back from there. The definition lives in a folder of its own, so listings of the
    // export folder hold nothing but exported files.
    void SetUp() override {
        FillDocument(fDoc);
        fDoc.LastGrstartsValue = 4;
        fDoc.DrovakExport(fFolder.Path(), "CK4");
        fDoc.WriteDrovakDefinition(fDef.File("gfx.def"), "CK4", nullptr);
    }
    std::string In(const std::string& name) const { return fFolder.File(name); }
    void Import(TGrabbedGraphics& doc) const { doc.DrovakImport(fDef.File("gfx.def"), fFolder.Path()); }

    testing::TempDir fFolder, fDef;
    TGrabbedGraphics fDoc;
};

TEST_F(BitmapFolder, ExportWritesEveryFileUnderItsName) {
    EXPECT_EQ(Names(FolderFiles(fFolder.Path())),
              (std::vector<std::string>{"CK4_ansi_scr.bin", "CK4_fon_0000.bmp", "CK4_fon_0001.bmp", "CK4_misc_m.bin",
                                        "CK4_pic_0000.bmp", "CK4_pic_0001.bmp", "CK4_pic_0002.bmp", "CK4_picm_0000.bmp",
                                        "CK4_sprite_0000.bmp", "CK4_sprite_0001.bmp", "CK4_sprites.txt",
                                        "CK4_terminator_t.bmp", "CK4_tile16.bmp", "CK4_tile16m.bmp", "CK4_tile8.bmp",
                                        "CK4_tile8m.bmp", "CK4_txt_help.txt", "DEMO0.CK4"}));
    // The hitbox is relative to the offset: sprite 1 has left 16 and offset 32, so (16 - 32) / 16
    // = -1.
    EXPECT_EQ(ReadFile(In("CK4_sprites.txt")), "0: [8, 8, 23, 16], [-8, -16], 4\r\n1: [-1, 1, 4, 4], [2, 3], 1\r\n");
    // The length is given explicitly because the first byte is zero and would end a C string.
    EXPECT_EQ(ReadFile(In("CK4_misc_m.bin")), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(fDoc.lastext, "CK4");
    // The tile sets took their folder shape in the document too.
    EXPECT_EQ(std::make_pair(fDoc.Tile8->fWidth, fDoc.Tile8->fHeight), std::make_pair(8, 24));
    // 36 tiles in rows of 18 make 18 x 16 = 288 by 2 x 16 = 32 pixels.
    EXPECT_EQ(std::make_pair(fDoc.Tile16->fWidth, fDoc.Tile16->fHeight), std::make_pair(288, 32));
    EXPECT_EQ(std::make_pair(fDoc.Tile16M->fWidth, fDoc.Tile16M->fHeight), std::make_pair(320, 32));
}

// Masked pictures and sprites use values up to 31, which do not fit four bits, so they need 8-bit
// files.
TEST_F(BitmapFolder, BitmapsAreWrittenAtTheirDepths) {
    const std::vector<std::pair<std::string, int>> depths = {
        {"CK4_fon_0000.bmp", 4}, {"CK4_pic_0000.bmp", 4},   {"CK4_picm_0000.bmp", 8},   {"CK4_sprite_0000.bmp", 8},
        {"CK4_tile8.bmp", 4},    {"CK4_tile8m.bmp", 8},     {"CK4_terminator_t.bmp", 1}, {"CK4_tile16m.bmp", 8},
    };
    for (const auto& [name, bits] : depths) {
        std::string bytes = ReadFile(In(name));
        // The depth is a 16-bit field at bytes 28 and 29 of a BMP, so the file must have at least
        // 30 bytes before it is indexed.
        ASSERT_GE(bytes.size(), 30u) << name;
        EXPECT_EQ(uint8_t(bytes[28]), bits) << name;
    }
}

// Comparing entries shows the import is right; exporting the result again also covers what the
// comparison leaves out, such as the palettes written into the files.
TEST_F(BitmapFolder, ImportGivesBackEveryEntryAndReExportIsByteIdentical) {
    TGrabbedGraphics back;
    Import(back);
    ASSERT_EQ(back.Fonts.size(), 2u);
    // Fonts are compared as drawn bitmaps, which is also the form the folder stores.
    ExpectSamePixels(back.Fonts[1]->ToBitmap(back.DefaultPalette), fDoc.Fonts[1]->ToBitmap(fDoc.DefaultPalette), "font");
    ASSERT_EQ(back.Pics.size(), 3u);
    for (size_t i = 0; i < 3; ++i) ExpectSamePixels(back.Pics[i], fDoc.Pics[i], "pic " + std::to_string(i));
    ASSERT_EQ(back.PicMs.size(), 1u);
    ExpectSamePixels(back.PicMs[0], fDoc.PicMs[0], "picm");
    ASSERT_EQ(back.Sprites.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TSprite &a = *back.Sprites[i], &b = *fDoc.Sprites[i];
        ExpectSamePixels(a.bm, b.bm, "sprite " + std::to_string(i));
        EXPECT_EQ((std::array<int, 7>{a.xoff, a.yoff, a.xl, a.yl, a.xh, a.yh, a.shifts}),
                  (std::array<int, 7>{b.xoff, b.yoff, b.xl, b.yl, b.xh, b.yh, b.shifts}));
    }
    // This works with the original document because its own export has already given its tile sets
    // the folder's shape.
    ExpectSamePixels(back.Tile8, fDoc.Tile8, "tile8");
    ExpectSamePixels(back.Tile8M, fDoc.Tile8M, "tile8m");
    ExpectSamePixels(back.Tile16, fDoc.Tile16, "tile16");
    ExpectSamePixels(back.Tile16M, fDoc.Tile16M, "tile16m");
    ASSERT_EQ(back.Externs.size(), fDoc.Externs.size());
    for (size_t i = 0; i < back.Externs.size(); ++i) {
        EXPECT_EQ(back.Externs[i]->kind, fDoc.Externs[i]->kind);
        EXPECT_EQ(back.Externs[i]->defname, fDoc.Externs[i]->defname);
        EXPECT_EQ(back.Externs[i]->data, fDoc.Externs[i]->data) << back.Externs[i]->defname;
    }
    EXPECT_EQ(back.lastext, "CK4");
    EXPECT_EQ(back.LastGrstartsValue, 4);

    testing::TempDir again;
    back.DrovakExport(again.Path(), "CK4");
    EXPECT_EQ(FolderFiles(again.Path()), FolderFiles(fFolder.Path()));
}

// The next archive export then writes the same 16 x 16 tiles as absent as the imported archive.
TEST_F(BitmapFolder, ImportKeepsTheDictionaryAndTheStoredTileSets) {
    TGrabbedGraphics back;
    auto dictionary = CreateDummyHuffTree();
    // Pointers are compared below, so the import must keep these very objects and not put equal
    // copies in their place.
    auto used = std::make_shared<TSet>(), usedMasked = std::make_shared<TSet>();
    back.hufftree = dictionary;
    back.UsedTile16 = used;
    back.UsedTile16M = usedMasked;
    Import(back);
    EXPECT_EQ(back.hufftree, dictionary);
    EXPECT_EQ(back.UsedTile16, used);
    EXPECT_EQ(back.UsedTile16M, usedMasked);
}

// Each case spoils the exported folder in one way; the import must refuse it with its message
// and leave the document exactly as it was.
TEST_F(BitmapFolder, ImportRefusesASpoiledFolderAndChangesNothing) {
    // These helpers act on the exported folder when a case runs, not when the table is built.
    // saveBMP replaces the good file under the same name with a valid BMP of another size.
    auto saveBMP = [&](const std::string& name, int w, int h) { SaveBMP(Pattern(w, h, 16, 0), In(name), 4); };
    auto remove = [&](const std::string& name) { fs::remove(In(name)); };
    auto text = [&](const std::string& name, const std::string& content) { std::ofstream(In(name)) << content; };
    const std::string dir = fFolder.Path() + "/";
    // The definition from SetUp stays the same throughout and supplies the expected counts, 36 for
    // TILE16 and 40 for TILE16M. A width of 12 fails because it is no multiple of 8, and 288 x 40
    // because 40 is no multiple of 16.
    const std::vector<std::tuple<std::function<void()>, std::string>> cases = {
        {[&] { remove("CK4_fon_0001.bmp"); }, "Cannot load FONT from \"" + dir + "CK4_fon_0001\"!"},
        {[&] { saveBMP("CK4_fon_0000.bmp", 24, 20); },
         "Cannot load FONT from \"" + dir + "CK4_fon_0000\"! The bitmap is 24 x 20 pixels; a font bitmap holds 16 x 16 "
         "glyph cells, so both its sides must be multiples of 16."},
        {[&] { remove("CK4_pic_0002.bmp"); }, "Cannot load PIC from \"" + dir + "CK4_pic_0002\"!"},
        {[&] { saveBMP("CK4_pic_0001.bmp", 12, 2); }, "Bad bitmap width for PIC 1: 12 pixels"},
        {[&] { remove("CK4_picm_0000.bmp"); }, "Cannot load PICM from \"" + dir + "CK4_picm_0000\"!"},
        {[&] { saveBMP("CK4_picm_0000.bmp", 4, 2); }, "Bad bitmap width for PICM 0: 4 pixels"},
        {[&] { remove("CK4_sprite_0001.bmp"); }, "Cannot load SPRITE from \"" + dir + "CK4_sprite_0001\"!"},
        {[&] { saveBMP("CK4_sprite_0000.bmp", 20, 5); }, "Bad bitmap width for SPRITE 0: 20 pixels"},
        {[&] { remove("CK4_sprites.txt"); }, "cannot open sprite definition file:\n" + dir + "CK4_sprites.txt"},
        {[&] { text("CK4_sprites.txt", "0: [0,0,0,0],[0,0],0\n# two\n2: [0,0,0,0],[0,0],0\n"); },
         "Error in sprite definition file: sprite number out of range: 2 (line 3)"},
        {[&] { text("CK4_sprites.txt", "0: [0,0,0,0],[0,0]\n"); },
         "Parser Error:\n\nline number 1: expected unhandled symbol \",\" but encountered end of file"},
        {[&] { remove("CK4_tile8m.bmp"); }, "Cannot load TILE8M bitmap!"},
        {[&] { saveBMP("CK4_tile8.bmp", 12, 8); }, "Bad bitmap size for TILE8: 12x8 pixels"},
        {[&] { saveBMP("CK4_tile16.bmp", 288, 40); }, "Bad bitmap size for TILE16: 288x40 pixels"},
        {[&] { saveBMP("CK4_tile16.bmp", 16, 16); }, "Bad tile count for TILE16: expected 36, found 1"},
        {[&] { saveBMP("CK4_tile16m.bmp", 16, 16 * 41); }, "Bad tile count for TILE16M: expected 40, found 41"},
        {[&] { remove("CK4_terminator_t.bmp"); }, "Cannot load terminator bitmap CK4_terminator_t.bmp"},
        {[&] { remove("CK4_txt_help.txt"); }, "Cannot read EXTERN file CK4_txt_help.txt"},
        {[&] { remove("DEMO0.CK4"); }, "Cannot read EXTERN file DEMO0.CK4"},
    };
    for (const auto& [spoil, message] : cases) {
        // The folder is emptied and exported anew, so that no case sees the damage of the one
        // before it.
        fs::remove_all(fFolder.Path());
        fs::create_directory(fFolder.Path());
        fDoc.DrovakExport(fFolder.Path(), "CK4");
        spoil();

        TGrabbedGraphics doc;
        // The importing document is filled as well, because an empty one could not show that its
        // old entries survive.
        FillDocument(doc);
        std::vector<TBitmapPtr> pics = doc.Pics;
        std::vector<TExternPtr> externs = doc.Externs;
        // The bytes are copied because equal pointers alone would not reveal an extern whose data
        // was changed in place.
        std::vector<std::vector<uint8_t>> data;
        for (const auto& entry : externs) data.push_back(entry->data);
        TBitmapPtr tile16 = doc.Tile16;
        // A successful import sets the extension to CK4, so a different value is needed to notice
        // a change.
        doc.lastext = "OLD";

        EXPECT_EQ(testing::ThrownMessage([&] { Import(doc); }), message);
        EXPECT_EQ(doc.Pics, pics) << message;
        EXPECT_EQ(doc.Externs, externs) << message;
        for (size_t i = 0; i < externs.size(); ++i) EXPECT_EQ(externs[i]->data, data[i]) << message;
        EXPECT_EQ(doc.Tile16, tile16) << message;
        EXPECT_EQ(doc.Sprites.size(), 2u) << message;
        EXPECT_EQ(doc.lastext, "OLD") << message;
    }
}

TEST_F(BitmapFolder, ImportTakesOtherShapesFormatsAndCases) {
    // 36 tiles in one column instead of rows of 18.
    SaveBMP(Pattern(16, 16 * 36, 16, 12), In("CK4_tile16.bmp"), 4);
    // The Tarquil layout: image, mask and hitbox.
    TSpritePtr tarquil = MakeSprite(8, 13, {0, 0, 0, 0, 0, 0, 0});
    // Its plain counterpart must come out of the import: only the image part is compared with the
    // sprite, under the same file name as before.
    SaveBMP(tarquil->GetTarquilBitmap(), In("CK4_sprite_0001.bmp"), 8, true);
    // A PNG picture, a GIF picture and names in other cases.
    fs::remove(In("CK4_pic_0000.bmp"));
    // The BMP was removed first because it would be found before the PNG.
    SavePNG(Pattern(16, 4, 16, 14), In("CK4_pic_0000.png"), false);
    fs::remove(In("CK4_pic_0001.bmp"));
    // Prefix and extension differ in case from the name the import asks for, so the lookup must
    // ignore case.
    SaveGIF(Pattern(8, 2, 16, 15), In("ck4_PIC_0001.GIF"));
    fs::rename(In("CK4_txt_help.txt"), In("ck4_TXT_help.TXT"));
    fs::rename(In("CK4_terminator_t.bmp"), In("CK4_terminator_t.png"));
    // The rename before this only takes the BMP out of the way under its old name; this call then
    // replaces the content with a real PNG.
    SavePNG(TerminatorToBitmap(fDoc.Externs[1]), In("CK4_terminator_t.png"), false);

    TGrabbedGraphics back;
    Import(back);
    // The import keeps the single column, 16 x 576; only an export arranges tiles in rows of 18.
    EXPECT_EQ(std::make_pair(back.Tile16->fWidth, back.Tile16->fHeight), std::make_pair(16, 16 * 36));
    ExpectSamePixels(back.Sprites[1]->bm, tarquil->bm, "tarquil sprite");
    ExpectSamePixels(back.Pics[0], Pattern(16, 4, 16, 14), "png picture");
    ExpectSamePixels(back.Pics[1], Pattern(8, 2, 16, 15), "gif picture");
    EXPECT_EQ(back.Externs[3]->data, fDoc.Externs[3]->data);
    EXPECT_EQ(back.Externs[1]->data, fDoc.Externs[1]->data);
}

TEST_F(BitmapFolder, PlainEightBitSpriteIsTakenAsItIs) {
    // An 8-bit sprite file may hold the Tarquil layout or just the picture. This one is just the
    // picture and must not be cut up.
    TBitmapPtr plain = Pattern(16, 5, 32, 16);
    SaveBMP(plain, In("CK4_sprite_0000.bmp"), 8, true);
    TGrabbedGraphics back;
    Import(back);
    ExpectSamePixels(back.Sprites[0]->bm, plain, "plain sprite");
}

// ---- Export refusals ----

TEST(BitmapFolderExport, RefusesBeforeWritingAnything) {
    testing::TempDir dir;
    TGrabbedGraphics doc;
    FillDocument(doc);

    std::string missing = dir.File("nowhere");
    EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakExport(missing, "CK4"); }),
              "Output directory \"" + missing + "\" does not exist!");

    // "HELP" and "help" differ only in case, so on a file system that ignores case one file would
    // replace the other.
    doc.Externs.push_back(MakeExtern(EXTERN_TEXT, "HELP", {}));
    EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakExport(dir.Path(), "CK4"); }),
              "Two externs would be written to the same file: CK4_txt_help.txt and CK4_txt_HELP.txt");
    EXPECT_TRUE(FolderFiles(dir.Path()).empty());
    // The clash has to go, or the next export would be refused for it and never reach the damaged
    // terminator.
    doc.Externs.pop_back();

    // Every file is made before the first is written, so a damaged chunk leaves the folder alone.
    std::vector<uint8_t> terminator = doc.Externs[1]->data;
    doc.Externs[1]->data = {0x40, 0, 0x40, 0};
    EXPECT_THROW(doc.DrovakExport(dir.Path(), "CK4"), Message);
    EXPECT_TRUE(FolderFiles(dir.Path()).empty());
    doc.Externs[1]->data = terminator;

    // None of the exports above succeeded, so the extension was never recorded.
    EXPECT_EQ(doc.lastext, "");
}

TEST(BitmapFolderExport, NullEntriesWriteNoFile) {
    testing::TempDir expected, dir;
    TGrabbedGraphics doc;
    FillDocument(doc);
    doc.DrovakExport(expected.Path(), "CK4");
    // The nulls go at the end, so the numbers in the other file names do not shift. Sprites are
    // left out because the sprite text has a line even for a null one.
    doc.Fonts.push_back(nullptr);
    doc.Pics.push_back(nullptr);
    doc.PicMs.push_back(nullptr);
    doc.Externs.push_back(nullptr);
    doc.DrovakExport(dir.Path(), "CK4");
    EXPECT_EQ(FolderFiles(dir.Path()), FolderFiles(expected.Path()));
}

// The transaction closes each file before it opens the next, so a folder may hold many more
// entries than a process may hold files open; the second export replaces every file.
TEST(BitmapFolderExport, ThousandsOfEntriesNeedFewOpenFiles) {
    testing::TempDir dir;
    TGrabbedGraphics doc;
    for (int i = 0; i < 5000; ++i) doc.Pics.push_back(Pattern(8, 1, 16, i));
    {
        // The limit ends with this block, so the listing and loading below run without it.
        testing::TResourceLimit openFiles(RLIMIT_NOFILE, 64);
        EXPECT_NO_THROW(doc.DrovakExport(dir.Path(), "CK4"));
        // The new size, 16 x 2 instead of 8 x 1, lets the check at the end tell the second export
        // from the first.
        doc.Pics.back() = Pattern(16, 2, 16, 1);
        EXPECT_NO_THROW(doc.DrovakExport(dir.Path(), "CK4"));
    }
    EXPECT_EQ(FolderFiles(dir.Path()).size(), 5001u);  // the pictures and the sprite text file
    ExpectSamePixels(LoadBitmapFile(dir.File("CK4_pic_4999.bmp")), doc.Pics.back(), "last picture");
}

// A folder that holds an earlier export; the export that fails must leave it exactly as it was,
// without a temporary file, and the document's extension as it was.
class BitmapFolderExportFailure : public ::testing::Test {
protected:
    // The order matters: a good export fills the folder, then the document changes. Were the
    // content the same, a failing export that had replaced some files would go unnoticed. The
    // extension is reset because the good export set it to CK4.
    void SetUp() override {
        FillDocument(fDoc);
        fDoc.DrovakExport(fDir.Path(), "CK4");
        fDoc.lastext = "OLD";
        // What the failing export would write instead.
        fDoc.Pics[0] = Pattern(16, 4, 16, 20);
        fDoc.Externs[0]->data = {9, 9};
    }
    // Exports with the file size limit given, if any, while the limit lives.
    void ExpectRefusal(const std::string& message, std::optional<rlim_t> fileSizeLimit = std::nullopt) {
        // The snapshot is taken before the limit starts and compared after it ends. An extra file,
        // such as a leftover temporary one, makes the maps differ just as changed bytes do.
        const auto before = FolderFiles(fDir.Path());
        std::string text;
        {
            // Optional, so that a call without a size sets no limit. The inner block ends the
            // limit before the checks, whose own output could otherwise run into it.
            std::optional<testing::TFileSizeLimit> limit;
            if (fileSizeLimit) limit.emplace(*fileSizeLimit);
            text = testing::ThrownMessage([&] { fDoc.DrovakExport(fDir.Path(), "CK4"); });
        }
        EXPECT_EQ(text, message);
        EXPECT_EQ(FolderFiles(fDir.Path()), before) << message;
        EXPECT_EQ(fDoc.lastext, "OLD") << message;
    }
    std::string File(const std::string& name) const { return fDir.File(name); }

    testing::TempDir fDir;
    TGrabbedGraphics fDoc;
};

// In place of the first file written (the sprite text file), of files between and of the last.
TEST_F(BitmapFolderExportFailure, FolderInPlaceOfAFile) {
    // The file is not put back after a case, so later cases start with fewer files; this does no
    // harm because ExpectRefusal takes a new snapshot each time. Removing the folder at the end
    // works only while it is empty.
    for (const std::string name :
         {"CK4_sprites.txt", "CK4_pic_0001.bmp", "CK4_tile16m.bmp", "CK4_terminator_t.bmp", "DEMO0.CK4"}) {
        fs::remove(File(name));
        fs::create_directory(File(name));
        ExpectRefusal("Cannot replace \"" + File(name) + "\"");
        fs::remove(File(name));
    }
}

// A small file fails when it is closed (as the next one is created), a large one in the write.
TEST_F(BitmapFolderExportFailure, FullDisk) {
    // At four bits a pixel this picture takes 160 x 200 = 32000 bytes, beyond the 20000 limit that
    // the files before it stay under. With a limit of 100 the sprite text, 62 bytes long, still
    // fits, and the first font is the one to fail.
    fDoc.Pics[1] = Pattern(320, 200, 16, 21);
    ExpectRefusal("Error writing \"" + File("CK4_fon_0000.bmp") + "\" (disk full?)", 100);
    ExpectRefusal("Error writing \"" + File("CK4_pic_0001.bmp") + "\" (disk full?)", 20000);
}

TEST_F(BitmapFolderExportFailure, FolderWithoutWritePermission) {
    // Stays in force until the test ends. The sprite text file is named because it is the first
    // one the export creates.
    testing::TUnwritableFolder unwritable(fDir.Path());
    ExpectRefusal("Cannot create \"" + File("CK4_sprites.txt") + "\"");
}

// ---- Bitmap loading ----

// A 24-bit BMP, which only the pixmap path reads.
void Save24BitBMP(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes, rounded up to
    // 12.
    int rowBytes = (width * 3 + 3) & ~3;
    std::string bytes = "BM";
    // Appends a number low byte first, as BMP fields are stored.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(char(value >> (8 * i)));
    };
    // The file header has 14 bytes and the info header 40, so pixels begin at 54. The 3 x 2
    // picture used below makes 54 + 2 x 12 = 78 bytes.
    put(54 + rowBytes * height, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(24, 2);
    // Six zero fields complete the header: compression, image size, two resolutions and two colour
    // counts.
    for (int i = 0; i < 6; ++i) put(0, 4);
    // A positive height means the bottom row comes first, so rows are written in reverse. Writing
    // the low three bytes of 0xRRGGBB in order gives blue, green, red, as the format wants.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) put(pixels[size_t(y) * width + x] & 0xFFFFFF, 3);
        for (int pad = width * 3; pad < rowBytes; ++pad) bytes.push_back(0);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(BitmapFolderLoading, GetBitmapTriesBmpPngGifThenThePixmapPath) {
    testing::TempDir dir;
    TGrabbedGraphics doc;
    // Names are passed without an extension, and a name that matches no file gives null, not an
    // exception.
    EXPECT_EQ(doc.GetBitmap(dir.File("none")), nullptr);

    // The files pile up under one name, each format ahead of those already there, and each picture
    // has its own seed, so the pixels tell which file was read.
    SaveGIF(Pattern(8, 2, 16, 1), dir.File("a.gif"));
    ExpectSamePixels(doc.GetBitmap(dir.File("a")), Pattern(8, 2, 16, 1), "gif");
    SavePNG(Pattern(8, 2, 16, 2), dir.File("a.png"), false);
    ExpectSamePixels(doc.GetBitmap(dir.File("a")), Pattern(8, 2, 16, 2), "png before gif");
    SaveBMP(Pattern(8, 2, 16, 3), dir.File("A.BMP"), 4);
    ExpectSamePixels(doc.GetBitmap(dir.File("a")), Pattern(8, 2, 16, 3), "bmp before png, any case");

    // Colours of the document palette come back as their indices.
    const TPalette& palette = *doc.DefaultPalette;
    // Six different palette colours in mixed order, so an answer that merely numbered colours as
    // they appear would not match.
    Save24BitBMP(dir.File("deep.bmp"), 3, 2, {palette[0], palette[4], palette[15], palette[9], palette[1], palette[14]});
    TBitmapPtr deep = doc.GetBitmap(dir.File("deep"));
    // Stops the test here, as the next line reads through the pointer.
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->fPixels, (std::vector<uint8_t>{0, 4, 15, 9, 1, 14}));
}

TEST(BitmapFolderLoading, LoadDefaultPaletteCopiesAFilesColourTable) {
    testing::TempDir dir;
    TGrabbedGraphics doc;
    TPalettePtr before = doc.DefaultPalette;
    // A missing file is no error: the document keeps the very palette object it had.
    doc.LoadDefaultPalette(dir.File("missing.bmp"));
    EXPECT_EQ(doc.DefaultPalette, before);

    auto palette = std::make_shared<TPalette>(TPalette{0xFF102030, 0xFF405060, 0xFFFFFFFF, 0xFF000000});
    TBitmapPtr bitmap = CreateBitmap(4, 1, palette, 1);
    SaveBMP(bitmap, dir.File("pal.bmp"), 8);
    // Takes the full file name, unlike GetBitmap. The four colours must come back as exactly four
    // entries, although an 8-bit file could hold 256.
    doc.LoadDefaultPalette(dir.File("pal.bmp"));
    EXPECT_EQ(*doc.DefaultPalette, *palette);
    EXPECT_NE(doc.DefaultPalette, palette);
}

}  // namespace
}  // namespace tavok
