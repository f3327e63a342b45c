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
#include "project/entries_init.h"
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
        {"two colours far from EGA", {0xFF123456, 0xFF654321}, false},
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

TEST_F(LoadBitmapCheckedTest, UnreadableFilesGiveNothingAndSayNothing) {
    std::ofstream(dir.File("notes.png")) << "/* XPM */ not a picture";
    EXPECT_FALSE(LoadBitmapChecked(dir.File("notes.png")));
    EXPECT_FALSE(LoadBitmapChecked(dir.File("missing.bmp")));
    EXPECT_TRUE(prompts->calls.empty());
}

}  // namespace
}  // namespace tavok
