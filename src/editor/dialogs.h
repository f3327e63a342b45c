#pragma once
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "imagefiles/picture_colours.h"

class QListWidget;

namespace tavok {

// The picture of an image file in the editor's colours. A file whose first 16 colours stray from
// EditorPalette asks whether to convert it (Yes), keep its colours and indices (No) or give up
// (Cancel: null). Files only Qt reads, and converted ones, get EditorPalette by nearest colour.
// As game colours (TPixelValues), a small colour table of the picture's own is converted without
// a question, and transparent pixels get their masked values. Null also for a file nothing
// reads, and for a damaged file of a format the program reads; the caller reports that.
TBitmapPtr LoadBitmapChecked(const std::string& path, TPixelValues values = TPixelValues::GameColours);

// The text without every character but '_', ASCII letters and digits.
std::string SanitizeName(const std::string& text);

// A modal text field over MainWindow holding text: what OK gives, or "" for Cancel and closing.
std::string ShowInputDialog(const std::string& title, const std::string& text);
// A modal choice over MainWindow: the index chosen with OK, or -1 for Cancel and closing. OK with
// nothing chosen is ignored. No options give -1 and one option 0, both without a dialog.
int ShowSelectDialog(const std::string& title, const std::vector<std::string>& options, int preselected);
// The text of the option chosen (the first preselected) through the current prompts, or "".
std::string ShowSelectDialogText(const std::string& title, const std::vector<std::string>& options);

// Moves item from to index to (counted after its removal), the same item with everything it
// holds; the list's selection stays as it was, and no list signal is sent.
void MoveListItem(QListWidget* list, int from, int to);

}  // namespace tavok
