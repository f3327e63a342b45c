#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace tavok {

// Set by every edit in the pages and the hitbox editor; cleared by a successful import or export.
extern bool UnsavedChanges;

// The palette in which the editor shows and converts bitmaps: 256 zero entries until start-up
// replaces it by BuildEditorPalette's result, which is then also the document's DefaultPalette
// (the same array, so a change through either name is seen by both).
extern std::shared_ptr<std::vector<uint32_t>> EditorPalette;

// The event type a page posts to itself to handle its list selection after the queued events.
extern const int EVENT_UPDATESELECTION;

// The parent of the dialogs and message boxes; null until the main window exists.
extern QWidget* MainWindow;

// A Qt user event type for the description; the same description always gives the same type.
int AllocateUserEvent(const char* description);

// 256 entries: the document's first 16 colours, 16..255 the mask colour 0xFFCCFFCC, and 17..31
// each colour 1..15 halfway towards the mask colour (the hidden colours of masked pixels).
std::shared_ptr<std::vector<uint32_t>> BuildEditorPalette(const std::vector<uint32_t>& documentPalette);

}  // namespace tavok
