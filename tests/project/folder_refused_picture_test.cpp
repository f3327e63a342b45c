// A picture of a bitmap folder refused for its size says so: the import's message keeps its
// lead ("Cannot load PIC from ...") and adds the size and the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/memory_stream.h"
#include "core/palettes.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"
#include "platform/file_system.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "support/damaged_images.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::TFileBytes;

// Lets a writer run against memory instead of a file, so an encoded picture can be altered byte by
// byte before it reaches the folder.
TFileBytes Written(const std::function<void(TStream&)>& write) {
    TDynamicMemoryStream stream;
    write(stream);
    return stream.ToBytes();
}

void WriteFile(const std::string& path, const TFileBytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Overwrites a field in place, low byte first, without changing the length: 20000 (0x4E20) in four
// bytes becomes 20 4E 00 00. A field past the end throws through at().
void PutLE(TFileBytes& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.at(at + i) = uint8_t(value >> (8 * i));
}

// PNG stores its numbers high byte first, the reverse of BMP and GIF: 70000 (0x11170) becomes 00
// 01 11 70.
TFileBytes BigEndian(std::initializer_list<uint32_t> words) {
    TFileBytes bytes;
    for (uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(word >> shift));
    return bytes;
}

class RefusedPicture : public ::testing::Test {
protected:
    // The folder starts out good, with one font, one picture and one tile set. Each test then
    // spoils single files, so a refusal can only come from the file it changed.
    void SetUp() override {
        TGrabbedGraphics doc;
        auto font = std::make_shared<TFont>();
        font->glyphs[65] = CreateBitmap(4, 8, DefaultEGAPalette(), 15);
        doc.Fonts = {font};
        doc.Pics = {CreateBitmap(16, 8, DefaultEGAPalette(), 3)};
        doc.Tile16 = CreateBitmap(16, 16, DefaultEGAPalette(), 5);
        doc.DrovakExport(folder.Path(), "CK4");
        doc.WriteDrovakDefinition(definition.File("gfx.def"), "CK4", nullptr);
    }

    // Imports the folder into a fresh document.
    void ImportFolder() const {
        TGrabbedGraphics back;
        back.DrovakImport(definition.File("gfx.def"), folder.Path());
    }

    testing::TempDir folder, definition;
};

TEST_F(RefusedPicture, APictureBeyondThePixelLimitIsNamedWithItsSizeAndTheLimit) {
    const std::string limit = " pixels, more than the 268435456 pixels (16384 x 16384) a picture may have.";
    const std::string pic = folder.File("CK4_pic_0000"), tiles = folder.File("CK4_tile16");
    TFileBytes bmp = *ReadWholeFile(pic + ".bmp");
    // Bytes 18 and 22 of a BMP hold its width and height. Only the header grows: 20000 x 20000
    // claims 400000000 pixels while the data stays that of 16 x 8.
    PutLE(bmp, 18, 20000, 4);
    PutLE(bmp, 22, 20000, 4);
    const TFileBytes png = Written([](TStream& s) { SavePNG(CreateBitmap(16, 16, DefaultEGAPalette(), 5), TUrl(s), false); });
    TFileBytes ihdr = testing::PNGChunkData(png, "IHDR");
    const TFileBytes size = BigEndian({70000, 4000});
    // The IHDR chunk begins with width and height, so the eight bytes replace just those two.
    // 70000 x 4000 is 280000000 pixels, over the limit by its product.
    std::copy(size.begin(), size.end(), ihdr.begin());
    TFileBytes gif = Written([](TStream& s) { SaveGIF(CreateBitmap(16, 8, DefaultEGAPalette(), 3), TUrl(s)); });
    // GIF keeps its screen width and height as 16-bit fields at bytes 6 and 8; 65535 is the
    // largest each can hold.
    PutLE(gif, 6, 65535, 2);
    PutLE(gif, 8, 65535, 2);

    WriteFile(pic + ".bmp", bmp);
    EXPECT_EQ(testing::ThrownMessage([&] { ImportFolder(); }),
              "Cannot load PIC from \"" + pic + "\"! CK4_pic_0000.bmp is 20000 x 20000" + limit);
    // The BMP has to go, because the lookup tries that format before GIF and would never reach the
    // new file.
    fs::remove(pic + ".bmp");
    WriteFile(pic + ".gif", gif);
    EXPECT_EQ(testing::ThrownMessage([&] { ImportFolder(); }),
              "Cannot load PIC from \"" + pic + "\"! CK4_pic_0000.gif is 65535 x 65535" + limit);
    fs::remove(pic + ".gif");
    // A good picture is put back so that the tile set is the only refused file in the next step.
    WriteFile(pic + ".bmp", Written([](TStream& s) { SaveBMP(CreateBitmap(16, 8, DefaultEGAPalette(), 3), TUrl(s), 4); }));

    fs::remove(tiles + ".bmp");
    WriteFile(tiles + ".png", testing::WithPNGChunkData(png, "IHDR", ihdr));
    EXPECT_EQ(testing::ThrownMessage([&] { ImportFolder(); }),
              "Cannot load TILE16 bitmap! CK4_tile16.png is 70000 x 4000" + limit);
    // The same PNG with its own IHDR imports, which shows that the size alone caused the refusal.
    WriteFile(tiles + ".png", png);
    EXPECT_NO_THROW(ImportFolder());

    // A picture the readers refuse for its data, not its size, keeps the lead alone: one cut
    // short, and one of a negative width (a negative height is a top-down BMP).
    bmp.resize(bmp.size() - 4);
    // The true 16 x 8 size returns, so the four missing bytes, half of a stored 4-bit row, are the
    // only damage.
    PutLE(bmp, 18, 16, 4);
    PutLE(bmp, 22, 8, 4);
    WriteFile(pic + ".bmp", bmp);
    EXPECT_EQ(testing::ThrownMessage([&] { ImportFolder(); }), "Cannot load PIC from \"" + pic + "\"!");
    // The length is made up again with zero bytes, leaving the width, stored as 0xFFFFFFF0, as the
    // only fault.
    bmp.resize(bmp.size() + 4);
    PutLE(bmp, 18, uint32_t(-16), 4);
    WriteFile(pic + ".bmp", bmp);
    EXPECT_EQ(testing::ThrownMessage([&] { ImportFolder(); }), "Cannot load PIC from \"" + pic + "\"!");
}

TEST_F(RefusedPicture, AFontBitmapOfNoWholeGlyphCellsSaysSo) {
    const std::string font = folder.File("CK4_fon_0000");
    fs::remove(font + ".bmp");
    // Neither side divides by 16 (40 = 2 x 16 + 8, 36 = 2 x 16 + 4), though the BMP itself is well
    // formed.
    WriteFile(font + ".bmp", Written([](TStream& s) { SaveBMP(CreateBitmap(40, 36, DefaultEGAPalette(), 3), TUrl(s), 4); }));
    EXPECT_EQ(testing::ThrownMessage([&] { ImportFolder(); }),
              "Cannot load FONT from \"" + font +
                  "\"! The bitmap is 40 x 36 pixels; a font bitmap holds 16 x 16 glyph cells, so both "
                  "its sides must be multiples of 16.");
}

}  // namespace
}  // namespace tavok
