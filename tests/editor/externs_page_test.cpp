/*
 * Drives the externs page with handmade externs, each a block of bytes with a kind and a
 * definition name. Selecting an item sends its bytes one of two ways: hex dumps, texts and demo
 * listings go to the text area, terminators and text-mode screens to the picture panel. A demo or
 * terminator that cannot be read produces a notice and becomes MISC. Prompts are recorded in
 * prompts->calls, and UnsavedChanges is shared by the page and the tests, so cases that check them
 * reset them first.
 */
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "editor/externs_page.h"
#include "editor/page_fixture.h"
#include "imagefiles/bmp_file.h"
#include "platform/file_system.h"
#include "project/conversions.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using ExternsPage = testing::TPageFixture<TExternsTab>;

std::vector<uint8_t> Bytes(const std::string& text) {
    // Takes the bytes up to the string's length, so a zero inside counts; chars above 127 become
    // the same byte value.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// count bytes counting up from first.
std::vector<uint8_t> Counting(int first, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(first + i));
    return bytes;
}

// The kind is a plain number, which lets a test pass one that has no entry in the kind box, such
// as 7.
TExternPtr Extern(std::vector<uint8_t> data, uint8_t kind, const std::string& name = "X") {
    auto ext = std::make_shared<TExtern>();
    ext->data = std::move(data);
    ext->kind = kind;
    ext->defname = name;
    return ext;
}

std::string Blanks(int count) {
    return std::string(size_t(count), ' ');
}

// A 16 x 3 picture of 0 and 1 in a pattern with runs of every length up to 5.
TBitmapPtr TwoColourPicture() {
    auto palette = std::make_shared<TPalette>(TPalette{0xFF000000u, 0xFFFFFFFFu});
    TBitmapPtr bitmap = CreateBitmap(16, 3, palette);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x) bitmap->At(x, y) = uint8_t((x * x + y) % 5 < 2);
    return bitmap;
}

const char kDemoFailure[] =
    "An error occurred while trying to list the instructions of the DEMO chunk.\n\nError reading from stream";

class ExternsPageShown : public ExternsPage {
protected:
    // The extern as the page's only item, selected.
    void ShowOnly(const TExternPtr& ext) {
        // SetExterns leaves nothing selected, so the extern appears through the Select that
        // follows.
        page.SetExterns({ext});
        Select(0);
    }
    // Latin-1 turns each character back into one byte, so the result compares directly with the
    // extern's data and with escapes such as \xE9.
    std::string ShownText() const { return page.textview->toPlainText().toLatin1().toStdString(); }
    // Whether the text area shows and the image view does not.
    bool TextShown() const { return !page.textview->isHidden() && page.picpanel->isHidden(); }
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& call : prompts->calls)
            if (call.kind == "notify") texts.push_back(call.text);
        return texts;
    }
};

TEST_F(ExternsPageShown, HexDumpGivesFullLinesOf78ColumnsAndPadsTheLastToTheSameColumns) {
    const std::string full = "00000000| 41 42 43 44 45 46 47 48 | 49 4A 4B 4C 4D 4E 4F 50 | ABCDEFGHIJKLMNOP";
    ASSERT_EQ(full.size(), 78u);
    // The bytes area is 49 columns wide (23 + 3 + 23), so 3 bytes take 8 and are padded with 41,
    // and the last bar stays in place. The middle bar appears once 8 bytes are there. Byte 0x7F is
    // shown as it is, while 0x1F and 0x80 become dots.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        std::string dump;
    } cases[] = {
        {"no bytes", {}, ""},
        {"3 bytes", Bytes("ABC"), "00000000| 41 42 43" + Blanks(41) + " | ABC"},
        {"8 bytes, 32 to 127 shown", {0x00, 0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xFF},
         "00000000| 00 1F 20 41 7E 7F 80 FF |" + Blanks(24) + " | .. A~\x7F.."},
        {"16 bytes", Counting(0x41, 16), full},
        {"17 bytes", Counting(0x41, 17), full + "\n00000010| 51" + Blanks(47) + " | Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexDump(c.data), c.dump);
        ShowOnly(Extern(c.data, EXTERN_MISC));
        // TextShown asks isHidden, which tells what was set on the view itself; isVisible would
        // also be false while a parent window is not shown.
        EXPECT_TRUE(TextShown());
        EXPECT_EQ(ShownText(), c.dump);
    }
    // A kind the box does not know is a hex dump too.
    ShowOnly(Extern(Bytes("ABC"), 7));
    EXPECT_EQ(ShownText(), cases[1].dump);
    EXPECT_EQ(page.kindbox->currentIndex(), -1);
}

TEST_F(ExternsPageShown, TextViewShowsTheLinesWithoutCarriageReturnsLeadingEmptyLinesOrAFinalLineEnd) {
    // Just one line end is dropped at the very end, so a text ending in two keeps one. The string
    // with a zero byte needs its explicit length 3, as the constructor would otherwise stop at the
    // zero.
    const struct {
        const char* name;
        std::string data;
        std::string text;
    } cases[] = {
        {"nothing", "", ""},
        {"CR LF lines", "one\r\ntwo\r\n", "one\ntwo"},
        {"empty lines before the first", "\n\r\n\nfirst\nsecond", "first\nsecond"},
        {"empty lines inside and at the end", "a\n\nb\n\n", "a\n\nb\n"},
        {"zero byte ends a line", std::string("a\0b", 3), "a\nb"},
        {"tab, 26 and Latin-1 kept", "\tx\x1A\xE9", "\tx\x1A\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLines(Bytes(c.data)), c.text);
        ShowOnly(Extern(Bytes(c.data), EXTERN_TEXT));
        EXPECT_TRUE(TextShown());
        EXPECT_EQ(ShownText(), c.text);
    }
}

TEST_F(ExternsPageShown, DemoListingNamesEveryPairAndMarksTheEndOfTheUsedBytes) {
    // Map 3, 4 bytes in use, three pairs; the used bytes end after the second.
    ShowOnly(Extern({3, 0, 4, 0, 10, 0x05, 20, 0x26, 255, 0x3F}, EXTERN_DEMO));
    EXPECT_EQ(ShownText(),
              "Demo for map number 3 (4 bytes of demo data used, 6 bytes total)"
              "\n\tfor 10 frames: $05\n\t\tdirection: none\n\t\tbuttons:   none"
              "\n\tfor 20 frames: $26\n\t\tdirection: down\n\t\tbuttons:   button1 (pogo)"
              "\n\nEND OF USED DEMO DATA\n"
              "\n\tfor 255 frames: $3F\n\t\tdirection: UNKNOWN value 12\n\t\tbuttons:   both buttons (fire)");
    EXPECT_TRUE(Notices().empty());

    // The map number 257 is 1 + 256. With 5 bytes the heading is listed before reading fails on
    // the half pair, so the text and the notice both appear; with 3 bytes the heading itself
    // cannot be read and the text stays empty.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        std::string text;
        bool fails;
    } cases[] = {
        {"a count below one pair wraps, no end marker", {1, 0, 1, 0, 1, 0x19},
         "Demo for map number 1 (1 bytes of demo data used, 2 bytes total)"
         "\n\tfor 1 frames: $19\n\t\tdirection: right\n\t\tbuttons:   button0 (jump)",
         false},
        {"4 bytes: the heading alone", {1, 1, 0, 0}, "Demo for map number 257 (0 bytes of demo data used, 0 bytes total)",
         false},
        {"5 bytes: the heading, then the end inside a pair", {1, 0, 2, 0, 7},
         "Demo for map number 1 (2 bytes of demo data used, 1 bytes total)", true},
        {"3 bytes: the end inside the heading", {1, 0, 2}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->calls.clear();
        const TExternPtr demo = Extern(c.data, EXTERN_DEMO);
        ShowOnly(demo);
        EXPECT_TRUE(TextShown());
        EXPECT_EQ(ShownText(), c.text);
        EXPECT_EQ(Notices(), c.fails ? std::vector<std::string>{kDemoFailure} : std::vector<std::string>{});
        // A failed listing turns the extern into MISC and moves the kind box, but what was listed
        // stays in view, and UnsavedChanges stays false.
        EXPECT_EQ(demo->kind, c.fails ? EXTERN_MISC : EXTERN_DEMO);
        EXPECT_EQ(page.kindbox->currentIndex(), demo->kind);
        EXPECT_FALSE(UnsavedChanges);
    }
    // Shown again, the fallen-back extern is a hex dump.
    page.UpdateSelection(0);
    EXPECT_EQ(ShownText(), HexDump({1, 0, 2}));
}

TEST_F(ExternsPageShown, ATerminatorThatDoesNotDecodeIsReportedAndBecomesMisc) {
    const TExternPtr picture = BitmapToTerminator(TwoColourPicture());
    picture->defname = "pic";
    ShowOnly(picture);
    EXPECT_FALSE(page.picpanel->isHidden());
    EXPECT_TRUE(page.textview->isHidden());
    EXPECT_EQ(Shown(), QSize(16, 3));

    const TExternPtr broken = Extern({3, 0, 16, 0, 200, 0}, EXTERN_TERMINATOR);
    ShowOnly(broken);
    EXPECT_EQ(Notices(), std::vector<std::string>{"An error occurred while trying to convert the TERMINATOR chunk into "
                                                  "a bitmap.\n\nTerminator chunk is damaged!"});
    EXPECT_EQ(broken->kind, EXTERN_MISC);
    EXPECT_EQ(page.kindbox->currentIndex(), EXTERN_MISC);
    // The view chosen for the old kind stays up for this selection, holding no picture, although
    // the kind is already MISC.
    EXPECT_FALSE(page.picpanel->isHidden());
    EXPECT_EQ(Shown(), QSize(0, 0));
    EXPECT_FALSE(UnsavedChanges);
}

TEST_F(ExternsPageShown, TextModeScreenStartsAfterABsaveHeaderFoundInTheFirstFiveOffsets) {
    // A BSAVE header is the byte 0xFD followed by three little-endian words: segment 0xB800,
    // offset 0 and length 0x0FA0, which is 4000, one screen.
    const std::vector<uint8_t> header = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    // Puts filler bytes before the header and the tail after it; the filler 0x11 cannot be taken
    // for the start of a header, which is 0xFD.
    const auto at = [&](size_t offset, std::vector<uint8_t> tail) {
        std::vector<uint8_t> data(offset, 0x11);
        data.insert(data.end(), header.begin(), header.end());
        data.insert(data.end(), tail.begin(), tail.end());
        return data;
    };
    std::vector<uint8_t> screenful(4100);
    for (size_t i = 0; i < screenful.size(); ++i) screenful[i] = uint8_t(i * 7 + 1);
    // Bytes 5 and 6 of the header are its length. 10 is taken as it stands, while 0xFFFF is 65535
    // and is limited to 4000.
    std::vector<uint8_t> shortLength = at(0, screenful);
    shortLength[5] = 10;
    shortLength[6] = 0;
    std::vector<uint8_t> longLength = at(0, screenful);
    longLength[5] = longLength[6] = 0xFF;
    // The screen starts 7 bytes after the header does, so a header at 4 gives 11. A header with no
    // data after it is not taken as one, and the start stays 0. The size is 4000 even for 3 bytes
    // of data, so it may reach past their end.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        size_t start, size;
    } cases[] = {
        {"header at 0", at(0, screenful), 7, 4000},
        {"header at 4", at(4, screenful), 11, 4000},
        {"header at 5 is not looked for", at(5, screenful), 0, 4000},
        {"no header", screenful, 0, 4000},
        {"header length below a screen", shortLength, 7, 10},
        {"header length above a screen", longLength, 7, 4000},
        {"header and no more", at(0, {}), 0, 4000},
        {"short data", {65, 0x1E, 66}, 0, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TScreenData found = FindScreenData(c.data);
        EXPECT_EQ(found.start, c.start);
        EXPECT_EQ(found.size, c.size);
        std::array<uint8_t, TDosScreen::kMemorySize> expected{};
        // Both limits are needed: bytes past the size or past the end of the data stay zero from
        // the initialiser.
        for (size_t i = 0; i < c.size && c.start + i < c.data.size(); ++i) expected[i] = c.data[c.start + i];
        EXPECT_EQ(ScreenMemory(c.data), expected);
    }
}

TEST_F(ExternsPageShown, TextModeScreenIsShownAsItsFirstFrameOf640By400) {
    page.picpanel->SetZoom(1.0);
    // A yellow A on blue first, after the header; a blinking cell, shown, next to it.
    std::vector<uint8_t> data = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F, 65, 0x1E, 0xDB, 0x8F};
    ShowOnly(Extern(data, EXTERN_B800TEXT));
    EXPECT_TRUE(page.textview->isHidden());
    EXPECT_FALSE(page.picpanel->isHidden());
    ASSERT_EQ(Shown(), QSize(640, 400));
    const QImage shown = page.picpanel->basepanel->grab().toImage();
    EXPECT_EQ(shown.pixel(0, 0), 0xFF0000AAu);
    EXPECT_EQ(shown.pixel(12, 8), 0xFFFFFFFFu);  // the full block of 219, white
    EXPECT_EQ(shown.pixel(20, 8), 0xFF000000u);  // memory past the data is zero: black
}

TEST_F(ExternsPageShown, KindChangesAreCheckedAgainstTheData) {
    const std::vector<uint8_t> terminator = BitmapToTerminator(TwoColourPicture())->data;
    // DEMO asks for an even size of at least 4, so 2 and 7 bytes fail and 4 and 6 pass. TEXT
    // allows tab, line ends, 26 and 255 but not 7. B800TEXT and MISC take the bytes as they are.
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        uint8_t from, to;
        std::string refusal;  // "" when taken
    } cases[] = {
        {"DEMO of 7 bytes", Counting(1, 7), EXTERN_MISC, EXTERN_DEMO, "The chunk is not a valid DEMO chunk!"},
        {"DEMO of 2 bytes", Counting(1, 2), EXTERN_MISC, EXTERN_DEMO, "The chunk is not a valid DEMO chunk!"},
        {"DEMO of 6 bytes", Counting(1, 6), EXTERN_MISC, EXTERN_DEMO, ""},
        {"DEMO of 4 bytes, its smallest size", Counting(1, 4), EXTERN_MISC, EXTERN_DEMO, ""},
        {"TEXT with a byte 7", Bytes("bell\x07"), EXTERN_MISC, EXTERN_TEXT, "The chunk is not a valid TEXT chunk!"},
        {"TEXT of text bytes", Bytes("line\r\n\t\x1A\xFF"), EXTERN_MISC, EXTERN_TEXT, ""},
        {"TERMINATOR of other bytes", Counting(0, 9), EXTERN_MISC, EXTERN_TERMINATOR,
         "The chunk is not a valid TERMINATOR chunk!"},
        {"TERMINATOR of a picture", terminator, EXTERN_MISC, EXTERN_TERMINATOR, ""},
        {"B800TEXT of anything", Counting(0, 3), EXTERN_TEXT, EXTERN_B800TEXT, ""},
        {"MISC of anything", Counting(0, 4), EXTERN_DEMO, EXTERN_MISC, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TExternPtr ext = Extern(c.data, c.from);
        ShowOnly(ext);
        prompts->calls.clear();
        UnsavedChanges = false;
        page.kindbox->setCurrentIndex(c.to);
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
        // emits it to reach the page.
        emit page.kindbox->activated(c.to);
        const bool taken = c.refusal.empty();
        EXPECT_EQ(Notices(), taken ? std::vector<std::string>{} : std::vector<std::string>{c.refusal});
        EXPECT_EQ(ext->kind, taken ? c.to : c.from);
        // After a refusal the box, already moved to the new kind, has to return to the old one.
        EXPECT_EQ(page.kindbox->currentIndex(), ext->kind);
        EXPECT_EQ(UnsavedChanges, taken);
        EXPECT_EQ(TextShown(), ext->kind != EXTERN_TERMINATOR && ext->kind != EXTERN_B800TEXT);
    }
    // The kind it has already is no change.
    const TExternPtr same = Extern(Counting(1, 6), EXTERN_DEMO);
    ShowOnly(same);
    UnsavedChanges = false;
    page.KindSelected(EXTERN_DEMO);
    EXPECT_FALSE(UnsavedChanges);
}

TEST_F(ExternsPageShown, SetExternsNamesTheItemsAndGetExternsGivesTheSameObjectsBack) {
    const std::vector<TExternPtr> externs = {Extern(Counting(0, 3), EXTERN_MISC), Extern(Bytes("a"), EXTERN_TEXT)};
    page.SetExterns(externs);
    ASSERT_EQ(page.ItemCount(), 2);
    EXPECT_EQ(ItemText(0), "EXTERN0000");
    EXPECT_EQ(ItemText(1), "EXTERN0001");
    // The vectors compare shared pointers, so equal copies would fail here.
    EXPECT_EQ(page.GetExterns(), externs);
    EXPECT_FALSE(page.kindbox->isEnabled());
    EXPECT_FALSE(page.defnameedit->isEnabled());

    Select(1);
    EXPECT_EQ(page.currentextern, externs[1]);
    EXPECT_TRUE(page.kindbox->isEnabled());
    EXPECT_EQ(page.kindbox->currentIndex(), int(EXTERN_TEXT));
    EXPECT_EQ(FromQString(page.defnameedit->text()), "X");

    page.UpdateSelection(-1);
    EXPECT_EQ(page.currentextern, nullptr);
    EXPECT_TRUE(page.textview->isHidden());
    EXPECT_TRUE(page.picpanel->isHidden());
    EXPECT_TRUE(page.defnameedit->text().isEmpty());
    EXPECT_FALSE(page.defnameedit->isEnabled());
    EXPECT_FALSE(page.kindbox->isEnabled());

    // An item with an empty entry follows the two valid ones, so GetExterns meets it at index 2
    // and throws.
    page.AddItem("stray", TEntry{});
    EXPECT_EQ(testing::ThrownMessage([&] { page.GetExterns(); }), "Null extern at index 2\n\n(how did THAT happen?)");
}

// The disabled kind box of a page without a selection names no kind, not the last one shown.
TEST_F(ExternsPageShown, APageShowingNoExternShowsNoKind) {
    page.UpdateSelection(-1);
    EXPECT_EQ(page.kindbox->currentIndex(), -1);
    EXPECT_TRUE(page.kindbox->currentText().isEmpty());
    // Showing a DEMO first gives the box a kind that it has to drop when the list is emptied.
    ShowOnly(Extern(Counting(0, 4), EXTERN_DEMO));
    ASSERT_EQ(page.kindbox->currentText(), "DEMO");
    page.SetExterns({});
    EXPECT_FALSE(page.kindbox->isEnabled());
    EXPECT_EQ(page.kindbox->currentIndex(), -1);
    EXPECT_TRUE(page.kindbox->currentText().isEmpty());
}

TEST_F(ExternsPageShown, ViewsFillTheirRectanglesAndFollowThePage) {
    // The view keeps 190 free on the left and 5 on the right and top. At 885 x 550 it is 690 x 515
    // and ends at y 520; 5 lower, at 525, comes the row of 20 with 5 below it.
    const auto expectLayout = [this](int W, int H) {
        EXPECT_EQ(page.textview->geometry(), QRect(190, 5, W - 195, H - 35));
        EXPECT_EQ(page.picpanel->geometry(), QRect(190, 5, W - 195, H - 35));
        EXPECT_EQ(page.kindbox->geometry(), QRect(190, H - 25, 100, 20));
        EXPECT_EQ(page.defnameedit->geometry(), QRect(300, H - 25, W - 305, 20));
    };
    expectLayout(885, 550);
    // Qt holds back resize events for a hidden widget, so the window is shown before its new size
    // is checked.
    window.show();
    window.resize(1000, 700);
    expectLayout(1000, 700);
    EXPECT_EQ(page.requestfiletitle, "Add Extern...");
    QStringList kinds;
    for (int i = 0; i < page.kindbox->count(); ++i) kinds << page.kindbox->itemText(i);
    // The order matters: a position in the box is used as the kind's number, both when showing an
    // extern and when taking a choice.
    EXPECT_EQ(kinds, QStringList({"MISC", "TERMINATOR", "B800TEXT", "TEXT", "DEMO"}));
    QStyleOptionComboBox option;
    option.initFrom(page.kindbox);
    const QRect field =
        page.kindbox->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, page.kindbox);
    EXPECT_LE(QFontMetrics(page.kindbox->font()).horizontalAdvance("TERMINATOR"), field.width());

    const QFont font = page.textview->font();
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << FromQString(QFontInfo(font).family());
    ASSERT_TRUE(QFontMetrics(font).inFont('A'));
    // A narrow and a wide letter of equal advance show that the font really in use is fixed-pitch,
    // which keeps the dump's columns aligned.
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance('i'), QFontMetrics(font).horizontalAdvance('W'));
}

TEST_F(ExternsPageShown, ExportWritesTheRawBytesOrATerminatorAsAOneBitBmpThatAddReadsBack) {
    const TExternPtr picture = BitmapToTerminator(TwoColourPicture());
    const std::string bmp = dir.File("picture.bmp");
    prompts->saveAnswers = {bmp};
    page.HandleExport(picture);
    ASSERT_EQ(prompts->calls.size(), 1u);
    EXPECT_EQ(prompts->calls[0].title, "Export Terminator Bitmap...");
    EXPECT_EQ(prompts->calls[0].filter, "Bitmap files:bmp");
    const std::optional<std::vector<uint8_t>> file = ReadWholeFile(bmp);
    ASSERT_TRUE(file && file->size() > 30);
    // In a BMP file the bit count follows 14 bytes of file header and 14 bytes of the info header,
    // hence offset 28; the size check above keeps the index in range.
    EXPECT_EQ((*file)[28], 1);  // bits per pixel
    const TExternPtr back = EntryAs<TExtern>(page.LoadFile(bmp));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, EXTERN_TERMINATOR);
    EXPECT_EQ(back->data, picture->data);
    EXPECT_EQ(back->defname, "picture");

    // A terminator that does not decode takes the raw path, title and filter included. The checks
    // look at the last recorded call, so a notice before the prompt would not matter.
    const struct {
        const char* name;
        TExternPtr ext;
    } raw[] = {
        {"MISC", Extern(Counting(0, 300), EXTERN_MISC)},
        {"DEMO", Extern({1, 0, 2, 0, 3, 4}, EXTERN_DEMO)},
        {"TERMINATOR that does not decode", Extern({9, 0, 9, 0}, EXTERN_TERMINATOR)},
    };
    for (const auto& c : raw) {
        SCOPED_TRACE(c.name);
        prompts->calls.clear();
        const std::string path = dir.File(std::string(c.name) + ".bin");
        prompts->saveAnswers = {path};
        page.HandleExport(c.ext);
        ASSERT_FALSE(prompts->calls.empty());
        EXPECT_EQ(prompts->calls.back().kind, "save");
        EXPECT_EQ(prompts->calls.back().title, "Export Extern...");
        EXPECT_EQ(prompts->calls.back().filter, "");
        EXPECT_EQ(ReadWholeFile(path), c.ext->data);
    }
    // A target that cannot be created is reported, as the BMP export reports it.
    prompts->calls.clear();
    // A folder cannot be opened as a file, and here the button is clicked, so the error has to
    // arrive as a notice.
    prompts->saveAnswers = {dir.Path()};
    page.SetExterns({raw[0].ext});
    Select(0);
    page.exportbtn->click();
    EXPECT_EQ(Notices(), std::vector<std::string>{"cannot open " + dir.Path()});
}

TEST_F(ExternsPageShown, AddTakesAnImageAsTerminatorAndGuessesTheKindOfOtherFiles) {
    // The same 8 bytes serve four names, so the name alone decides there: "demo" in either case
    // gives DEMO and "ANSI" gives B800TEXT. The text file has demo in its name and its 14 bytes
    // would fit a DEMO, yet text content wins. An empty file counts as TEXT. The '-' is dropped
    // from the definition name.
    const std::vector<uint8_t> binary = {3, 0, 4, 0, 1, 2, 3, 4};
    const struct {
        const char* file;
        std::vector<uint8_t> data;
        uint8_t kind;
        const char* defname;
    } cases[] = {
        {"DEMO3.DAT", binary, EXTERN_DEMO, "DEMO3"},
        {"mydemo.bin", binary, EXTERN_DEMO, "mydemo"},
        {"MYANSI.BIN", binary, EXTERN_B800TEXT, "MYANSI"},
        {"DATA.BIN", binary, EXTERN_MISC, "DATA"},
        {"demo-notes.txt", Bytes("Hello\r\n\tworld\x1A"), EXTERN_TEXT, "demonotes"},
        {"empty", {}, EXTERN_TEXT, "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.File(c.file);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // LoadFile reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.data.data()),
                                                    std::streamsize(c.data.size()));
        const TExternPtr ext = EntryAs<TExtern>(page.LoadFile(path));
        ASSERT_TRUE(ext);
        EXPECT_EQ(ext->data, c.data);
        EXPECT_EQ(ext->kind, c.kind);
        EXPECT_EQ(ext->defname, c.defname);
    }

    QImage png(8, 2, QImage::Format_RGB32);
    png.fill(Qt::white);
    png.setPixel(2, 1, qRgb(0, 0, 0));
    const std::string pngPath = dir.File("my pic.png");
    ASSERT_TRUE(png.save(ToQString(pngPath), "PNG"));
    page.AcceptFile(pngPath);
    ASSERT_EQ(page.ItemCount(), 1);
    EXPECT_EQ(ItemText(0), "my pic.png");
    EXPECT_TRUE(UnsavedChanges);
    const TExternPtr terminator = EntryAs<TExtern>(page.ItemEntry(0));
    ASSERT_TRUE(terminator);
    EXPECT_EQ(terminator->kind, EXTERN_TERMINATOR);
    EXPECT_EQ(terminator->defname, "mypic");
    const TBitmapPtr decoded = TerminatorToBitmap(terminator);
    ASSERT_TRUE(decoded);
    // White is index 1 and black 0; the black pixel (2, 1) is element 8 * 1 + 2 = 10 of the 16.
    std::vector<uint8_t> expected(16, 1);
    expected[8 + 2] = 0;
    EXPECT_EQ(decoded->fPixels, expected);

    prompts->calls.clear();
    UnsavedChanges = false;
    for (const std::string& path : {dir.Path(), dir.File("missing.bin")}) page.AcceptFile(path);
    EXPECT_EQ(Notices(), (std::vector<std::string>{"ERROR: not a file:\n" + dir.Path(),
                                                   "ERROR: not a file:\n" + dir.File("missing.bin")}));
    EXPECT_EQ(page.ItemCount(), 1);
    EXPECT_FALSE(UnsavedChanges);
}

// A picture is taken only as a TERMINATOR chunk that reads back: the chunk's limits are said with
// the picture's size, and nothing is added.
TEST_F(ExternsPageShown, AddRefusesAPictureATerminatorChunkCannotHold) {
    // The first picture exceeds the side limit by one. The second has sides within it but fails on
    // the chunk size: 4 + 6 * 20000 = 120004 bytes.
    const struct {
        int width, height;
        const char* reason;
    } cases[] = {
        {65536, 1, "The bitmap is 65536 x 1 pixels: a TERMINATOR chunk holds at most 65535 pixels a side."},
        {1, 20000, "The bitmap is 1 x 20000 pixels: as a TERMINATOR chunk it would take 120004 bytes, more than the "
                   "65535 a chunk can hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        prompts->calls.clear();
        const std::string path = Write("big.bmp", CreateBitmap(c.width, c.height, std::make_shared<TPalette>(*EditorPalette)));
        page.AcceptFile(path);
        EXPECT_EQ(Notices(), std::vector<std::string>{"An error occurred while converting the bitmap into a "
                                                      "\"TERMINATOR\" chunk.\n" + path + "\n\n" + c.reason});
        EXPECT_EQ(page.ItemCount(), 0);
        EXPECT_FALSE(UnsavedChanges);
    }
}

// The page in an active window, so that the focus moves as it does for a user.
class ExternsPageFocus : public ExternsPageShown {
protected:
    const TExternPtr first = Extern(Counting(0, 3), EXTERN_MISC, "first");
    const TExternPtr second = Extern(Counting(0, 3), EXTERN_MISC, "second");
    void SetUp() override {
        ExternsPageShown::SetUp();
        window.show();
        window.activateWindow();
        // Qt moves the focus within an active window; the wait ends the test early if the window
        // never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        page.SetExterns({first, second});
        Select(0);
    }
    // The keys leave the focus in the field, so the name is still pending when this returns.
    void Type(const std::string& text) {
        page.defnameedit->setFocus();
        page.defnameedit->selectAll();
        QTest::keyClick(page.defnameedit, Qt::Key_Delete);
        QTest::keyClicks(page.defnameedit, ToQString(text));
    }
    std::string FieldText() const { return FromQString(page.defnameedit->text()); }
};

TEST_F(ExternsPageFocus, TheNameIsCleanedAndStoredWhenTheFieldLosesTheFocus) {
    // The cases build on each other: the third types the name stored by the second and therefore
    // counts as no change. In the last one no character survives, so the name becomes empty.
    const struct {
        const char* typed;
        const char* stored;
        bool notice, changed;
    } cases[] = {
        {"my-name 1", "myname1", true, true},
        {"clean_Name2", "clean_Name2", false, true},
        {"clean_Name2", "clean_Name2", false, false},
        {"-.-", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        prompts->calls.clear();
        UnsavedChanges = false;
        Type(c.typed);
        page.list->setFocus();
        ASSERT_FALSE(page.defnameedit->hasFocus());
        EXPECT_EQ(first->defname, c.stored);
        EXPECT_EQ(FieldText(), c.stored);
        EXPECT_EQ(UnsavedChanges, c.changed);
        const std::string notice = "Sorry, you cannot use that name for the Drovak definifion file.\n\nNow using \"" +
                                   std::string(c.stored) + "\" instead.";
        EXPECT_EQ(Notices(), c.notice ? std::vector<std::string>{notice} : std::vector<std::string>{});
    }
    EXPECT_EQ(second->defname, "second");
}

TEST_F(ExternsPageFocus, ANameTypedBeforeAClickOnAnotherItemGoesToTheExternItWasTypedFor) {
    Type("renamed");
    // The click first takes the focus from the field, which stores the name; the page follows the
    // new selection later, through a posted event. Until that is delivered the current extern is
    // still the first one.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, page.list->visualItemRect(page.list->item(1)).center());
    EXPECT_TRUE(page.list->hasFocus());
    EXPECT_EQ(first->defname, "renamed");
    EXPECT_TRUE(UnsavedChanges);
    QCoreApplication::sendPostedEvents(&page, EVENT_UPDATESELECTION);
    EXPECT_EQ(page.currentextern, second);
    EXPECT_EQ(FieldText(), "second");
    EXPECT_EQ(second->defname, "second");
}

TEST_F(ExternsPageFocus, ANameStillInTheFieldGoesWithTheExterns) {
    Type("pending");
    ASSERT_TRUE(page.defnameedit->hasFocus());
    // GetExterns stores the pending name itself, without a loss of focus.
    ASSERT_EQ(page.GetExterns().size(), 2u);
    EXPECT_EQ(first->defname, "pending");
    // A popup or another window taking the focus leaves it pending.
    Type("later");
    // With these reasons the user may come back to the field, so the typed text is neither cleaned
    // nor stored. sendEvent delivers each event at once, so the check can follow directly.
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::MenuBarFocusReason}) {
        QFocusEvent away(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(page.defnameedit, &away);
    }
    EXPECT_EQ(first->defname, "pending");
}

}  // namespace
}  // namespace tavok
