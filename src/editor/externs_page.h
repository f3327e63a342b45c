#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/dos_screen.h"
#include "editor/tab_page.h"
#include "project/extern.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavok {

// The texts the page shows, one byte per character (Latin-1 on the screen).

// 16 bytes a line: the offset in 8 hex digits, "|", each byte as " XX" with " |" after the 8th,
// then " | " and the bytes 32..127 as characters, any other as ".". Every line but a shorter
// last one is 78 characters; the last has its bytes padded with blanks to the same 59 columns.
// Lines are joined by "\n"; no data gives "".
std::string HexDump(const std::vector<uint8_t>& data);

// The data's lines (ended by byte 10, byte 0 or the end; bytes 13 dropped) joined by "\n", the
// empty lines before the first non-empty one left out, no line after a final line end.
std::string TextLines(const std::vector<uint8_t>& data);

// A recorded demo: a heading with the map number and the bytes in use, then each (frames, input)
// pair with its direction and buttons, and a marker where the bytes in use end.
struct TDemoListing {
    std::string text;                  // as far as it goes
    std::optional<std::string> error;  // why the data ended inside the header or a pair
};
TDemoListing ListDemo(const std::vector<uint8_t>& data);

// Where the screen memory of a text-mode screen starts in the data and how long it is: after a
// BSAVE header of the segment B800h found within the first five offsets (its length, at most one
// screen), else from the start, one screen long. It may reach past the end of the data.
struct TScreenData {
    size_t start = 0;
    size_t size = TDosScreen::kMemorySize;
};
TScreenData FindScreenData(const std::vector<uint8_t>& data);

// The screen memory the data gives: the bytes FindScreenData names that exist, then zeros.
std::array<uint8_t, TDosScreen::kMemorySize> ScreenMemory(const std::vector<uint8_t>& data);

// The "Externs" page: each item an extern chunk, shown by its kind as a hex dump, a text, a demo
// listing (in the text area), a TERMINATOR picture or a text-mode screen (in the image view).
// Under the view the kind box changes the selected extern's kind, each kind checked against the
// data first, and the name field its definition name, taken when the field loses the focus.
class TExternsTab : public TMyTab {
    Q_OBJECT
public:
    TExternsTab();

    void CreatePicPanel() override;
    // An image becomes a TERMINATOR extern; any other file an extern of its bytes, whose kind is
    // guessed from the bytes and the file name. Both are named after the file.
    TEntry LoadFile(const std::string& path) override;
    // A TERMINATOR extern as a 1-bit BMP file, any other (or one that does not decode) raw.
    void HandleExport(const TEntry& entry) override;
    void UpdateVisualization(int index) override;

    // Items "EXTERN0000", "EXTERN0001", ... in array order, nothing selected.
    virtual void SetExterns(const std::vector<TExternPtr>& externs);
    // The items' externs in list order, the same objects, with a name still being typed taken
    // first; throws a Message for an item that holds no extern.
    virtual std::vector<TExternPtr> GetExterns();

    // The choice of kind in the kind box for the selected item: the kind is taken when the data
    // passes its check (else a notice says why), and the item is shown again either way.
    void KindSelected(int kind);
    // The name field lost the focus: its text, cleaned, becomes the definition name of the extern
    // that was shown.
    void DefinitionNameLeft();
    // Takes a name typed into the field and not yet taken (the focus has not left the field for
    // another widget of the window). Run before anything reads the externs or the edit flag.
    void CommitPendingEdits();

    QPlainTextEdit* textview = nullptr;
    QComboBox* kindbox = nullptr;
    QLineEdit* defnameedit = nullptr;
    // The extern the page shows; the name field's target. Null when none is shown.
    TExternPtr currentextern;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowText(const std::string& text);
    void ShowPicture(TPixmapPtr pixmap);
    void ShowView(const TExternPtr& shown);
    void ShowTerminator(const TExternPtr& shown);
    void ShowDemo(TExtern& shown);
    void ShowScreen(const TExtern& shown);
    void FallBackToMisc(TExtern& shown);
    // Why the data cannot be of that kind, or "" when it can.
    static std::string KindRefusal(const TExternPtr& ext, int kind);

    bool fShowing = false;  // the controls are being filled: their focus changes are no edits
};

}  // namespace tavok
