/*
 * Carries out the import, export and optimize commands of the menus, from the first question to
 * the final status text. A command first commits the pages' pending edits, then asks what it
 * needs, and an empty or negative answer ends it quietly. The imports and exports do their work
 * inside RunReported, which turns an exception into a notice. Imports load the document and refill
 * the pages from it; exports copy the pages into the document and then write it. UnsavedChanges
 * ties these together: it is cleared on success and checked before edits would be lost.
 */
#include "editor/menu_commands.h"

#include <QApplication>
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "editor/command_line.h"
#include "editor/dialogs.h"
#include "editor/editor_state.h"
#include "editor/externs_page.h"
#include "editor/fonts_page.h"
#include "editor/prompts.h"
#include "editor/sprites_page.h"
#include "editor/status_text.h"
#include "editor/tabber.h"
#include "editor/tiles_page.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/drovak_graphics_info.h"
#include "project/grabbed_graphics.h"

namespace tavok {

namespace {

const char kDiscardQuestion[] =
    "WARNING: You haven't exported your latest changes.\nAny changes will be lost if you continue.\n\n"
    "Are you sure you want to continue?";
const char kNotAnArchiveName[] = "ERROR: File name must be \"EGAGRAPH.*\"!";
const char kDefinitionFilter[] = "Definition Files:def;All Files:*";
const char kImportFailed[] = "Import FAILED!";
const char kExportFailed[] = "Export FAILED!";
const char kExportHeading[] = "An error occurred while exporting.";
const char kNoValidDictionary[] =
    "Couldn't load a valid Huffman Dictionary from that file!\nPlease select a different file.";
const char kProtectWarning[] =
    "WARNING:\n\nOptimizing the scorebox sprite (or any other sprite that is being modified in-game)\n"
    "will cause problems!\n\nPlease open the 'Sprites' tab, find the scorebox sprite and set the 'protect'\n"
    "checkbox for that sprite (and any other sprite that needs it).\n\n"
    "You should click the 'Cancel' button now and take care of that.";

// The dictionary choices of an archive export, as the choice dialog counts them with a dictionary
// in the document; without one the first is not offered.
enum TDictionaryChoice { KEEP_DICTIONARY = 0, NO_COMPRESSION = 1, BEST_DICTIONARY = 2, CUSTOM_DICTIONARY = 3 };

// Looked up on every call instead of being kept, so the prompts installed at that moment are the
// ones that answer.
TPrompts& Ask() { return Prompts::Current(); }

// The wait cursor for as long as it lives.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so every push here needs exactly one pop. That is why
    // copying is deleted: a copy would pop a cursor it never pushed.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Runs work; when it throws, the notice names the operation by heading (with the message behind
// it when a message was thrown) and the status bar shows failedStatus. True when work finished.
bool RunReported(const std::string& heading, const char* failedStatus, const std::function<void()>& work) {
    std::string text = heading;
    try {
        work();
        return true;
    } catch (const Message& error) {
        // A message with empty text adds nothing, so the notice doesn't end in blank lines.
        // Exceptions of other types leave the heading standing alone.
        if (*error.what()) text += std::string("\n\n") + error.what();
    } catch (...) {
    }
    // Reached only after a throw. The stack has been unwound by then, so a TWaitCursor inside work
    // is gone and the notice appears under the normal cursor.
    Ask().Notify(text, false);
    SetStatusText(failedStatus);
    return false;
}

// Ignores the folder, the extension and upper or lower case: "games/egagraph.ck4" is reduced to
// "egagraph", then compared as "EGAGRAPH".
bool IsArchiveName(const std::string& path) {
    std::string name = StripExt(StripDir(path));
    // The parameter is unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 can give.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name == "EGAGRAPH";
}

void RefuseFileName(const char* status) {
    Ask().Notify(kNotAnArchiveName, false);
    SetStatusText(status);
}

// The definition a chosen file that is no archive gives (null for one without a definition);
// false when the file is refused, the reason shown.
bool ReadChosenDefinition(TGrabbedGraphics& document, const std::string& path,
                          std::shared_ptr<TDrovakGraphicsInfo>& info) {
    // info stays null here, which tells the caller to import without a definition.
    if (IsArchiveName(path)) return true;
    // A file that is neither named as an archive nor text can't be a definition, so it is refused
    // by its name.
    if (!IsTextStream(path)) {
        RefuseFileName("Import aborted");
        return false;
    }
    return RunReported("An error occurred while parsing Drovak definition file\n" + path, kImportFailed,
                       [&] { info = document.ParseDrovakDefinition(path); });
}

// After a successful import: the pages refilled, the edits gone.
void FinishImport(TGrabbedGraphics& document, TMyTabber& tabber) {
    UpdateTabsFromDocument(document, tabber);
    SetStatusText("Import successful!");
    // Cleared last: if refilling the pages throws, RunReported reports the failure and the flag
    // keeps its old value.
    UnsavedChanges = false;
}

// The offer of a definition file for what was just exported with the extension ext.
void OfferDefinitionFile(TGrabbedGraphics& document, const std::string& ext) {
    if (!Ask().Confirm("Do yo want to save a Drovak definition file for the exported data?", false)) return;
    std::string path = Ask().SaveFile("Save Drovak definition file...", kDefinitionFilter);
    if (path.empty()) return;
    TWaitCursor wait;
    SetStatusText("Writing Drovak definition file...");
    document.WriteDrovakDefinition(path, ext, nullptr);
    SetStatusText("Success!");
}

// After a successful export: the edits are safe, what the export had to say is shown (when it
// said anything), then the definition file is offered.
void FinishExport(TGrabbedGraphics& document, const std::string& ext, const std::string& note = "") {
    SetStatusText("Export successful!");
    // Cleared before the definition file is offered, so declining that offer, or a failure while
    // writing it, doesn't mark the exported edits as unsaved again.
    UnsavedChanges = false;
    if (!note.empty()) Ask().Notify(note, false);
    OfferDefinitionFile(document, ext);
}

// Asks for a dictionary file until one loads as a usable dictionary; null when cancelled.
std::shared_ptr<THuffTree> AskCustomDictionary() {
    for (;;) {
        std::string path = Ask().OpenFile("Open Huffman Dictionary (EGADICT.*)", "");
        if (path.empty()) return nullptr;
        // Made anew each round, so a load that throws leaves it null and the check below refuses
        // the file.
        std::shared_ptr<THuffTree> tree;
        try {
            tree = LoadHuffTree(path);
        } catch (const std::exception&) {
            // A file that does not read as a dictionary is refused like one that is no dictionary.
        }
        if (tree && tree->IsOk()) return tree;
        Ask().Notify(kNoValidDictionary, true);
    }
}

// The dictionary choice counted as TDictionaryChoice, or -1 when cancelled.
int AskDictionaryChoice(const TGrabbedGraphics& document) {
    // With a dictionary present the list has all four entries, so the index is already a
    // TDictionaryChoice.
    if (document.hufftree)
        return Ask().Select("Select Huffman Compression Type:",
                            {"Keep Current Dictionary", "None (fastest)", "Best (slowest)", "Custom Dictionary"}, 0);
    int choice = Ask().Select("Select Huffman Compression Type:",
                              {"None (fastest)", "Best (slowest)", "Custom Dictionary"}, 0);
    // The shorter list lacks "Keep Current Dictionary", so its indexes are one too low: "None"
    // comes back as 0 and becomes 1, NO_COMPRESSION. A cancel must skip the shift, or -1 would
    // turn into 0, KEEP_DICTIONARY.
    return choice < 0 ? -1 : choice + 1;
}

// 3 or 4 (bytes per offset of EGAHEAD), or 0 when cancelled.
int AskOffsetWidth(const TGrabbedGraphics& document) {
    int choice = Ask().Select("Select EGAHEAD Type:", {"3-Byte-Offsets (default)", "4-Byte-Offsets (Keen Dreams etc.)"},
                              document.LastGrstartsValue == 4 ? 1 : 0);
    // Index 0 gives 3 and index 1 gives 4. A cancel becomes 0, which is no valid width.
    return choice < 0 ? 0 : 3 + choice;
}

// KEEP_DICTIONARY falls to the default case and leaves hufftree as it is. custom is used only for
// CUSTOM_DICTIONARY and may be null otherwise.
void PutDictionaryInPlace(TGrabbedGraphics& document, int choice, std::shared_ptr<THuffTree> custom) {
    switch (choice) {
        case NO_COMPRESSION: document.hufftree = CreateDummyHuffTree(); break;
        case BEST_DICTIONARY:
            SetStatusText("Generating Optimal Huffman Tree...");
            document.GetOptimalHuffTree();
            break;
        case CUSTOM_DICTIONARY: document.hufftree = std::move(custom); break;
        default: break;
    }
}

// The extension to export a bitmap folder with, cleaned; "" when there is none to go on with.
std::string AskFolderExtension(const TGrabbedGraphics& document) {
    std::string text = Ask().Input("Enter Extension:", document.lastext);
    if (text.empty()) return "";
    // Three outcomes: nothing usable is left, which is refused and returned as ""; the text was
    // changed, which is announced and used; or it was fine and passes silently.
    std::string cleaned = SanitizeName(text);
    if (cleaned.empty())
        Ask().Notify("\"" + text + "\" is not a valid extension for exporting!", false);
    else if (cleaned != text)
        Ask().Notify("\"" + text + "\" is not a valid extension for exporting.\n\nNow using \"" + cleaned + "\" instead",
                     false);
    return cleaned;
}

}  // namespace

bool ConfirmDiscardChanges() {
    // The question appears only when there are unsaved changes; without them the answer is true at
    // once.
    return !UnsavedChanges || Ask().Confirm(kDiscardQuestion, true);
}

// Returns false when the sprites page refuses its pending edits, and every command here stops on
// that. The externs page is committed first and has no say in the result. A page that doesn't
// exist counts as having nothing pending.
bool CommitPageEdits(TMyTabber& tabber) {
    if (tabber.ExternsTab) tabber.ExternsTab->CommitPendingEdits();
    return !tabber.SpriteTab || tabber.SpriteTab->CommitPendingEdits();
}

// Overwrites what the pages show, so callers settle unsaved edits beforehand. All six pages must
// exist, as none is checked for null.
void UpdateTabsFromDocument(TGrabbedGraphics& document, TMyTabber& tabber) {
    SetStatusText("Adding Fonts...");
    tabber.FontTab->SetFonts(document.Fonts);
    SetStatusText("Adding Pics...");
    tabber.PicTab->SetBitmaps(document.Pics);
    SetStatusText("Adding PicMs...");
    tabber.PicMTab->SetBitmaps(document.PicMs);
    SetStatusText("Adding Sprites...");
    tabber.SpriteTab->SetSprites(document.Sprites);
    SetStatusText("Adding Tiles...");
    tabber.TilesTab->SetTiles(document.Tile8, document.Tile8M, document.Tile16, document.Tile16M);
    SetStatusText("Adding Externs...");
    tabber.ExternsTab->SetExterns(document.Externs);
}

// The reverse of UpdateTabsFromDocument, run by both exports just before they write, so that the
// files hold what the pages show.
void UpdateDocumentFromTabs(TGrabbedGraphics& document, TMyTabber& tabber) {
    SetStatusText("Adding Fonts...");
    document.Fonts = tabber.FontTab->GetFonts();
    SetStatusText("Adding Pics...");
    document.Pics = tabber.PicTab->GetBitmaps();
    SetStatusText("Adding PicMs...");
    document.PicMs = tabber.PicMTab->GetBitmaps();
    SetStatusText("Adding Sprites...");
    document.Sprites = tabber.SpriteTab->GetSprites();
    SetStatusText("Adding Tiles...");
    // UsedTile16 and UsedTile16M travel in this direction only; SetTiles is not given them.
    tabber.TilesTab->GetTiles(document.Tile8, document.Tile8M, document.Tile16, document.Tile16M, document.UsedTile16,
                              document.UsedTile16M);
    SetStatusText("Adding Externs...");
    document.Externs = tabber.ExternsTab->GetExterns();
}

void ImportFromArchive(TGrabbedGraphics& document, TMyTabber& tabber) {
    // The commit comes first, so a page that refuses its edits stops the import before the user is
    // asked about discarding anything.
    if (!CommitPageEdits(tabber) || !ConfirmDiscardChanges()) return;
    const std::string path = Ask().OpenFile("Open EGAGRAPH or Drovak definition file...", "");
    if (path.empty()) return;
    std::shared_ptr<TDrovakGraphicsInfo> info;
    if (!ReadChosenDefinition(document, path, info)) return;
    // A definition brings its own extension, which wins over that of the chosen file. Without one,
    // the archive's own extension is used.
    const std::string ext = info ? info->ext : ExtractExt(path);
    bool imported = RunReported("An error occurred while importing from EGAGRAPH file\n" + path, kImportFailed, [&] {
        TWaitCursor wait;
        SetStatusText("Importing EGAGRAPH...");
        // The folder is that of the chosen file in both cases, so a definition is expected to lie
        // beside the archive files it describes.
        document.ImportGraphics(ExtractDir(path), ext, info);
        FinishImport(document, tabber);
    });
    // Waits until the import is over and the wait cursor gone. After a failure it is skipped,
    // because RunReported has already shown a notice.
    if (imported && !document.ImportShortfall.empty()) Ask().Notify(document.ImportShortfall, true);
}

void ImportFromBitmapFolder(TGrabbedGraphics& document, TMyTabber& tabber) {
    if (!CommitPageEdits(tabber) || !ConfirmDiscardChanges()) return;
    const std::string definition = Ask().OpenFile("Open Drovak definition file...", kDefinitionFilter);
    if (definition.empty()) return;
    // The folder dialog starts where the definition file lies.
    const std::string folder =
        Ask().Folder("Please select the bitmap folder for the Drovak definition file.", ExtractDir(definition));
    if (folder.empty()) return;
    RunReported("An error occurred while importing via Drovak definition file\n" + definition, kImportFailed, [&] {
        TWaitCursor wait;
        SetStatusText("Importing Drovak definition...");
        // A file without a definition would import nothing and pass for a success.
        document.DrovakImport(ParseDefinitionOrFail(document, definition), folder);
        FinishImport(document, tabber);
    });
}

void ExportAsArchive(TGrabbedGraphics& document, TMyTabber& tabber) {
    if (!CommitPageEdits(tabber)) return;
    const std::string path = Ask().SaveFile("Export EGAGRAPH file...", "");
    if (path.empty()) return;
    if (!IsArchiveName(path)) {
        RefuseFileName("Export aborted");
        return;
    }
    // All questions are asked before the document is touched, so cancelling any of them leaves its
    // contents and its dictionary as they were.
    const int dictionary = AskDictionaryChoice(document);
    if (dictionary < 0) return;
    std::shared_ptr<THuffTree> custom;
    // The file is asked for only when a custom dictionary was chosen. Null means the user
    // cancelled, which ends the export.
    if (dictionary == CUSTOM_DICTIONARY && !(custom = AskCustomDictionary())) return;
    const int offsetWidth = AskOffsetWidth(document);
    if (offsetWidth == 0) return;
    const std::string ext = ExtractExt(path);
    RunReported(kExportHeading, kExportFailed, [&] {
        {
            // The inner block ends the wait cursor before FinishExport opens its dialogs.
            TWaitCursor wait;
            UpdateDocumentFromTabs(document, tabber);
            // Comes after the pages are copied, so that GetOptimalHuffTree works on a document
            // holding the current edits, and before Export, which needs the dictionary in place.
            PutDictionaryInPlace(document, dictionary, custom);
            SetStatusText("Exporting...");
            document.Export(ExtractDir(path), ext, false, offsetWidth == 4);
        }
        FinishExport(document, ext);
    });
}

void ExportToBitmapFolder(TGrabbedGraphics& document, TMyTabber& tabber) {
    if (!CommitPageEdits(tabber)) return;
    const std::string ext = AskFolderExtension(document);
    // Empty covers both a cancelled input and one with no usable characters; the second has
    // already been explained to the user.
    if (ext.empty()) return;
    const std::string folder = Ask().Folder("Please select the folder into which the files should be exported.");
    if (folder.empty()) return;
    RunReported(kExportHeading, kExportFailed, [&] {
        // Lives outside the inner block so that the text DrovakExport returns can be shown once
        // the wait cursor is gone. When it is empty, FinishExport shows no notice.
        std::string rounded;
        {
            TWaitCursor wait;
            UpdateDocumentFromTabs(document, tabber);
            SetStatusText("Exporting...");
            rounded = document.DrovakExport(folder, ext);
        }
        FinishExport(document, ext, rounded);
    });
}

// Works on the sprites page alone. The document gets the result later, when an export copies the
// pages into it.
void OptimizeSprites(TGrabbedGraphics& /*document*/, TMyTabber& tabber) {
    if (!CommitPageEdits(tabber)) return;
    TSpritesTab& sprites = *tabber.SpriteTab;
    if (!sprites.HasSprites()) {
        Ask().Notify("No sprites imported!", false);
        return;
    }
    // One protected sprite is enough to skip the warning; it does not check which sprite that is.
    if (!sprites.HasProtectedSprites() && !Ask().Confirm(kProtectWarning, true)) return;
    int strategy = Ask().Select("Select Optimization Strategy",
                                {"'Safe' optimizations only (recommended)",
                                 "Full optimizations (for Tovi's sprite shifting code)"},
                                0);
    // Index 0 passes false for the safe optimizations and index 1 passes true for the full ones. A
    // cancel matches neither, so nothing is changed.
    if (strategy == 0 || strategy == 1) sprites.Optimize(strategy == 1);
}

}  // namespace tavok
