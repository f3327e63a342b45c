#include "editor/dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "editor/editor_state.h"
#include "editor/prompts_interface.h"
#include "editor/qt_bridge.h"
#include "imagefiles/bitmap_loader.h"

namespace tavok {

namespace {

// The narrowest the dialogs get, and the rows of question, field and buttons.
constexpr int kDialogWidth = 300, kDialogHeight = 85;
constexpr int kFieldTop = 30, kButtonsTop = 55;
constexpr size_t kGameColours = 16;

// A table of the 16 colours or more whose first 16 are not the editor's.
bool StraysFromEditorPalette(const TBitmap& bitmap) {
    return bitmap.fColorTable && bitmap.fColorTable->size() >= kGameColours &&
           PaletteDifference(*bitmap.fColorTable, *EditorPalette, kGameColours) >= kPaletteDifferenceLimit;
}

// The pixmap in the editor palette's nearest colours; a game picture's transparent pixels hidden.
TBitmapPtr ByColour(const TPixmapPtr& pixmap, TPixelValues values) {
    if (values == TPixelValues::ByIndex) return PixmapToBitmap(pixmap, *EditorPalette);
    return PixmapToGameBitmap(pixmap, *EditorPalette);
}

std::string PaletteQuestion(const std::string& path) {
    return "The first 16 colors in this bitmap's palette don't match the default EGA palette.\n\n" + path +
           "\n\nDo you want to keep the colors intact and convert the bitmap to the Tavok palette?\n\n"
           "(Hint: In 99% of all cases, you should click the 'Yes' button.)";
}

QPoint DialogCentre() {
    if (MainWindow) return MainWindow->geometry().center();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().center() : QPoint(kDialogWidth / 2, kDialogHeight / 2);
}

// Wide enough for the question and the field's content, at least kDialogWidth, at most the
// screen's width.
int DialogWidth(const QLabel& question, const QWidget& field) {
    int width = std::max({kDialogWidth, question.sizeHint().width() + 10, field.sizeHint().width() + 10});
    if (QScreen* screen = QGuiApplication::primaryScreen())
        width = std::max(kDialogWidth, std::min(width, screen->availableGeometry().width()));
    return width;
}

// Lays out the window both dialogs share around its field (already a child of the dialog): the
// question (the title) across the top, which a window manager may cut or not show in the title
// bar, the field below it, OK and Cancel at the bottom. Gives the OK button; Cancel rejects.
QPushButton* LayOutDialog(QDialog& dialog, QWidget& field, const std::string& title) {
    dialog.setWindowTitle(ToQString(title));
    dialog.setWindowModality(Qt::WindowModal);
    auto* question = new QLabel(ToQString(title), &dialog);
    question->setTextFormat(Qt::PlainText);
    const int width = DialogWidth(*question, field);
    dialog.setFixedSize(width, kDialogHeight);
    QRect area(0, 0, width, kDialogHeight);
    area.moveCenter(DialogCentre());
    dialog.setGeometry(area);
    question->setGeometry(5, 5, width - 10, 20);
    field.setGeometry(5, kFieldTop, width - 10, 20);
    const int buttonWidth = (width - 20) / 2;
    auto* ok = new QPushButton("OK", &dialog);
    ok->setGeometry(5, kButtonsTop, buttonWidth, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setGeometry(width - 5 - buttonWidth, kButtonsTop, buttonWidth, 25);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    field.setFocus();
    return ok;
}

// A small tool window with a title and a close button only.
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

TBitmapPtr LoadBitmapChecked(const std::string& path, TPixelValues values) {
    const TStreamPtr stream = ReadStreamInMemory(path);
    if (!stream) return nullptr;
    const TPictureFile picture = ReadPictureFile(*stream);
    const TBitmapFile& file = picture.file;
    if (!file.bitmap) return picture.pixmap ? ByColour(picture.pixmap, values) : nullptr;
    if (StraysFromEditorPalette(*file.bitmap)) {
        const int answer = Prompts::Current().Proceed(PaletteQuestion(path), false);
        if (answer == 1) return ByColour(file.bitmap->ToPixmap(1), values);
        if (answer != 0) return nullptr;
    }
    return values == TPixelValues::ByIndex ? file.bitmap : InGameColours(file.bitmap, *EditorPalette).bitmap;
}

std::string SanitizeName(const std::string& text) {
    std::string name;
    for (char c : text)
        if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
    return name;
}

std::string ShowInputDialog(const std::string& title, const std::string& text) {
    QDialog dialog(MainWindow, kDialogFlags);
    auto* field = new QLineEdit(ToQString(text), &dialog);
    QPushButton* ok = LayOutDialog(dialog, *field, title);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    return dialog.exec() == QDialog::Accepted ? FromQString(field->text()) : std::string();
}

int ShowSelectDialog(const std::string& title, const std::vector<std::string>& options, int preselected) {
    if (auto answer = SelectionWithoutDialog(options.size())) return *answer;
    QDialog dialog(MainWindow, kDialogFlags);
    auto* field = new QComboBox(&dialog);
    for (const std::string& option : options) field->addItem(ToQString(option));
    field->setCurrentIndex(preselected >= 0 && preselected < int(options.size()) ? preselected : -1);
    QPushButton* ok = LayOutDialog(dialog, *field, title);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, field] {
        if (field->currentIndex() >= 0) dialog.accept();
    });
    return dialog.exec() == QDialog::Accepted ? field->currentIndex() : -1;
}

std::string ShowSelectDialogText(const std::string& title, const std::vector<std::string>& options) {
    int chosen = Prompts::Current().Select(title, options, 0);
    return chosen >= 0 && chosen < int(options.size()) ? options[size_t(chosen)] : std::string();
}

void MoveListItem(QListWidget* list, int from, int to) {
    if (!list || from < 0 || from >= list->count()) return;
    QSignalBlocker blocker(list);
    QListWidgetItem* item = list->item(from);
    const bool selected = item->isSelected(), current = list->currentItem() == item;
    list->takeItem(from);
    list->insertItem(std::clamp(to, 0, list->count()), item);
    if (current) list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    item->setSelected(selected);
}

}  // namespace tavok
