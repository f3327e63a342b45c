/*
 * Exports a document with one picture to a folder, then puts a GIF or PNG of that picture in place
 * of the exported BMP and imports the folder again. The same definition file serves each case, so
 * the picture file is the one thing that changes between them. Whole files must give back the same
 * pixels, and damaged ones must end the import with a Message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/bitmap.h"
#include "core/memory_stream.h"
#include "core/palettes.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/grabbed_graphics.h"
#include "support/damaged_images.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;

// Builds a new bitmap on each call with indexes from 0 to 15: x = 3, y = 2 gives 15 + 6 + 1 = 22,
// so 6. The uneven pattern makes a shifted or partly read picture differ from the expected one.
TBitmapPtr Picture() {
    TBitmapPtr bitmap = CreateBitmap(32, 16, DefaultEGAPalette(), 0);
    for (int y = 0; y < bitmap->fHeight; ++y)
        for (int x = 0; x < bitmap->fWidth; ++x) bitmap->At(x, y) = uint8_t((x * 5 + y * 3 + x * y / 4) % 16);
    return bitmap;
}

testing::TFileBytes Written(const std::function<void(TStream&)>& write) {
    TDynamicMemoryStream stream;
    write(stream);
    return stream.ToBytes();
}

void WriteFile(const std::string& path, const testing::TFileBytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture whose pixel data is damaged stops the import with the picture's name, whatever
// format it comes in; the same picture whole is imported.
TEST(BitmapFolderImport, APictureWithDamagedPixelDataFailsNamingItsFile) {
    testing::TempDir folder, definition;
    TGrabbedGraphics doc;
    doc.Pics = {Picture()};
    doc.DrovakExport(folder.Path(), "CK4");
    doc.WriteDrovakDefinition(definition.File("gfx.def"), "CK4", nullptr);
    // With the exported BMP gone, the file a case writes is the one picture under this base name.
    fs::remove(folder.File("CK4_pic_0000.bmp"));

    const testing::TFileBytes gif = Written([](TStream& s) { SaveGIF(Picture(), TUrl(s)); });
    const testing::TFileBytes png = Written([](TStream& s) { SavePNG(Picture(), TUrl(s), false); });
    const testing::TFileBytes packed = testing::PNGChunkData(png, "IDAT");
    // The compressed data breaks off halfway, so the rows cannot be completed.
    const testing::TFileBytes cutPacked(packed.begin(), packed.begin() + packed.size() / 2);
    const struct {
        const char* name;
        testing::TFileBytes bytes;
        bool whole;
    } cases[] = {
        {"CK4_pic_0000.gif", gif, true},
        {"CK4_pic_0000.gif", testing::GIFWithCodesSpoiled(gif), false},
        {"CK4_pic_0000.png", png, true},
        {"CK4_pic_0000.png", testing::WithPNGChunkData(png, "IDAT", cutPacked), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.whole ? " whole" : " damaged"));
        WriteFile(folder.File(c.name), c.bytes);
        TGrabbedGraphics back;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        std::string error;
        try {
            back.DrovakImport(definition.File("gfx.def"), folder.Path());
        } catch (const Message& message) {
            error = message.what();
        }
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        // Cases differ in extension, so a file left here would stand beside the next case's file
        // under the same base name.
        fs::remove(folder.File(c.name));
        if (c.whole) {
            EXPECT_EQ(error, "");
            ASSERT_EQ(back.Pics.size(), 1u);
            EXPECT_EQ(back.Pics[0]->fPixels, Picture()->fPixels);
        } else {
            EXPECT_EQ(error, "Cannot load PIC from \"" + folder.File("CK4_pic_0000") + "\"!");
        }
    }
}

}  // namespace
}  // namespace tavok
