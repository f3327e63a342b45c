/*
 * Takes files that cannot be loaded and pictures too large for the game's tables through three
 * ways into the editor's pages, and checks that each is turned away without changing anything. The
 * fixture fills the window from a sample game, writes the bad files into a temporary folder and
 * drives the page's own widgets or the window's file drop. Scripted prompts supply the chosen path
 * and record the messages. Each round snapshots the page, resets the shared prompts, status text
 * and unsaved flag, makes the offer, then compares.
 */
#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QTabBar>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "editor/main_window_fixture.h"
#include "editor/menu_commands.h"
#include "editor/qt_bridge.h"
#include "editor/status_text.h"
#include "imagefiles/bmp_file.h"

namespace tavok {
namespace {

using testing::kSampleDefinition;
using testing::kSampleFolder;

// Every page's Add, Replace and drop, over the sample game, with files that cannot be loaded
// and pictures the game files cannot hold: each says why in its message and in the status bar,
// and the page, the document and the unsaved-changes flag stay as they were.
class PageFiles : public testing::MainWindowTest {
protected:
    testing::TempDir files;

    // The import has to come before the tabs are filled from the document; Replace relies on the
    // page having a first item to select.
    void SetUp() override {
        document.DrovakImport(kSampleDefinition, kSampleFolder);
        UpdateTabsFromDocument(document, tabber());
    }

    // A picture of colour 0 the size of the given sides, as a BMP file.
    std::string Blank(const std::string& name, int width, int height) {
        const std::string path = files.File(name);
        // The palette is copied, so the bitmap does not share the editor's own.
        SaveBMP(CreateBitmap(width, height, std::make_shared<TPalette>(*EditorPalette)), path, 4, true);
        return path;
    }
    std::string Text(const std::string& name, const std::string& text) {
        const std::string path = files.File(name);
        // Binary mode keeps the truncated PNG's bytes exact, and the temporary stream closes at
        // the end of the statement, so the file is complete before its path is handed out.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The first 100 bytes of a PNG file of the sample: its signature and header, no pixels.
    std::string TruncatedPng() {
        QImage image(16, 16, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(1);
        const std::string whole = files.File("whole.png");
        EXPECT_TRUE(image.save(ToQString(whole), "PNG"));
        std::ifstream in(whole, std::ios::binary);
        std::string bytes(100, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        return Text("truncated.png", bytes);
    }

    // Hands path to page the way named: "Add", "Replace" (of the page's first item) or "drop".
    void Offer(int page, const std::string& way, const std::string& path) {
        // The drop passes only a path, so the page brought to the front here is what tells the
        // window where it goes.
        tabber().tabber->bar->setCurrentIndex(page);
        TMyTab& shown = *tabber().tabs[size_t(page)];
        if (way == "drop") {
            window->AcceptFiles({path});
            return;
        }
        shown.list->setCurrentRow(0);
        // The selection is handled by a posted event and no event loop runs here, so it is
        // delivered by hand before the button acts on the selected item.
        QCoreApplication::sendPostedEvents(&shown, EVENT_UPDATESELECTION);
        // The answer must be in place first, because click() runs the button's handler before it
        // returns.
        prompts->openAnswers = {path};
        (way == "Add" ? shown.addbtn : shown.replacebtn)->click();
    }

    std::vector<TEntry> Entries(int page) {
        std::vector<TEntry> entries;
        TMyTab& shown = *tabber().tabs[size_t(page)];
        for (int i = 0; i < shown.ItemCount(); ++i) entries.push_back(shown.ItemEntry(i));
        return entries;
    }
};

TEST_F(PageFiles, AFileAPageCannotTakeIsRefusedWithItsReasonOnEveryWayIn) {
    const std::string font = "ERROR: Cannot load font from the following file:\n";
    const std::string bitmap = "ERROR: Cannot load bitmap from the following file:\n";
    const std::string import = "ERROR: Cannot import bitmap from the following file:\n";
    const std::string terminator = "An error occurred while converting the bitmap into a \"TERMINATOR\" chunk.\n";
    const std::string text = Text("notes.txt", "no picture here"), png = TruncatedPng();
    // The sizes sit just past a limit. A font 4096 wide has 4096 / 16 = 256 pixels per glyph, one
    // over 255; 524288 rows make 524288 / 8 = 65536 tiles, one over 65535; a sprite 2056 wide
    // gives (2056 - 1) * 16 = 32880, past 32767, where 2048 would give 32752. Except in the 1 x 1
    // case, widths are multiples of 8, so the width check does not answer first.
    const struct {
        int page;
        std::string path;
        std::string notice;  // the path stands for "%"
    } cases[] = {
        {0, Blank("font.bmp", 4096, 16),
         font + "%\n\nThe bitmap is 4096 x 16 pixels: glyph 0 is 256 pixels wide, more than the 255 a font chunk can "
                "hold."},
        {0, text, font + "%\n\nUnsupported file format"},
        {0, png, font + "%\n\nUnsupported file format"},
        {1, Blank("pic.bmp", 8, 65536),
         import + "%\n\nThe bitmap is 8 x 65536 pixels: a table entry holds at most 65535 rows."},
        {1, Blank("one.bmp", 1, 1), import + "%\n\nBitmap width is not divisable by 8!"},
        {1, text, bitmap + "%"},
        {2, Blank("picm.bmp", 8, 65536),
         import + "%\n\nThe bitmap is 8 x 65536 pixels: a table entry holds at most 65535 rows."},
        {2, png, bitmap + "%"},
        {3, Blank("sprite.bmp", 2056, 1),
         import + "%\n\nThe bitmap is 2056 x 1 pixels: its xh of 32880 lies outside the -32768 to 32767 a sprite "
                  "table entry holds."},
        {3, text, bitmap + "%"},
        {3, png, bitmap + "%"},
        {4, Blank("tiles.bmp", 8, 524288),
         import + "%\n\nThe bitmap is 8 x 524288 pixels: its 65536 tiles of 8 x 8 are more than the 65535 a tile set "
                  "can count."},
        {4, text, bitmap + "%"},
        {4, png, bitmap + "%"},
        {5, Blank("extern.bmp", 65536, 1),
         terminator + "%\n\nThe bitmap is 65536 x 1 pixels: a TERMINATOR chunk holds at most 65535 pixels a side."},
    };
    for (const auto& c : cases) {
        for (const std::string way : {"Add", "Replace", "drop"}) {
            SCOPED_TRACE("page " + std::to_string(c.page) + ", " + way + " of " + c.path);
            // Taken anew for each round, since the rounds of this test share one window and
            // document.
            const std::vector<TEntry> before = Entries(c.page);
            prompts->calls.clear();
            SetStatusText("");
            // Cleared last before the offer, so a flag found set afterwards was set by this round.
            UnsavedChanges = false;
            Offer(c.page, way, c.path);

            std::vector<std::string> notices;
            for (const auto& call : prompts->calls)
                if (call.kind == "notify") notices.push_back(call.text);
            // Comparing the whole list demands exactly one notice: a missing or a second message
            // fails too.
            EXPECT_EQ(notices, std::vector<std::string>{QString::fromStdString(c.notice)
                                                            .replace("%", QString::fromStdString(c.path))
                                                            .toStdString()});
            EXPECT_EQ(Status(), "Error!");
            // Covers the number of entries, their order and their contents.
            EXPECT_TRUE(Entries(c.page) == before) << "the page changed";
            EXPECT_FALSE(UnsavedChanges);
        }
    }
}

}  // namespace
}  // namespace tavok
