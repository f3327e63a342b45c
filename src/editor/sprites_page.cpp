/*
 * Shows one sprite at a time with its picture, hitbox, offset and shift count, and moves sprites
 * in from image files and out to bitmaps. Typed text waits in its field, marked as modified, until
 * the focus leaves or a command calls CommitPendingEdits; both ways go through CheckField, which
 * writes the number into the sprite shown. Copying, pasting, exporting and replacing therefore
 * commit first. UpdateVisualization is the reverse path, from the sprite to the fields and labels.
 * Entries are shared sprite objects changed in place, and kFields ties each number field to its
 * widgets and its sprite value.
 */
#include "editor/sprites_page.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <charconv>
#include <optional>

#include "editor/anchors.h"
#include "editor/editor_state.h"
#include "editor/hitbox_editor.h"
#include "editor/image_panel.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "editor/status_text.h"
#include "imagefiles/bmp_file.h"
#include "project/conversions.h"

namespace tavok {

int LastSpriteExportFormat = 0;

namespace {

constexpr int kControlEdges = EDGE_LEFT | EDGE_BOTTOM;
constexpr uint8_t kTransparent = 16;
constexpr uint8_t kHitboxColour = 12;

const std::string kNotANumber = "You must enter a number between " + std::to_string(kMinSpriteValue) + " and " +
                                std::to_string(kMaxSpriteValue) + "!";
const char kShiftsWarning[] =
    "Warning:\n\nThe unmodified Id Engine only supports shift values 1, 2 and 4.\n"
    "The game might crash while loading this sprite.";
const char kKeepHitboxQuestion[] =
    "Do you wish to keep the current hitbox and offset settings?\n\n"
    "Selecting \"Yes\" keeps the old setting.\n"
    "Selecting \"No\" uses the hitbox from the new bitmap and resets the offset.\n"
    "Selecting \"Cancel\" aborts the operation and keeps the old sprite intact.";

// These values are the positions in kExportFormats, since HandleExport compares them with the
// index that Select returns; reorder both together.
enum TExportFormat { FORMAT_DROVAK = 0, FORMAT_TARQUIL = 1, FORMAT_PLAIN = 2 };
const std::vector<std::string> kExportFormats = {"Drovak (sprite + hitbox)", "Tarquil (sprite + mask + hitbox)",
                                                 "Plain (sprite only)"};

QString Number(int64_t value) { return QString::number(value); }

// Exactly the plain decimal forms of a sprite value: no blanks, no '+', no leading zeros, no
// "-0", nothing after the digits.
std::optional<int> FieldValue(const std::string& text) {
    int value = 0;
    // Printing the number again and comparing refuses what from_chars lets through: "007" reads as
    // 7 and prints as "7". Empty text and overflow already come back as errors, and "12a" leaves
    // end before the last character.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!IsSpriteValue(value) || std::to_string(value) != text) return std::nullopt;
    return value;
}

// Decides only whether CheckField warns; a value such as 3 is stored all the same.
bool IsSupportedShift(int shifts) { return shifts == 1 || shifts == 2 || shifts == 4; }

// A focus change to a popup, to the menu bar or to another window leaves the field the focus
// widget of its window: its value waits until the focus really moves on or a command commits it.
// (Checking then would also check again when the check's own box takes the focus.)
bool LeavesTheField(Qt::FocusReason reason) {
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

template <class Widget>
Widget* Placed(Widget* widget, const QRect& rect, const char* tooltip) {
    Anchor(widget, rect, kControlEdges);
    if (tooltip) widget->setToolTip(tooltip);
    return widget;
}

struct TBox {
    int xl, yl, xh, yh;
};

// The box, in global units, around the pixels that pass the test in the width columns of
// bitmap from column from on, relative to that column; none when no pixel passes.
template <class Test>
std::optional<TBox> BoxAround(const TBitmap& bitmap, int from, int width, Test test) {
    // The start values lie outside the columns and rows, so the first passing pixel sets all four
    // limits, and maxX stays -1 when none passes. With from at 64, passing pixels in columns 67 to
    // 90 give minX 3 and maxX 26, both inclusive.
    int minX = width, minY = bitmap.fHeight, maxX = -1, maxY = -1;
    for (int y = 0; y < bitmap.fHeight; ++y)
        for (int x = 0; x < width; ++x) {
            if (!test(bitmap.At(from + x, y))) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (maxX < 0) return std::nullopt;
    return TBox{PixelsToGlobal(minX), PixelsToGlobal(minY), PixelsToGlobal(maxX), PixelsToGlobal(maxY)};
}

// A sprite from an image file: image | mask | hitbox, image | hitbox, or a plain image. The
// hitbox comes from the hitbox part's pixels of colour 12, else from the image's pixels that are
// not wholly transparent, else it is the whole image.
TSpritePtr SpriteFromLayout(const TBitmapPtr& file) {
    // A file 96 wide has its hitbox part from column 64 as image, mask and hitbox, or from column
    // 48 as image and hitbox; the three-part test comes first. -1 means there is no such part.
    const int hitboxPart = IsTarquilSpriteLayout(file)  ? 2 * (file->fWidth / 3)
                           : IsDrovakSpriteLayout(file) ? file->fWidth / 2
                                                        : -1;
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = SpriteLayoutToMasked(file);
    const TBitmap& bm = *sprite->bm;
    std::optional<TBox> box;
    if (hitboxPart >= 0) box = BoxAround(*file, hitboxPart, bm.fWidth, [](uint8_t p) { return p == kHitboxColour; });
    if (!box) box = BoxAround(bm, 0, bm.fWidth, [](uint8_t p) { return p != kTransparent; });
    if (!box) box = TBox{0, 0, PixelsToGlobal(bm.fWidth), PixelsToGlobal(bm.fHeight)};
    sprite->xl = box->xl, sprite->yl = box->yl, sprite->xh = box->xh, sprite->yh = box->yh;
    sprite->shifts = 1;
    return sprite;
}

// Leaves offset, shifts and protection alone, so copy and paste carry just the four edges.
void CopyHitbox(const TSprite& from, TSprite& to) {
    to.xl = from.xl, to.yl = from.yl, to.xh = from.xh, to.yh = from.yh;
}

}  // namespace

// One number field: where it stands (its top distance above the page's bottom edge), its
// caption and the sprite value it edits.
struct TSpritesTab::TField {
    QLineEdit* TSpritesTab::*edit;
    QLabel* TSpritesTab::*caption;
    int TSprite::*value;
    const char* text;
    // With above at 50, a page 400 high puts the field at y 350. The caption ends at x, where the
    // field begins.
    int captionWidth, x, above;
    const char* tooltip;
};

// CommitPendingEdits checks the fields in this order, so it is also the order of their message
// boxes. A new row is created, shown, enabled and committed with the rest; a label that depends on
// its value needs a line in CheckField too.
const TSpritesTab::TField TSpritesTab::kFields[] = {
    {&TSpritesTab::editxl, &TSpritesTab::labelxl, &TSprite::xl, "xl:", 20, 205, 50,
     "Left edge of hitbox, in global units"},
    {&TSpritesTab::edityl, &TSpritesTab::labelyl, &TSprite::yl, "yl:", 20, 275, 50,
     "Top edge of hitbox, in global units"},
    {&TSpritesTab::editxh, &TSpritesTab::labelxh, &TSprite::xh, "xh:", 20, 345, 50,
     "Right edge of hitbox, in global units"},
    {&TSpritesTab::edityh, &TSpritesTab::labelyh, &TSprite::yh, "yh:", 20, 415, 50,
     "Bottom edge of hitbox, in global units"},
    {&TSpritesTab::editxoff, &TSpritesTab::labelxoff, &TSprite::xoff, "xoff:", 25, 215, 25,
     "X offset of sprite image, in global units"},
    {&TSpritesTab::edityoff, &TSpritesTab::labelyoff, &TSprite::yoff, "yoff:", 25, 300, 25,
     "Y offset of sprite image, in global units"},
    {&TSpritesTab::editshifts, &TSpritesTab::labelshifts, &TSprite::shifts, "shifts:", 40, 415, 25,
     "Game loads this many (shifted) copies into memory"},
};

TSpritesTab::TSpritesTab() { requestfiletitle = "Add Sprite..."; }

TSpritesTab::~TSpritesTab() = default;

// Needs basepanel at its starting size, because positions are computed from it once and then
// handed to Anchor. Until this has run there are no fields, which CommitPendingEdits tells from
// editxl.
void TSpritesTab::CreatePicPanel() {
    const int cw = basepanel->width(), ch = basepanel->height();
    picpanel = TImagePanel::Create(190, 5, cw - 195, ch - 60, basepanel, 0, QString());
    for (const TField& field : kFields) {
        const int y = ch - field.above;
        QLineEdit* edit = this->*field.edit = Placed(new QLineEdit(basepanel), {field.x, y, 50, 20}, field.tooltip);
        edit->installEventFilter(this);
        edit->setAcceptDrops(false);  // a dropped file goes to the window, which hands it to the page
        QLabel* caption = this->*field.caption = new QLabel(field.text, basepanel);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Placed(caption, {field.x - field.captionWidth, y + 3, field.captionWidth, 17}, nullptr);
    }
    labelmidx = Placed(new QLabel("midx:", basepanel), {540, ch - 22, 70, 17},
                       "Middle of the hitbox, in global units\n(position that touches the floor/ceiling)");
    labelmem = Placed(new QLabel("mem:", basepanel), {615, ch - 22, 80, 17},
                      "Memory taken up by this sprite in the game, in bytes");
    hitboxbtn = Placed(new QPushButton("Select Hitbox...", basepanel), {470, ch - 50, 90, 20},
                       "Edit the hitbox in the Hitbox Editor");
    copyhitboxbtn = Placed(new QPushButton("Copy", basepanel), {565, ch - 50, 40, 20},
                           "Copy hitbox values (xl,yl,xh,yh)");
    pastehitboxbtn = Placed(new QPushButton("Paste", basepanel), {610, ch - 50, 40, 20},
                            "Paste hitbox values (xl,yl,xh,yh)");
    protectbox = Placed(new QCheckBox("protect", basepanel), {470, ch - 25, 60, 20},
                        "Do not perform any optimizations on this sprite\n(for the score box sprite)");
    connect(hitboxbtn, &QPushButton::clicked, this, &TSpritesTab::HitboxClicked);
    connect(copyhitboxbtn, &QPushButton::clicked, this, &TSpritesTab::CopyClicked);
    connect(pastehitboxbtn, &QPushButton::clicked, this, &TSpritesTab::PasteClicked);
    // clicked comes from the user only, not from setChecked, so showing a sprite does not write
    // its protection back.
    connect(protectbox, &QCheckBox::clicked, this, &TSpritesTab::ProtectClicked);
}

void TSpritesTab::SetSprites(const std::vector<TSpritePtr>& sprites) {
    FillItems("SPRITE", sprites);
}

bool TSpritesTab::HasSprites() const { return ItemCount() > 0; }

int TSpritesTab::HasProtectedSprites() const {
    for (int i = 0; i < ItemCount(); ++i)
        if (TSpritePtr sprite = EntryAs<TSprite>(ItemEntry(i)); sprite && sprite->protected_ != 0) return 1;
    return 0;
}

std::vector<TSpritePtr> TSpritesTab::GetSprites() {
    return EntriesAs<TSprite>("sprite");
}

void TSpritesTab::UpdateMidX() {
    QString text = "midx: ";
    // Taking the distance in 64 bits keeps the subtraction from overflowing an int. xl 100 and xh
    // 201 give 100 + 101 / 2 = 150; the division truncates toward zero, so xl 10 and xh 5 give 8.
    if (currentsprite) text += Number(currentsprite->xl + (int64_t(currentsprite->xh) - currentsprite->xl) / 2);
    labelmidx->setText(text);
}

void TSpritesTab::UpdateMem() {
    labelmem->setText(currentsprite ? "mem: " + Number(currentsprite->GetSize()) : QString("mem: "));
}

// Commits before currentsprite changes, since CheckField writes to currentsprite and a value typed
// for the old sprite would otherwise land in the new one. An index without a sprite clears the
// picture and the texts and disables the controls.
void TSpritesTab::UpdateVisualization(int index) {
    CommitPendingEdits();
    TSpritePtr sprite = EntryAs<TSprite>(ItemEntry(index));
    if (picpanel) picpanel->SetBitmap(sprite ? sprite->bm : nullptr);
    currentsprite = sprite;
    // The texts first: a field that loses the focus when it is disabled then holds nothing typed.
    ShowFields(sprite.get());
    protectbox->setChecked(sprite && sprite->protected_ != 0);
    EnableControls(sprite != nullptr);
    UpdateMidX();
    UpdateMem();
}

void TSpritesTab::ShowFields(const TSprite* sprite) {
    // setText also clears the field's modified flag, so a value merely shown is not taken for a
    // typed one.
    for (const TField& field : kFields) (this->*field.edit)->setText(sprite ? Number(sprite->*field.value) : QString());
}

void TSpritesTab::EnableControls(bool spriteShown) {
    for (const TField& field : kFields) (this->*field.edit)->setEnabled(spriteShown);
    hitboxbtn->setEnabled(spriteShown);
    copyhitboxbtn->setEnabled(spriteShown);
    pastehitboxbtn->setEnabled(spriteShown && copiedhitbox);
    protectbox->setEnabled(spriteShown);
}

const TSpritesTab::TField* TSpritesTab::FieldOf(const QObject* source) const {
    // Null is refused first because it would match an edit pointer that is still null.
    if (!source) return nullptr;
    for (const TField& field : kFields)
        if (this->*field.edit == source) return &field;
    return nullptr;
}

bool TSpritesTab::LostFocus(QObject* source) {
    const TField* field = FieldOf(source);
    if (!field) return false;
    CheckField(*field);
    return true;
}

// The value goes to the sprite shown when the check starts, whatever a message box's own event
// loop shows meanwhile.
bool TSpritesTab::CheckField(const TField& field) {
    // While the flag is set, eventFilter and CommitPendingEdits start no second check when a
    // message box takes the focus or its event loop shows another sprite. The rollback resets it
    // on each way out, exceptions included.
    QScopedValueRollback<bool> checking(fChecking, true);
    QLineEdit* edit = this->*field.edit;
    const TSpritePtr sprite = currentsprite;
    const std::optional<int> value = FieldValue(FromQString(edit->text()));
    // Cleared whatever the outcome, so the same text is not checked again at the next focus change
    // or commit.
    edit->setModified(false);
    if (!value) {
        Prompts::Current().Notify(kNotANumber, false);
        // The old value goes back only while the same sprite is shown; otherwise the field already
        // holds another sprite's number.
        if (sprite && sprite == currentsprite) edit->setText(Number(sprite.get()->*field.value));
    } else {
        if (field.value == &TSprite::shifts && !IsSupportedShift(*value)) Prompts::Current().Notify(kShiftsWarning, false);
        if (sprite) {
            if (sprite.get()->*field.value != *value) UnsavedChanges = true;
            sprite.get()->*field.value = *value;
        }
    }
    if (field.value == &TSprite::xl || field.value == &TSprite::xh) UpdateMidX();
    if (field.value == &TSprite::shifts) UpdateMem();
    return value.has_value();
}

bool TSpritesTab::CommitPendingEdits() {
    // A running check counts as success, so calls from inside a message box's event loop do
    // nothing; the same holds before the fields exist.
    if (fChecking || !editxl) return true;
    bool accepted = true;
    // CheckField stands left of && so that the remaining fields are checked even after one is
    // refused.
    for (const TField& field : kFields)
        if ((this->*field.edit)->isModified()) accepted = CheckField(field) && accepted;
    return accepted;
}

bool TSpritesTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (const TField* field = FieldOf(watched)) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (!fChecking && LeavesTheField(reason) && (this->*field->edit)->isModified())
                Guarded([this, watched] { LostFocus(watched); });
            // False lets the line edit handle its own loss of focus too.
            return false;
        }
    }
    return TMyTab::eventFilter(watched, event);
}

TSpritePtr TSpritesTab::SelectedSprite() const { return EntryAs<TSprite>(ItemEntry(SelectedIndex())); }

void TSpritesTab::HitboxClicked() {
    Guarded([this] {
        // The result is not needed: a refused text leaves the sprite's previous value, with which
        // the command goes on.
        CommitPendingEdits();
        TSpritePtr sprite = SelectedSprite();
        if (sprite && ShowHitboxEditor(sprite)) UpdateVisualization(SelectedIndex());
    });
}

void TSpritesTab::CopyClicked() {
    Guarded([this] {
        CommitPendingEdits();
        TSpritePtr sprite = SelectedSprite();
        if (!sprite) return;
        if (!copiedhitbox) {
            copiedhitbox = std::make_shared<TSprite>();
            pastehitboxbtn->setEnabled(true);
        }
        CopyHitbox(*sprite, *copiedhitbox);
    });
}

void TSpritesTab::PasteClicked() {
    Guarded([this] {
        CommitPendingEdits();
        TSpritePtr sprite = SelectedSprite();
        if (!sprite || !copiedhitbox) return;
        UnsavedChanges = true;
        CopyHitbox(*copiedhitbox, *sprite);
        // Brings the pasted edges into the fields and midx; typed text was committed at the start,
        // so none overwrites them.
        UpdateVisualization(SelectedIndex());
    });
}

void TSpritesTab::ProtectClicked(bool checked) {
    if (TSpritePtr sprite = SelectedSprite()) sprite->protected_ = checked ? 1 : 0;
}

TEntry TSpritesTab::LoadFile(const std::string& path) {
    // The whole file's width is checked: each part of a layout is then a multiple of 8 wide, too.
    TBitmapPtr bitmap = EntryAs<TBitmap>(TMyTab::LoadFile(path));
    if (!bitmap) return {};
    TSpritePtr sprite = SpriteFromLayout(bitmap);
    // A refusal yields an empty entry, which makes HandleReplace stop without touching the old
    // sprite.
    return Accepted(path, SizeRefusal(*bitmap, sprite->TableRefusal())) ? sprite : TEntry();
}

void TSpritesTab::HandleExport(const TEntry& entry) {
    TSpritePtr sprite = EntryToExport<TSprite>(entry, "a sprite");
    if (!sprite) return;
    // The sprite may be the one being edited, and its hitbox is part of two of the formats.
    CommitPendingEdits();
    const int format = Prompts::Current().Select("Select Sprite Bitmap Format", kExportFormats, LastSpriteExportFormat);
    // Cancelling gives -1, which matches no format below: bitmap becomes null and the export ends
    // before a path is asked for.
    if (format >= 0) LastSpriteExportFormat = format;
    TBitmapPtr bitmap = format == FORMAT_DROVAK    ? sprite->GetDrovakBitmap()
                        : format == FORMAT_TARQUIL ? sprite->GetTarquilBitmap()
                        : format == FORMAT_PLAIN   ? sprite->bm
                                                   : nullptr;
    if (!bitmap) return;
    const std::string path = Prompts::Current().SaveFile("Export Sprite...", "Bitmap files:bmp");
    if (!path.empty()) SaveBMP(bitmap, path, 4, true, false);
}

TEntry TSpritesTab::HandleReplace(const TEntry& old) {
    // The "Yes" branch keeps the old settings, so typed ones must be in the sprite by then.
    CommitPendingEdits();
    const std::string path = Prompts::Current().OpenFile(requestfiletitle, filter);
    if (path.empty()) return {};
    TSpritePtr fresh = EntryAs<TSprite>(LoadFile(path));
    if (!fresh) return {};
    TSpritePtr kept = EntryAs<TSprite>(old);
    if (!kept) return fresh;
    switch (Prompts::Current().Proceed(kKeepHitboxQuestion, false)) {
        case 1:
            // Swaps the picture inside the old object: hitbox, offset, shifts and protection stay,
            // and other holders of the pointer see the new image.
            kept->bm = fresh->bm;
            UnsavedChanges = true;
            return kept;
        // "No" also drops the old shifts: the new sprite starts with 1 from SpriteFromLayout.
        case 0: return fresh;
        default: return {};
    }
}

void TSpritesTab::Optimize(bool full) {
    std::vector<TSpritePtr> sprites;
    // An entry without a sprite goes in as null, which keeps positions equal to item indices. The
    // vector is local, so only changes made inside the shared sprites reach the page.
    for (int i = 0; i < ItemCount(); ++i) sprites.push_back(EntryAs<TSprite>(ItemEntry(i)));
    const TSpriteOptimizationResult result = OptimizeSprites(
        sprites, full, [](int index) { SetStatusText("Optimizing sprite " + std::to_string(index) + "..."); });
    if (result.modified > 0) UnsavedChanges = true;
    UpdateVisualization(SelectedIndex());
    SetStatusText("Sprite optimization done!");
    Prompts::Current().Notify("Sprite optimization reduced total sprite data by " + std::to_string(result.gained) +
                                  " byte(s)\nand modified " + std::to_string(result.modified) + " sprite(s).",
                              false);
}

}  // namespace tavok
