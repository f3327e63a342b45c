/*
 * Drives a tab page that lists pictures through real mouse clicks, key presses and direct calls,
 * and checks what the page then lists, shows, enables and writes. The fixture opens the page
 * inside a recording subclass, so a test sees which selection updates an action caused and in what
 * order. Files go through a temporary directory, and scripted prompts stand in for the requesters
 * and questions, with answers queued before the click that uses them. A click changes the list's
 * selection at once, but the page follows only when the event loop runs, so the click helpers run
 * it by default. UnsavedChanges, LastMaskedExportFormat and MainWindow are globals shared with the
 * editor, so tests set them to a known value before relying on them.
 */
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/palettes.h"
#include "core/string_util.h"
#include "editor/editor_state.h"
#include "editor/image_panel.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "editor/page_fixture.h"
#include "editor/scripted_prompts.h"
#include "editor/status_text.h"
#include "editor/tab_page.h"
#include "imagefiles/bmp_file.h"
#include "project/font.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::TScriptedPrompts;

// The Add and Replace tests both compare their requester's filter with this string, so a changed
// format list needs a change here too.
const char* const kImageFilter = "Image Files:png,gif,bmp;All Files:*";

// A page that records every UpdateSelection and can hand back the old entry on Replace.
template <class Base>
class TRecordingPage : public Base {
public:
    // Indices in call order, with -1 for nothing selected. Tests clear it just before the action
    // under test, so that setup clicks and refills do not count.
    std::vector<int> selections;
    // When true, Replace gets its own entry back without reaching the base class, so no requester
    // opens.
    bool replaceWithOld = false;

    // The index is noted before the base class acts on it, so the record holds what was asked for,
    // whatever the page makes of it.
    void UpdateSelection(int index) override {
        selections.push_back(index);
        Base::UpdateSelection(index);
    }
    TEntry HandleReplace(const TEntry& old) override { return replaceWithOld ? old : Base::HandleReplace(old); }
};

// Pixel (x, y) = (x + 3y + seed) & 15 in the EGA colours.
TBitmapPtr Picture(int width, int height, int seed = 0) {
    // The palette is copied into a new object for each picture, so no two pictures share one. With
    // seed 5, pixel (1, 2) is 1 + 6 + 5 = 12, and pixel (0, 0) is the seed itself for seeds below
    // 16.
    TBitmapPtr bitmap = CreateBitmap(width, height, std::make_shared<TPalette>(*DefaultEGAPalette()));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = uint8_t((x + 3 * y + seed) & 15);
    return bitmap;
}

// A picture whose odd columns are transparent over their colour (16 + c).
TBitmapPtr MaskedPicture(int width, int height) {
    // Bit 16 marks a pixel as transparent and the low four bits keep its colour: with seed 5,
    // pixel (0, 0) stays 5 and pixel (1, 0) becomes 6 | 16 = 22.
    TBitmapPtr bitmap = Picture(width, height, 5);
    for (int y = 0; y < height; ++y)
        for (int x = 1; x < width; x += 2) bitmap->At(x, y) |= 16;
    return bitmap;
}

// Fixture with one open page, made afresh for each test. Its helpers read the page's widgets
// directly, so they report what a user would find there and not a copy kept by the test.
class TabPage : public testing::TEditorTest {
public:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TRecordingPage<TMyTab>> page;

    void SetUp() override {
        TEditorTest::SetUp();
        // An export can change this remembered choice, so it is reset on both sides of a test to
        // keep one test's answer from becoming the next one's preselection.
        LastMaskedExportFormat = 0;
        page = Open<TMyTab>(window);
        // Cleared after the page is open, so that nothing done while building it counts as an
        // edit.
        UnsavedChanges = false;
    }
    void TearDown() override {
        TEditorTest::TearDown();
        LastMaskedExportFormat = 0;
    }

    // A page as the tabber makes it: in a shown 640 x 480 window, nothing selected, current.
    template <class Page>
    std::unique_ptr<TRecordingPage<Page>> Open(std::unique_ptr<QWidget>& holder) {
        // Assigning the holder destroys the window it held before, so a caller that reuses a
        // holder loses the widgets of its earlier page here.
        holder = std::make_unique<QWidget>();
        holder->resize(640, 480);
        auto result = std::make_unique<TRecordingPage<Page>>();
        result->CreateGadgets(holder.get());
        // This call is recorded like any other, which is why the record is cleared before the page
        // is handed out.
        result->UpdateSelection(-1);
        result->Show();
        holder->show();
        result->selections.clear();
        return result;
    }

    // The three pictures a, b and c (8 x 2, 8 x 3, 8 x 4) on the page.
    std::vector<TBitmapPtr> FillThree() {
        // Each height occurs once, so ShownSize tells which picture is in the view: 8 x 3 can only
        // be the middle one.
        std::vector<TBitmapPtr> bitmaps{Picture(8, 2, 0), Picture(8, 3, 1), Picture(8, 4, 2)};
        page->SetBitmaps(bitmaps);
        // SetBitmaps reports a selection of -1, which would otherwise head every record made after
        // filling.
        page->selections.clear();
        return bitmaps;
    }
    // A click on the row, then the event loop, as a user's click arrives.
    void ClickRow(int row, bool runEventLoop = true) {
        QListWidget* list = page->list;
        // Item rectangles are in viewport coordinates, so the click has to go to the viewport and
        // not to the list widget around it. The row must exist.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        if (runEventLoop) QApplication::processEvents();
    }
    static void Click(QPushButton* button) {
        // A disabled button ignores the click, so this helper can also show that an action is out
        // of reach.
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    std::vector<TBitmapPtr> Entries() const {
        // The result holds the page's own pointers. Comparing two such vectors therefore checks
        // identity and order, and an equal copy of a picture would not pass.
        std::vector<TBitmapPtr> entries;
        for (int i = 0; i < page->ItemCount(); ++i) entries.push_back(EntryAs<TBitmap>(page->ItemEntry(i)));
        return entries;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < page->ItemCount(); ++i) texts.push_back(FromQString(page->list->item(i)->text()));
        return texts;
    }
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        // Only notifications are kept, in order; requesters and questions are skipped. The suffix
        // lets one string comparison cover the serious flag as well.
        for (const auto& call : prompts->calls)
            if (call.kind == "notify") texts.push_back(call.text + (call.serious ? " [serious]" : ""));
        return texts;
    }
    QSize ShownSize() const { return ShownOn(*page); }
    // Which of Del, Up, Down, Export and Replace are enabled, as "DUNER" with '-' for disabled.
    std::string Enabled() const {
        // With the last of three rows selected the result is "DU-ER", as only Down has nowhere to
        // go; with nothing selected it is "-----".
        std::string state;
        const std::pair<QPushButton*, char> buttons[] = {
            {page->delbtn, 'D'}, {page->moveupbtn, 'U'}, {page->movedownbtn, 'N'},
            {page->exportbtn, 'E'}, {page->replacebtn, 'R'}};
        for (auto [button, letter] : buttons) state += button->isEnabled() ? letter : '-';
        return state;
    }
};

// The rectangles are functions of the window size: at 640 x 480 the list is 420 high, Export sits
// at y = 430 and the view is 445 x 470. The second size is wider but lower, so a gadget that
// follows only one direction is caught.
TEST_F(TabPage, GadgetsKeepTheirTextsTooltipsAndRectanglesOnEveryResize) {
    const struct {
        // A null text marks a gadget that is not a button, which keeps the cast to QPushButton
        // below valid. A null tooltip is not checked, while an empty one must really be empty.
        QWidget* gadget;
        const char* text;
        const char* tooltip;
        std::function<QRect(int W, int H)> rect;
    } gadgets[] = {
        {page->list, nullptr, "", [](int, int H) { return QRect(5, 5, 175, H - 60); }},
        {page->exportbtn, "Export", "Export the selected item", [](int, int H) { return QRect(5, H - 50, 85, 20); }},
        {page->replacebtn, "Replace", "Replace the selected item with data from an external file",
         [](int, int H) { return QRect(95, H - 50, 85, 20); }},
        {page->addbtn, "Add", "Add a new entry", [](int, int H) { return QRect(5, H - 25, 40, 20); }},
        {page->delbtn, "Del", "Delete the selected entry", [](int, int H) { return QRect(50, H - 25, 40, 20); }},
        {page->moveupbtn, "Up", "Move the selected entry up in the list",
         [](int, int H) { return QRect(95, H - 25, 40, 20); }},
        {page->movedownbtn, "Down", "Move the selected entry down in the list",
         [](int, int H) { return QRect(140, H - 25, 40, 20); }},
        {page->picpanel, nullptr, nullptr, [](int W, int H) { return QRect(190, 5, W - 195, H - 10); }},
    };
    EXPECT_EQ(page->picpanel->Zoom(), 2.0);
    for (QSize size : {QSize(640, 480), QSize(900, 333)}) {
        window->resize(size);
        // The expected rectangles assume a base panel that fills the window, so the test stops
        // here if it does not.
        ASSERT_EQ(page->basepanel->geometry(), QRect(QPoint(0, 0), size));
        for (const auto& gadget : gadgets) {
            SCOPED_TRACE(gadget.text ? gadget.text : "view or list");
            EXPECT_EQ(gadget.gadget->geometry(), gadget.rect(size.width(), size.height()));
            if (gadget.text) {
                EXPECT_EQ(static_cast<QPushButton*>(gadget.gadget)->text(), gadget.text);
            }
            if (gadget.tooltip) {
                EXPECT_EQ(gadget.gadget->toolTip(), gadget.tooltip);
            }
        }
    }
    page->Hide();
    EXPECT_FALSE(page->basepanel->isVisible());
    page->Show();
    EXPECT_TRUE(page->basepanel->isVisible());
}

TEST_F(TabPage, SetBitmapsNamesTheItemsAndGetBitmapsHandsBackTheSameObjects) {
    std::vector<TBitmapPtr> bitmaps = FillThree();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"PIC0000", "PIC0001", "PIC0002"}));
    EXPECT_EQ(page->GetBitmaps(), bitmaps);
    EXPECT_EQ(page->selections, std::vector<int>());  // filled after the -1 of SetBitmaps

    // A row is selected and shown first, so that the empty refill has something to clear.
    ClickRow(2);
    ASSERT_EQ(ShownSize(), QSize(8, 4));
    page->SetBitmaps({});
    EXPECT_EQ(page->ItemCount(), 0);
    EXPECT_EQ(ShownSize(), QSize(0, 0));
    EXPECT_EQ(Enabled(), "-----");
    // Add needs no selection, so it stays enabled even on an empty page.
    EXPECT_TRUE(page->addbtn->isEnabled());

    page->SetBitmaps({bitmaps[0]});
    // A font is a valid entry for the list but not a bitmap. It lands behind the one picture,
    // hence index 1 in the message.
    page->AddItem("FONT", std::make_shared<TFont>());
    EXPECT_EQ(testing::ThrownMessage([&] { page->GetBitmaps(); }), "Null bitmap at index 1\n\n(how did THAT happen?)");
}

// A refill keeps the list's items when it has as many entries or more: after a move, a dropped
// file and a scroll, every item is named and holds the new entry, the old ones are let go, and
// nothing is selected, current or shown, with the list at its top.
TEST_F(TabPage, ARefillOfAsManyEntriesOrMoreRenamesTheListedItemsAndSelectsNothing) {
    // Heights run from 1 to 7 and repeat, and the seed shifts the colours, so neighbouring entries
    // differ in size.
    auto pictures = [](int count, int seed) {
        std::vector<TBitmapPtr> bitmaps;
        for (int i = 0; i < count; ++i) bitmaps.push_back(Picture(8, 1 + i % 7, i + seed));
        return bitmaps;
    };
    // The page holds 61 entries before the refill, so these give 61, 63 and 161 new ones. From the
    // second pass on, filling with the 60 old pictures also shrinks the longer list left by the
    // pass before.
    for (int extra : {0, 2, 100}) {
        SCOPED_TRACE(extra);
        std::vector<TBitmapPtr> old = pictures(60, 1);
        // Watches one old picture without keeping it alive. The test's own pointers are dropped
        // right after the fill, so from then on only the page can hold it.
        const std::weak_ptr<TBitmap> released = old[2];
        page->SetBitmaps(old);
        old.clear();
        QApplication::processEvents();
        ClickRow(2);
        Click(page->moveupbtn);  // PIC0000, PIC0002, PIC0001, ... with row 1 selected
        // This item has a name outside the PIC numbering, so the refill has to rename it and
        // cannot get by on names already in place.
        page->AddItem("dropped.bmp", Picture(8, 1));
        page->list->scrollToBottom();
        // Without a scrolled list the later check for position 0 would prove nothing.
        ASSERT_GT(page->list->verticalScrollBar()->value(), 0);
        page->selections.clear();

        const std::vector<TBitmapPtr> bitmaps = pictures(page->ItemCount() + extra, 0);
        std::vector<std::string> names;
        for (size_t i = 0; i < bitmaps.size(); ++i) names.push_back("PIC" + PadInt(int(i), 4, true));
        page->SetBitmaps(bitmaps);
        QApplication::processEvents();
        EXPECT_EQ(Texts(), names);
        EXPECT_EQ(Entries(), bitmaps);
        // Expires only if neither the reused item nor the view still holds the old picture, which
        // was the selected one.
        EXPECT_TRUE(released.expired());
        EXPECT_EQ(page->SelectedIndex(), -1);
        EXPECT_EQ(page->list->currentItem(), nullptr);
        EXPECT_EQ(page->list->verticalScrollBar()->value(), 0);
        EXPECT_EQ(ShownSize(), QSize(0, 0));
        EXPECT_EQ(Enabled(), "-----");
        // One update in all: neither the reuse of the items nor the events run afterwards may
        // report a second one.
        EXPECT_EQ(page->selections, std::vector<int>{-1});
    }
}

TEST_F(TabPage, AddAsksForAnImageAndTakesOrRefusesIt) {
    QMainWindow mainWindow;
    // The global points at a local window during this test, so the old value is put back at the
    // end.
    QWidget* savedMainWindow = MainWindow;
    MainWindow = &mainWindow;
    TPalette swapped = *DefaultEGAPalette();
    // Entry 3 of this palette has the colour that the editor keeps at 15. The picture is filled
    // with 3, so converting by colour gives 15 and keeping the indices gives 3.
    std::swap(swapped[3], swapped[15]);  // far from the editor's colours: the palette question
    auto swappedPicture = CreateBitmap(8, 2, std::make_shared<TPalette>(swapped), 3);

    // Widths 12 and 1 are refused because they are not multiples of 8, and 65535 and 65536 rows
    // lie on either side of the height limit. Accepted pictures are known by their first pixel,
    // which is the seed: 7 in the first case.
    const struct {
        const char* name;
        std::function<std::string()> file;  // "" cancels the requester
        std::vector<int> answers;           // to the palette question
        int pixel;                          // of the added picture at (0, 0); -1: refused
        const char* notice;                 // the path stands for "%"
        const char* status;
    } cases[] = {
        {"8 x 3 picture", [&] { return Write("a.bmp", Picture(8, 3, 7)); }, {}, 7, nullptr, "Image loaded."},
        {"12 pixels wide", [&] { return Write("a.bmp", Picture(12, 3)); }, {}, -1,
         "ERROR: Cannot import bitmap from the following file:\n%\n\nBitmap width is not divisable by 8!",
         "Error!"},
        {"1 x 1", [&] { return Write("a.bmp", Picture(1, 1)); }, {}, -1,
         "ERROR: Cannot import bitmap from the following file:\n%\n\nBitmap width is not divisable by 8!",
         "Error!"},
        {"more rows than a table entry holds", [&] { return Write("a.bmp", Picture(8, 65536)); }, {}, -1,
         "ERROR: Cannot import bitmap from the following file:\n%\n\n"
         "The bitmap is 8 x 65536 pixels: a table entry holds at most 65535 rows.",
         "Error!"},
        {"as many rows as a table entry holds", [&] { return Write("a.bmp", Picture(8, 65535, 5)); }, {}, 5, nullptr,
         "Image loaded."},
        {"palette converted", [&] { return Write("a.bmp", swappedPicture); }, {1}, 15, nullptr, "Image loaded."},
        {"palette kept", [&] { return Write("a.bmp", swappedPicture); }, {0}, 3, nullptr, "Image loaded."},
        {"palette question cancelled", [&] { return Write("a.bmp", swappedPicture); }, {-1}, -1,
         "ERROR: Cannot load bitmap from the following file:\n%", "Error!"},
        {"true-colour PNG",
         [&] {
             QImage image(8, 2, QImage::Format_ARGB32);
             image.fill(QColor(0xAA, 0x00, 0x00));  // the EGA's red, 4
             image.save(ToQString(dir.File("a.png")));
             return dir.File("a.png");
         },
         {}, 4, nullptr, "Image loaded."},
        {"not an image",
         [&] {
             // The temporary stream closes at the end of this statement, so the text is on disk
             // before the path is returned.
             std::ofstream(dir.File("a.bmp")) << "no picture here";
             return dir.File("a.bmp");
         },
         {}, -1, "ERROR: Cannot load bitmap from the following file:\n%", "Error!"},
        {"requester cancelled", [] { return std::string(); }, {}, -1, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->calls.clear();
        // Blanked so that the cancelled case, which expects an empty status, shows that no text
        // was set.
        SetStatusText("");
        // One known entry goes in first, so a refusal can be checked by finding exactly this
        // pointer and nothing else.
        std::vector<TBitmapPtr> before{Picture(8, 1)};
        page->SetBitmaps(before);
        const std::string path = c.file();
        // With no path queued the requester counts as cancelled.
        if (!path.empty()) prompts->openAnswers.push_back(path);
        prompts->proceedAnswers.assign(c.answers.begin(), c.answers.end());
        Click(page->addbtn);

        ASSERT_FALSE(prompts->calls.empty());
        EXPECT_EQ(prompts->calls[0].kind, "open");
        EXPECT_EQ(prompts->calls[0].title, " Add Entry...");
        EXPECT_EQ(prompts->calls[0].filter, kImageFilter);
        EXPECT_EQ(StatusText(), c.status);
        std::vector<std::string> notices;
        if (c.notice) notices.push_back(QString(c.notice).replace("%", ToQString(path)).toStdString());
        EXPECT_EQ(Notices(), notices);
        EXPECT_EQ(page->SelectedIndex(), -1);
        if (c.pixel < 0) {
            EXPECT_EQ(Entries(), before);
            continue;
        }
        ASSERT_EQ(page->ItemCount(), 2);
        EXPECT_EQ(Entries()[0], before[0]);
        // Cuts the directory and the separator after it, leaving the bare file name, such as
        // "a.bmp", as the item's text.
        EXPECT_EQ(Texts()[1], path.substr(dir.Path().size() + 1));
        EXPECT_EQ(Entries()[1]->At(0, 0), c.pixel);
    }
    MainWindow = savedMainWindow;
}

// Two files share a name but lie in different directories, and their widths of 8 and 16 tell them
// apart. Neither may replace the other, and the row selected before stays selected.
TEST_F(TabPage, DroppedFilesAreAppendedUnselectedAsDistinctEntries) {
    std::filesystem::create_directories(dir.File("other"));
    const std::string first = Write("same.bmp", Picture(8, 2)), second = Write("other/same.bmp", Picture(16, 2));
    FillThree();
    ClickRow(0);
    page->AcceptFile(first);
    page->AcceptFile(second);
    ASSERT_EQ(page->ItemCount(), 5);
    EXPECT_EQ(Texts()[3], "same.bmp");
    EXPECT_EQ(Texts()[4], "same.bmp");
    EXPECT_EQ(Entries()[3]->fWidth, 8);
    EXPECT_EQ(Entries()[4]->fWidth, 16);
    EXPECT_EQ(page->SelectedIndex(), 0);
    // The only update is the one from the click on row 0; a drop causes none.
    EXPECT_EQ(page->selections, std::vector<int>{0});
}

TEST_F(TabPage, TheMaskedPageTurnsImageMaskFilesIntoMaskedPictures) {
    // Image | mask: colours left, 15 (transparent) or 0 (shown) right.
    auto imageMask = [](int width) {
        // The picture is made twice as wide, and its right half is then overwritten with the mask,
        // so the left half keeps the usual colours.
        TBitmapPtr bitmap = Picture(2 * width, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) bitmap->At(width + x, y) = x % 2 ? 15 : 0;
        return bitmap;
    };
    // Whether a file is split depends on its right half: the plain picture has other values there
    // than 0 and 15 and stays 16 wide. The last file is 8 wide, but its image half is only 4, so
    // it is refused.
    const struct {
        const char* name;
        TBitmapPtr file;
        int width;  // of the entry; 0: refused
        bool masked;
    } cases[] = {
        {"image | mask 16 wide", imageMask(8), 8, true},
        {"a plain picture", Picture(16, 2), 16, false},
        {"image | mask 8 wide", imageMask(4), 0, false},
    };
    std::unique_ptr<QWidget> maskedWindow;
    auto masked = Open<TMaskedTab>(maskedWindow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        masked->SetBitmaps({});
        const std::string path = Write("m.bmp", c.file);
        prompts->calls.clear();
        masked->AcceptFile(path);
        if (!c.width) {
            EXPECT_EQ(masked->ItemCount(), 0);
            EXPECT_EQ(Notices(), std::vector<std::string>{"ERROR: Cannot import bitmap from the following file:\n" +
                                                          path + "\n\nBitmap width is not divisable by 8!"});
            continue;
        }
        ASSERT_EQ(masked->ItemCount(), 1);
        TBitmapPtr entry = EntryAs<TBitmap>(masked->ItemEntry(0));
        ASSERT_EQ(entry->fWidth, c.width);
        // In the split case pixel (1, 1) is 4 in the file and 4 | 16 = 20 in the entry, while even
        // columns keep their plain colour.
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(entry->At(x, 1), c.file->At(x, 1) | (c.masked && x % 2 ? 16 : 0)) << x;
    }
}

TEST_F(TabPage, ReplaceSwapsTheEntryOnlyForAnAcceptedFile) {
    const struct {
        const char* name;
        TBitmapPtr file;  // null cancels the requester
        bool replaced;
    } cases[] = {
        {"accepted", Picture(24, 5), true},
        {"refused, 12 wide", Picture(12, 5), false},
        {"cancelled", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TBitmapPtr> bitmaps = FillThree();
        ClickRow(1);
        page->selections.clear();
        prompts->calls.clear();
        if (c.file) prompts->openAnswers.push_back(Write("r.bmp", c.file));
        Click(page->replacebtn);

        ASSERT_FALSE(prompts->calls.empty());
        EXPECT_EQ(prompts->calls[0].title, " Add Entry...");
        EXPECT_EQ(prompts->calls[0].filter, kImageFilter);
        // The selected row is updated once in every case, even when the file is refused or the
        // requester cancelled.
        EXPECT_EQ(page->selections, std::vector<int>{1});
        // The item keeps its name and does not take that of the new file.
        EXPECT_EQ(Texts()[1], "PIC0001");
        EXPECT_EQ(page->SelectedIndex(), 1);
        TBitmapPtr entry = Entries()[1];
        ASSERT_NE(entry, nullptr);
        // Pointer comparison: a refused or cancelled replacement must leave the very same object
        // in place.
        EXPECT_EQ(entry == bitmaps[1], !c.replaced);
        EXPECT_EQ(entry->fWidth, c.replaced ? 24 : 8);
        EXPECT_EQ(ShownSize(), QSize(entry->fWidth, entry->fHeight));
    }
}

TEST_F(TabPage, UpAndDownMoveTheSelectedEntryButNeverPastTheEnds) {
    const struct {
        const char* name;
        int row;
        bool up;
        // Gives, for each new position, the old index: {1, 0, 2} means that the second entry is
        // now first.
        std::vector<int> order;  // of the original entries afterwards
        int selected;
        const char* enabled;  // after the move
    } cases[] = {
        {"Up from the middle", 1, true, {1, 0, 2}, 0, "D-NER"},
        {"Down from the middle", 1, false, {0, 2, 1}, 2, "DU-ER"},
        {"Up from the top", 0, true, {0, 1, 2}, 0, "D-NER"},
        {"Down from the bottom", 2, false, {0, 1, 2}, 2, "DU-ER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TBitmapPtr> bitmaps = FillThree();
        ClickRow(c.row);
        page->selections.clear();
        // One press takes the middle of three rows to an end, so the direct slot call that follows
        // meets an end in each case and must change nothing.
        Click(c.up ? page->moveupbtn : page->movedownbtn);
        // The disabled buttons took no click; the slots refuse as well.
        c.up ? page->UpClicked() : page->DownClicked();
        QApplication::processEvents();

        std::vector<TBitmapPtr> expected;
        for (int i : c.order) expected.push_back(bitmaps[size_t(i)]);
        EXPECT_EQ(Entries(), expected);
        // The name travels with its entry: after Up from the middle, row 0 reads PIC0001.
        EXPECT_EQ(Texts()[size_t(c.selected)], "PIC000" + std::to_string(c.order[size_t(c.selected)]));
        EXPECT_EQ(page->SelectedIndex(), c.selected);
        EXPECT_EQ(Enabled(), c.enabled);
        // With three entries, the first and the last in place mean the order is unchanged. Such a
        // refused move reports no selection, while a real one reports the new row once.
        EXPECT_EQ(page->selections, c.order[0] == 0 && c.order[2] == 2 ? std::vector<int>() : std::vector<int>{c.selected});
    }
}

TEST_F(TabPage, DelAndTheDeleteKeyLeaveNothingSelectedAndTheViewEmpty) {
    const struct {
        const char* name;
        bool key;
        int row;  // -1: nothing selected
    } cases[] = {
        {"Del", false, 1},
        {"Delete key", true, 1},
        {"Delete key, nothing selected", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TBitmapPtr> bitmaps = FillThree();
        if (c.row >= 0) ClickRow(c.row);
        page->selections.clear();
        // The key goes to the list and not to the button, so this covers a separate way to delete.
        if (c.key) QTest::keyClick(page->list, Qt::Key_Delete);
        else Click(page->delbtn);
        QApplication::processEvents();

        if (c.row < 0) {
            EXPECT_EQ(Entries(), bitmaps);
            EXPECT_EQ(page->selections, std::vector<int>());
            continue;
        }
        EXPECT_EQ(Entries(), (std::vector<TBitmapPtr>{bitmaps[0], bitmaps[2]}));
        // The entry that moves up into the freed row must not become selected.
        EXPECT_EQ(page->SelectedIndex(), -1);
        EXPECT_EQ(page->list->currentItem(), nullptr);
        EXPECT_EQ(ShownSize(), QSize(0, 0));
        EXPECT_EQ(Enabled(), "-----");
        EXPECT_EQ(page->selections, std::vector<int>{-1});
    }
}

TEST_F(TabPage, ExportWritesABmpInTheChosenLayout) {
    // The written file's pixel at (x, y) for the source; -1 where the width does not match.
    auto same = [](const TBitmap& source, int x, int y) { return int(source.At(x, y)); };
    // The expected file is twice as wide as the source, colours left and mask right. Source pixel
    // (1, 0) is 22 in a masked picture 16 wide, so the file has 6 at (1, 0) and 15 at (17, 0).
    auto imageMask = [](const TBitmap& source, int x, int y) {
        const int w = source.fWidth, p = source.At(x % w, y);
        return x < w ? p & 15 : (p >= 16 ? 15 : 0);
    };
    // In the two answered cases the remembered format differs from the answer, so a change is
    // visible. A cancelled question and a plain picture must both leave it alone.
    const struct {
        const char* name;
        TBitmapPtr picture;
        int remembered;              // LastMaskedExportFormat before
        std::vector<int> answers;    // to the format question; none: not asked
        int widthFactor;             // of the file; 0: nothing written
        std::function<int(const TBitmap&, int, int)> pixel;
        int rememberedAfter;
    } cases[] = {
        {"plain", Picture(16, 3), 1, {}, 1, same, 1},
        {"masked, simple", MaskedPicture(16, 3), 1, {0}, 1, same, 0},
        {"masked, image + mask", MaskedPicture(16, 3), 0, {1}, 2, imageMask, 1},
        {"masked, cancelled", MaskedPicture(16, 3), 1, {-1}, 0, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->SetBitmaps({Picture(8, 1), c.picture});
        ClickRow(1);
        LastMaskedExportFormat = c.remembered;
        prompts->calls.clear();
        prompts->selectAnswers.assign(c.answers.begin(), c.answers.end());
        // Each case has its own file name, so the check that nothing was written cannot meet a
        // file from an earlier case.
        const std::string path = dir.File(std::string(c.name) + ".bmp");
        // Assigned and not appended, because the cancelled case never uses its path and a leftover
        // would go to a later export.
        prompts->saveAnswers = {path};
        Click(page->exportbtn);

        std::vector<std::string> kinds;
        if (!c.answers.empty()) {
            ASSERT_EQ(prompts->calls[0].kind, "select");
            EXPECT_EQ(prompts->calls[0].title, "Select Masked Bitmap Format");
            EXPECT_EQ(prompts->calls[0].options,
                      (std::vector<std::string>{"Drovak (simple)", "Tarquil (image + mask)"}));
            EXPECT_EQ(prompts->calls[0].preselected, c.remembered);
            kinds.push_back("select");
        }
        if (c.widthFactor) kinds.push_back("save");
        // Checks the order as well: the format is asked before the file name, and cancelling it
        // means no save requester at all.
        ASSERT_EQ(prompts->Kinds(), kinds);
        EXPECT_EQ(LastMaskedExportFormat, c.rememberedAfter);
        if (!c.widthFactor) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_EQ(prompts->calls.back().title, "Export Bitmap");
        EXPECT_EQ(prompts->calls.back().filter, "Bitmap files:bmp");
        TBitmapPtr written = LoadBMP(path);
        ASSERT_NE(written, nullptr);
        ASSERT_EQ(written->fWidth, c.widthFactor * c.picture->fWidth);
        ASSERT_EQ(written->fHeight, c.picture->fHeight);
        for (int y = 0; y < written->fHeight; ++y)
            for (int x = 0; x < written->fWidth; ++x)
                ASSERT_EQ(written->At(x, y), c.pixel(*c.picture, x, y)) << x << "," << y;
        // The comparison ignores the top byte and looks at the three colour bytes only.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(written->ColorOf(i) & 0xFFFFFF, (*DefaultEGAPalette())[size_t(i)] & 0xFFFFFF);
    }

    prompts->calls.clear();
    // Called directly with an entry that is no bitmap, to reach the check inside the handler
    // itself.
    page->HandleExport(std::make_shared<TFont>());
    EXPECT_EQ(Notices(), std::vector<std::string>{"ERROR: Not a bitmap!\n\n(How did THAT happen?) [serious]"});
}

TEST_F(TabPage, AClickSelectsOnlyOnceTheEventLoopRuns) {
    std::vector<TBitmapPtr> bitmaps = FillThree();
    ClickRow(1, false);
    // The list already has its new row here, while the view, the buttons and the record still show
    // the state before the click.
    EXPECT_EQ(page->SelectedIndex(), 1);
    EXPECT_EQ(ShownSize(), QSize(0, 0));
    EXPECT_EQ(Enabled(), "-----");
    EXPECT_EQ(page->selections, std::vector<int>());

    QApplication::processEvents();
    EXPECT_EQ(page->selections, std::vector<int>{1});
    EXPECT_EQ(Enabled(), "DUNER");
    ASSERT_EQ(ShownSize(), QSize(8, 3));
    // Drawn at zoom 2 from the top left corner of the view.
    const QImage shot = page->picpanel->basepanel->grab().toImage();
    // At zoom 2 each picture pixel covers a 2 x 2 block, and the lower right point of it is
    // sampled: pixel (7, 2) is read at (15, 5).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(shot.pixel(2 * x + 1, 2 * y + 1), bitmaps[1]->ColorOf(bitmaps[1]->At(x, y))) << x << "," << y;
}

TEST_F(TabPage, ARefillBeforeThePostedSelectionShowsNothingStale) {
    FillThree();
    // Leaves the update for row 1 pending. The refill also has a row 1, so a late update would not
    // fail but show the 8 x 6 picture unasked.
    ClickRow(1, false);
    page->SetBitmaps({Picture(8, 5), Picture(8, 6)});
    QApplication::processEvents();
    // Only the reset made by the refill may be recorded; the update from the click must not arrive
    // after it.
    EXPECT_EQ(page->selections, std::vector<int>{-1});
    EXPECT_EQ(page->SelectedIndex(), -1);
    EXPECT_EQ(ShownSize(), QSize(0, 0));
    EXPECT_EQ(Enabled(), "-----");
}

TEST_F(TabPage, UnsavedChangesAreSetByTheEditsAndNothingElse) {
    // The cases that expect no change include edits that are refused, cancelled or without effect,
    // such as Up at the top, tried both by button and by slot.
    const struct {
        const char* name;
        std::function<void(TabPage&)> action;  // on a page of three entries, the middle one selected
        bool sets;
    } cases[] = {
        {"Add", [](TabPage& t) { t.prompts->openAnswers = {t.Write("f.bmp", Picture(8, 1))}; t.Click(t.page->addbtn); }, true},
        {"drop", [](TabPage& t) { t.page->AcceptFile(t.Write("f.bmp", Picture(8, 1))); }, true},
        {"Del", [](TabPage& t) { t.Click(t.page->delbtn); }, true},
        {"Delete key", [](TabPage& t) { QTest::keyClick(t.page->list, Qt::Key_Delete); }, true},
        {"Up", [](TabPage& t) { t.Click(t.page->moveupbtn); }, true},
        {"Down", [](TabPage& t) { t.Click(t.page->movedownbtn); }, true},
        {"Replace by another", [](TabPage& t) { t.prompts->openAnswers = {t.Write("f.bmp", Picture(8, 1))}; t.Click(t.page->replacebtn); }, true},
        {"select", [](TabPage& t) { t.ClickRow(2); }, false},
        {"zoom", [](TabPage& t) { t.Click(t.page->picpanel->zoominbtn); }, false},
        {"Export", [](TabPage& t) { t.prompts->saveAnswers = {t.dir.File("e.bmp")}; t.Click(t.page->exportbtn); }, false},
        {"Add refused", [](TabPage& t) { t.prompts->openAnswers = {t.Write("f.bmp", Picture(12, 1))}; t.Click(t.page->addbtn); }, false},
        {"Add cancelled", [](TabPage& t) { t.Click(t.page->addbtn); }, false},
        {"drop refused", [](TabPage& t) { t.page->AcceptFile(t.dir.File("missing.bmp")); }, false},
        {"Up at the top", [](TabPage& t) { t.ClickRow(0); t.Click(t.page->moveupbtn); t.page->UpClicked(); }, false},
        {"Down at the bottom", [](TabPage& t) { t.ClickRow(2); t.Click(t.page->movedownbtn); t.page->DownClicked(); }, false},
        {"Replace refused", [](TabPage& t) { t.prompts->openAnswers = {t.Write("f.bmp", Picture(12, 1))}; t.Click(t.page->replacebtn); }, false},
        {"Replace cancelled", [](TabPage& t) { t.Click(t.page->replacebtn); }, false},
        {"Replace by the same", [](TabPage& t) { t.page->replaceWithOld = true; t.Click(t.page->replacebtn); }, false},
        {"refill", [](TabPage& t) { t.page->SetBitmaps({Picture(8, 1)}); }, false},
        {"Delete key, nothing selected", [](TabPage& t) { t.page->SetBitmaps({Picture(8, 1)}); QTest::keyClick(t.page->list, Qt::Key_Delete); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, so that a switch such as replaceWithOld does not carry over to
        // the next one.
        page = Open<TMyTab>(window);
        FillThree();
        ClickRow(1);
        // Cleared after the fill and the click, so only the action itself can set it.
        UnsavedChanges = false;
        c.action(*this);
        // The check waits for posted work, so an update that sets the flag late would be noticed
        // too.
        QApplication::processEvents();
        EXPECT_EQ(UnsavedChanges, c.sets);
    }
}

}  // namespace
}  // namespace tavok
