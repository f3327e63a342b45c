#include <QComboBox>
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

namespace tavok {
namespace {

using testing::WhenModal;

TEST(SanitizeName, KeepsOnlyUnderscoreAsciiLettersAndDigits) {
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

// A main window for the dialogs to centre over.
class DialogsTest : public ::testing::Test {
protected:
    QWidget window;
    void SetUp() override {
        window.setGeometry(200, 150, 640, 480);
        window.show();
        MainWindow = &window;
    }
    void TearDown() override { MainWindow = nullptr; }

    // The shared look: 300 x 60 centred over the main window, modal to it, with the field above
    // OK and Cancel at their places.
    void ExpectDialogLayout(QDialog& dialog, const QString& title, QWidget* field) {
        EXPECT_EQ(dialog.windowTitle(), title);
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog.geometry().size(), QSize(300, 60));
        EXPECT_EQ(dialog.geometry().center(), window.geometry().center());
        ASSERT_TRUE(field);
        EXPECT_EQ(field->geometry(), QRect(5, 5, 290, 20));
        QPushButton* ok = Button(dialog, "OK");
        QPushButton* cancel = Button(dialog, "Cancel");
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->geometry(), QRect(5, 30, 140, 25));
        EXPECT_EQ(cancel->geometry(), QRect(155, 30, 140, 25));
        EXPECT_TRUE(ok->isDefault());
    }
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
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "KDR");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(ShowInputDialog("Enter Extension:", "CK4"), "KDR");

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
        EXPECT_EQ(field->currentIndex(), -1);
        Button(dialog, "OK")->click();
        EXPECT_TRUE(dialog.isVisible()) << "OK without a choice closed the dialog";
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(ShowSelectDialog("Select Huffman Compression Type:", options, 3), 1);

    WhenModal([](QDialog& dialog) {
        auto* field = dialog.findChild<QComboBox*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->currentIndex(), 2);
        QTest::keyClick(field, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowSelectDialog("Select Huffman Compression Type:", options, 2), -1);
}

TEST(SelectDialog, FewerThanTwoOptionsOpenNoDialog) {
    EXPECT_EQ(ShowSelectDialog("none", {}, 0), -1);
    EXPECT_EQ(ShowSelectDialog("one", {"only"}, -1), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

QIcon Swatch(QRgb colour) {
    QPixmap pixmap(4, 4);
    pixmap.fill(QColor::fromRgb(colour));
    return QIcon(pixmap);
}

const QRgb kSwatches[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// Four items a..d, each with its own text, tip, flags, icon and entry.
void FillList(QListWidget& list) {
    for (int i = 0; i < 4; ++i) {
        const QString name(QChar('a' + i));
        auto* item = new QListWidgetItem(Swatch(kSwatches[i]), name, &list);
        item->setToolTip("tip " + name);
        item->setData(Qt::UserRole, "entry " + name);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | (i == 2 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    }
}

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
    const Case cases[] = {
        {2, 0, "cabd", 2}, {2, 0, "cabd", 0}, {0, 3, "bcda", 0}, {1, 2, "acbd", 3},
        {3, 9, "abcd", 3}, {4, 0, "abcd", 1}, {-1, 0, "abcd", 1}, {1, -5, "bacd", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        QListWidget list;
        FillList(list);
        list.setCurrentRow(c.selectedRow);
        const QString selected = list.item(c.selectedRow)->text();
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
            EXPECT_EQ(item->icon().pixmap(4, 4).toImage().pixel(1, 1), kSwatches[name[0].unicode() - 'a']);
        }
    }
}

}  // namespace
}  // namespace tavok
