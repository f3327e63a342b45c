/*
 * Drives the tile set page with prompts answered from a script, and checks its list, the bitmaps
 * it holds, the questions it asks and the unsaved-changes flag. Bitmaps come from small pixel
 * formulas and reach the page directly through SetTiles, or as written files through AcceptFile
 * and the Replace button. Answers have to be scripted before the call that asks for them, and a
 * test that clears the flag does so after its setup, so that just the step under test counts. The
 * last test carries on through GetTiles, an export and a second import, because a replaced set
 * must also reach the written game whole.
 */
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/bit_set.h"
#include "editor/modal_driver.h"
#include "editor/page_fixture.h"
#include "editor/tiles_page.h"
#include "project/grabbed_graphics.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::EditorBitmap;
using TilesPage = testing::TPageFixture<TTilesTab>;
using Names = std::vector<std::string>;

// Colours 1 to 14: never the image|mask layout, whose right half holds only 0 and 15.
int Plain(int x, int y) {
    // The remainder runs from 0 to 13, so x = 13, y = 0 gives 14 and x = 14 starts again at 1. A
    // row equals the row above it moved left by two pixels.
    return 1 + (x + 2 * y) % 14;
}
// Plain with one transparent pixel of hidden colour 1.
int OneMasked(int x, int y) {
    // 17 is 16 + 1: adding 16 makes the pixel transparent and leaves colour 1 beneath. One such
    // pixel is enough for a whole bitmap to count as masked.
    return x == 1 && y == 1 ? 17 : Plain(x, y);
}

// Adds to the page fixture the bitmaps to feed in and the readers for what the page then holds, so
// the tests can compare names, sizes and object identity.
class TilesPageTest : public TilesPage {
protected:
    // Plain or masked pixels, or the image|mask layout of a width twice the picture's.
    enum Kind { PLAIN, MASKED, IMAGE_MASK };
    // The width is that of the file, not of the picture: for IMAGE_MASK a width of 32 means 16
    // columns of picture and 16 of mask, and the page is expected to store 16 x 16.
    TBitmapPtr Tiles(int width, int height, Kind kind) {
        if (kind == PLAIN) return EditorBitmap(width, height, Plain);
        if (kind == MASKED) return EditorBitmap(width, height, OneMasked);
        const int half = width / 2;
        // The left half keeps to 1 to 14 and the right half to 0 and 15, with 15 where x + y is a
        // multiple of 3. The mask half thus has both values, and the picture half can't be taken
        // for a mask.
        return EditorBitmap(width, height, [half](int x, int y) { return x < half ? Plain(x, y) : (x + y) % 3 ? 0 : 15; });
    }
    // The name is the same at each call, so a later file overwrites an earlier one and the
    // expected messages can name tiles.bmp beforehand.
    std::string WriteTiles(int width, int height, Kind kind) {
        return Write("tiles.bmp", Tiles(width, height, kind));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < page.ItemCount(); ++i) texts.push_back(ItemText(i));
        return texts;
    }
    // Gives the page's own object, so comparing two results tells whether the bitmap was
    // exchanged, even when old and new have the same size or pixels.
    TBitmapPtr Item(int index) const { return EntryAs<TBitmap>(page.ItemEntry(index)); }
    // The four sets, each of its kind and of its tile side.
    void SetFourSets() {
        // With all four present the list rows are 0 TILE8, 1 TILE8M, 2 TILE16 and 3 TILE16M; tests
        // that select by number rely on this order.
        page.SetTiles(Tiles(8, 8, PLAIN), Tiles(8, 8, MASKED), Tiles(16, 16, PLAIN), Tiles(16, 16, MASKED));
    }
};

TEST_F(TilesPageTest, AddOffersTheSetsThatFitTheFile) {
    // A set fits when its tile side divides both sides of the picture and its masking matches. 16
    // x 48 fits both sides and opens the dialog; 8 x 16 fits just TILE8 and needs none. The 24 x 8
    // image|mask file is refused because its picture is 12 wide, though 24 itself is divisible by
    // 8. 2048 x 2048 has 256 * 256 = 65536 tiles of 8 x 8, one above the limit, which leaves
    // TILE16 with 128 * 128 = 16384.
    const struct {
        const char* name;
        int width, height;
        Kind kind;
        Names offered;   // empty: no dialog
        int answer;      // of the dialog
        std::string set; // the item added, "" for none
        QSize stored;
        std::string notice;
    } cases[] = {
        {"16 x 48", 16, 48, PLAIN, {"TILE8", "TILE16"}, 1, "TILE16", {16, 48}, ""},
        {"8 x 16", 8, 16, PLAIN, {}, 0, "TILE8", {8, 16}, ""},
        {"one pixel 17", 16, 16, MASKED, {"TILE8M", "TILE16M"}, 0, "TILE8M", {16, 16}, ""},
        {"image|mask 32 x 16", 32, 16, IMAGE_MASK, {"TILE8M", "TILE16M"}, 1, "TILE16M", {16, 16}, ""},
        {"image|mask 24 x 8", 24, 8, IMAGE_MASK, {}, 0, "", {},
         "ERROR: Tileset bitmap width and height must be divisable by 8!"},
        {"dialog cancelled", 16, 16, PLAIN, {"TILE8", "TILE16"}, -1, "", {}, ""},
        // The layout counts a set's tiles in 16 bits.
        {"65536 tiles of 8 x 8, 16384 of 16 x 16", 2048, 2048, PLAIN, {}, 0, "TILE16", {2048, 2048}, ""},
        {"65536 tiles of 8 x 8 only", 8, 524288, PLAIN, {}, 0, "", {},
         "ERROR: Cannot import bitmap from the following file:\n" + dir.File("tiles.bmp") +
             "\n\nThe bitmap is 8 x 524288 pixels: its 65536 tiles of 8 x 8 are more than the 65535 a tile set can "
             "count."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting without sets means that no case meets a set already present, so the question
        // about replacing tiles can't appear among the prompts.
        page.SetTiles(nullptr, nullptr, nullptr, nullptr);
        prompts->calls.clear();
        prompts->selectAnswers = {c.answer};
        UnsavedChanges = false;
        page.AcceptFile(WriteTiles(c.width, c.height, c.kind));

        Names kinds;
        if (!c.offered.empty()) kinds.push_back("select");
        if (!c.notice.empty()) kinds.push_back("notify");
        // Stops the case here on a mismatch, since the checks below index into the recorded calls.
        // The full list also proves that nothing else was asked.
        ASSERT_EQ(prompts->Kinds(), kinds);
        if (!c.offered.empty()) {
            EXPECT_EQ(prompts->calls[0].title, "Select Tile Set for \"tiles.bmp\":");
            EXPECT_EQ(prompts->calls[0].options, c.offered);
            EXPECT_EQ(prompts->calls[0].preselected, 0) << "the first set is chosen at first";
        }
        if (!c.notice.empty()) {
            EXPECT_EQ(prompts->calls.back().text, c.notice);
            EXPECT_FALSE(prompts->calls.back().serious);
        }
        // The flag follows the outcome: a refused file or a cancelled dialog (answer -1) leaves
        // the project unchanged, so nothing needs saving.
        EXPECT_EQ(UnsavedChanges, !c.set.empty());
        ASSERT_EQ(Texts(), c.set.empty() ? Names{} : Names{c.set});
        if (c.set.empty()) continue;
        EXPECT_EQ(QSize(Item(0)->fWidth, Item(0)->fHeight), c.stored);
        // Masking is read from the stored bitmap, so an image|mask file must have been turned into
        // a masked picture and not merely cut in half.
        EXPECT_EQ(IsMasked(*Item(0)), c.kind != PLAIN);
    }
}

// The choice as the user sees it starts at the first set, so that OK alone takes it.
TEST_F(TilesPageTest, TheSetChoiceStartsAtItsFirstSetSoThatOkTakesIt) {
    // Puts the real Qt dialogs in place of the scripted prompts, because the preselected entry is
    // to be read from the combo box itself.
    TPromptScope real(std::make_shared<TQtPrompts>());
    std::string shown;
    // Has to be set up before AcceptFile, which does not return while the dialog is open. The
    // handler reads the choice and presses OK without touching it, so the set added is the one
    // that was preselected.
    testing::WhenModal([&shown](QDialog& dialog) {
        if (auto* choice = dialog.findChild<QComboBox*>()) shown = FromQString(choice->currentText());
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    page.AcceptFile(WriteTiles(16, 16, PLAIN));
    EXPECT_EQ(shown, "TILE8");
    EXPECT_EQ(Texts(), Names{"TILE8"});
}

TEST_F(TilesPageTest, AddOfAnUnreadableFileSaysSo) {
    const std::string path = dir.File("junk.png");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the page tries to load it.
    std::ofstream(path) << "no picture";
    page.AcceptFile(path);
    ASSERT_EQ(prompts->Kinds(), Names{"notify"});
    EXPECT_EQ(prompts->calls[0].text, "ERROR: Cannot load bitmap from the following file:\n" + path);
    EXPECT_EQ(page.ItemCount(), 0);
    EXPECT_FALSE(UnsavedChanges);
}

// The set's tiles go only when the user says so: a serious question first, No keeps them.
TEST_F(TilesPageTest, AddOfAPresentSetAsksAndReplacesItsBitmapInPlaceOnYes) {
    // 1 is the one answer that replaces; 0 and -1 must both keep the old tiles, so a question
    // closed without a choice can't lose them.
    for (const int answer : {0, -1, 1}) {
        SCOPED_TRACE("answer " + std::to_string(answer));
        const TBitmapPtr present = Tiles(16, 16, PLAIN);  // 4 tiles of 8 x 8
        // TILE16 is present as well, so that the list can show whether the new TILE8 took the old
        // one's row or was added at the end.
        page.SetTiles(present, nullptr, Tiles(16, 16, PLAIN), nullptr);
        // The set must be selected for its picture to be on show; otherwise the check of the shown
        // size could not tell whether the display was refreshed.
        Select(0);
        prompts->calls.clear();
        prompts->proceedAnswers = {answer};
        UnsavedChanges = false;
        const std::string path = WriteTiles(8, 16, PLAIN);  // 2 tiles, TILE8 without a dialog
        page.AcceptFile(path);

        ASSERT_EQ(prompts->Kinds(), Names{"proceed"});
        // The counts are in tiles of this set's side: 16 x 16 pixels hold 2 * 2 = 4 tiles of 8 x
        // 8, and the 8 x 16 file holds 1 * 2 = 2.
        EXPECT_EQ(prompts->calls[0].text, "WARNING: \"TILE8\" already holds 4 tiles.\n\nDo you want to replace them "
                                          "with the 2 tiles of the following file?\n" + path);
        EXPECT_TRUE(prompts->calls[0].serious);
        ASSERT_EQ(Texts(), (Names{"TILE8", "TILE16"}));
        const bool replaced = answer == 1;
        // A declined question must leave the very same object in the list, not an equal copy.
        EXPECT_EQ(Item(0) == present, !replaced);
        EXPECT_EQ(Item(0)->fWidth, replaced ? 8 : 16);
        EXPECT_EQ(Shown(), replaced ? QSize(8, 16) : QSize(16, 16)) << "the selected set shows its bitmap";
        EXPECT_EQ(UnsavedChanges, replaced);
    }
    // A set without tiles has none to lose.
    page.SetTiles(Tiles(0, 8, PLAIN), nullptr, nullptr, nullptr);
    prompts->calls.clear();
    page.AcceptFile(WriteTiles(8, 16, PLAIN));
    // A width of 0 gives no tiles, so the file goes in at once, without a question, although an
    // entry named TILE8 exists.
    EXPECT_TRUE(prompts->calls.empty());
    EXPECT_EQ(Item(0)->fWidth, 8);
}

TEST_F(TilesPageTest, ReplaceRefusesBitmapsThatDoNotFitTheSet) {
    const std::string divisableBy16 = "ERROR: Bitmap width and height must be divisable by 16!";
    const std::string unmaskedForMasked = "ERROR: Cannot use an unmasked bitmap for a masked tileset!";
    const std::string maskedForUnmasked = "ERROR: Cannot use a masked bitmap for an unmasked tileset!";
    // The refused rows for the four known sets break one rule each, either the size or the
    // masking, so the table does not fix which check comes first. The 64 x 32 image|mask file is a
    // 32 x 32 masked picture and therefore fits TILE16M.
    const struct {
        std::string item;
        int width, height;
        Kind kind;
        std::string refusal;  // "" when the bitmap replaces the set
    } cases[] = {
        {"TILE16", 24, 24, PLAIN, divisableBy16},
        {"TILE16M", 24, 16, MASKED, divisableBy16},
        {"TILE16M", 32, 32, PLAIN, unmaskedForMasked},
        {"TILE16", 32, 32, MASKED, maskedForUnmasked},
        {"TILE8M", 12, 8, MASKED, "ERROR: Bitmap width and height must be divisable by 8!"},
        {"TILE8M", 8, 8, PLAIN, unmaskedForMasked},
        {"TILE8", 16, 8, MASKED, maskedForUnmasked},
        {"OTHER", 16, 16, PLAIN, "ERROR: unsupported tileset type: OTHER"},
        {"TILE16", 32, 16, PLAIN, ""},
        {"TILE16M", 64, 32, IMAGE_MASK, ""},
        {" tile8 ", 8, 16, PLAIN, ""},  // named in upper case without blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item + " by " + std::to_string(c.width) + " x " + std::to_string(c.height));
        SetFourSets();
        // Brings in the names that SetTiles can't create, such as OTHER. For a regular name it
        // makes a second entry at row 4, which the search below does not reach.
        page.AddItem(c.item, Tiles(16, 16, PLAIN));
        const std::vector<std::string> items = Texts();
        // Finds the first entry of that name: TILE16 gives row 2, from the four sets, while OTHER
        // and \" tile8 \" give row 4, the entry just added.
        const int index = int(std::find(items.begin(), items.end(), c.item) - items.begin());
        Select(index);
        const TBitmapPtr old = Item(index);
        prompts->calls.clear();
        prompts->openAnswers = {WriteTiles(c.width, c.height, c.kind)};
        UnsavedChanges = false;
        page.replacebtn->click();

        ASSERT_GE(prompts->calls.size(), 1u);
        EXPECT_EQ(prompts->calls[0].kind, "open");
        EXPECT_EQ(prompts->calls[0].title, "Add Tileset...");
        EXPECT_EQ(prompts->calls[0].filter, "Image Files:png,gif,bmp;All Files:*");
        const bool replaced = c.refusal.empty();
        // A fitting bitmap asks for the file and nothing more: unlike Add, Replace puts no
        // question before the old tiles go. A refusal adds one notice after the file dialog.
        EXPECT_EQ(prompts->calls.size(), replaced ? 1u : 2u);
        if (!replaced) {
            EXPECT_EQ(prompts->calls.back().kind, "notify");
            EXPECT_EQ(prompts->calls.back().text, c.refusal);
            // Refusals of Replace are marked serious, whereas the notices of Add checked above are
            // not.
            EXPECT_TRUE(prompts->calls.back().serious);
        }
        EXPECT_EQ(Item(index) != old, replaced);
        EXPECT_EQ(UnsavedChanges, replaced);
        // Just the bitmap changes. The entry keeps its row and its text, so \" tile8 \" still has
        // its blanks and lower case afterwards.
        EXPECT_EQ(Texts(), items);
    }
}

TEST_F(TilesPageTest, ReplaceByAnUnreadableFileKeepsTheSetAndSaysSo) {
    SetFourSets();
    Select(2);
    const TBitmapPtr old = Item(2);
    const std::string path = dir.File("junk.gif");
    std::ofstream(path) << "no picture";
    prompts->openAnswers = {path};
    page.replacebtn->click();
    ASSERT_EQ(prompts->Kinds(), (Names{"open", "notify"}));
    EXPECT_EQ(prompts->calls[1].text, "ERROR: Cannot load bitmap from the following file:\n" + path);
    EXPECT_EQ(Item(2), old);
    // The flag is not cleared in this test, so this also shows that SetTiles and selecting a row
    // leave it alone.
    EXPECT_FALSE(UnsavedChanges);
}

// Every choice of present sets comes back as the same objects, named and ordered by set.
TEST_F(TilesPageTest, SetTilesAndGetTilesHandTheSameSetsBack) {
    const Names names = {"TILE8", "TILE8M", "TILE16", "TILE16M"};
    // The four lowest bits choose the sets: 5 is binary 0101, bits 0 and 2, so TILE8 and TILE16
    // are given and the other two are null.
    for (int present = 0; present < 16; ++present) {
        SCOPED_TRACE("sets present: " + std::to_string(present));
        TBitmapPtr given[4];
        Names expected;
        for (int i = 0; i < 4; ++i)
            if (present & (1 << i)) {
                given[i] = Tiles(16, 16, i % 2 ? MASKED : PLAIN);
                expected.push_back(names[size_t(i)]);
            }
        page.SetTiles(given[0], given[1], given[2], given[3]);
        EXPECT_EQ(Texts(), expected);
        EXPECT_EQ(Shown(), QSize(0, 0));
        // Handing in sets selects none of them: no picture is shown and there is nothing for Del
        // to act on.
        EXPECT_FALSE(page.delbtn->isEnabled());

        // Filled with unrelated bitmaps so that GetTiles has to overwrite all four; a set that is
        // absent must come back null, not be left as it was.
        TBitmapPtr back[4] = {Tiles(8, 8, PLAIN), Tiles(8, 8, PLAIN), Tiles(8, 8, PLAIN), Tiles(8, 8, PLAIN)};
        auto used16 = std::make_shared<TSet>(), used16m = std::make_shared<TSet>();
        auto keep16 = used16, keep16m = used16m;
        page.GetTiles(back[0], back[1], back[2], back[3], used16, used16m);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], given[i]) << names[size_t(i)];
        // The caller's bitmaps differed from the page's before the call, yet the records survive.
        // So a record can't be dropped by comparing with what the caller passes in; what counts is
        // whether the page's set was exchanged since SetTiles.
        EXPECT_EQ(used16, keep16) << "a set handed back unchanged keeps its record";
        EXPECT_EQ(used16m, keep16m);
    }
    EXPECT_FALSE(UnsavedChanges);
}

TEST_F(TilesPageTest, GetTilesRefusesAnItemOfAnotherNameAndChangesNothing) {
    SetFourSets();
    // The odd entry stands at row 4, after four valid sets. GetTiles must therefore find it before
    // it assigns anything, or the first outputs would already be filled when it throws.
    page.AddItem("TILE32", Tiles(32, 32, PLAIN));
    TBitmapPtr sets[4];
    std::shared_ptr<TSet> used16 = std::make_shared<TSet>(), used16m;
    EXPECT_EQ(testing::ThrownMessage([&] { page.GetTiles(sets[0], sets[1], sets[2], sets[3], used16, used16m); }),
              "Unhandled Tiles entry \"TILE32\"\n\n(how did THAT happen?)");
    for (const TBitmapPtr& set : sets) EXPECT_FALSE(set);
    EXPECT_TRUE(used16);
}

TEST_F(TilesPageTest, UnsavedChangesFollowEditsOnly) {
    const std::string newSet = dir.File("new.bmp"), present = dir.File("present.bmp"),
                      refused = dir.File("refused.bmp");
    SaveBMP(Tiles(16, 32, MASKED), newSet, 4, true);  // offered TILE8M and TILE16M
    SaveBMP(Tiles(8, 16, PLAIN), present, 4, true);   // TILE8 without a dialog
    SaveBMP(Tiles(24, 8, IMAGE_MASK), refused, 4, true);
    // The lambdas run later, in the loop, against freshly set up sets. Rows called declined or
    // cancelled script no answer: an earlier answer is used up when it is asked for, and a prompt
    // without one counts as a refusal.
    const struct {
        const char* edit;
        std::function<void()> act;
        bool sets;
    } cases[] = {
        {"Add of a new set over the present one",
         [&] {
             // Two prompts follow each other: answer 1 picks TILE16M, the second set offered, and
             // as that set is present, the question about replacing it comes next.
             prompts->selectAnswers = {1};
             prompts->proceedAnswers = {1};
             page.AcceptFile(newSet);
         },
         true},
        {"Add of a present set", [&] { prompts->proceedAnswers = {1}; page.AcceptFile(present); }, true},
        {"Add of a present set declined", [&] { page.AcceptFile(present); }, false},
        {"Add of a refused file", [&] { page.AcceptFile(refused); }, false},
        {"Add with the dialog cancelled", [&] { page.AcceptFile(newSet); }, false},
        {"Replace by a fitting bitmap", [&] { prompts->openAnswers = {present}; page.replacebtn->click(); }, true},
        {"Replace refused", [&] { prompts->openAnswers = {newSet}; page.replacebtn->click(); }, false},
        {"Replace cancelled", [&] { page.replacebtn->click(); }, false},
        {"Del", [&] { page.delbtn->click(); }, true},
        {"selecting", [&] { Select(2); }, false},
        {"zooming", [&] { page.picpanel->zoomoutbtn->click(); }, false},
        {"Export", [&] { prompts->saveAnswers = {dir.File("out.bmp")}; page.exportbtn->click(); }, false},
        {"SetTiles", [&] { SetFourSets(); }, false},
        {"GetTiles", [&] {
             TBitmapPtr sets[4];
             std::shared_ptr<TSet> used16, used16m;
             page.GetTiles(sets[0], sets[1], sets[2], sets[3], used16, used16m);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        SetFourSets();
        Select(0);  // TILE8
        // Cleared after the sets are in and row 0 is selected, so the value read below comes from
        // the act alone.
        UnsavedChanges = false;
        c.act();
        EXPECT_EQ(UnsavedChanges, c.sets);
    }
}

// The pixels of tile t of a set laid out in rows of whole tiles.
std::vector<uint8_t> Tile16(const TBitmap& set, int t) {
    // Tile t stands in column t % perRow and row t / perRow: in a set 32 wide, tile 3 starts at
    // (16, 16), in one 16 wide at (0, 48). Sets of different widths can so be compared tile by
    // tile. The width must be at least 16, or perRow is 0 and the division fails.
    const int perRow = set.fWidth / 16;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(set.At(t % perRow * 16 + x, t / perRow * 16 + y));
    return pixels;
}

// Four 16 x 16 tiles of each kind, each tile its own pattern.
TBitmapPtr FourTiles(bool masked, int seed) {
    return EditorBitmap(16, 64, [=](int x, int y) {
        // One tile further down adds 16 * 3 = 48 to the sum, which is 6 modulo 14. The four tiles
        // therefore start 0, 6, 12 and 4 colours on and no two are alike. Another seed shifts them
        // all.
        const int colour = 1 + (x * 7 + y * 3 + seed) % 14;
        return masked && (x + y) % 5 == 0 ? 16 + colour : colour;
    });
}

// The strip with one tile all 0, as an import leaves a tile that its archive does not store.
TBitmapPtr WithBlankTile(TBitmapPtr strip, int tile) {
    // The offset holds for a strip one tile wide, where a tile's 256 pixels lie together: tile 3
    // starts at 768. The bitmap passed in is itself changed.
    std::fill_n(strip->fPixels.begin() + 16 * 16 * tile, 16 * 16, uint8_t(0));
    return strip;
}

std::shared_ptr<TSet> StoredTiles(std::initializer_list<int> tiles) {
    auto used = std::make_shared<TSet>();
    // 4 is the number of tiles in a FourTiles strip, so the indexes to add run from 0 to 3.
    used->Init(4);
    for (int t : tiles) used->Add(t);
    return used;
}

// A 16 x 16 set that the page hands back in place of the imported one has no record of what the
// old archive stored: all its tiles are written, also at indexes the old archive left out. The
// set that stayed keeps its record.
TEST_F(TilesPageTest, ANewSixteenSetExportsTilesTheOldArchiveDidNotStore) {
    const testing::TempDir oldGame, newGame;
    {
        // The document lives in its own block, so that the cases can know the old game from its
        // files alone.
        TGrabbedGraphics original;
        original.Tile16 = WithBlankTile(FourTiles(false, 0), 3);
        original.Tile16M = WithBlankTile(FourTiles(true, 0), 1);
        // The records leave out exactly the blanked tiles, 3 here and 1 in the masked set. With
        // different gaps, a mix-up of the two records would show.
        original.UsedTile16 = StoredTiles({0, 1, 2});
        original.UsedTile16M = StoredTiles({0, 2, 3});
        original.Export(oldGame.Path(), "TST", false, false);
    }
    const TBitmapPtr newPlain = FourTiles(false, 5), newMasked = FourTiles(true, 9);
    // One set is exchanged per case while the other serves as the control that must still leave
    // its tile out.
    const struct {
        const char* how;
        std::function<void()> act;
        bool plainNew, maskedNew;
    } cases[] = {
        {"TILE16 added",
         [&] {
             prompts->selectAnswers = {1};
             prompts->proceedAnswers = {1};
             page.AcceptFile(Write("plain.bmp", newPlain));
         },
         true, false},
        {"TILE16M replaced",
         [&] {
             // The old game has no 8 x 8 sets, so the list holds TILE16 at row 0 and TILE16M at
             // row 1.
             Select(1);
             prompts->openAnswers = {Write("masked.bmp", newMasked)};
             page.replacebtn->click();
         },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TGrabbedGraphics doc;
        doc.ImportGraphics(oldGame.Path(), "TST", nullptr);
        // Makes sure that the import did bring records with the gaps. Without them the tiles would
        // be written anyway and the checks at the end would prove nothing.
        ASSERT_TRUE(doc.UsedTile16 && doc.UsedTile16M);
        ASSERT_FALSE(doc.UsedTile16->Contains(3));
        ASSERT_FALSE(doc.UsedTile16M->Contains(1));
        page.SetTiles(doc.Tile8, doc.Tile8M, doc.Tile16, doc.Tile16M);
        c.act();
        page.GetTiles(doc.Tile8, doc.Tile8M, doc.Tile16, doc.Tile16M, doc.UsedTile16, doc.UsedTile16M);
        // A null record stands for no knowledge of stored tiles, and the export then writes them
        // all. GetTiles must clear it for the exchanged set and leave the other.
        EXPECT_EQ(!doc.UsedTile16, c.plainNew);
        EXPECT_EQ(!doc.UsedTile16M, c.maskedNew);
        doc.Export(newGame.Path(), "TST", false, false);

        TGrabbedGraphics written;
        written.ImportGraphics(newGame.Path(), "TST", nullptr);
        ASSERT_TRUE(written.Tile16 && written.Tile16M && written.UsedTile16 && written.UsedTile16M);
        // Read back from the new files: the exchanged set now stores the tile that was left out,
        // and the untouched set still omits its own.
        EXPECT_EQ(written.UsedTile16->Contains(3), c.plainNew);
        EXPECT_EQ(written.UsedTile16M->Contains(1), c.maskedNew);
        if (c.plainNew) {
            EXPECT_EQ(Tile16(*written.Tile16, 3), Tile16(*newPlain, 3));
        }
        if (c.maskedNew) {
            EXPECT_EQ(Tile16(*written.Tile16M, 1), Tile16(*newMasked, 1));
        }
    }
}

}  // namespace
}  // namespace tavok
