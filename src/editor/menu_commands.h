#pragma once

namespace tavok {

class TGrabbedGraphics;
class TMyTabber;

// The five commands of the main window's menus. Each works on the one document and the pages of
// the tabber, asks through the current prompts, tells its progress in the status bar of
// MainWindow and reports what its import or export throws under a heading naming the operation.

// True when the unexported edits may be dropped: at once without edits, else when the user says OK.
bool ConfirmDiscardChanges();

// Takes what the pages hold but have not yet taken in (values typed into the sprite fields, a
// name typed on the Externs page), so the unsaved-changes flag and the pages' entries are
// complete before anyone reads them. False when a typed value was refused (its box shown): the
// command that asked goes no further. Every command and the window's close question run it first.
bool CommitPageEdits(TMyTabber& tabber);

// The document's entries into the pages, after an import.
void UpdateTabsFromDocument(TGrabbedGraphics& document, TMyTabber& tabber);
// The pages' entries into the document, before an export (their edits committed first); the
// same objects, not copies.
void UpdateDocumentFromTabs(TGrabbedGraphics& document, TMyTabber& tabber);

void ImportFromArchive(TGrabbedGraphics& document, TMyTabber& tabber);
void ImportFromBitmapFolder(TGrabbedGraphics& document, TMyTabber& tabber);
void ExportAsArchive(TGrabbedGraphics& document, TMyTabber& tabber);
void ExportToBitmapFolder(TGrabbedGraphics& document, TMyTabber& tabber);
void OptimizeSprites(TGrabbedGraphics& document, TMyTabber& tabber);

}  // namespace tavok
