/*
 * Runs a page made of an entry list, its buttons and an image view, and holds the loading and
 * refusal helpers that pages share. The entries live in a map keyed by list item, so a moved item
 * keeps its entry. A click runs under Guarded, changes list and map together, and ends in
 * UpdateSelection where the selection or its row changed. A selection change in the list is posted
 * as an event carrying a generation number; edits that shift or refill rows raise that number, and
 * an event with an old one is dropped. CreateGadgets must run before a page is filled or shown.
 */
#include "editor/tab_page.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <exception>
#include <filesystem>

#include "archive/chunk_tables.h"
#include "core/string_util.h"
#include "editor/anchors.h"
#include "editor/dialogs.h"
#include "editor/editor_state.h"
#include "editor/image_panel.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "editor/status_text.h"
#include "imagefiles/bmp_file.h"
#include "platform/message.h"
#include "project/conversions.h"

namespace tavok {

int LastMaskedExportFormat = 0;

namespace {

constexpr int kListEdges = EDGE_LEFT | EDGE_TOP | EDGE_BOTTOM;
constexpr int kButtonEdges = EDGE_LEFT | EDGE_BOTTOM;
constexpr double kStartZoom = 2.0;

// The masked bitmap as image | mask: the left half holds the colours, the right half 15 where a
// pixel is transparent and 0 where it is shown. The colour table is the source's first 16.
TBitmapPtr ImageMaskLayout(const TBitmap& bitmap) {
    // Starts with 16 zero entries, so a source table shorter than 16 leaves the rest 0.
    auto palette = std::make_shared<TPalette>(16, 0u);
    for (size_t i = 0; i < 16 && i < bitmap.fColorTable->size(); ++i) (*palette)[i] = (*bitmap.fColorTable)[i];
    TBitmapPtr result = CreateBitmap(2 * bitmap.fWidth, bitmap.fHeight, palette);
    for (int y = 0; y < bitmap.fHeight; ++y)
        for (int x = 0; x < bitmap.fWidth; ++x) {
            uint8_t pixel = bitmap.At(x, y);
            // Pixel 18 gives colour 2 on the left and 15 on the right; pixel 5 gives 5 and 0.
            result->At(x, y) = pixel & 15;
            result->At(x + bitmap.fWidth, y) = pixel >= 16 ? 15 : 0;
        }
    return result;
}

// The name of the entry a page lists at index is prefix + this number.
std::string ItemNumber(int index) { return PadInt(index, 4, true); }

// The view does not own its characters, so text must outlive it; a temporary lasts just to the end
// of the full expression.
QLatin1StringView Latin1(const std::string& text) { return QLatin1StringView(text.data(), qsizetype(text.size())); }

// Compares without building the joined string. The length test makes the prefix and suffix tests
// exact: "PIC" and "0012" match just the 7 characters "PIC0012".
bool IsItemName(const QString& text, const QString& prefix, const std::string& number) {
    return text.size() == prefix.size() + qsizetype(number.size()) && text.startsWith(prefix) &&
           text.endsWith(Latin1(number));
}

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string CannotLoadText(const std::string& path) {
    return "ERROR: Cannot load bitmap from the following file:\n" + path;
}

std::string PictureRefusal(const TBitmap& bitmap) {
    if (bitmap.fWidth % 8 != 0) return "Bitmap width is not divisable by 8!";
    // An empty reason passes through SizeRefusal as "", which callers read as accepted.
    return SizeRefusal(bitmap, TableEntryRefusal(bitmap.fWidth, bitmap.fHeight));
}

TBitmapPtr LoadPicture(const std::string& path, const std::string& failure) {
    SetStatusText("Loading and converting image...");
    TBitmapPtr bitmap = LoadBitmapChecked(path);
    if (!bitmap) {
        ReportFailure(failure);
        return nullptr;
    }
    SetStatusText("Image loaded.");
    return bitmap;
}

void ReportFailure(const std::string& message, bool serious) {
    // SetStatusText repaints before it returns, so "Error!" is already visible when the notice
    // comes up.
    SetStatusText("Error!");
    Prompts::Current().Notify(message, serious);
}

std::string CannotImportText(const std::string& path, const std::string& refusal) {
    return "ERROR: Cannot import bitmap from the following file:\n" + path + "\n\n" + refusal;
}

bool Accepted(const std::string& path, const std::string& refusal) {
    if (refusal.empty()) return true;
    ReportFailure(CannotImportText(path, refusal));
    return false;
}

std::string SizeRefusal(const TBitmap& bitmap, const std::string& reason) {
    if (reason.empty()) return "";
    return "The bitmap is " + std::to_string(bitmap.fWidth) + " x " + std::to_string(bitmap.fHeight) +
           " pixels: " + reason + ".";
}

// A single pixel of 16 or more is enough; a bitmap without pixels counts as unmasked.
bool IsMasked(const TBitmap& bitmap) {
    for (uint8_t pixel : bitmap.fPixels)
        if (pixel >= 16) return true;
    return false;
}

bool IsNullEntry(const TEntry& entry) {
    return std::visit(
        [](const auto& held) {
            // std::monostate cannot be compared with nullptr, so it needs its own branch. A
            // pointer alternative that holds null counts as a null entry too.
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) return true;
            else return held == nullptr;
        },
        entry);
}

TSelectionEvent::TSelectionEvent(int index, unsigned generation)
    : QEvent(QEvent::Type(EVENT_UPDATESELECTION)), index(index), generation(generation) {}

TMyTab::TMyTab() : filter("Image Files:png,gif,bmp;All Files:*"), requestfiletitle(" Add Entry...") {}

TMyTab::~TMyTab() = default;

void TMyTab::Hide() {
    if (basepanel) basepanel->hide();
}

void TMyTab::Show() {
    // The scrollbars are brought up to date while the page may still be hidden, before it appears.
    if (picpanel) picpanel->UpdateScrollbars();
    if (basepanel) basepanel->show();
}

void TMyTab::SetBitmaps(const std::vector<TBitmapPtr>& bitmaps) {
    FillItems("PIC", bitmaps);
}

std::vector<TBitmapPtr> TMyTab::GetBitmaps() {
    return EntriesAs<TBitmap>("bitmap");
}

void TMyTab::ThrowNullEntry(const char* kind, int index) {
    throw Message(std::string("Null ") + kind + " at index " + std::to_string(index) + "\n\n(how did THAT happen?)");
}

void TMyTab::NotifyNotExportable(const char* what) {
    Prompts::Current().Notify(std::string("ERROR: Not ") + what + "!\n\n(How did THAT happen?)", true);
}

// Places the widgets from the panel's height, so basepanel must already have its size. The list
// ends at H - 55, 5 pixels above the first button row; two buttons of 85 with a gap of 5 match its
// width of 175.
void TMyTab::CreateListGadgets() {
    const int H = basepanel->height();
    list = new QListWidget(basepanel);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Equal item sizes spare Qt measuring each row, and batched layout keeps a long list from
    // blocking the window while it is laid out.
    list->setUniformItemSizes(true);
    list->setLayoutMode(QListView::Batched);
    Anchor(list, QRect(5, 5, 175, H - 60), kListEdges);
    list->installEventFilter(this);
    connect(list, &QListWidget::itemSelectionChanged, this, &TMyTab::ListSelectionChanged);

    struct Button {
        // A reference to the page's own pointer member, so the loop below fills exportbtn,
        // replacebtn and the others through the table.
        QPushButton*& field;
        const char* text;
        QRect rect;
        const char* tooltip;
        void (TMyTab::*clicked)();
    };
    const Button buttons[] = {
        {exportbtn, "Export", {5, H - 50, 85, 20}, "Export the selected item", &TMyTab::ExportClicked},
        {replacebtn, "Replace", {95, H - 50, 85, 20},
         "Replace the selected item with data from an external file", &TMyTab::ReplaceClicked},
        {addbtn, "Add", {5, H - 25, 40, 20}, "Add a new entry", &TMyTab::AddClicked},
        {delbtn, "Del", {50, H - 25, 40, 20}, "Delete the selected entry", &TMyTab::DelClicked},
        {moveupbtn, "Up", {95, H - 25, 40, 20}, "Move the selected entry up in the list", &TMyTab::UpClicked},
        {movedownbtn, "Down", {140, H - 25, 40, 20}, "Move the selected entry down in the list",
         &TMyTab::DownClicked},
    };
    for (const Button& button : buttons) {
        button.field = new QPushButton(button.text, basepanel);
        button.field->setToolTip(button.tooltip);
        Anchor(button.field, button.rect, kButtonEdges);
        connect(button.field, &QPushButton::clicked, this, button.clicked);
    }
}

void TMyTab::CreatePicPanel() {
    const int W = basepanel->width(), H = basepanel->height();
    // The list ends at x = 180, so 190 leaves a gap of 10; W - 195 leaves 5 at the right edge.
    picpanel = TImagePanel::Create(190, 5, W - 195, H - 10, basepanel, 0, QString());
}

// The order matters: both creation steps read basepanel's size and make their widgets its
// children. The panel stays hidden until Show. An overriding page may leave picpanel null, hence
// the test before the zoom is set.
void TMyTab::CreateGadgets(QWidget* parent) {
    basepanel = new QWidget(parent);
    Anchor(basepanel, QRect(0, 0, parent->width(), parent->height()), EDGE_ALL);
    basepanel->hide();
    CreateListGadgets();
    CreatePicPanel();
    if (picpanel) picpanel->SetZoom(kStartZoom);
}

TEntry TMyTab::LoadFile(const std::string& path) {
    TBitmapPtr bitmap = LoadPicture(path, CannotLoadText(path));
    return bitmap && Accepted(path, PictureRefusal(*bitmap)) ? bitmap : TEntry();
}

void TMyTab::AcceptFile(const std::string& path) {
    TEntry entry = LoadFile(path);
    // LoadFile has already told the user the reason, so nothing more is said here.
    if (IsNullEntry(entry)) return;
    AddItem(FileNameOf(path), entry);
    UnsavedChanges = true;
}

void TMyTab::HandleExport(const TEntry& entry) {
    TBitmapPtr bitmap = EntryToExport<TBitmap>(entry, "a bitmap");
    if (!bitmap) return;
    if (IsMasked(*bitmap)) {
        int format = Prompts::Current().Select("Select Masked Bitmap Format",
                                               {"Drovak (simple)", "Tarquil (image + mask)"}, LastMaskedExportFormat);
        // A negative answer is not remembered, so the earlier choice stays preselected; the next
        // line then ends the export.
        if (format >= 0) LastMaskedExportFormat = format;
        if (format != 0 && format != 1) return;
        // Format 0 writes the masked bitmap as it is. The conversion for format 1 reads each pixel
        // by position, so it runs just when the bitmap has them all.
        if (format == 1 && bitmap->HasAllPixels()) {
            try {
                bitmap = ImageMaskLayout(*bitmap);
            } catch (const std::bad_alloc&) {
                Prompts::Current().Notify("ERROR: Cannot create masked bitmap (out of memory?)", true);
            }
        }
    }
    std::string path = Prompts::Current().SaveFile("Export Bitmap", "Bitmap files:bmp");
    if (!path.empty()) SaveBMP(bitmap, path, 4, true, false);
}

TEntry TMyTab::HandleReplace(const TEntry& /*old*/) {
    std::string path = Prompts::Current().OpenFile(requestfiletitle, filter);
    // The null entry tells ReplaceClicked to keep the old one.
    if (path.empty()) return {};
    return LoadFile(path);
}

void TMyTab::UpdateVisualization(int index) {
    // For an index outside the list ItemEntry gives a null entry, so the view is left alone;
    // UpdateSelection has emptied it by then.
    TBitmapPtr bitmap = EntryAs<TBitmap>(ItemEntry(index));
    if (bitmap && picpanel) picpanel->SetBitmap(bitmap);
}

// Brings view and buttons in line with index; any index outside the list means nothing is
// selected. With 3 items, index 0 disables Up, and index 2 disables Down because 2 + 1 is not
// below 3.
void TMyTab::UpdateSelection(int index) {
    const bool valid = index >= 0 && index < ItemCount();
    if (!valid && picpanel) picpanel->SetPixmap(nullptr);
    // Called for an invalid index as well, so that an overriding page can react to the empty
    // selection.
    UpdateVisualization(index);
    delbtn->setEnabled(valid);
    exportbtn->setEnabled(valid);
    replacebtn->setEnabled(valid);
    moveupbtn->setEnabled(valid && index > 0);
    movedownbtn->setEnabled(valid && index + 1 < ItemCount());
}

int TMyTab::ItemCount() const {
    return list ? list->count() : 0;
}

TEntry TMyTab::ItemEntry(int index) const {
    if (index < 0 || index >= ItemCount()) return {};
    auto found = fEntries.find(list->item(index));
    return found == fEntries.end() ? TEntry() : found->second;
}

void TMyTab::AddItem(const std::string& text, const TEntry& entry) {
    auto* item = new QListWidgetItem(ToQString(text));
    list->addItem(item);
    // The item's address is the key, so the entry must leave the map when the item is deleted: a
    // later item could get the same address.
    fEntries[item] = entry;
}

void TMyTab::SetItemEntry(int index, const TEntry& entry) {
    if (index >= 0 && index < ItemCount()) fEntries[list->item(index)] = entry;
}

void TMyTab::RemoveItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    // Rows after index move up by one, so a selection event still queued could name the wrong row;
    // the new generation makes event() drop it.
    ++fGeneration;
    QSignalBlocker blocker(list);
    // takeItem hands the item over to the caller, which is why it is deleted here, after its map
    // entry is gone.
    QListWidgetItem* item = list->takeItem(index);
    fEntries.erase(item);
    delete item;
}

void TMyTab::ClearItems() {
    ++fGeneration;
    QSignalBlocker blocker(list);
    list->clear();
    fEntries.clear();
}

void TMyTab::ClearSelection() {
    // Silences the list's own signals, so ListSelectionChanged posts nothing; callers update the
    // page themselves with UpdateSelection.
    QSignalBlocker blocker(list);
    list->clearSelection();
    list->setCurrentItem(nullptr);
}

void TMyTab::FillEntries(const std::string& prefix, const std::vector<TEntry>& entries) {
    // Items already listed take the new entries in place, as a refill of the same document's
    // page does: no item is made or deleted for them, and the list repaints only where a text
    // changes. A list that would shrink is emptied first.
    if (size_t(ItemCount()) > entries.size()) {
        // With 5 items and 3 entries the list is emptied, kept becomes 0 and all 3 are appended.
        // With 3 items and 5 entries the first 3 are reused and 2 appended.
        ClearItems();
    } else {
        // ClearItems raises the generation itself; this branch must do it too, or a queued event
        // could select a row after the refill.
        ++fGeneration;
        ClearSelection();
        list->scrollToTop();
    }
    UpdateSelection(-1);
    const QString head = ToQString(prefix);
    const int kept = ItemCount();
    for (int i = 0; i < kept; ++i) {
        QListWidgetItem* item = list->item(i);
        const std::string number = ItemNumber(i);
        // A differing text comes from an item added under its file name, moved to another row,
        // shifted by a deletion or filled with another prefix.
        if (!IsItemName(item->text(), head, number)) item->setText(head + Latin1(number));
        fEntries[item] = entries[size_t(i)];
    }
    AppendEntries(head, entries, size_t(kept));
}

// Expects the list to hold exactly from items, since the new rows are found again by their index
// when the entries are attached.
void TMyTab::AppendEntries(const QString& prefix, const std::vector<TEntry>& entries, size_t from) {
    if (from >= entries.size()) return;  // no insertion, no repaint
    QStringList texts;
    texts.reserve(qsizetype(entries.size() - from));
    for (size_t i = from; i < entries.size(); ++i) texts.append(prefix + Latin1(ItemNumber(int(i))));
    list->setUpdatesEnabled(false);
    list->addItems(texts);  // one insertion for all new rows
    list->setUpdatesEnabled(true);
    fEntries.reserve(entries.size());
    // emplace does not overwrite an existing key; it relies on removed items having been erased
    // from the map.
    for (size_t i = from; i < entries.size(); ++i) fEntries.emplace(list->item(int(i)), entries[i]);
}

int TMyTab::SelectedIndex() const {
    if (!list) return -1;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // The list is in single selection mode, so the first selected item is the whole selection.
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void TMyTab::AddClicked() {
    Guarded([this] {
        std::string path = Prompts::Current().OpenFile(requestfiletitle, filter);
        if (!path.empty()) AcceptFile(path);
    });
}

void TMyTab::DelClicked() {
    Guarded([this] {
        const int index = SelectedIndex();
        if (index < 0) return;
        UnsavedChanges = true;
        RemoveItem(index);
        ClearSelection();  // Qt selects the next item: nothing stays selected
        UpdateSelection(-1);
    });
}

void TMyTab::UpClicked() {
    Guarded([this] { MoveSelected(-1); });
}

void TMyTab::DownClicked() {
    Guarded([this] { MoveSelected(1); });
}

void TMyTab::MoveSelected(int by) {
    const int from = SelectedIndex(), to = from + by;
    // Testing from matters even when to is valid: with nothing selected, from is -1 and moving
    // down gives to = 0.
    if (from < 0 || to < 0 || to >= ItemCount()) return;
    UnsavedChanges = true;
    ++fGeneration;
    MoveListItem(list, from, to);  // the moved item stays selected
    // The selected item is the same but its row is not, so Up and Down must be enabled anew for
    // the new row.
    UpdateSelection(to);
}

void TMyTab::ExportClicked() {
    Guarded([this] {
        const int index = SelectedIndex();
        if (index >= 0) HandleExport(ItemEntry(index));
    });
}

void TMyTab::ReplaceClicked() {
    Guarded([this] {
        const int index = SelectedIndex();
        if (index < 0) return;
        const TEntry old = ItemEntry(index);
        const TEntry replacement = HandleReplace(old);
        // Entries compare by object identity, so getting the same object back does not mark the
        // document as changed.
        if (!IsNullEntry(replacement) && replacement != old) {
            UnsavedChanges = true;
            SetItemEntry(index, replacement);
        }
        // Runs after a cancelled or refused replacement too, so view and buttons again match the
        // selected item.
        UpdateSelection(index);
    });
}

void TMyTab::ListSelectionChanged() {
    // Row and generation are taken now, when the signal comes, not when the event is handled. Qt
    // owns the posted event and deletes it after delivery.
    QCoreApplication::postEvent(this, new TSelectionEvent(SelectedIndex(), fGeneration));
}

bool TMyTab::event(QEvent* event) {
    if (event->type() != QEvent::Type(EVENT_UPDATESELECTION)) return QObject::event(event);
    const auto* selection = static_cast<TSelectionEvent*>(event);
    // A stale event is still reported as handled, but changes nothing. Guarded keeps an exception
    // from UpdateSelection out of Qt's event loop.
    if (selection->generation == fGeneration) Guarded([this, selection] { UpdateSelection(selection->index); });
    return true;
}

bool TMyTab::eventFilter(QObject* watched, QEvent* event) {
    // With an item selected, Delete acts like the Del button and the list never sees the key;
    // otherwise the key goes on to the list.
    if (watched == list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && SelectedIndex() >= 0) {
        DelClicked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TMyTab::Guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        ReportFailure(error.what(), true);
    } catch (...) {
        // Something thrown that is not a std::exception carries no readable text, so a fixed
        // message stands in.
        ReportFailure("ERROR: unexpected failure", true);
    }
}

TEntry TMaskedTab::LoadFile(const std::string& path) {
    TBitmapPtr bitmap = LoadPicture(path, CannotLoadText(path));
    if (!bitmap) return {};
    // The picture is the masked one: an image | mask file 16 pixels wide gives a picture of 8.
    TBitmapPtr masked = ImageMaskToMasked(bitmap);
    // The size is checked after the conversion because that is what gets stored: a file 24 pixels
    // wide is a multiple of 8, but a picture halved to 12 is refused.
    return Accepted(path, PictureRefusal(*masked)) ? masked : TEntry();
}

}  // namespace tavok
