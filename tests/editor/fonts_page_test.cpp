/*
 * Drives the editor's font page through a fixture that supplies the page, a scratch directory and
 * scripted prompts. A test queues the answers that dialogs and questions will give, acts through a
 * button or a direct call, then reads the recorded prompts, the page's items and the
 * UnsavedChanges flag. Fonts come in through SetFonts or as a bitmap cut into 16 by 16 cells, and
 * go out through GetFonts or as an exported sheet. Answers and recorded calls live in one shared
 * prompts object, so tests with several steps clear or refill it between them.
 */
#include <QPushButton>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "editor/fonts_page.h"
#include "editor/page_fixture.h"
#include "project/font.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::EditorBitmap;
using FontsPage = testing::TPageFixture<TFontTab>;

// Compared whole with the recorded notice, so the wording and the line breaks must match what the
// page shows.
const char kNotSixteenCells[] =
    "ERROR: Cannot load font from Bitmap\n\nFont bitmap must consist of 16x16 symbols of the same size.\n"
    "(Width and height of the bitmap must be divisable by 16!)";

// Expected for a file that is no image and also for a readable sheet whose palette question is
// cancelled: the page gives the same notice for both.
std::string UnreadableText(const std::string& path) {
    return "ERROR: Cannot load font from the following file:\n" + path + "\n\nUnsupported file format";
}
// The reason names the sheet's size and the first glyph that breaks a limit, so the cases below
// pin the computed numbers too.
std::string TooLargeText(const std::string& path, const std::string& reason) {
    return "ERROR: Cannot load font from the following file:\n" + path + "\n\n" + reason;
}

// 256 glyphs 10 high and 1 to 8 wide, of colours 0, 4, 8 and 15, each ending in a column that
// holds a 15 (what marks a glyph's width on a sheet whose background is 8).
TFontPtr TestFont() {
    auto font = std::make_shared<TFont>();
    auto palette = DefaultEGAPalette();
    static const uint8_t kColours[] = {0, 4, 8, 15};
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        // Widths cycle: glyph 0 is 1 wide, glyph 7 is 8 and glyph 8 is 1 again. On a sheet with
        // equal cells the narrow glyphs need padding, so a reload has to recover their widths from
        // the pixels.
        TBitmapPtr glyph = CreateBitmap(1 + i % 8, 10, palette);
        for (int y = 0; y < glyph->fHeight; ++y)
            for (int x = 0; x < glyph->fWidth; ++x) glyph->At(x, y) = kColours[(3 * x + 5 * y + i) % 4];
        // Overrides the pattern. In glyph 0 the top pixel had index (0 + 0 + 0) % 4 = 0, which is
        // colour 0, and becomes 15 here.
        glyph->At(glyph->fWidth - 1, 0) = 15;
        font->glyphs[size_t(i)] = glyph;
    }
    return font;
}

void ExpectSameGlyphs(const TFont& expected, const TFont& actual) {
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        const TBitmapPtr& want = expected.glyphs[size_t(i)];
        const TBitmapPtr& got = actual.glyphs[size_t(i)];
        // Stops the helper before a null glyph is dereferenced. It returns from this function
        // alone; the calling test carries on, already marked as failed.
        ASSERT_TRUE(got) << "glyph " << i;
        EXPECT_EQ(got->fWidth, want->fWidth) << "glyph " << i;
        EXPECT_EQ(got->fHeight, want->fHeight) << "glyph " << i;
        EXPECT_EQ(got->fPixels, want->fPixels) << "glyph " << i;
    }
}

TEST_F(FontsPage, AddTakesSheetsOf16By16CellsAndRefusesOthers) {
    TPalette foreign = *DefaultEGAPalette();
    // Flips bit 6 in each of the three low bytes, moving every colour channel by 64: 0x00 becomes
    // 0x40 and 0xFF becomes 0xBF. The top byte keeps its value.
    for (int i = 0; i < 16; ++i) foreign[size_t(i)] ^= 0x00404040;  // far from the editor's colours
    const std::string garbage = dir.File("junk.bmp");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // page opens the file.
    std::ofstream(garbage) << "not a picture";
    // The sizes sit around the limits. 120 / 16 is not whole; 4096 / 16 = 256 is one over the
    // widest glyph; 4080 / 16 = 255 just passes that check, so the large sheet gets as far as the
    // offset check.
    const struct {
        const char* name;
        std::string path;
        int proceedAnswer;  // the palette question, when it is asked
        std::string notice;  // "" when accepted
    } cases[] = {
        {"128 x 128", Write("sheet.bmp", EditorBitmap(128, 128, [](int, int) { return 0; })), 0, ""},
        {"120 x 128", Write("narrow.bmp", EditorBitmap(120, 128, [](int, int) { return 0; })), 0, kNotSixteenCells},
        {"not an image", garbage, 0, UnreadableText(garbage)},
        {"palette question cancelled", Write("foreign.bmp", CreateBitmap(128, 128, std::make_shared<TPalette>(foreign))),
         -1, UnreadableText(dir.File("foreign.bmp"))},
        {"glyphs 256 wide", Write("wide.bmp", EditorBitmap(4096, 16, [](int, int) { return 0; })), 0,
         TooLargeText(dir.File("wide.bmp"), "The bitmap is 4096 x 16 pixels: glyph 0 is 256 pixels wide, more than "
                                            "the 255 a font chunk can hold.")},
        {"glyph images past 16-bit offsets", Write("large.bmp", EditorBitmap(4080, 256, [](int, int) { return 0; })), 0,
         TooLargeText(dir.File("large.bmp"), "The bitmap is 4080 x 256 pixels: glyph 127 would start at byte 65794, "
                                             "beyond the 65535 a font chunk can address.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the page so that the item count below is 1 or 0 for this case alone, whatever
        // the case before it added.
        page.SetFonts({});
        prompts->calls.clear();
        prompts->proceedAnswers = {c.proceedAnswer};
        UnsavedChanges = false;
        page.AcceptFile(c.path);
        const bool accepted = c.notice.empty();
        EXPECT_EQ(UnsavedChanges, accepted);
        // Guards ItemText(0) and ItemEntry(0) below. A failure here ends the whole test, not just
        // this case.
        ASSERT_EQ(page.ItemCount(), accepted ? 1 : 0);
        if (accepted) {
            EXPECT_EQ(ItemText(0), "sheet.bmp");
            TFontPtr font = EntryAs<TFont>(page.ItemEntry(0));
            ASSERT_TRUE(font && font->glyphs[255]);
            // The sheet is one flat colour 0, yet its last glyph keeps the full cell width of 128
            // / 16 = 8.
            EXPECT_EQ(font->glyphs[255]->fWidth, 8);
            EXPECT_EQ(font->glyphs[255]->fHeight, 8);
            EXPECT_TRUE(prompts->calls.empty());
        } else {
            ASSERT_FALSE(prompts->calls.empty());
            // The last call is the notice; a palette question may have been recorded before it.
            const auto& notice = prompts->calls.back();
            EXPECT_EQ(notice.kind, "notify");
            EXPECT_EQ(notice.text, c.notice);
            EXPECT_FALSE(notice.serious);
        }
    }
}

// The sheet a font is shown and exported as, loaded as a new font, gives the same glyphs.
TEST_F(FontsPage, ExportedSheetLoadsAsTheSameFont) {
    TFontPtr font = TestFont();
    page.SetFonts({font, TestFont()});
    ASSERT_EQ(page.ItemCount(), 2);
    EXPECT_EQ(ItemText(0), "FONT0000");
    EXPECT_EQ(ItemText(1), "FONT0001");

    Select(0);
    // The widest glyph sets the cell width, so 16 cells of 8 by 10 pixels give 128 x 160. The
    // panel's zoom of 2 does not enter into this size.
    EXPECT_EQ(Shown(), QSize(16 * 8, 16 * 10));
    EXPECT_EQ(page.picpanel->Zoom(), 2.0);
    EXPECT_EQ(page.picpanel->basepanel->toolTip().toStdString(), "Size: 128x160 pixels");

    const std::string sheet = dir.File("font.bmp");
    prompts->saveAnswers = {sheet};
    page.exportbtn->click();
    ASSERT_EQ(prompts->calls.size(), 1u);
    EXPECT_EQ(prompts->calls[0].kind, "save");
    EXPECT_EQ(prompts->calls[0].title, "Export Font as bitmap");
    EXPECT_EQ(prompts->calls[0].filter, "Bitmap files:bmp");

    // Adds a third item after the two given to SetFonts, which is why the reloaded font is
    // fonts[2].
    page.AcceptFile(sheet);
    std::vector<TFontPtr> fonts = page.GetFonts();
    ASSERT_EQ(fonts.size(), 3u);
    // Comparing shared pointers tests identity, not content: a copy with equal glyphs would fail.
    EXPECT_EQ(fonts[0], font) << "the page hands back the very font it was given";
    ExpectSameGlyphs(*font, *fonts[2]);
}

TEST_F(FontsPage, ExportOfANonFontIsRefusedAndACancelledOneSavesNothing) {
    // Passes a bitmap straight to the handler, which has to refuse it before asking for a file
    // name: the notice is the one prompt recorded.
    page.HandleExport(EditorBitmap(8, 8, [](int, int) { return 1; }));
    ASSERT_EQ(prompts->Kinds(), std::vector<std::string>{"notify"});
    EXPECT_EQ(prompts->calls[0].text, "ERROR: Not a font!\n\n(How did THAT happen?)");
    EXPECT_TRUE(prompts->calls[0].serious);

    prompts->calls.clear();
    // No save answer is queued, which stands for a cancelled dialog. The prompt is still recorded,
    // but the directory has to stay empty.
    page.HandleExport(TestFont());
    EXPECT_EQ(prompts->Kinds(), std::vector<std::string>{"save"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(FontsPage, GetFontsRefusesAnItemWithoutAFont) {
    page.SetFonts({TestFont()});
    // Puts a bitmap entry among the fonts. GetFonts reports its zero-based position, 1, and throws
    // instead of leaving the item out.
    page.AddItem("stray", EditorBitmap(8, 8, [](int, int) { return 0; }));
    EXPECT_EQ(testing::ThrownMessage([&] { page.GetFonts(); }), "Null font at index 1\n\n(how did THAT happen?)");
}

TEST_F(FontsPage, UnsavedChangesFollowEditsOnly) {
    // Odd columns are 15 and even ones 8, so column 7, the last of each 8-wide cell, holds a 15
    // and the glyphs keep their full width.
    const std::string good = Write("good.bmp", EditorBitmap(128, 128, [](int x, int) { return x % 2 ? 15 : 8; }));
    const std::string bad = Write("bad.bmp", EditorBitmap(120, 128, [](int, int) { return 0; }));
    // The lambdas capture by reference, so they must run while good and bad are still in scope.
    // The cancelled cases queue no answer and depend on none being left over from the case before.
    const struct {
        const char* edit;
        std::function<void()> act;
        bool sets;
    } cases[] = {
        {"Add of a sheet", [&] { prompts->openAnswers = {good}; page.addbtn->click(); }, true},
        {"Add of a refused sheet", [&] { prompts->openAnswers = {bad}; page.addbtn->click(); }, false},
        {"Add cancelled", [&] { page.addbtn->click(); }, false},
        {"Replace by a sheet", [&] { prompts->openAnswers = {good}; page.replacebtn->click(); }, true},
        {"Replace by a refused sheet", [&] { prompts->openAnswers = {bad}; page.replacebtn->click(); }, false},
        {"Replace cancelled", [&] { page.replacebtn->click(); }, false},
        {"selecting", [&] { Select(1); }, false},
        {"zooming", [&] { page.picpanel->zoominbtn->click(); }, false},
        {"Export", [&] { prompts->saveAnswers = {dir.File("out.bmp")}; page.exportbtn->click(); }, false},
        {"SetFonts", [&] { page.SetFonts({TestFont()}); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // Two fonts with the first selected give Replace and Export a target and make Select(1) a
        // real change. The flag is cleared after this setup, so what is read later comes from the
        // action alone.
        page.SetFonts({TestFont(), TestFont()});
        Select(0);
        UnsavedChanges = false;
        c.act();
        EXPECT_EQ(UnsavedChanges, c.sets);
    }
}

}  // namespace
}  // namespace tavok
