/*
 * Checks the small modal dialogs, the name filter and the moving of list items. A dialog function
 * returns only when its dialog is closed, so each test first hands WhenModal the function that
 * will inspect and close the dialog, and then makes the blocking call and checks what it returned.
 * The list tests need no dialog: they fill a list with distinguishable items, move one and look at
 * everything the items carry.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/dialogs.h"
#include "editor/editor_state.h"
#include "editor/modal_driver.h"
#include "editor/qt_bridge.h"
#include "editor/stand_in_main_window.h"

namespace tavok {
namespace {

using testing::WhenModal;

TEST(SanitizeName, KeepsOnlyUnderscoreAsciiLettersAndDigits) {
    // Characters are dropped, not replaced, and the filter goes by bytes: the two bytes of a UTF-8
    // letter and a lone byte above 0x7F both vanish. "caf", two such bytes, a space and a "t"
    // between two more thus give "caft".
    const std::pair<std::string, std::string> cases[] = {
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789"},
        {"My Extern-1.bin", "MyExtern1bin"},
        {"caf\xC3\xA9 \xE9t\xE9", "caft"},
        {" .-\t\\/:*?\"<>|\x7F\x80\xFF", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SanitizeName(text), expected) << text;
}

class DialogsTest : public testing::TStandInMainWindow {
protected:
    DialogsTest() : TStandInMainWindow({200, 150, 640, 480}) {}

    // The shared look: width wide (300 for a short question) and 85 high, centred over the main
    // window, modal to it, the question in the title and as a label above the field, OK and
    // Cancel below; the question and the field's content fit.
    void ExpectDialogLayout(QDialog& dialog, const QString& title, QWidget* field, int width = 300) {
        EXPECT_EQ(dialog.windowTitle(), title);
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        // A caller passes 0 when the width depends on the text. The dialog's own width is then
        // used for the positions below and only has to be at least 300.
        if (width > 0) {
            EXPECT_EQ(dialog.geometry().size(), QSize(width, 85));
        }
        width = dialog.width();
        EXPECT_GE(width, 300);
        EXPECT_EQ(dialog.geometry().center(), window.geometry().center());
        auto* question = dialog.findChild<QLabel*>();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->text(), title);
        EXPECT_TRUE(question->isVisible());
        EXPECT_EQ(question->geometry(), QRect(5, 5, width - 10, 20));
        EXPECT_GE(question->width(), question->sizeHint().width()) << "the question is cut";
        // A fatal assertion leaves only this function, so callers that go on using the field test
        // it again themselves.
        ASSERT_TRUE(field);
        EXPECT_EQ(field->geometry(), QRect(5, 30, width - 10, 20));
        EXPECT_GE(field->width(), field->sizeHint().width()) << "the field's content is cut";
        QPushButton* ok = Button(dialog, "OK");
        QPushButton* cancel = Button(dialog, "Cancel");
        ASSERT_TRUE(ok && cancel);
        // At width 300 each button is (300 - 20) / 2 = 140 wide: OK spans 5 to 145 and Cancel
        // starts at 300 - 5 - 140 = 155, a gap of 10. An odd width rounds down and widens the gap
        // by one.
        const int buttonWidth = (width - 20) / 2;
        EXPECT_EQ(ok->geometry(), QRect(5, 55, buttonWidth, 25));
        EXPECT_EQ(cancel->geometry(), QRect(width - 5 - buttonWidth, 55, buttonWidth, 25));
        EXPECT_TRUE(ok->isDefault());
    }
    // Finds a button by its exact text; null when the dialog has none.
    static QPushButton* Button(QDialog& dialog, const QString& text) {
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }
};

TEST_F(DialogsTest, InputDialogGivesTheTypedTextOnEnterAndNothingOnEscape) {
    WhenModal([this](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>();
        ExpectDialogLayout(dialog, "Enter Extension:", field);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "CK4");
        EXPECT_EQ(dialog.focusWidget(), field);
        // Selects the preset text, so that the typing replaces "CK4" wherever the cursor was.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "KDR");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(ShowInputDialog("Enter Extension:", "CK4"), "KDR");

    // Escape gives an empty text, not the preset one.
    WhenModal([](QDialog& dialog) { QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape); });
    EXPECT_EQ(ShowInputDialog("Enter Extension:", "CK4"), "");
}

TEST_F(DialogsTest, SelectDialogIgnoresOkUntilAnOptionIsChosen) {
    const std::vector<std::string> options = {"None (fastest)", "Best (slowest)", "Custom Dictionary"};
    WhenModal([this](QDialog& dialog) {
        auto* field = dialog.findChild<QComboBox*>();
        ExpectDialogLayout(dialog, "Select Huffman Compression Type:", field);
        ASSERT_TRUE(field);
        ASSERT_EQ(field->count(), 3);
        EXPECT_EQ(field->itemText(2), "Custom Dictionary");
        // The default index passed below is 3, one past the last option, so the box starts with
        // nothing chosen.
        EXPECT_EQ(field->currentIndex(), -1);
        Button(dialog, "OK")->click();
        EXPECT_TRUE(dialog.isVisible()) << "OK without a choice closed the dialog";
        // From no choice, the first Down selects index 0 and the second index 1, which Return
        // accepts; hence the 1 expected from the call.
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(ShowSelectDialog("Select Huffman Compression Type:", options, 3), 1);

    WhenModal([](QDialog& dialog) {
        auto* field = dialog.findChild<QComboBox*>();
        ASSERT_TRUE(field);
        // A default within the options is preselected, yet Escape still gives -1 and not this
        // index.
        EXPECT_EQ(field->currentIndex(), 2);
        QTest::keyClick(field, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowSelectDialog("Select Huffman Compression Type:", options, 2), -1);
}

// A question or an option longer than 300 pixels hold widens the dialog to show it whole.
TEST_F(DialogsTest, ALongQuestionOrOptionWidensTheDialog) {
    const std::string tileSetQuestion =
        "Select Tile Set for \"a_picture_file_name_long_enough_to_need_more_than_three_hundred_pixels.png\":";
    const std::vector<std::string> offered = {"TILE8", "TILE16"};
    WhenModal([this, &tileSetQuestion](QDialog& dialog) {
        ExpectDialogLayout(dialog, QString::fromStdString(tileSetQuestion), dialog.findChild<QComboBox*>(), 0);
        EXPECT_GT(dialog.width(), 300);
        // Return at once accepts the preselected option, index 1.
        QTest::keyClick(dialog.findChild<QComboBox*>(), Qt::Key_Return);
    });
    EXPECT_EQ(ShowSelectDialog(tileSetQuestion, offered, 1), 1);

    // Here the question is short, so it is the second option that has to widen the dialog.
    const std::vector<std::string> strategies = {
        "'Safe' optimizations only (recommended)",
        "Full optimizations (for Tovi's sprite shifting code) and a few words more to be long"};
    WhenModal([this](QDialog& dialog) {
        ExpectDialogLayout(dialog, "Select Optimization Strategy", dialog.findChild<QComboBox*>(), 0);
        EXPECT_GT(dialog.width(), 300);
        dialog.reject();
    });
    EXPECT_EQ(ShowSelectDialog("Select Optimization Strategy", strategies, 0), -1);
}

// With no option there is nothing to choose, and a single one is taken without asking, even when
// the default is -1. No WhenModal is set up here, so a dialog that did open would have nothing to
// close it.
TEST(SelectDialog, FewerThanTwoOptionsOpenNoDialog) {
    EXPECT_EQ(ShowSelectDialog("none", {}, 0), -1);
    EXPECT_EQ(ShowSelectDialog("one", {"only"}, -1), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// One colour fills the whole pixmap, so a single pixel is enough to recognise the icon later.
QIcon Swatch(QRgb colour) {
    QPixmap pixmap(4, 4);
    pixmap.fill(QColor::fromRgb(colour));
    return QIcon(pixmap);
}

// All are opaque and differ from each other, so a pixel read back equals its entry and tells which
// item the icon belongs to.
const QRgb kSwatches[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// Four items a..d, each with its own text, tip, flags, icon and entry.
void FillList(QListWidget& list) {
    // Passing the list to the constructor appends the item. Only "c" is checkable, so flags that
    // stay behind with the row instead of moving with the item are noticed.
    for (int i = 0; i < 4; ++i) {
        const QString name(QChar('a' + i));
        auto* item = new QListWidgetItem(Swatch(kSwatches[i]), name, &list);
        item->setToolTip("tip " + name);
        item->setData(Qt::UserRole, "entry " + name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | (i == 2 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    }
}

// Each text is one letter, so the rows read as a word such as "cabd".
QString Order(const QListWidget& list) {
    QString order;
    for (int i = 0; i < list.count(); ++i) order += list.item(i)->text();
    return order;
}

QString Selected(const QListWidget& list) {
    QString selected;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected()) selected += list.item(i)->text();
    return selected;
}

TEST(MoveListItem, MovesTheItemWithAllItHoldsAndKeepsTheSelection) {
    struct Case {
        int from, to;
        const char* order;
        int selectedRow;
    };
    // The target is the row the item ends in: moving 0 to 3 turns "abcd" into "bcda". A target out
    // of range goes to the nearest end, so 9 leaves "d" last and -5 puts "b" first. A source of 4
    // or -1 names no item and changes nothing. The selected row is sometimes the moved item and
    // sometimes another.
    const Case cases[] = {
        {2, 0, "cabd", 2}, {2, 0, "cabd", 0}, {0, 3, "bcda", 0}, {1, 2, "acbd", 3},
        {3, 9, "abcd", 3}, {4, 0, "abcd", 1}, {-1, 0, "abcd", 1}, {1, -5, "bacd", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        QListWidget list;
        FillList(list);
        list.setCurrentRow(c.selectedRow);
        // Remembered by text, since the move may change the row of the selected item.
        const QString selected = list.item(c.selectedRow)->text();
        // Created after the row is selected, so that this first change is not counted. The move
        // must then give no signal at all, not even a change that is undone again.
        QSignalSpy selectionChanges(&list, &QListWidget::itemSelectionChanged);

        MoveListItem(&list, c.from, c.to);

        EXPECT_EQ(Order(list), c.order);
        EXPECT_EQ(Selected(list), selected);
        EXPECT_EQ(list.currentItem()->text(), selected);
        EXPECT_EQ(selectionChanges.count(), 0);
        for (int i = 0; i < list.count(); ++i) {
            QListWidgetItem* item = list.item(i);
            const QString name = item->text();
            EXPECT_EQ(item->toolTip(), "tip " + name);
            EXPECT_EQ(item->data(Qt::UserRole).toString(), "entry " + name);
            EXPECT_EQ(item->flags().testFlag(Qt::ItemIsUserCheckable), name == "c");
            // The letter gives the colour's index: "c" is 'c' - 'a' = 2, the third swatch,
            // whatever row the item is in now.
            EXPECT_EQ(item->icon().pixmap(4, 4).toImage().pixel(1, 1), kSwatches[name[0].unicode() - 'a']);
        }
    }
}

}  // namespace
}  // namespace tavok
