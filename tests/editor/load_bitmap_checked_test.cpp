#include <QImage>
#include <fstream>

#include <gtest/gtest.h>

#include "core/palettes.h"
#include "editor/dialogs.h"
#include "editor/editor_state.h"
#include "editor/page_fixture.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "editor/scripted_prompts.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/png_file.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

constexpr uint8_t kIndex = 3;  // the pixel each test bitmap holds at (0, 0)

class LoadBitmapCheckedTest : public testing::TEditorTest {
protected:
    // A 4-bit BMP (1-bit for two colours) of the palette, pixel (0, 0) = kIndex, the rest 0.
    std::string WriteBitmap(const TPalette& palette) {
        auto bitmap = CreateBitmap(8, 2, std::make_shared<TPalette>(palette));
        bitmap->At(0, 0) = palette.size() > kIndex ? kIndex : 1;
        const std::string path = dir.File("picture.bmp");
        SaveBMP(bitmap, path, palette.size() > 2 ? 4 : 1);
        return path;
    }
    static TPalette EgaWith(std::vector<std::pair<int, uint32_t>> changes) {
        TPalette palette = *DefaultEGAPalette();
        for (auto [entry, colour] : changes) palette[entry] = colour;
        return palette;
    }
};

TEST_F(LoadBitmapCheckedTest, AsksOnlyFromAPaletteDifferenceOf200) {
    const struct {
        const char* name;
        TPalette palette;
        bool asks;
    } cases[] = {
        {"the EGA colours", *DefaultEGAPalette(), false},
        // Black gains 100 red, white loses 99 green: 199 over two entries.
        {"difference 199", EgaWith({{0, 0xFF640000}, {15, 0xFFFF9CFF}}), false},
        {"difference 200", EgaWith({{0, 0xFF640000}, {15, 0xFFFF9BFF}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->calls.clear();
        prompts->proceedAnswers = {0};
        const std::string path = WriteBitmap(c.palette);
        TBitmapPtr bitmap = LoadBitmapChecked(path);
        ASSERT_TRUE(bitmap);
        ASSERT_EQ(prompts->calls.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(prompts->calls[0].kind, "proceed");
            EXPECT_FALSE(prompts->calls[0].serious);
            EXPECT_EQ(prompts->calls[0].text,
                      "The first 16 colors in this bitmap's palette don't match the default EGA palette.\n\n" + path +
                          "\n\nDo you want to keep the colors intact and convert the bitmap to the Tavok "
                          "palette?\n\n(Hint: In 99% of all cases, you should click the 'Yes' button.)");
        }
        ASSERT_GE(bitmap->fColorTable->size(), c.palette.size());
        for (size_t i = 0; i < c.palette.size(); ++i)
            EXPECT_EQ((*bitmap->fColorTable)[i] & 0xFFFFFF, c.palette[i] & 0xFFFFFF) << "own colour " << i;
    }
}

TEST_F(LoadBitmapCheckedTest, YesConvertsNoKeepsIndicesCancelGivesNothing) {
    // Entry 3 is red: converted, the pixel becomes EGA red (4); kept, it stays 3.
    const std::string path = WriteBitmap(EgaWith({{kIndex, 0xFFAA0000}}));
    prompts->proceedAnswers = {1, 0, -1};

    TBitmapPtr converted = LoadBitmapChecked(path);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->At(0, 0), 4);
    EXPECT_EQ(converted->At(1, 0), 0);
    EXPECT_EQ(*converted->fColorTable, *EditorPalette);

    TBitmapPtr kept = LoadBitmapChecked(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->At(0, 0), kIndex);
    EXPECT_EQ((*kept->fColorTable)[kIndex] & 0xFFFFFF, 0xAA0000u);

    EXPECT_FALSE(LoadBitmapChecked(path));
    EXPECT_EQ(prompts->Kinds(), (std::vector<std::string>{"proceed", "proceed", "proceed"}));
}

TEST_F(LoadBitmapCheckedTest, TrueColourFilesAreConvertedWithoutAsking) {
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, 0xFF5555FF);  // EGA light blue, 9
    image.setPixel(1, 0, 0xFFA0A0A0);  // nearest EGA light grey, 7
    image.setPixel(2, 0, 0xFFCCFFCC);  // the mask colour: the editor's transparent pixel, 16
    const std::string path = dir.File("photo.png");
    ASSERT_TRUE(image.save(ToQString(path), "PNG"));

    TBitmapPtr bitmap = LoadBitmapChecked(path);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->fWidth, 3);
    EXPECT_EQ(bitmap->At(0, 0), 9);
    EXPECT_EQ(bitmap->At(1, 0), 7);
    EXPECT_EQ(bitmap->At(2, 0), 16);
    EXPECT_EQ(*bitmap->fColorTable, *EditorPalette);
    EXPECT_TRUE(prompts->calls.empty());
}

// A paint program's table of just the colours a picture uses: the pixels keep their colours,
// converted without a question; a table that is the palette's own is read by index, and a
// TERMINATOR's two colours always are.
TEST_F(LoadBitmapCheckedTest, ASmallColourTableOfThePicturesOwnIsConvertedByColour) {
    const TPalette redBlueWhite = {0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF};
    const TPalette egaStart = {0xFF000000, 0xFF0000AA, 0xFF00AA00};
    const TPalette farTwo = {0xFFFFFFFF, 0xFF000000};
    const struct {
        const char* name;
        TPalette table;
        TPixelValues values;
        std::vector<uint8_t> pixels;  // of the indices 0, 1, 2 (0, 1, 1 for two colours)
        bool converted;
    } cases[] = {
        {"red, blue, white", redBlueWhite, TPixelValues::GameColours, {4, 1, 15}, true},
        {"white, black", farTwo, TPixelValues::GameColours, {15, 0, 0}, true},
        {"the palette's first three", egaStart, TPixelValues::GameColours, {0, 1, 2}, false},
        {"a TERMINATOR's white, black", farTwo, TPixelValues::ByIndex, {0, 1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = CreateBitmap(3, 1, std::make_shared<TPalette>(c.table));
        picture->fPixels = {0, 1, uint8_t(c.table.size() - 1)};
        const std::string path = dir.File("few colours.png");
        SavePNG(picture, path, false);
        TBitmapPtr bitmap = LoadBitmapChecked(path, c.values);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->fPixels, c.pixels);
        if (c.converted) {
            EXPECT_EQ(*bitmap->fColorTable, *EditorPalette);
        } else {
            EXPECT_EQ(*bitmap->fColorTable, c.table);
        }
    }
    EXPECT_TRUE(prompts->calls.empty());
}

// A pixel the file makes transparent gets the value of a transparent pixel over its colour, as
// a masked BMP holds it, so that the pages, the export and the archive take it as transparent.
TEST_F(LoadBitmapCheckedTest, TransparentPixelsGetTheirMaskedValues) {
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0x00000000);  // transparent black: 16
    image.setPixel(1, 0, 0x00AA0000);  // transparent red: 16 + 4
    image.setPixel(2, 0, 0x7FFFFFFF);  // less than half opaque white: 16 + 15
    image.setPixel(3, 0, 0xFF5555FF);  // opaque light blue: 9
    const std::string path = dir.File("cut-out.png");
    ASSERT_TRUE(image.save(ToQString(path), "PNG"));
    TBitmapPtr bitmap = LoadBitmapChecked(path);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{16, 20, 31, 9}));

    auto indexed = CreateBitmap(2, 1, std::make_shared<TPalette>(*DefaultEGAPalette()));
    indexed->fPixels = {3, 5};
    (*indexed->fColorTable)[5] &= 0x00FFFFFF;
    SavePNG(indexed, dir.File("indexed.png"), true);
    TBitmapPtr kept = LoadBitmapChecked(dir.File("indexed.png"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fPixels, (std::vector<uint8_t>{3, 21}));
    EXPECT_TRUE(prompts->calls.empty());
}

// A file the program's own reader knows and refuses as damaged is not handed to the platform's
// loaders, which would make another picture of it (a transparent 16 an opaque 8).
TEST_F(LoadBitmapCheckedTest, ADamagedFileOfTheProgramsFormatsGivesNothing) {
    auto masked = CreateBitmap(8, 2, MakeMaskedPalette(*DefaultEGAPalette(), 0xFFFFFF, 1));
    masked->At(0, 0) = 16;
    const std::string path = Write("masked.bmp", masked);
    ASSERT_TRUE(LoadBitmapChecked(path));
    std::vector<uint8_t> bytes = *ReadWholeFile(path);
    bytes[26] = 0;  // no planes
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
    EXPECT_FALSE(LoadBitmapChecked(path));
    EXPECT_TRUE(prompts->calls.empty());
}

TEST_F(LoadBitmapCheckedTest, UnreadableFilesGiveNothingAndSayNothing) {
    std::ofstream(dir.File("notes.png")) << "/* XPM */ not a picture";
    EXPECT_FALSE(LoadBitmapChecked(dir.File("notes.png")));
    EXPECT_FALSE(LoadBitmapChecked(dir.File("missing.bmp")));
    EXPECT_TRUE(prompts->calls.empty());
}

}  // namespace
}  // namespace tavok
