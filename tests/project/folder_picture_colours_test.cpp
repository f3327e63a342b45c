// The pictures of a bitmap folder in the game's colours: a colour table of a picture's own is
// converted by colour (and logged), a transparent pixel gets its masked value, a TERMINATOR's
// picture is read by index, and a damaged file of the program's own formats is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/log.h"
#include "core/palettes.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/png_file.h"
#include "platform/file_system.h"
#include "project/conversions.h"
#include "project/extern.h"
#include "project/grabbed_graphics.h"
#include "entries_log.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A 32-bit BMP of one row whose fourth byte is each pixel's alpha.
std::vector<uint8_t> AlphaBMP(const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> out = {'B', 'M'};
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    };
    put(54 + 4 * uint32_t(argb.size()), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(uint32_t(argb.size()), 4);
    put(1, 4);
    put(1, 2);
    put(32, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (uint32_t colour : argb) put(colour, 4);  // blue, green, red, alpha
    return out;
}

class FolderPictureColours : public ::testing::Test {
protected:
    void SetUp() override {
        fDoc.Pics = {CreateBitmap(8, 1, DefaultEGAPalette(), 0)};
        fDoc.PicMs = {CreateBitmap(8, 1, fDoc.DefaultPalette, 0)};
        fDoc.PicMs[0]->fPixels = {16, 20, 1, 2, 3, 4, 5, 6};
        TBitmapPtr terminator = CreateBitmap(8, 2, DefaultEGAPalette(), 0);
        terminator->fPixels = {1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1};
        auto entry = BitmapToTerminator(terminator);
        entry->defname = "end";
        fDoc.Externs = {entry};
        fDoc.LastGrstartsValue = 4;
        fDoc.DrovakExport(fFolder.Path(), "CK4");
        fDoc.WriteDrovakDefinition(fDefinition.File("gfx.def"), "CK4", nullptr);
    }
    void Import(TGrabbedGraphics& doc) const { doc.DrovakImport(fDefinition.File("gfx.def"), fFolder.Path()); }
    // Puts a PNG of the bitmap in place of the folder's BMP of that base name.
    void ReplaceByPNG(const std::string& base, const TBitmapPtr& bitmap) const {
        fs::remove(fFolder.File(base + ".bmp"));
        SavePNG(bitmap, fFolder.File(base + ".png"), false);
    }

    testing::TempDir fFolder, fDefinition;
    TGrabbedGraphics fDoc;
};

TEST_F(FolderPictureColours, ASmallColourTableOfThePicturesOwnIsConvertedByColourAndLogged) {
    auto picture = CreateBitmap(8, 1, std::make_shared<TPalette>(TPalette{0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF}));
    picture->fPixels = {0, 1, 2, 2, 1, 0, 0, 1};
    ReplaceByPNG("CK4_pic_0000", picture);
    LogLine("Import of " + fFolder.Path());

    TGrabbedGraphics back;
    ASSERT_NO_THROW(Import(back));
    ASSERT_EQ(back.Pics.size(), 1u);
    EXPECT_EQ(back.Pics[0]->fPixels, (std::vector<uint8_t>{4, 1, 15, 15, 1, 4, 4, 1}));
    EXPECT_EQ(back.PicMs[0]->fPixels, fDoc.PicMs[0]->fPixels);  // the program's own table: by index
    const std::string log = testing::LogSince("Import of " + fFolder.Path());
    const std::string line = FindFileCaseInsensitive(fFolder.File("CK4_pic_0000.png")) +
                             ": its own table of 3 colours is not the palette's; each pixel is converted to its "
                             "nearest palette colour.\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("its own table"), log.rfind("its own table")) << log;  // one line, for one file
}

// The two colours of a TERMINATOR's picture are its bits, whatever colours they have.
TEST_F(FolderPictureColours, ATerminatorsPictureIsReadByIndex) {
    TBitmapPtr picture = TerminatorToBitmap(fDoc.Externs[0]);
    picture->fColorTable = std::make_shared<TPalette>(TPalette{0xFFFFFFFF, 0xFF000000});
    ReplaceByPNG("CK4_terminator_end", picture);
    TGrabbedGraphics back;
    ASSERT_NO_THROW(Import(back));
    ASSERT_EQ(back.Externs.size(), 1u);
    EXPECT_EQ(back.Externs[0]->data, fDoc.Externs[0]->data);
}

// What the view shows transparent is written transparent: the pixel takes the value a masked
// BMP gives it, and the folder's export writes that value back.
TEST_F(FolderPictureColours, TransparentPixelsGetTheirMaskedValuesAndAreWrittenSo) {
    fs::remove(fFolder.File("CK4_picm_0000.bmp"));
    WriteFile(fFolder.File("CK4_picm_0000.bmp"), AlphaBMP({0x00000000, 0x00AA0000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                                           0x10FFFFFF, 0xFFAA00AA, 0xFFAA5500}));
    TGrabbedGraphics back;
    ASSERT_NO_THROW(Import(back));
    const std::vector<uint8_t> expected = {16, 20, 1, 2, 3, 31, 5, 6};
    EXPECT_EQ(back.PicMs[0]->fPixels, expected);

    testing::TempDir again;
    back.DrovakExport(again.Path(), "CK4");
    TBitmapPtr written = LoadBMP(again.File("CK4_picm_0000.bmp"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->fPixels, expected);
}

// A BMP that the program's reader knows and refuses as damaged must not be read by the pixmap
// loaders instead, which would take the transparent 16 for an opaque 8.
TEST_F(FolderPictureColours, ADamagedBMPIsRefusedNotReadAsAnotherPicture) {
    const std::string path = fFolder.File("CK4_picm_0000.bmp");
    const std::vector<uint8_t> whole = *ReadWholeFile(path);
    std::vector<uint8_t> noPlanes = whole, offsetPastTheEnd = whole;
    noPlanes[26] = 0;
    offsetPastTheEnd[12] = 0x10;
    for (const auto& bytes : {noPlanes, offsetPastTheEnd}) {
        WriteFile(path, bytes);
        TGrabbedGraphics back;
        EXPECT_EQ(testing::ThrownMessage([&] { Import(back); }),
                  "Cannot load PICM from \"" + fFolder.File("CK4_picm_0000") + "\"!");
    }
}

}  // namespace
}  // namespace tavok
