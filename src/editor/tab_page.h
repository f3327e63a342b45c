#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <QEvent>
#include <QObject>

#include "core/bitmap.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace tavok {

class TFont;
class TSprite;
class TExtern;
class TImagePanel;

// What a list item carries: one entry of the document, shared with it and never copied. Two
// entries are equal only when they are the same object.
using TEntry = std::variant<std::monostate, TBitmapPtr, std::shared_ptr<TFont>, std::shared_ptr<TSprite>,
                            std::shared_ptr<TExtern>>;

// The entry as a T, or null when it holds something else or nothing.
template <class T>
std::shared_ptr<T> EntryAs(const TEntry& entry) {
    const auto* held = std::get_if<std::shared_ptr<T>>(&entry);
    return held ? *held : nullptr;
}

// Whether the entry holds no object.
bool IsNullEntry(const TEntry& entry);

// Whether the bitmap is masked: a pixel value of 16 or more stands for a transparent pixel.
bool IsMasked(const TBitmap& bitmap);

// "ERROR: Cannot load bitmap from the following file:\n" + path.
std::string CannotLoadText(const std::string& path);
// Why the archive cannot store the bitmap as a picture, or "" when it can: a picture is stored
// in columns of 8 pixels ("Bitmap width is not divisable by 8!") and a table entry describes its
// size.
std::string PictureRefusal(const TBitmap& bitmap);
// The picture of a file for a page, between the status texts "Loading and converting image..."
// and "Image loaded."; null when nothing reads it or its palette question was cancelled, which
// the message failure and the status "Error!" then say.
TBitmapPtr LoadPicture(const std::string& path, const std::string& failure);
// Says that what the user asked for failed: the message, and the status "Error!".
void ReportFailure(const std::string& message, bool serious = false);
// "ERROR: Cannot import bitmap from the following file:\n" + path + "\n\n" + refusal.
std::string CannotImportText(const std::string& path, const std::string& refusal);
// Whether refusal (why a page cannot take the file's picture) is empty; otherwise it is said
// in CannotImportText.
bool Accepted(const std::string& path, const std::string& refusal);
// A reason the game files cannot store the bitmap, with the bitmap's size: "The bitmap is 8 x
// 70000 pixels: " + reason + "."; "" for no reason.
std::string SizeRefusal(const TBitmap& bitmap, const std::string& reason);

// The index last chosen in "Select Masked Bitmap Format", preselected the next time; shared by
// every page that exports through the base page.
extern int LastMaskedExportFormat;

// The event a page posts to itself when its list selection changes: it is handled after the
// events already queued. The generation tells a stale event (the list was refilled since).
class TSelectionEvent : public QEvent {
public:
    TSelectionEvent(int index, unsigned generation);
    const int index;
    const unsigned generation;
};

// The frame every page shares, used as it is for the "Pics" page: the entry list with its six
// buttons on the left and the image view on the right, and all list editing.
class TMyTab : public QObject {
    Q_OBJECT
public:
    TMyTab();
    ~TMyTab() override;

    virtual void Hide();
    virtual void Show();
    virtual void SetBitmaps(const std::vector<TBitmapPtr>& bitmaps);
    virtual std::vector<TBitmapPtr> GetBitmaps();
    virtual void CreateListGadgets();
    virtual void CreatePicPanel();
    virtual void CreateGadgets(QWidget* parent);
    // The entry the file gives on this page, or a null entry (the reason shown).
    virtual TEntry LoadFile(const std::string& path);
    virtual void AcceptFile(const std::string& path);
    virtual void HandleExport(const TEntry& entry);
    // The entry that replaces old, or a null entry.
    virtual TEntry HandleReplace(const TEntry& old);
    virtual void UpdateVisualization(int index);
    virtual void UpdateSelection(int index);

    // The list's items and the entries they carry. Items come and go only through these (and
    // MoveListItem, which keeps an item as it is), so that each keeps its entry.
    int ItemCount() const;
    TEntry ItemEntry(int index) const;
    void AddItem(const std::string& text, const TEntry& entry);
    void SetItemEntry(int index, const TEntry& entry);
    void RemoveItem(int index);
    // Empties the list; a selection event posted before shows nothing afterwards.
    void ClearItems();
    // Nothing selected and no current item, without a selection event.
    void ClearSelection();
    // The selected index, -1 for none.
    int SelectedIndex() const;

    QWidget* basepanel = nullptr;
    QListWidget* list = nullptr;
    QPushButton* addbtn = nullptr;
    QPushButton* delbtn = nullptr;
    QPushButton* moveupbtn = nullptr;
    QPushButton* movedownbtn = nullptr;
    QPushButton* exportbtn = nullptr;
    QPushButton* replacebtn = nullptr;
    TImagePanel* picpanel = nullptr;
    std::string filter;
    std::string requestfiletitle;

public slots:
    void AddClicked();
    void DelClicked();
    void UpClicked();
    void DownClicked();
    void ExportClicked();
    void ReplaceClicked();

public:
    // Runs action, showing what it throws as a serious notice and the status "Error!": no
    // exception leaves a slot.
    static void Guarded(const std::function<void()>& action);

protected:
    // A page's hand-over from the document: nothing selected or shown (UpdateSelection with -1),
    // the list scrolled to its top and holding the entries in order, named prefix + their index
    // in 4 digits.
    template <class T>
    void FillItems(const std::string& prefix, const std::vector<std::shared_ptr<T>>& entries) {
        FillEntries(prefix, std::vector<TEntry>(entries.begin(), entries.end()));
    }
    void FillEntries(const std::string& prefix, const std::vector<TEntry>& entries);

    // A page's hand-back to the document: the items' entries in list order, each a T. An item
    // that holds none throws "Null " + kind + " at index " + its index + "\n\n(how did THAT happen?)".
    template <class T>
    std::vector<std::shared_ptr<T>> EntriesAs(const char* kind) const {
        std::vector<std::shared_ptr<T>> entries;
        entries.reserve(size_t(ItemCount()));
        for (int i = 0; i < ItemCount(); ++i) {
            std::shared_ptr<T> entry = EntryAs<T>(ItemEntry(i));
            if (!entry) ThrowNullEntry(kind, i);
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    [[noreturn]] static void ThrowNullEntry(const char* kind, int index);

    // The entry an export was asked for, as a T. When it holds none, the serious notice
    // "ERROR: Not " + what + "!\n\n(How did THAT happen?)" and null.
    template <class T>
    static std::shared_ptr<T> EntryToExport(const TEntry& entry, const char* what) {
        std::shared_ptr<T> held = EntryAs<T>(entry);
        if (!held) NotifyNotExportable(what);
        return held;
    }
    static void NotifyNotExportable(const char* what);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ListSelectionChanged();

private:
    void MoveSelected(int by);
    // Lists entries[from...] after the items there are, named prefix + their index.
    void AppendEntries(const QString& prefix, const std::vector<TEntry>& entries, size_t from);
    unsigned fGeneration = 0;
    std::unordered_map<const QListWidgetItem*, TEntry> fEntries;
};

// The "Masked Pics" page: an image|mask file becomes a masked picture.
class TMaskedTab : public TMyTab {
    Q_OBJECT
public:
    TEntry LoadFile(const std::string& path) override;
};

}  // namespace tavok
