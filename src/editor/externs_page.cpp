/*
 * Shows extern chunks by kind and lets the user change their kind and definition name.
 * UpdateVisualization fills the controls for the selected item and hands over to ShowView, which
 * turns the bytes into text for the text area or a picture for the image view. The free functions
 * above the class do the decoding without touching any widget. Edits come back through
 * KindSelected and DefinitionNameLeft, which write into the shared extern object and set
 * UnsavedChanges. While the controls are being filled, fShowing keeps focus changes from counting
 * as edits, and currentextern remembers whose name the field holds.
 */
#include "editor/externs_page.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

#include "archive/graphics_reader.h"
#include "core/memory_stream.h"
#include "core/string_util.h"
#include "editor/anchors.h"
#include "editor/dialogs.h"
#include "editor/editor_state.h"
#include "editor/image_panel.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "editor/status_text.h"
#include "imagefiles/bmp_file.h"
#include "platform/file_system.h"
#include "platform/write_target.h"
#include "project/conversions.h"

namespace tavok {

namespace {

constexpr size_t kHexLineBytes = 16;
// 8 offset digits, 1 for the bar, 16 times 3 for the bytes and 2 for the middle bar: 59.
// AppendHexLine pads to this width and HexDump reserves by it, so a change of the line's layout
// has to change this number too.
constexpr size_t kHexBytesColumns = 59;  // offset, "|" and the bytes of a full line
constexpr char kHexDigits[] = "0123456789ABCDEF";

const char kTerminatorViewError[] = "An error occurred while trying to convert the TERMINATOR chunk into a bitmap.";
const char kDemoViewError[] = "An error occurred while trying to list the instructions of the DEMO chunk.";
const char kTerminatorLoadError[] = "An error occurred while converting the bitmap into a \"TERMINATOR\" chunk.\n";
const char kEndOfUsedDemo[] = "\n\nEND OF USED DEMO DATA\n";

const char* const kDirections[] = {"up & left", "up",          "up & right", "left",        "none",
                                   "right",     "down & left", "down",       "down & right"};
const char* const kButtons[] = {"none", "button0 (jump)", "button1 (pogo)", "both buttons (fire)"};

// The message, followed by "\n\n" and the reason when there is one.
std::string WithReason(const std::string& message, const char* reason) {
    return reason && *reason ? message + "\n\n" + reason : message;
}

std::shared_ptr<TMemoryStream> ReadOnlyStream(const std::vector<uint8_t>& data) {
    return CreateReadOnlyMemoryStream(std::make_shared<TBytes>(data));
}

bool IsTextData(const std::vector<uint8_t>& data) {
    auto stream = ReadOnlyStream(data);
    return IsTextStream(*stream) != 0;
}

// Whether the data decodes as a TERMINATOR picture.
bool DecodesAsTerminator(const TExternPtr& ext) {
    // Both ways of failing, a null picture and an exception, become a plain false, so KindRefusal
    // can answer with its own message.
    try {
        return TerminatorToBitmap(ext) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

// The kind a file of these bytes is taken for: its bytes tell a text, its name (without folder
// and extension) a demo or a text-mode screen.
uint8_t GuessedKind(const std::vector<uint8_t>& data, std::string stem) {
    // The bytes win over the name: a text in a file called demo1.txt is a text, not a demo.
    if (IsTextData(data)) return EXTERN_TEXT;
    // The character goes through unsigned char because toupper is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (stem.find("DEMO") != std::string::npos) return EXTERN_DEMO;
    if (stem.find("ANSI") != std::string::npos) return EXTERN_B800TEXT;
    return EXTERN_MISC;
}

std::string Direction(uint8_t input) {
    // Bits 0 and 1 choose the row of kDirections and bits 2 and 3 the column. Input $06 has row 2
    // and column 1, index 1 + 3 * 2 = 7, "down"; input $05 gives index 4, "none". Two 2-bit
    // numbers can reach index 12, hence the check against 8 before the table is read.
    const int index = ((input >> 2) & 3) + 3 * (input & 3);
    return index <= 8 ? kDirections[index] : "UNKNOWN value " + std::to_string(index);
}

void AppendDemoPair(std::string& text, uint8_t frames, uint8_t input) {
    text += "\n\tfor " + std::to_string(frames) + " frames: $" + HexString(input, 2);
    text += "\n\t\tdirection: " + Direction(input);
    text += "\n\t\tbuttons:   ";
    // The mask keeps the index inside the four names; bits 6 and 7 show up only in the hex value
    // of the pair.
    text += kButtons[(input >> 4) & 3];
}

void AppendHexLine(std::string& out, const uint8_t* bytes, size_t count, size_t offset) {
    const size_t start = out.size();
    out += HexString(int64_t(offset), 8);
    out += '|';
    for (size_t i = 0; i < count; ++i) {
        out += ' ';
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 15];
        if (i == 7) out += " |";
    }
    // Counts from the start of this line, since out already holds the earlier ones. A line of 4
    // bytes has 8 + 1 + 12 = 21 characters and gets 38 blanks. The count must not exceed 16, or
    // the unsigned subtraction would wrap to a huge number.
    out.append(kHexBytesColumns - (out.size() - start), ' ');
    out += " | ";
    for (size_t i = 0; i < count; ++i) out += bytes[i] >= 32 && bytes[i] <= 127 ? char(bytes[i]) : '.';
}

// The standard monospaced font; where the one it names is not fixed pitch for Qt (fontconfig may
// answer "monospace" with a font it does not call mono), the first family that is.
QFont FixedPitchFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch()) return font;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family)) continue;
        font.setFamily(family);
        // Asks again with the family set, because QFontInfo tells of the font really matched, not
        // the one requested. When no family passes, the last one tried stays in the font.
        if (QFontInfo(font).fixedPitch()) break;
    }
    return font;
}

// The box keeps its fixed size: its font shrinks until the longest item fits the text field.
void FitItems(QComboBox* box) {
    // The room is taken from the style for the box's present size and the widths from its present
    // items, so the box must be filled and placed before this is called.
    QStyleOptionComboBox option;
    option.initFrom(box);
    const int room =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    QFont font = box->font();
    // Holds the font by reference, so each call measures at the size the loop below has reached.
    // The loop goes down in half points and ends at 6 points even if an item is still too wide.
    const auto widest = [box, &font] {
        int width = 0;
        for (int i = 0; i < box->count(); ++i)
            width = std::max(width, QFontMetrics(font).horizontalAdvance(box->itemText(i)));
        return width;
    };
    while (font.pointSizeF() > 6 && widest() > room) font.setPointSizeF(font.pointSizeF() - 0.5);
    box->setFont(font);
}

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

std::string HexDump(const std::vector<uint8_t>& data) {
    std::string out;
    // A full line takes 59 + 3 + 16 characters and a line break, 79 in all; the line count is
    // rounded up, so the string does not have to grow on the way.
    out.reserve((data.size() / kHexLineBytes + 1) * (kHexBytesColumns + 3 + kHexLineBytes + 1));
    for (size_t offset = 0; offset < data.size(); offset += kHexLineBytes) {
        if (offset > 0) out += '\n';
        AppendHexLine(out, data.data() + offset, std::min(kHexLineBytes, data.size() - offset), offset);
    }
    return out;
}

std::string TextLines(const std::vector<uint8_t>& data) {
    std::string text;
    text.reserve(data.size());
    size_t pos = 0;
    while (pos < data.size()) {
        // The break is written before a line, not after it, and only once there is text. That is
        // why leading empty lines vanish and a final line end adds nothing: the bytes of
        // "\n\nA\r\nB\n" give "A\nB", while an empty line between A and B is kept.
        if (!text.empty()) text += '\n';
        while (pos < data.size()) {
            const uint8_t byte = data[pos++];
            if (byte == 10 || byte == 0) break;
            if (byte != 13) text += char(byte);
        }
    }
    return text;
}

TDemoListing ListDemo(const std::vector<uint8_t>& data) {
    TDemoListing listing;
    auto stream = ReadOnlyStream(data);
    // Running out of data is an expected end here: the exception is turned into listing.error and
    // the text gathered so far is kept for the caller to show.
    try {
        const int map = stream->ReadShort();
        uint16_t used = stream->ReadShort();
        // The subtraction of the 4 header bytes is reached only after both shorts were read, so
        // shorter data ends in the catch block instead of wrapping the unsigned size.
        listing.text = "Demo for map number " + std::to_string(map) + " (" + std::to_string(used) +
                       " bytes of demo data used, " + std::to_string(data.size() - 4) + " bytes total)";
        while (!stream->Eof()) {
            const uint8_t frames = stream->ReadByte();
            const uint8_t input = stream->ReadByte();
            AppendDemoPair(listing.text, frames, input);
            // Counts down the bytes in use by pairs, and the marker follows the pair that brings
            // the count to exactly 0: with 4 bytes in use it comes after the second pair. Listing
            // goes on to the end of the data. An odd count passes 0 by wrapping and gives no
            // marker.
            used = uint16_t(used - 2);
            if (used == 0) listing.text += kEndOfUsedDemo;
        }
    } catch (const TStreamException& error) {
        listing.error = error.what();
    }
    return listing;
}

TScreenData FindScreenData(const std::vector<uint8_t>& data) {
    static const uint8_t kBsaveHeader[] = {0xFD, 0x00, 0xB8, 0x00, 0x00};
    // Limits the offsets so that the 5 header bytes and the 2 length bytes can be read at each: 9
    // bytes of data allow offsets 0 and 1, and 7 or fewer allow none.
    const size_t searched = data.size() > 7 ? std::min<size_t>(data.size() - 7, 5) : 0;
    for (size_t i = 0; i < searched; ++i) {
        if (!std::equal(std::begin(kBsaveHeader), std::end(kBsaveHeader), data.begin() + ptrdiff_t(i))) continue;
        // The length is stored low byte first: A0 0F is 0x0FA0, 4000 bytes. It is capped at one
        // screen because ScreenMemory copies that many bytes into an array of fixed size.
        const size_t length = size_t(data[i + 5]) | size_t(data[i + 6]) << 8;
        return {i + 7, std::min<size_t>(length, TDosScreen::kMemorySize)};
    }
    return {};
}

std::array<uint8_t, TDosScreen::kMemorySize> ScreenMemory(const std::vector<uint8_t>& data) {
    std::array<uint8_t, TDosScreen::kMemorySize> memory{};
    const TScreenData screen = FindScreenData(data);
    // Without this test a start at or past the end would make the subtraction wrap. Empty data
    // fails it as well, with 0 < 0, and leaves the memory all zeros.
    if (screen.start < data.size()) {
        const size_t count = std::min(screen.size, data.size() - screen.start);
        std::copy_n(data.begin() + ptrdiff_t(screen.start), count, memory.begin());
    }
    return memory;
}

TExternsTab::TExternsTab() {
    requestfiletitle = "Add Extern...";
}

void TExternsTab::CreatePicPanel() {
    // Comes first because the lines below place picpanel, which the base class provides.
    TMyTab::CreatePicPanel();
    const int W = basepanel->width(), H = basepanel->height();
    // The text area and the image view share this one rectangle; ShowText and ShowPicture each
    // hide the other before showing their own.
    const QRect view(190, 5, W - 195, H - 35);
    picpanel->SetShape(view.x(), view.y(), view.width(), view.height());

    textview = new QPlainTextEdit(basepanel);
    textview->setReadOnly(true);
    textview->setLineWrapMode(QPlainTextEdit::NoWrap);
    textview->setFont(FixedPitchFont());
    // A file dropped on the page's fields goes to the window, which hands it to the page.
    textview->setAcceptDrops(false);
    textview->viewport()->setAcceptDrops(false);
    Anchor(textview, view, EDGE_ALL);
    textview->hide();

    kindbox = new QComboBox(basepanel);
    // The names go in unsorted, since the position in the box is used as the kind's number, both
    // by KindSelected and by setCurrentIndex.
    for (const std::string& name : TExtern::KindNames()) kindbox->addItem(ToQString(name));
    Anchor(kindbox, QRect(190, H - 25, 100, 20), EDGE_LEFT | EDGE_BOTTOM);
    FitItems(kindbox);
    kindbox->setEnabled(false);
    // The activated signal comes from the user's choice only, so the setCurrentIndex calls in
    // UpdateVisualization and FallBackToMisc do not run KindSelected.
    connect(kindbox, &QComboBox::activated, this, [this](int kind) { Guarded([this, kind] { KindSelected(kind); }); });

    defnameedit = new QLineEdit(basepanel);
    Anchor(defnameedit, QRect(300, H - 25, W - 305, 20), EDGE_LEFT | EDGE_RIGHT | EDGE_BOTTOM);
    defnameedit->setEnabled(false);
    defnameedit->setAcceptDrops(false);
    defnameedit->installEventFilter(this);
}

TEntry TExternsTab::LoadFile(const std::string& path) {
    SetStatusText("Loading and converting file...");
    if (GetFileType(path) != FILETYPE_FILE) {
        ReportFailure("ERROR: not a file:\n" + path);
        return {};
    }
    const std::string stem = std::filesystem::path(path).stem().string();
    TExternPtr ext;
    // Whether the file is an image is decided by trying to load it; a null bitmap sends it on to
    // the raw branch, where its bytes are taken as they are.
    if (TBitmapPtr bitmap = LoadBitmapChecked(path, TPixelValues::ByIndex)) {
        // The picture is checked before it is converted. A refusal, an exception and a null result
        // all leave ext empty and meet in the one report below, with the reason added if there is
        // one.
        std::string refusal = SizeRefusal(*bitmap, TerminatorRefusal(*bitmap));
        if (refusal.empty()) {
            try {
                ext = BitmapToTerminator(bitmap);
            } catch (const std::exception& error) {
                refusal = error.what();
            }
        }
        if (!ext) {
            ReportFailure(WithReason(kTerminatorLoadError + path, refusal.c_str()));
            return {};
        }
    } else {
        std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
        if (!bytes) {
            ReportFailure("ERROR: Cannot read the following file:\n" + path);
            return {};
        }
        ext = std::make_shared<TExtern>();
        ext->data = std::move(*bytes);
        // Guesses from ext->data, as the bytes were moved out of the optional on the line before.
        ext->kind = GuessedKind(ext->data, stem);
    }
    ext->defname = SanitizeName(stem);
    SetStatusText("Done.");
    return ext;
}

void TExternsTab::HandleExport(const TEntry& entry) {
    TExternPtr ext = EntryToExport<TExtern>(entry, "an EXTERN chunk");
    if (!ext) return;
    if (ext->kind == EXTERN_TERMINATOR) {
        TBitmapPtr picture;
        try {
            picture = TerminatorToBitmap(ext);
        } catch (const std::exception& error) {
            Prompts::Current().Notify(WithReason(kTerminatorViewError, error.what()), false);
        }
        // A picture ends the export here even when the user cancels the file dialog. Only a
        // TERMINATOR extern that gave no picture goes on to the raw export below.
        if (picture) {
            const std::string path = Prompts::Current().SaveFile("Export Terminator Bitmap...", "Bitmap files:bmp");
            if (!path.empty()) SaveBMP(picture, path, 1, false, false);
            return;
        }
    }
    const std::string path = Prompts::Current().SaveFile("Export Extern...", "");
    if (path.empty()) return;
    // A file that cannot be created or filled is an error to report, as for every other export.
    TStreamPtr file = OpenWriteTarget(path);
    file->WriteBytes(ext->data.data(), int64_t(ext->data.size()));
    CloseWriteTarget(*file);
}

void TExternsTab::UpdateVisualization(int index) {
    // Stays true for the whole method, notices shown by ShowView included, and is put back on
    // every way out, also by an exception. Disabling or hiding a control can take the focus away,
    // and eventFilter would otherwise take that for the end of a name edit.
    QScopedValueRollback<bool> showing(fShowing, true);
    TExternPtr ext = EntryAs<TExtern>(ItemEntry(index));
    if (!ext) {
        textview->hide();
        textview->clear();
        picpanel->SetPixmap(nullptr);
        picpanel->Hide();
        defnameedit->clear();
        defnameedit->setEnabled(false);
        kindbox->setCurrentIndex(-1);
        kindbox->setEnabled(false);
        currentextern = nullptr;
        return;
    }
    defnameedit->setEnabled(true);
    kindbox->setEnabled(true);
    // A kind beyond the names in the box shows no choice at all; ShowView still displays such an
    // extern, as a hex dump.
    kindbox->setCurrentIndex(ext->kind < kindbox->count() ? ext->kind : -1);
    // Setting the text from code clears the field's modified flag, so CommitPendingEdits does
    // nothing until the user types.
    defnameedit->setText(ToQString(ext->defname));
    ShowView(ext);
    // Set after the view is built, so during ShowView it still names the extern shown before.
    currentextern = ext;
}

void TExternsTab::ShowView(const TExternPtr& shown) {
    switch (shown->kind) {
    case EXTERN_TERMINATOR: ShowTerminator(shown); break;
    case EXTERN_B800TEXT: ShowScreen(*shown); break;
    case EXTERN_TEXT: ShowText(TextLines(shown->data)); break;
    case EXTERN_DEMO: ShowDemo(*shown); break;
    default: ShowText(HexDump(shown->data)); break;
    }
}

void TExternsTab::ShowText(const std::string& text) {
    picpanel->Hide();
    picpanel->SetPixmap(nullptr);
    textview->setPlainText(Latin1(text));
    textview->show();
}

void TExternsTab::ShowPicture(TPixmapPtr pixmap) {
    textview->hide();
    textview->clear();
    picpanel->SetPixmap(std::move(pixmap));
    picpanel->Show();
}

void TExternsTab::ShowTerminator(const TExternPtr& shown) {
    TBitmapPtr picture;
    try {
        picture = TerminatorToBitmap(shown);
    } catch (const std::exception& error) {
        // Empties the view before the notice opens, so the previous item's picture does not stand
        // behind the message. The fallback after it changes the kind but draws nothing: the hex
        // dump appears the next time the item is shown.
        ShowPicture(nullptr);
        Prompts::Current().Notify(WithReason(kTerminatorViewError, error.what()), false);
        FallBackToMisc(*shown);
        return;
    }
    ShowPicture(picture ? picture->ToPixmap(1) : nullptr);
}

void TExternsTab::ShowDemo(TExtern& shown) {
    const TDemoListing listing = ListDemo(shown.data);
    // The listing is shown before the error is looked at, so the user sees how far the data could
    // be read while the notice is open.
    ShowText(listing.text);
    if (!listing.error) return;
    Prompts::Current().Notify(WithReason(kDemoViewError, listing.error->c_str()), false);
    FallBackToMisc(shown);
}

void TExternsTab::ShowScreen(const TExtern& shown) {
    TDosScreen screen;
    // The memory has to be filled before CreateScreenImage is called, since the picture is drawn
    // from it; ScreenImage is read only after that.
    screen.RawMemory = ScreenMemory(shown.data);
    screen.CreateScreenImage();
    ShowPicture(QImageToPixmap(screen.ScreenImage->Frame(0)));
}

// A view that fails makes the extern a MISC one, so that it is shown as a hex dump from then on;
// that is no edit of the user's.
void TExternsTab::FallBackToMisc(TExtern& shown) {
    shown.kind = EXTERN_MISC;
    kindbox->setCurrentIndex(EXTERN_MISC);
}

void TExternsTab::SetExterns(const std::vector<TExternPtr>& externs) {
    FillItems("EXTERN", externs);
}

std::vector<TExternPtr> TExternsTab::GetExterns() {
    CommitPendingEdits();
    return EntriesAs<TExtern>("extern");
}

void TExternsTab::CommitPendingEdits() {
    // The null test covers a call made before CreatePicPanel has built the field. Once a name is
    // taken, DefinitionNameLeft sets the text again, which clears the modified flag, so a second
    // call changes nothing.
    if (defnameedit && defnameedit->isModified()) DefinitionNameLeft();
}

std::string TExternsTab::KindRefusal(const TExternPtr& ext, int kind) {
    switch (kind) {
    case EXTERN_TERMINATOR:
        return DecodesAsTerminator(ext) ? "" : "The chunk is not a valid TERMINATOR chunk!";
    case EXTERN_DEMO:
        // ListDemo reads a header of two shorts and then pairs of bytes, so data that ends cleanly
        // has at least 4 bytes and an even count: 4 or 10 pass, 2 or 7 do not.
        return ext->data.size() >= 4 && ext->data.size() % 2 == 0 ? "" : "The chunk is not a valid DEMO chunk!";
    case EXTERN_TEXT:
        return IsTextData(ext->data) ? "" : "The chunk is not a valid TEXT chunk!";
    default:
        return "";
    }
}

void TExternsTab::KindSelected(int kind) {
    const int index = SelectedIndex();
    TExternPtr ext = EntryAs<TExtern>(ItemEntry(index));
    if (kind < 0 || !ext) return;
    const std::string refusal = KindRefusal(ext, kind);
    if (!refusal.empty()) {
        Prompts::Current().Notify(refusal, false);
    } else {
        // Choosing the kind the extern already has is no edit and leaves the flag alone.
        if (ext->kind != kind) UnsavedChanges = true;
        ext->kind = uint8_t(kind);
    }
    // Needed after a refusal too: the box already displays the rejected choice, and this puts it
    // back to the extern's own kind.
    UpdateVisualization(index);
}

// The name goes to the extern shown when the field lost the focus, whatever a message box's own
// event loop shows meanwhile.
void TExternsTab::DefinitionNameLeft() {
    // Holds its own reference, so the extern stays alive and the target stays the same while the
    // notice below is open and the selection may move on.
    const TExternPtr target = currentextern;
    const std::string text = FromQString(defnameedit->text());
    const std::string name = SanitizeName(text);
    if (name != text)
        Prompts::Current().Notify("Sorry, you cannot use that name for the Drovak definifion file.\n\nNow using \"" +
                                      name + "\" instead.",
                                  false);
    if (target) {
        if (name != target->defname) UnsavedChanges = true;
        target->defname = name;
    }
    // If another extern is shown by now, the field holds that one's name and must not be
    // overwritten.
    if (currentextern == target) defnameedit->setText(ToQString(name));
}

// A popup, the menu bar or another window taking the focus leaves the field the focus widget of
// its window: the name is taken when the focus really moves on.
bool TExternsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == defnameedit && event->type() == QEvent::FocusOut && !fShowing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::MenuBarFocusReason)
            Guarded([this] { DefinitionNameLeft(); });
        // False lets the field handle the event itself; swallowing it would leave the line edit
        // drawn as if it still had the focus.
        return false;
    }
    return TMyTab::eventFilter(watched, event);
}

}  // namespace tavok
