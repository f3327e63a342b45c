/*
 * Runs the import, export and optimize commands of the menu with scripted answers, and checks the
 * questions asked, the status texts, the pages, the document and the files written. A test queues
 * answers by kind of prompt, calls the command on the fixture's document and tabber, then compares
 * the recorded calls in order. PendingEditsTest goes through the window instead, to see what
 * happens to text still being typed in a page. The last tests compare the files the menus write
 * with those of the command line. Recorded calls and queued answers persist between commands, so
 * tests that run several clear or replace them in between.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "archive/huffman.h"
#include "editor/main_window_fixture.h"
#include "editor/menu_commands.h"
#include "editor/externs_page.h"
#include "editor/program_run.h"
#include "editor/sprites_page.h"
#include "imagefiles/bmp_file.h"
#include "platform/file_system.h"
#include "project/drovak_graphics_info.h"
#include "project/sprite.h"
#include "support/keen_dreams.h"
#include "support/testdata.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::kSampleDefinition;
using testing::kSampleFolder;
using testing::TScriptedPrompts;

// Asked before an import replaces the document and before the window closes. It is compared whole,
// so a change of wording has to be made here too.
const char kDiscardQuestion[] =
    "WARNING: You haven't exported your latest changes.\nAny changes will be lost if you continue.\n\n"
    "Are you sure you want to continue?";
// Given by the archive import and the archive export alike when the chosen file name does not fit.
const char kNotAnArchiveName[] = "ERROR: File name must be \"EGAGRAPH.*\"!";
// The status texts shown page by page, in the order of the tabs. Both exports show them as well,
// ahead of their own steps, and not just the imports.
const std::vector<std::string> kAdding = {"Adding Fonts...",   "Adding Pics...",  "Adding PicMs...",
                                          "Adding Sprites...", "Adding Tiles...", "Adding Externs..."};
// The sample's entries per page: 1 font, 2 pictures, 1 masked picture, 2 sprites, 4 tile sets, 5 externs.
const std::vector<int> kSampleCounts = {1, 2, 1, 2, 4, 5};

// Takes the first list by value, so appending to it leaves a shared list such as kAdding
// unchanged.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The sample game's archive, written by the engine from its bitmap folder.
void WriteSampleArchive(const std::string& dir, bool fourByteOffsets) {
    // Works on an object of its own and not on the fixture's document, so writing the archive
    // leaves the document, its extension and its dictionary untouched.
    TGrabbedGraphics sample;
    sample.DrovakImport(kSampleDefinition, kSampleFolder);
    sample.Export(dir, "SMP", false, fourByteOffsets);
}

class MenuCommandsTest : public testing::MainWindowTest {
protected:
    // Has to be declared before game and out: members are built in the order of declaration, and
    // the initialisers of those two call Folder, which uses scratch.
    testing::TempDir scratch;
    std::string game = Folder("game"), out = Folder("out");

    std::string Folder(const std::string& name) {
        // A folder that exists already is no error here, but its parent has to exist.
        fs::create_directory(scratch.File(name));
        return scratch.File(name);
    }
    // The sample imported through the menu's folder import, with a fresh record of prompts and
    // status texts afterwards.
    void ImportSampleFolder() {
        // To be called while UnsavedChanges is false: with unsaved changes the import would first
        // ask whether to discard them, and no answer is queued for that question here.
        prompts->openAnswers = {kSampleDefinition};
        prompts->folderAnswers = {kSampleFolder};
        ImportFromBitmapFolder(document, tabber());
        // A failed ASSERT leaves only this helper. The calling test goes on, with the old prompts
        // and status texts still recorded.
        ASSERT_EQ(Status(), "Import successful!");
        prompts->calls.clear();
        status->Clear();
    }
    // Returns a copy, so the result stays valid when the record is cleared. Without a notice the
    // test is marked as failed and an empty call comes back, which lets the caller's comparisons
    // run on.
    TScriptedPrompts::Call FirstNotice() {
        for (const auto& call : prompts->calls)
            if (call.kind == "notify") return call;
        ADD_FAILURE() << "no notice";
        return {};
    }
    // The reference points into the record and is good only until the record changes. For an empty
    // record it refers to a static empty call, as a local one would be gone on return.
    const TScriptedPrompts::Call& LastCall() {
        EXPECT_FALSE(prompts->calls.empty());
        static const TScriptedPrompts::Call none;
        return prompts->calls.empty() ? none : prompts->calls.back();
    }
};

// ---- Import from EGAGRAPH... ----

TEST_F(MenuCommandsTest, ImportFromArchiveFillsEveryPageFromTheDocument) {
    WriteSampleArchive(game, false);
    // Makes the command begin with the discard question; the flag has to be false again once the
    // import has succeeded.
    UnsavedChanges = true;
    prompts->confirmAnswers = {true};
    prompts->openAnswers = {game + "/egagraph.smp"};  // the name test ignores case
    ImportFromArchive(document, tabber());
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"confirm", "open"}));
    EXPECT_EQ(prompts->calls[1].title, "Open EGAGRAPH or Drovak definition file...");
    EXPECT_EQ(prompts->calls[1].filter, "");
    EXPECT_EQ(status->Texts(), Joined(Joined({"Importing EGAGRAPH..."}, kAdding), {"Import successful!"}));
    EXPECT_TRUE(status->WaitingWhileShown("Importing EGAGRAPH..."));
    // No override cursor is left, so each wait cursor that was set has been taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(UnsavedChanges);
    EXPECT_EQ(PageCounts(), kSampleCounts);
    // The extension keeps the case of the chosen name: "smp" here, though the archive was written
    // with "SMP".
    EXPECT_EQ(document.lastext, "smp");
    // Handed over, not copied.
    ASSERT_EQ(document.Pics.size(), 2u);
    EXPECT_TRUE(tabber().PicTab->ItemEntry(1) == TEntry(document.Pics[1]));
    EXPECT_TRUE(tabber().SpriteTab->ItemEntry(0) == TEntry(document.Sprites[0]));
}

TEST_F(MenuCommandsTest, ImportFromArchiveTakesADefinitionFileForItsLayoutAndExtension) {
    WriteSampleArchive(game, false);
    // The definition lies beside the archive because the command is given just this one path. The
    // extension must then be the definition's "SMP", not the "def" of the chosen file.
    fs::copy_file(kSampleDefinition, game + "/game.def");
    prompts->openAnswers = {game + "/game.def"};
    ImportFromArchive(document, tabber());
    EXPECT_EQ(Status(), "Import successful!");
    EXPECT_EQ(PageCounts(), kSampleCounts);
    EXPECT_EQ(document.lastext, "SMP");
}

TEST_F(MenuCommandsTest, ImportFromArchiveRefusesAndCancelsLeavingEverythingAsItWas) {
    WriteSampleArchive(game, false);
    // Three files that send the command three ways. The control bytes make GAME.DAT something
    // other than text, so its name is refused; broken.def is text with a chunk count that is no
    // number; notes.txt is text without a definition and so is tried as an archive.
    testing::WriteText(game + "/GAME.DAT", std::string("MZ\x01\x02", 4));
    testing::WriteText(game + "/broken.def", "GALAXY\n\tGAMEEXT SMP\n\tCHUNKS many\n");
    testing::WriteText(game + "/notes.txt", "# nothing defined here\n");
    struct Case {
        const char* what;
        bool unsaved;
        std::vector<bool> confirms;
        std::vector<std::string> opens;
        std::vector<std::string> kinds;
        std::string notice;  // the start of the last notice; "" for none
        std::string status;
    };
    const std::string parseHeading = "An error occurred while parsing Drovak definition file\n" + game + "/broken.def\n\n";
    // The status tells the outcomes apart: a cancelled question leaves it empty, a refused name
    // gives "Import aborted", and an import that was tried and went wrong gives "Import FAILED!".
    const Case cases[] = {
        {"discard declined", true, {false}, {}, {"confirm"}, "", ""},
        {"requester cancelled", false, {}, {""}, {"open"}, "", ""},
        {"not named EGAGRAPH, not text", false, {}, {game + "/GAME.DAT"}, {"open", "notify"}, kNotAnArchiveName,
         "Import aborted"},
        {"definition that does not parse", false, {}, {game + "/broken.def"}, {"open", "notify"}, parseHeading,
         "Import FAILED!"},
        {"no definition: an archive of extension txt", false, {}, {game + "/notes.txt"}, {"open", "notify"},
         "An error occurred while importing from EGAGRAPH file\n" + game + "/notes.txt\n\n", "Import FAILED!"},
        {"archive missing", false, {}, {game + "/EGAGRAPH.XYZ"}, {"open", "notify"},
         "An error occurred while importing from EGAGRAPH file\n" + game + "/EGAGRAPH.XYZ\n\n", "Import FAILED!"},
    };
    // One picture on a page while the document holds none. If a refused command filled the pages
    // from the document, the count of 1 would drop to 0; if it took the page into the document,
    // the check after the loop would fail.
    tabber().PicTab->SetBitmaps({CreateBitmap(8, 8, EditorPalette)});
    for (const Case& c : cases) {
        prompts->calls.clear();
        UnsavedChanges = c.unsaved;
        // A cancelled command writes no status, so the text of the case before would otherwise be
        // read as this one's.
        window->statusBar()->findChild<QLabel*>("StatusText")->setText("");
        // The queues are replaced and not added to, so an answer that no question took cannot slip
        // into the next case.
        prompts->confirmAnswers.assign(c.confirms.begin(), c.confirms.end());
        prompts->openAnswers.assign(c.opens.begin(), c.opens.end());
        ImportFromArchive(document, tabber());
        EXPECT_EQ(prompts->Kinds(), c.kinds) << c.what;
        if (!c.notice.empty()) {
            // Only the start is compared: after the heading with the path comes the reason for the
            // failure, which the table leaves open.
            EXPECT_EQ(LastCall().text.substr(0, c.notice.size()), c.notice) << c.what;
            EXPECT_FALSE(LastCall().serious) << c.what;
        }
        EXPECT_EQ(Status(), c.status) << c.what;
        EXPECT_EQ(PageCounts(), (std::vector<int>{0, 1, 0, 0, 0, 0})) << c.what;
        EXPECT_EQ(UnsavedChanges, c.unsaved) << c.what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what;
    }
    EXPECT_TRUE(document.Pics.empty());
}

// An archive of random chunks and offsets with a real dictionary: answered "continue anyway", its
// import finds nothing, and that is no import: the game shown stays, pages and all.
TEST_F(MenuCommandsTest, AnArchiveImportThatFindsNothingFailsAndKeepsTheGameShown) {
    ImportSampleFolder();
    WriteSampleArchive(game, false);
    // Without this file the import is not told the layout and has to look for one in the noise.
    fs::remove(game + "/GFXINFOE.SMP");
    // The fixed seed gives the same bytes on each run, so the outcome does not vary. The cast to
    // char keeps the low 8 bits of each number.
    std::mt19937 random(23);
    auto noise = [&random](size_t size) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) byte = char(random());
        return bytes;
    };
    // Overwrites the archive and its offsets after the real ones were written, so that the
    // dictionary beside them stays a valid one. Read as 3-byte offsets, 300 bytes make 100 random
    // values of up to 16777215 for an archive of 6000 bytes.
    testing::WriteText(game + "/EGAGRAPH.SMP", noise(6000));
    testing::WriteText(game + "/EGAHEAD.SMP", noise(300));
    // Copies the pointers and not the pictures, so the comparison below also fails if the pictures
    // were replaced by equal ones.
    const std::vector<TBitmapPtr> pictures = document.Pics;
    UnsavedChanges = true;
    prompts->confirmAnswers = {true, true};  // discard the edits; continue with the damaged offsets
    prompts->openAnswers = {game + "/EGAGRAPH.SMP"};
    ImportFromArchive(document, tabber());

    // The last notice before the failure's own says that the layout will be detected.
    EXPECT_EQ(prompts->Kinds(), (std::vector<std::string>{"confirm", "open", "confirm", "notify", "notify"}));
    EXPECT_EQ(LastCall().text, "An error occurred while importing from EGAGRAPH file\n" + game + "/EGAGRAPH.SMP\n\n\"" +
                                   game + "/EGAGRAPH.SMP\" holds nothing to import: no font, picture, sprite, tile or "
                                   "extern was found.");
    EXPECT_EQ(Status(), "Import FAILED!");
    EXPECT_EQ(PageCounts(), kSampleCounts);
    EXPECT_EQ(document.Pics, pictures) << "the document is as it was";
    EXPECT_EQ(document.lastext, "SMP");
    // The user agreed to discard the edits, but as nothing was imported in their place they still
    // count as unsaved.
    EXPECT_TRUE(UnsavedChanges);
}

// ---- Import from bitmap folder... ----

TEST_F(MenuCommandsTest, ImportFromBitmapFolderAsksForTheDefinitionThenItsFolder) {
    UnsavedChanges = true;
    prompts->confirmAnswers = {true};
    prompts->openAnswers = {kSampleDefinition};
    prompts->folderAnswers = {kSampleFolder};
    ImportFromBitmapFolder(document, tabber());
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"confirm", "open", "folder"}));
    EXPECT_EQ(prompts->calls[0].text, kDiscardQuestion);
    EXPECT_EQ(prompts->calls[1].title, "Open Drovak definition file...");
    EXPECT_EQ(prompts->calls[1].filter, "Definition Files:def;All Files:*");
    EXPECT_EQ(prompts->calls[2].title, "Please select the bitmap folder for the Drovak definition file.");
    // The folder requester opens with a folder filled in, although none has been chosen in this
    // test before.
    EXPECT_EQ(prompts->calls[2].text, kSampleFolder);
    EXPECT_EQ(status->Texts(), Joined(Joined({"Importing Drovak definition..."}, kAdding), {"Import successful!"}));
    EXPECT_TRUE(status->WaitingWhileShown("Adding Sprites..."));
    EXPECT_FALSE(UnsavedChanges);
    EXPECT_EQ(PageCounts(), kSampleCounts);
}

// A definition file without a definition imports nothing: a failure, not a success.
TEST_F(MenuCommandsTest, ImportFromBitmapFolderRefusesAndCancelsLeavingEverythingAsItWas) {
    testing::WriteText(out + "/empty.def", "# no GALAXY here\n");
    struct Case {
        const char* what;
        std::vector<std::string> opens, folders;
        std::vector<std::string> kinds;
        std::string notice;
    };
    // The cases stop one step later each time. The last two get through both requesters, so the
    // failure comes from the import itself: one has no definition to follow, the other follows a
    // valid one into a folder where the bitmaps are missing.
    const Case cases[] = {
        {"definition requester cancelled", {""}, {}, {"open"}, ""},
        {"folder requester cancelled", {kSampleDefinition}, {""}, {"open", "folder"}, ""},
        {"no definition in the file", {out + "/empty.def"}, {kSampleFolder}, {"open", "folder", "notify"},
         "An error occurred while importing via Drovak definition file\n" + out +
             "/empty.def\n\nThe definition file \"" + out + "/empty.def\" holds no \"GALAXY\" statement."},
        {"folder without the bitmaps", {kSampleDefinition}, {out}, {"open", "folder", "notify"},
         "An error occurred while importing via Drovak definition file\n" + kSampleDefinition + "\n\n"},
    };
    tabber().PicTab->SetBitmaps({CreateBitmap(8, 8, EditorPalette)});
    for (const Case& c : cases) {
        prompts->calls.clear();
        // Agreeing to the discard question takes each case to the step it is about; that question
        // is put in front of the expected kinds below. The flag must still be set at the end,
        // since consent alone discards nothing.
        UnsavedChanges = true;
        prompts->confirmAnswers = {true};
        prompts->openAnswers.assign(c.opens.begin(), c.opens.end());
        prompts->folderAnswers.assign(c.folders.begin(), c.folders.end());
        ImportFromBitmapFolder(document, tabber());
        EXPECT_EQ(prompts->Kinds(), Joined({"confirm"}, c.kinds)) << c.what;
        if (!c.notice.empty()) {
            // The status is not reset between these cases, so it is read only where a failure is
            // expected to have written it.
            EXPECT_EQ(LastCall().text.substr(0, c.notice.size()), c.notice) << c.what;
            EXPECT_EQ(Status(), "Import FAILED!") << c.what;
        }
        EXPECT_EQ(PageCounts(), (std::vector<int>{0, 1, 0, 0, 0, 0})) << c.what;
        EXPECT_TRUE(UnsavedChanges) << c.what;
    }
    EXPECT_TRUE(document.Pics.empty());
    EXPECT_TRUE(document.lastext.empty());
}

// ---- Export as EGAGRAPH... ----

TEST_F(MenuCommandsTest, ExportAsArchiveWritesTheGameFilesThenOffersADefinitionFile) {
    ImportSampleFolder();
    UnsavedChanges = true;
    // Answers are queued by kind, so the first of these goes to the archive requester and the
    // second to the one for the definition file, whatever is asked between them.
    prompts->saveAnswers = {out + "/EGAGRAPH.SMP", out + "/written.def"};
    prompts->selectAnswers = {1, 0};  // "Best (slowest)" of the three offered without a dictionary; 3 bytes
    prompts->confirmAnswers = {true};
    ExportAsArchive(document, tabber());
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"save", "select", "select", "confirm", "save"}));
    EXPECT_EQ(prompts->calls[0].title, "Export EGAGRAPH file...");
    EXPECT_EQ(prompts->calls[1].title, "Select Huffman Compression Type:");
    EXPECT_EQ(prompts->calls[1].options, (std::vector<std::string>{"None (fastest)", "Best (slowest)", "Custom Dictionary"}));
    EXPECT_EQ(prompts->calls[1].preselected, 0);
    EXPECT_EQ(prompts->calls[2].title, "Select EGAHEAD Type:");
    EXPECT_EQ(prompts->calls[2].options,
              (std::vector<std::string>{"3-Byte-Offsets (default)", "4-Byte-Offsets (Keen Dreams etc.)"}));
    EXPECT_EQ(prompts->calls[2].preselected, 0);
    EXPECT_EQ(prompts->calls[3].text, "Do yo want to save a Drovak definition file for the exported data?");
    EXPECT_FALSE(prompts->calls[3].serious);
    EXPECT_EQ(prompts->calls[4].title, "Save Drovak definition file...");
    EXPECT_EQ(prompts->calls[4].filter, "Definition Files:def;All Files:*");
    // The step that generates a tree is there because "Best" was chosen; the folder export further
    // down goes straight from the pages to "Exporting...".
    EXPECT_EQ(status->Texts(), Joined(kAdding, {"Generating Optimal Huffman Tree...", "Exporting...", "Export successful!",
                                                "Writing Drovak definition file...", "Success!"}));
    EXPECT_TRUE(status->WaitingWhileShown("Exporting..."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(UnsavedChanges);
    // The tree made for this export stays in the document.
    EXPECT_NE(document.hufftree, nullptr);

    // What was written imports again as the same game.
    TGrabbedGraphics again;
    // Reads the written archive with the written definition into a fresh object, so neither can
    // lean on what the document holds. The counts below are those of kSampleCounts.
    again.ImportGraphics(out, "SMP", again.ParseDrovakDefinition(out + "/written.def"));
    EXPECT_EQ(again.Pics.size(), 2u);
    EXPECT_EQ(again.Sprites.size(), 2u);
    EXPECT_EQ(again.Externs.size(), 5u);
}

TEST_F(MenuCommandsTest, ExportAsArchiveRefusesAndCancelsWritingNothing) {
    ImportSampleFolder();
    testing::WriteText(out + "/junk.dict", "not a dictionary");
    const std::string target = out + "/EGAGRAPH.SMP";
    struct Case {
        const char* what;
        std::vector<std::string> saves, opens;
        std::vector<int> selects;
        std::vector<std::string> kinds;
        std::string notice;
        bool serious;
        std::string status;
    };
    // Each case gets as far as a later question or stops at the same one for another reason; an
    // empty path or -1 stands for a cancelled one. Selections index the options offered at that
    // moment: no dictionary is loaded, so 2 is "Custom Dictionary" and 0 is "None (fastest)".
    const Case cases[] = {
        {"requester cancelled", {""}, {}, {}, {"save"}, "", false, ""},
        {"not named EGAGRAPH", {out + "/GAME.SMP"}, {}, {}, {"save", "notify"}, kNotAnArchiveName, false,
         "Export aborted"},
        {"dictionary choice cancelled", {target}, {}, {-1}, {"save", "select"}, "", false, ""},
        {"custom dictionary invalid, then cancelled", {target}, {out + "/junk.dict", ""}, {2},
         {"save", "select", "open", "notify", "open"},
         "Couldn't load a valid Huffman Dictionary from that file!\nPlease select a different file.", true, ""},
        {"offset width cancelled", {target}, {}, {0, -1}, {"save", "select", "select"}, "", false, ""},
    };
    for (const Case& c : cases) {
        prompts->calls.clear();
        UnsavedChanges = true;
        window->statusBar()->findChild<QLabel*>("StatusText")->setText("");
        prompts->saveAnswers.assign(c.saves.begin(), c.saves.end());
        prompts->openAnswers.assign(c.opens.begin(), c.opens.end());
        prompts->selectAnswers.assign(c.selects.begin(), c.selects.end());
        ExportAsArchive(document, tabber());
        EXPECT_EQ(prompts->Kinds(), c.kinds) << c.what;
        if (!c.notice.empty()) {
            // The first notice is taken and not the last call, because after a refused dictionary
            // the requester opens again and its call comes last.
            EXPECT_EQ(FirstNotice().text, c.notice) << c.what;
            EXPECT_EQ(FirstNotice().serious, c.serious) << c.what;
        }
        EXPECT_EQ(Status(), c.status) << c.what;
        EXPECT_TRUE(UnsavedChanges) << c.what;
        // The one file is junk.dict, written above; a second would come from an export that should
        // not have taken place.
        EXPECT_EQ(testing::FolderFiles(out).size(), 1u) << c.what;
    }
}

TEST_F(MenuCommandsTest, ExportAsArchiveTakesACustomDictionaryOnceAValidOneIsChosen) {
    ImportSampleFolder();
    WriteSampleArchive(game, false);
    // Made in a separate object, as the document must not hold a dictionary here. With one, "Keep
    // Current Dictionary" would head the list and the answer 2 below would pick "Best (slowest)"
    // instead of the custom one.
    TGrabbedGraphics best;
    best.DrovakImport(kSampleDefinition, kSampleFolder);
    best.GetOptimalHuffTree();
    SaveHuffTree(out + "/CUSTOM.DCT", best.hufftree);
    testing::WriteText(out + "/junk.dict", "not a dictionary");
    prompts->saveAnswers = {game + "/EGAGRAPH.SMP"};
    prompts->openAnswers = {out + "/junk.dict", out + "/CUSTOM.DCT"};
    prompts->selectAnswers = {2, 0};
    ExportAsArchive(document, tabber());
    // No answer is queued for the last question, which counts as declining it, so no second save
    // requester follows.
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"save", "select", "open", "notify", "open", "select", "confirm"}));
    EXPECT_EQ(prompts->calls[2].title, "Open Huffman Dictionary (EGADICT.*)");
    EXPECT_EQ(Status(), "Export successful!");
    // The target folder already held the sample's own archive, so this shows that the dictionary
    // written there is the chosen one. Indexing the map gives empty contents for a missing file,
    // which would not match either.
    EXPECT_EQ(testing::FolderFiles(game)["EGADICT.SMP"], testing::FolderFiles(out)["CUSTOM.DCT"]);
}

// The offset width offered first is the one the last import read.
TEST_F(MenuCommandsTest, ExportAsArchiveOffersTheOffsetWidthOfTheLastImportAndKeepsItsDictionary) {
    // Both rounds use the same document, so the second import has to replace the width and the
    // dictionary left by the first.
    for (bool fourBytes : {false, true}) {
        testing::TempDir dir;
        WriteSampleArchive(dir.Path(), fourBytes);
        prompts->openAnswers = {dir.Path() + "/EGAGRAPH.SMP"};
        ImportFromArchive(document, tabber());
        ASSERT_EQ(Status(), "Import successful!");
        prompts->calls.clear();
        prompts->saveAnswers = {dir.Path() + "/EGAGRAPH.SMP"};
        // The imported archive brought a dictionary, so 0 is "Keep Current Dictionary". The -1
        // cancels at the question about the width, whose preselection is what this test is after.
        prompts->selectAnswers = {0, -1};
        ExportAsArchive(document, tabber());
        ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"save", "select", "select"}));
        EXPECT_EQ(prompts->calls[1].options,
                  (std::vector<std::string>{"Keep Current Dictionary", "None (fastest)", "Best (slowest)", "Custom Dictionary"}));
        EXPECT_EQ(prompts->calls[2].preselected, fourBytes ? 1 : 0);
    }
}

// ---- Export to bitmap folder... ----

TEST_F(MenuCommandsTest, ExportToBitmapFolderCleansOrRefusesTheExtension) {
    ImportSampleFolder();
    struct Case {
        std::string typed;
        std::vector<std::string> folders;
        std::vector<std::string> kinds;
        std::string notice;
        std::string written;  // a file the export writes; "" when nothing is written
    };
    // Letters, digits and the underscore are kept and other characters of these examples dropped:
    // "ck-4!" loses the hyphen and the exclamation mark and becomes "ck4", "K_d9" passes unchanged
    // without a notice, and "!!!" leaves nothing to use and is refused.
    const Case cases[] = {
        {"", {}, {"input"}, "", ""},
        {"!!!", {}, {"input", "notify"}, "\"!!!\" is not a valid extension for exporting!", ""},
        {"SMP", {""}, {"input", "folder"}, "", ""},
        {"ck-4!", {out}, {"input", "notify", "folder", "confirm"},
         "\"ck-4!\" is not a valid extension for exporting.\n\nNow using \"ck4\" instead", "ck4_sprites.txt"},
        {"K_d9", {out}, {"input", "folder", "confirm"}, "", "K_d9_sprites.txt"},
    };
    for (const Case& c : cases) {
        prompts->calls.clear();
        prompts->inputAnswers = {c.typed};
        prompts->folderAnswers.assign(c.folders.begin(), c.folders.end());
        // Read before the command runs, because the input box is to offer the extension that was
        // current up to then.
        const std::string lastext = document.lastext;
        ExportToBitmapFolder(document, tabber());
        ASSERT_EQ(prompts->Kinds(), c.kinds) << c.typed;
        EXPECT_EQ(prompts->calls[0].title, "Enter Extension:");
        EXPECT_EQ(prompts->calls[0].text, lastext);
        if (!c.notice.empty()) {
            EXPECT_EQ(prompts->calls[1].text, c.notice);
        }
        // This check needs the cases that write nothing to stand first in the table: once "ck-4!"
        // has exported, the folder is no longer empty.
        if (c.written.empty()) EXPECT_TRUE(testing::FolderFiles(out).empty()) << c.typed;
        else EXPECT_TRUE(fs::exists(out + "/" + c.written)) << c.typed;
    }
    // The record is that of the last case, "K_d9", whose second call is the folder requester.
    EXPECT_EQ(prompts->calls[1].title, "Please select the folder into which the files should be exported.");
    EXPECT_EQ(Status(), "Export successful!");
}

TEST_F(MenuCommandsTest, ExportToBitmapFolderShowsEveryStepAndOffersTheDefinitionFile) {
    ImportSampleFolder();
    UnsavedChanges = true;
    prompts->inputAnswers = {"SMP"};
    prompts->folderAnswers = {out};
    prompts->confirmAnswers = {true};
    // Saved outside the export folder, so that it does not count as an extra file when the two
    // folders are compared.
    prompts->saveAnswers = {scratch.File("written.def")};
    ExportToBitmapFolder(document, tabber());
    EXPECT_EQ(status->Texts(), Joined(kAdding, {"Exporting...", "Export successful!", "Writing Drovak definition file...",
                                                "Success!"}));
    EXPECT_FALSE(UnsavedChanges);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    fs::copy_file(kSampleDefinition, out + "/gfxsmp.def");  // the sample's own, written at another time
    testing::ExpectSameFiles(kSampleFolder, out);
    EXPECT_TRUE(fs::exists(scratch.File("written.def")));
}

// The sprite file holds whole pixels: the export says which sprites it rounded.
TEST_F(MenuCommandsTest, ExportToBitmapFolderSaysWhichSpritesItRounded) {
    ImportSampleFolder();
    ASSERT_EQ(tabber().SpriteTab->ItemCount(), 2);
    // Changes the sprite behind the page's entry directly. In sixteenths of a pixel -99 is -6.1875
    // pixels, which becomes -6 when rounded toward zero, while rounding down would give -7.
    EntryAs<TSprite>(tabber().SpriteTab->ItemEntry(1))->xoff = -99;
    prompts->inputAnswers = {"SMP"};
    prompts->folderAnswers = {out};
    ExportToBitmapFolder(document, tabber());
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"input", "folder", "notify", "confirm"}));
    // The first 1 is the number of sprites concerned; the 1 in brackets is the index of the sprite
    // changed above.
    EXPECT_EQ(prompts->calls[2].text,
              "The hitbox or offset values of 1 sprite (1) are not multiples of 16: SMP_sprites.txt holds them "
              "rounded toward zero to whole pixels.");
    EXPECT_FALSE(prompts->calls[2].serious);
    EXPECT_EQ(Status(), "Export successful!");
}

// ---- Optimize sprites... ----

TEST_F(MenuCommandsTest, OptimizeSpritesWantsSpritesAndWarnsWhenNoneIsProtected) {
    // With nothing on the Sprites page the command ends at this notice, before the warning and the
    // choice of a strategy.
    OptimizeSprites(document, tabber());
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"notify"}));
    EXPECT_EQ(prompts->calls[0].text, "No sprites imported!");

    // Also clears the record, so the kinds below do not include the first notice. No answer is
    // queued for the warning, which is how it comes to be declined.
    ImportSampleFolder();
    OptimizeSprites(document, tabber());  // the warning declined
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"confirm"}));
    EXPECT_TRUE(prompts->calls[0].serious);
    EXPECT_EQ(prompts->calls[0].text,
              "WARNING:\n\nOptimizing the scorebox sprite (or any other sprite that is being modified in-game)\n"
              "will cause problems!\n\nPlease open the 'Sprites' tab, find the scorebox sprite and set the 'protect'\n"
              "checkbox for that sprite (and any other sprite that needs it).\n\n"
              "You should click the 'Cancel' button now and take care of that.");

    prompts->calls.clear();
    prompts->confirmAnswers = {true};
    OptimizeSprites(document, tabber());  // the strategy cancelled
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"confirm", "select"}));
    EXPECT_EQ(prompts->calls[1].title, "Select Optimization Strategy");
    EXPECT_EQ(prompts->calls[1].options, (std::vector<std::string>{"'Safe' optimizations only (recommended)",
                                                                   "Full optimizations (for Tovi's sprite shifting code)"}));
    EXPECT_EQ(prompts->calls[1].preselected, 0);
}

// ---- What a page holds but has not taken in ----

// A command run from the menu, or the window's close.
struct TCommandRun {
    const char* what;
    // Takes the window, so that a run goes the way of a real menu choice or close, where the tests
    // above call the command functions directly.
    std::function<void(TMainWindow&)> run;
};

// The order matters: the test of the Externs page picks the two imports and the close by their
// positions 0, 1 and 5.
const TCommandRun kCommandRuns[] = {
    {"Import from EGAGRAPH...", [](TMainWindow& w) { w.RunMenuCommand(MENU_IMPORT_ARCHIVE); }},
    {"Import from bitmap folder...", [](TMainWindow& w) { w.RunMenuCommand(MENU_IMPORT_FOLDER); }},
    {"Export as EGAGRAPH...", [](TMainWindow& w) { w.RunMenuCommand(MENU_EXPORT_ARCHIVE); }},
    {"Export to bitmap folder...", [](TMainWindow& w) { w.RunMenuCommand(MENU_EXPORT_FOLDER); }},
    {"Optimize sprites...", [](TMainWindow& w) { w.RunMenuCommand(MENU_OPTIMIZE_SPRITES); }},
    {"closing the window", [](TMainWindow& w) { w.close(); }},
};

// Adds to the menu tests what is needed to leave half-finished input in a page: select an item,
// type into a field without leaving it, then run a command. It runs several commands in a row on
// one window, so Reset has to come before each.
class PendingEditsTest : public MenuCommandsTest {
protected:
    // The sample imported, the page shown and its first item selected.
    void ShowFirstItemOf(int pageIndex) {
        ImportSampleFolder();
        tabber().tabber->bar->setCurrentIndex(pageIndex);
        TMyTab& page = *tabber().tabs[size_t(pageIndex)];
        page.list->setCurrentRow(0);
        // Selecting a row leaves its update as a posted event. It is delivered here, so that the
        // page's current sprite or extern is set when the test reads it.
        QCoreApplication::sendPostedEvents(&page, EVENT_UPDATESELECTION);
    }
    // Replaces the field's text by typing, as the user does, with the focus left in the field.
    static void Type(QLineEdit* field, const QString& text) {
        // Goes through key presses because setText would clear the field's modified mark, and then
        // the field would not look like one the user has edited. Selecting the whole text first
        // lets a single Backspace empty it.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        ASSERT_TRUE(field->isModified());
    }
    // The flag decides whether an import or a close has a reason to ask, so each test chooses it.
    // Showing the window again undoes a close by the run before.
    void Reset(bool unsaved) {
        prompts->calls.clear();
        UnsavedChanges = unsaved;
        window->show();
    }
};

// "zzz" in a sprite field: its box comes first and the command asks nothing after it.
TEST_F(PendingEditsTest, ARefusedSpriteValueStopsEveryCommandBeforeItsFirstQuestion) {
    ShowFirstItemOf(3);
    TSpritesTab& page = *tabber().SpriteTab;
    const TSpritePtr sprite = page.currentsprite;
    ASSERT_NE(sprite, nullptr);
    const int yoff = sprite->yoff;
    for (const TCommandRun& command : kCommandRuns) {
        // With unsaved changes the imports and the close have a question of their own to ask, so a
        // lone notice shows that the refused value stopped them before it.
        Reset(true);
        Type(page.edityoff, "zzz");
        command.run(*window);
        EXPECT_EQ(prompts->Kinds(), std::vector<std::string>{"notify"}) << command.what;
        EXPECT_EQ(FirstNotice().text, "You must enter a number between -32768 and 32767!") << command.what;
        EXPECT_EQ(sprite->yoff, yoff) << command.what;
        // The field is back at the stored value, so the refused text is gone and the next command
        // starts from a valid one.
        EXPECT_EQ(page.edityoff->text().toStdString(), std::to_string(yoff)) << command.what;
        EXPECT_TRUE(window->isVisible()) << command.what;
    }
}

// A value that passes is stored, and counted as an edit, before the command's first question.
TEST_F(PendingEditsTest, AnAcceptedSpriteValueIsStoredBeforeEveryCommandsFirstQuestion) {
    ShowFirstItemOf(3);
    TSpritesTab& page = *tabber().SpriteTab;
    const TSpritePtr sprite = page.currentsprite;
    ASSERT_NE(sprite, nullptr);
    for (const TCommandRun& command : kCommandRuns) {
        // Starts without unsaved changes, so the flag found set at the end can come only from the
        // value being stored.
        Reset(false);
        // Put back each time: after the first command the sprite already holds -99, and typing the
        // same number again would change nothing.
        sprite->xoff = 0;
        // The line above wrote to the sprite without the page knowing, so the page is refreshed
        // before its field is typed into.
        page.UpdateVisualization(0);
        Type(page.editxoff, "-99");
        command.run(*window);
        ASSERT_FALSE(prompts->calls.empty()) << command.what;
        // The first prompt is a question and not a complaint about the value, so the command went
        // on. The close asks too, because the stored value has just become an unsaved change.
        EXPECT_NE(prompts->calls[0].kind, "notify") << command.what;
        EXPECT_EQ(sprite->xoff, -99) << command.what;
        EXPECT_TRUE(UnsavedChanges) << command.what;
    }
}

// A name typed into the Externs page's field is an edit: the discard and close questions ask.
TEST_F(PendingEditsTest, ANameTypedOnTheExternsPageIsAnEditTheQuestionsSee) {
    ShowFirstItemOf(5);
    TExternsTab& page = *tabber().ExternsTab;
    const TExternPtr shown = page.currentextern;
    ASSERT_NE(shown, nullptr);
    // The two imports and the close, which are the runs that ask before edits are lost. The
    // exports and the optimizing do not put that question.
    const TCommandRun asking[] = {kCommandRuns[0], kCommandRuns[1], kCommandRuns[5]};
    int typed = 0;
    for (const TCommandRun& command : asking) {
        Reset(false);
        // A new name in each round, "typed1" to "typed3", so that each one differs from the name
        // stored by the round before.
        const std::string name = "typed" + std::to_string(++typed);
        Type(page.defnameedit, QString::fromStdString(name));
        command.run(*window);
        ASSERT_FALSE(prompts->calls.empty()) << command.what;
        // The flag was false when the command started, so this question appears only if the typed
        // name was taken in first.
        EXPECT_EQ(prompts->calls[0].kind, "confirm") << command.what;
        EXPECT_EQ(prompts->calls[0].text, kDiscardQuestion) << command.what;
        // No answer is queued, so the question is declined and the command must stop there.
        EXPECT_EQ(prompts->calls.size(), 1u) << command.what << ": went on after the question was declined";
        EXPECT_EQ(shown->defname, name) << command.what;
        EXPECT_TRUE(window->isVisible()) << command.what;
    }
}

// ---- Round trips against the command line ----

// The menus and the command line write the same files from the same input.
TEST_F(MenuCommandsTest, SampleThroughTheMenusGivesTheCommandLinesFiles) {
    const std::string cliGame = Folder("cli-game"), cliBitmaps = Folder("cli-bitmaps"), bitmaps = Folder("bitmaps");
    // The command line names its directions from the game's side: -import makes game files from
    // bitmaps, which the menu calls an export as EGAGRAPH, and -export makes bitmaps from game
    // files.
    auto imported = testing::RunProgram(scratch.Path(), {"-import", "gamedef=" + kSampleDefinition,
                                                         "bmpdir=" + kSampleFolder, "gamedir=" + cliGame});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // Reads the game files that the run before has just written, which is why that run is checked
    // first.
    auto exported = testing::RunProgram(scratch.Path(), {"-export", "gamedef=" + kSampleDefinition,
                                                         "bmpdir=" + cliBitmaps, "gamedir=" + cliGame});
    ASSERT_EQ(exported.status, 0) << exported.err;

    ImportSampleFolder();
    prompts->saveAnswers = {game + "/EGAGRAPH.SMP"};
    prompts->selectAnswers = {0, 0};  // no dictionary in the document: "None (fastest)"; 3 bytes
    ExportAsArchive(document, tabber());
    ASSERT_EQ(Status(), "Export successful!");
    testing::ExpectSameFiles(cliGame, game);

    // The menu writes these from the document read from the sample's bitmaps, whereas the command
    // line got its own back out of the archive. Equal files therefore also show that the way
    // through the archive changed nothing.
    prompts->inputAnswers = {"SMP"};
    prompts->folderAnswers = {bitmaps};
    ExportToBitmapFolder(document, tabber());
    ASSERT_EQ(Status(), "Export successful!");
    testing::ExpectSameFiles(cliBitmaps, bitmaps);
}

TEST_F(MenuCommandsTest, KeenDreamsThroughTheMenusGivesTheCommandLinesFiles) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    // Without a recursive option the copy takes the files directly inside the folder into game,
    // which exists already, and leaves subfolders out.
    fs::copy(ExtractDir(graph), game);
    // The copies can carry over a read-only mode from their source, so the owner's write
    // permission is added to each.
    for (const auto& entry : fs::directory_iterator(game))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    testing::WriteText(game + "/kdreams.def", testing::KeenDreamsDefinition(72, 36));
    const std::string cliBitmaps = Folder("cli-bitmaps"), cliGame = Folder("cli-game"), bitmaps = Folder("bitmaps");
    // In place before the command line's import runs, so that both sides pack with the game's own
    // dictionary; the menu side is handed the same file as its custom one below.
    fs::copy_file(game + "/EGADICT.KDR", cliGame + "/EGADICT.KDR");
    const std::string definition = game + "/kdreams.def";
    // The editor's pictures carry the editor palette: the command line is given it too.
    const std::string palette = "palette=" + scratch.File("editor.bmp");
    // The picture just carries the palette. It is saved with 8 bits per pixel because the palette
    // has 256 entries and 4 bits would have room for 16.
    SaveBMP(CreateBitmap(8, 1, EditorPalette), scratch.File("editor.bmp"), 8);
    auto exported = testing::RunProgram(scratch.Path(), {"-export", "gamedef=" + definition, "bmpdir=" + cliBitmaps,
                                                         "gamedir=" + game, palette});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Comes after the export because it reads the bitmaps that run has written.
    auto imported = testing::RunProgram(scratch.Path(), {"-import", "gamedef=" + definition, "bmpdir=" + cliBitmaps,
                                                         "gamedir=" + cliGame, palette});
    ASSERT_EQ(imported.status, 0) << imported.err;

    // The command line's bitmap folder to game files, with the game's dictionary. (First: an
    // archive import before would leave its absent tiles to the export, as it is meant to.)
    prompts->openAnswers = {definition, game + "/EGADICT.KDR"};
    prompts->folderAnswers = {cliBitmaps};
    ImportFromBitmapFolder(document, tabber());
    ASSERT_EQ(Status(), "Import successful!");
    // Clears the record but not the queues: the second path given for the open requester, the
    // dictionary, is still waiting for the export.
    prompts->calls.clear();
    prompts->saveAnswers = {out + "/EGAGRAPH.KDR"};
    prompts->selectAnswers = {2, 1};  // "Custom Dictionary" of the three; 4 bytes, preselected
    ExportAsArchive(document, tabber());
    ASSERT_EQ(Status(), "Export successful!");
    ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"save", "select", "open", "select", "confirm"}));
    // The document has not read an archive yet, so the width of 4 bytes offered here stems from
    // the import of the bitmap folder.
    EXPECT_EQ(prompts->calls[3].preselected, 1);
    testing::ExpectSameFiles(cliGame, out);

    // The game's archive to a bitmap folder.
    prompts->openAnswers = {definition};
    // The successful export has cleared the unsaved changes, so the import goes straight to its
    // requester and needs no answer to a discard question.
    ImportFromArchive(document, tabber());
    ASSERT_EQ(Status(), "Import successful!");
    prompts->inputAnswers = {"KDR"};
    prompts->folderAnswers = {bitmaps};
    ExportToBitmapFolder(document, tabber());
    ASSERT_EQ(Status(), "Export successful!");
    testing::ExpectSameFiles(cliBitmaps, bitmaps);

    // And the imported game back to an archive with its own dictionary: the game's own files.
    const std::string again = Folder("again");
    prompts->saveAnswers = {again + "/EGAGRAPH.KDR"};
    // The imported archive brought its dictionary with it, so the list now starts with keeping it
    // and 0 has another meaning than in the export of the sample.
    prompts->selectAnswers = {0, 1};  // "Keep Current Dictionary"; 4 bytes
    ExportAsArchive(document, tabber());
    ASSERT_EQ(Status(), "Export successful!");
    // Just the archive and its offsets are compared, as the game folder holds further files, such
    // as the definition written above, that this export was not asked for.
    auto original = testing::FolderFiles(game), written = testing::FolderFiles(again);
    EXPECT_TRUE(written["EGAGRAPH.KDR"] == original["EGAGRAPH.KDR"]);
    EXPECT_TRUE(written["EGAHEAD.KDR"] == original["EGAHEAD.KDR"]);
}

}  // namespace
}  // namespace tavok
