/*
 * Checks the main window as a user meets it: its state at the start, how pages follow resizing and
 * tab clicks, the question on closing, and the way of a dropped file to the page shown. The window
 * tests get a shown window, an empty document and scripted prompts from MainWindowTest, queue
 * their answers before an action and read the recorded calls after it. UnsavedChanges is a global
 * that the window shares with the tests, so a test sets it just before the action that depends on
 * it. The last test needs no window and drives the message box of the command line through a modal
 * handler.
 */
#include <QDropEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <gtest/gtest.h>

#include "editor/command_line_notices.h"
#include "editor/image_panel.h"
#include "editor/main_window_fixture.h"
#include "editor/modal_driver.h"

namespace tavok {
namespace {

using testing::kSampleFolder;
using testing::MainWindowTest;

TEST_F(MainWindowTest, StartsWithTitleGeometryMenusAndSixPagesNothingSelected) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Tavok (BETA Version 1.014)");
    EXPECT_EQ(window->frameGeometry(), QRect(0, 0, 885, 600));
    EXPECT_EQ(window->minimumSize(), QSize(740, 300));
    EXPECT_EQ(MainWindow, window.get());
    // Compares the pointers, not the colours: the window must have taken over the document's own
    // palette object, and an equal copy would fail here.
    EXPECT_EQ(EditorPalette, document.DefaultPalette);
    ASSERT_EQ(EditorPalette->size(), 256u);
    EXPECT_EQ((*EditorPalette)[16], 0xFFCCFFCCu);

    std::vector<std::string> menus;
    std::vector<std::pair<std::string, int>> entries;
    // Each entry's data is its command number. An entry without one would read as 0, and a
    // separator would show up with an empty text, so both would break the list below.
    for (QAction* menu : window->menuBar()->actions()) {
        menus.push_back(menu->text().toStdString());
        for (QAction* entry : menu->menu()->actions()) entries.emplace_back(entry->text().toStdString(), entry->data().toInt());
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"&Import", "&Export", "&Special"}));
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{{"Import from EGAGRAPH...", 101},
                                                                 {"Import from bitmap folder...", 102},
                                                                 {"Export as EGAGRAPH...", 201},
                                                                 {"Export to bitmap folder...", 202},
                                                                 {"Optimize sprites...", 301}}));

    ASSERT_NE(tabber().tabber, nullptr);
    // A margin of 5 pixels on each side: a central widget of 100 by 50 gives a tabber of 90 by 40
    // at (5, 5).
    EXPECT_EQ(tabber().tabber->geometry(), window->centralWidget()->rect().adjusted(5, 5, -5, -5));
    std::vector<std::string> texts;
    for (int i = 0; i < tabber().tabber->bar->count(); ++i) texts.push_back(tabber().tabber->bar->tabText(i).toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Fonts", "Pics", "Masked Pics", "Sprites", "Tiles", "Externs"}));
    ASSERT_EQ(tabber().tabs.size(), 6u);
    const std::vector<TMyTab*> fields = {tabber().FontTab, tabber().PicTab,   tabber().PicMTab,
                                         tabber().SpriteTab, tabber().TilesTab, tabber().ExternsTab};
    // The list must hold the same page objects as the named fields, in the order of the tabs,
    // since pages are reached both by index and by name.
    EXPECT_EQ(tabber().tabs, fields);
    EXPECT_NE(dynamic_cast<TMaskedTab*>(tabber().PicMTab), nullptr);
    EXPECT_EQ(tabber().curtab, 0);
    // A widget counts as visible only when its window is shown too, so this relies on the fixture
    // having shown the window.
    for (size_t i = 0; i < 6; ++i) {
        TMyTab& page = *tabber().tabs[i];
        EXPECT_EQ(page.basepanel->isVisible(), i == 0) << i;
        EXPECT_EQ(page.basepanel->geometry(), tabber().tabber->client->rect()) << i;
        EXPECT_EQ(page.SelectedIndex(), -1) << i;
        EXPECT_FALSE(page.delbtn->isEnabled()) << i;
        EXPECT_TRUE(page.addbtn->isEnabled()) << i;
        EXPECT_EQ(page.picpanel->Zoom(), i == 5 ? 1.0 : 2.0) << i;
    }
}

TEST_F(MainWindowTest, KeepsItsMinimumSizeAndPagesFollowTheWindow) {
    // Qt bounds a resize by the minimum size in each direction on its own, so 100 by 100 becomes
    // 740 by 300.
    window->resize(100, 100);
    EXPECT_EQ(window->size(), QSize(740, 300));
    window->resize(1000, 700);
    EXPECT_EQ(tabber().tabber->geometry(), window->centralWidget()->rect().adjusted(5, 5, -5, -5));
    EXPECT_EQ(tabber().FontTab->basepanel->geometry(), tabber().tabber->client->rect());
}

TEST_F(MainWindowTest, ClickingATabShowsThatPageAndKeepsTheOthersAsTheyWere) {
    tabber().PicTab->SetBitmaps({CreateBitmap(8, 8, EditorPalette)});
    tabber().tabber->bar->setCurrentIndex(1);
    tabber().PicTab->list->setCurrentRow(0);
    tabber().tabber->bar->setCurrentIndex(3);
    EXPECT_EQ(tabber().curtab, 3);
    EXPECT_TRUE(tabber().SpriteTab->basepanel->isVisible());
    EXPECT_FALSE(tabber().PicTab->basepanel->isVisible());
    EXPECT_FALSE(tabber().FontTab->basepanel->isVisible());
    // Back on the page after a detour over another one: its selected row and its item must have
    // survived being hidden.
    tabber().tabber->bar->setCurrentIndex(1);
    EXPECT_EQ(tabber().PicTab->SelectedIndex(), 0);
    EXPECT_EQ(tabber().PicTab->ItemCount(), 1);
}

TEST_F(MainWindowTest, CloseAsksOnlyWithUnsavedChangesAndStaysWhenDeclined) {
    const std::string question =
        "WARNING: You haven't exported your latest changes.\nAny changes will be lost if you continue.\n\n"
        "Are you sure you want to continue?";
    struct Case {
        bool unsaved, answer, closes;
    };
    // Without changes the close goes through unasked; with them the answer decides. The queued
    // answer is replaced in each round, so one that no question took cannot reach the next case.
    for (Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        prompts->calls.clear();
        // The first case closes the window, so it has to be shown again before the next close can
        // be tried.
        window->show();
        UnsavedChanges = c.unsaved;
        prompts->confirmAnswers = {c.answer};
        EXPECT_EQ(window->close(), c.closes) << c.unsaved << c.answer;
        EXPECT_EQ(window->isVisible(), !c.closes);
        ASSERT_EQ(prompts->calls.size(), c.unsaved ? 1u : 0u);
        if (c.unsaved) {
            EXPECT_EQ(prompts->calls[0].kind, "confirm");
            EXPECT_EQ(prompts->calls[0].text, question);
            EXPECT_TRUE(prompts->calls[0].serious);
        }
        // Closing leaves the flag as it was, even when the loss was agreed to; the fixture clears
        // it afterwards.
        EXPECT_EQ(UnsavedChanges, c.unsaved);
    }
}

// Only the window takes drops: a file let go over a text field of a page reaches the window and
// so the page, instead of landing in the field as text.
TEST_F(MainWindowTest, NoWidgetInsideTheWindowTakesDrops) {
    // findChildren searches the whole tree below the window, so widgets on hidden pages are
    // checked as well.
    for (QWidget* widget : window->findChildren<QWidget*>())
        EXPECT_FALSE(widget->acceptDrops()) << widget->metaObject()->className() << " "
                                            << widget->objectName().toStdString();
}

// A file dropped on the window reaches the page shown, after the drop event has returned.
TEST_F(MainWindowTest, ADroppedFileGoesToThePageShownAfterTheDrop) {
    // One file per page, in the order of the tabs, because the loop uses the page number as the
    // index for both.
    const std::vector<std::string> files = {"SMP_fon_0000.bmp", "SMP_pic_0000.bmp", "SMP_picm_0000.bmp",
                                            "SMP_sprite_0000.bmp", "SMP_tile8.bmp", "SMP_misc_SAMPLEMISC.bin"};
    for (int page = 0; page < 6; ++page) {
        tabber().tabber->bar->setCurrentIndex(page);
        prompts->selectAnswers = {0};
        const std::vector<int> before = PageCounts();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(kSampleFolder + "/" + files[size_t(page)]))});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // sendEvent returns only after the event is handled, so unchanged counts here show that
        // the file was put off and not loaded during the drop.
        EXPECT_EQ(PageCounts(), before) << "handled inside the drop, page " << page;
        QCoreApplication::processEvents();
        std::vector<int> after = before;
        // The items of earlier rounds stay on their pages, so the expected counts build on those
        // read in this round: after the first page they start from 1, 0, 0, 0, 0, 0.
        ++after[size_t(page)];
        ASSERT_EQ(PageCounts(), after) << files[size_t(page)];
        TMyTab& shown = *tabber().tabs[size_t(page)];
        EXPECT_FALSE(IsNullEntry(shown.ItemEntry(shown.ItemCount() - 1)));
    }
    EXPECT_TRUE(UnsavedChanges);
}

TEST_F(MainWindowTest, AFileHandedToTheTabberWithNoPageShownGoesNowhere) {
    tabber().SelectTab(-1);
    EXPECT_FALSE(tabber().FontTab->basepanel->isVisible());
    tabber().AcceptFile(kSampleFolder + "/SMP_pic_0000.bmp");
    EXPECT_EQ(PageCounts(), std::vector<int>(6, 0));
    EXPECT_TRUE(prompts->calls.empty());
}

TEST(CommandLineNotices, ShowTheirNoticeOnTheConsoleAndInAMessageBox) {
    TCommandLineNotices notices(true);
    std::string shown;
    // Set up before Notify, which does not return while its box is open. A dialog of another kind
    // is accepted too, so the test fails on the empty text instead of hanging.
    testing::WhenModal([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text().toStdString();
        dialog.accept();
    });
    ::testing::internal::CaptureStdout();
    notices.Notify("Import finished.", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Import finished.\n");
    EXPECT_EQ(shown, "Import finished.");
    EXPECT_FALSE(notices.AsksAPerson());
}

}  // namespace
}  // namespace tavok
