// The text-mode screen: rendering of the screen memory, writing with scrolling, boxes, colour
// swaps, the image caches and blinking.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/dos_screen.h"
#include "editor/graphics_area.h"
#include "editor/virtual_resolution.h"

namespace tavok {
namespace {

constexpr QRgb kBlack = 0xFF000000u, kBlue = 0xFF0000AAu, kDarkGrey = 0xFF555555u, kYellow = 0xFFFFFF55u,
               kWhite = 0xFFFFFFFFu;

// The sheet holds 16 glyphs a row, each 8 by 16 pixels. Code 65 is column 1 of row 4, so its pixel
// (x, y) is read at (8 + x, 64 + y). The mask drops the alpha byte, so black is paper and another
// colour is ink.
bool GlyphInk(int code, int x, int y) {
    static const QImage sheet(":/ascii.png");
    return (sheet.pixel(8 * (code % 16) + x, 16 * (code / 16) + y) & 0xFFFFFF) != 0;
}

// The 80 characters of a screen line.
std::string ScreenLine(const TDosScreen& screen, int y) {
    std::string line;
    for (int x = 0; x < 80; ++x) line += char(screen.GetChar(x, y));
    return line;
}

// The same memory, offset and modes rendered by a screen that has no cached images.
std::shared_ptr<TDosScreen> FreshCopy(const TDosScreen& screen) {
    auto copy = std::make_shared<TDosScreen>();
    copy->RawMemory = screen.RawMemory;
    copy->LineOffset = screen.LineOffset;
    copy->HighBitBlinks = screen.HighBitBlinks;
    copy->Is40 = screen.Is40;
    copy->CreateScreenImage();
    return copy;
}

// Whatever the screen kept cached shows its memory as it is now.
void ExpectCachesCurrent(TDosScreen& screen) {
    // CreateScreenImage may reuse images the screen still holds, so a write that failed to drop a
    // stale one shows up here as a difference from the copy. Both frames are compared, since a
    // blinking cell looks different in each.
    screen.CreateScreenImage();
    auto fresh = FreshCopy(screen);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_TRUE(screen.ScreenImage->Frame(frame) == fresh->ScreenImage->Frame(frame)) << "frame " << frame;
}

class DosScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.Glyphs) << "glyph sheet not loaded";
    }
    TDosScreen screen;
};

// A screen whose cells hold line markers: line j is 80 times the letter 'a' + j.
class MarkedScreenTest : public DosScreenTest {
protected:
    void SetUp() override {
        DosScreenTest::SetUp();
        screen.Reset();
        for (int y = 0; y < 25; ++y) screen.PutText(std::string(80, char('a' + y)), 0, y, 0x07);
        // Filling the caches here means each test starts with images that its own writes must
        // invalidate.
        screen.CreateScreenImage();
    }
};

TEST_F(DosScreenTest, CellsShowTheirGlyphInTheAttributeColours) {
    struct Case {
        uint8_t attr, highBitBlinks;
        int frame;
        QRgb ink, paper;
    };
    // 0x1E is ink 14 on paper 1 with bit 7 clear, so both frames agree. In 0x8F bit 7 is set:
    // while it means blinking, the paper is colour 0 and frame 1 hides the ink; with HighBitBlinks
    // 0 it belongs to the paper, which becomes colour 8, dark grey.
    const Case cases[] = {
        {0x1E, 1, 0, kYellow, kBlue},     {0x1E, 1, 1, kYellow, kBlue},     {0x8F, 1, 0, kWhite, kBlack},
        {0x8F, 1, 1, kBlack, kBlack},     {0x8F, 0, 0, kWhite, kDarkGrey}, {0x8F, 0, 1, kWhite, kDarkGrey},
    };
    for (const Case& c : cases) {
        TDosScreen cell;
        cell.RawMemory[0] = 65;
        cell.RawMemory[1] = c.attr;
        cell.HighBitBlinks = c.highBitBlinks;
        cell.CreateScreenImage();
        ASSERT_TRUE(cell.ScreenImage);
        const QImage& image = cell.ScreenImage->Frame(c.frame);
        ASSERT_EQ(image.size(), QSize(640, 400));
        int mismatches = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) mismatches += image.pixel(x, y) != (GlyphInk(65, x, y) ? c.ink : c.paper);
        EXPECT_EQ(mismatches, 0) << "attribute " << int(c.attr) << ", blinking " << int(c.highBitBlinks)
                                 << ", frame " << c.frame;
        EXPECT_EQ(image.pixel(8, 0), kBlack) << "the next cell is character 0 on black";
    }
}

TEST_F(DosScreenTest, AllZeroMemoryIsAllBlack) {
    screen.CreateScreenImage();
    ASSERT_TRUE(screen.ScreenImage);
    ASSERT_EQ(screen.ScreenImage->Frames(), 2);
    for (int frame = 0; frame < 2; ++frame) {
        QImage expected(640, 400, QImage::Format_RGB32);
        expected.fill(kBlack);
        EXPECT_TRUE(screen.ScreenImage->Frame(frame) == expected) << "frame " << frame;
    }
}

TEST_F(DosScreenTest, FortyColumnCellsAreTwiceAsWide) {
    screen.Is40 = 1;
    screen.RawMemory[0] = 65;
    screen.RawMemory[1] = 0x0F;
    screen.RawMemory[2] = 0xDB;
    screen.RawMemory[3] = 0x0E;
    screen.CreateScreenImage();
    const QImage& image = screen.ScreenImage->Frame(0);
    int mismatches = 0;
    // Each glyph column is drawn twice: x 6 and 7 both show column 3. The height stays 16 lines.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) mismatches += image.pixel(x, y) != (GlyphInk(65, x / 2, y) ? kWhite : kBlack);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(image.pixel(16, 0), kYellow) << "the second cell starts at x = 16";
    EXPECT_EQ(image.pixel(31, 15), kYellow);
}

TEST_F(MarkedScreenTest, WriteOnTheLastLineScrollsWhenItPassesTheEnd) {
    struct Case {
        int count;
        uint8_t lineOffset;
        int cursorColumn;
        std::string line0, line23, line24;
    };
    const std::string x80(80, 'X'), blanks(80, ' ');
    const Case cases[] = {
        {3, 0, 3, std::string(80, 'a'), std::string(80, 'x'), "XXX" + std::string(77, ' ')},
        {80, 1, 0, std::string(80, 'b'), x80, blanks},
        {81, 1, 1, std::string(80, 'b'), x80, "X" + std::string(79, ' ')},
    };
    for (const Case& c : cases) {
        SetUp();
        screen.GotoXY(0, 24);
        screen.Write(std::string(size_t(c.count), 'X'), 0);
        EXPECT_EQ(screen.LineOffset, c.lineOffset) << c.count << " characters";
        EXPECT_EQ(screen.CursorPos, 2 * (c.cursorColumn + 80 * 24)) << c.count << " characters";
        EXPECT_EQ(ScreenLine(screen, 0), c.line0) << c.count << " characters";
        EXPECT_EQ(ScreenLine(screen, 23), c.line23) << c.count << " characters";
        EXPECT_EQ(ScreenLine(screen, 24), c.line24) << c.count << " characters";
        ExpectCachesCurrent(screen);
    }
}

TEST_F(MarkedScreenTest, WriteInTheMiddleUsesTheWritingColoursUnlessKept) {
    screen.TextColor = 14;
    screen.BackColor = 1;
    screen.WriteText("AB", 78, 3, 0);
    screen.Write("C", 1);
    EXPECT_EQ(ScreenLine(screen, 3).substr(78), "AB");
    EXPECT_EQ(screen.GetChar(0, 4), 'C');
    // Byte 157 of a line is the attribute of column 78 (2 * 78 + 1); back colour 1 and text colour
    // 14 make 0x1E.
    EXPECT_EQ(screen.RawMemory[3 * 160 + 157], 0x1E);
    EXPECT_EQ(screen.RawMemory[4 * 160 + 1], 0x07) << "kept colours";
    EXPECT_EQ(screen.LineOffset, 0);
    ExpectCachesCurrent(screen);
}

TEST_F(MarkedScreenTest, WriteLnEndsTheLine) {
    screen.GotoXY(0, 2);
    screen.WriteLn("hello", 0);
    EXPECT_EQ(ScreenLine(screen, 2), "hello" + std::string(75, ' '));
    EXPECT_EQ(screen.CursorPos, 2 * 80 * 3);
}

TEST_F(MarkedScreenTest, PutCharOutsideTheScreenChangesNothing) {
    const auto memory = screen.RawMemory;
    // The last pair would overflow an int if an offset were computed from it, so the range check
    // has to come before the arithmetic.
    const std::pair<int, int> outside[] = {{80, 0}, {0, 25}, {-1, 0}, {0, -1}, {1 << 30, 1 << 30}};
    for (auto [x, y] : outside) {
        screen.PutChar(x, y, 'Z', 0x4F);
        screen.PutColor(x, y, 0x4F);
        EXPECT_EQ(screen.GetChar(x, y), 0) << x << ", " << y;
    }
    screen.PutText("ZZZ", 78, 24, 0x4F);
    EXPECT_EQ(ScreenLine(screen, 24).substr(76), "yyZZ") << "the text stops at the screen's edge";
    screen.CreateScreenImage();
    screen.PutText("ZZZ", 78, 24, 0x4F);
    EXPECT_TRUE(screen.ScreenImage) << "putting what a cell holds keeps the images";
    // The two changed cells fill the last 4 bytes, 3996 to 3999, so the bytes before them must
    // equal the copy.
    EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 3996),
              std::vector<uint8_t>(screen.RawMemory.begin(), screen.RawMemory.begin() + 3996));
    ExpectCachesCurrent(screen);
}

TEST_F(MarkedScreenTest, CellsAreFoundThroughTheLineOffset) {
    screen.LineOffset = 24;
    EXPECT_EQ(ScreenLine(screen, 0), std::string(80, 'y'));
    EXPECT_EQ(ScreenLine(screen, 1), std::string(80, 'a'));
    screen.PutChar(5, 1, 'Q', 0x07);
    EXPECT_EQ(screen.RawMemory[10], 'Q');
    // The offset was stored straight into the field while line images made at offset 0 existed, so
    // they are dropped before the comparison.
    screen.RemoveAllLineImages();
    ExpectCachesCurrent(screen);
}

TEST_F(MarkedScreenTest, WindowDrawsADoubleLineBox) {
    screen.Window(2, 1, 4, 3);
    // The literal is split before the b because a hex escape takes in each hex digit that follows;
    // \xBBb would be one oversized escape.
    EXPECT_EQ(ScreenLine(screen, 1).substr(1, 6), "b\xC9\xCD\xCD\xBB" "b");
    EXPECT_EQ(ScreenLine(screen, 2).substr(1, 6), "c\xBA  \xBA" "c");
    EXPECT_EQ(ScreenLine(screen, 3).substr(1, 6), "d\xC8\xCD\xCD\xBC" "d");
    EXPECT_EQ(ScreenLine(screen, 4), std::string(80, 'e'));
    ExpectCachesCurrent(screen);
    const auto memory = screen.RawMemory;
    screen.Window(78, 0, 3, 2);
    screen.Window(-1, 0, 3, 2);
    screen.Window(0, 23, 3, 3);
    EXPECT_TRUE(memory == screen.RawMemory) << "boxes that do not fit draw nothing";
}

// The bytes after the memory are the screen's other fields: writing past the end would change them.
TEST_F(DosScreenTest, NarrowBoxesAndLongColourSwapsStayInsideTheMemory) {
    struct Case {
        const char* what;
        uint8_t lineOffset;
        std::function<void(TDosScreen&)> action;
        std::vector<std::pair<int, int>> changedCells;  // screen x, y
    };
    // Cell (77, 24) is number 1997 of 2000, so a swap of 100 may touch three cells. The count 1 <<
    // 30 would overflow an int when doubled into bytes.
    std::vector<Case> cases = {
        {"box of width 1", 0, [](TDosScreen& s) { s.Window(79, 22, 1, 3); }, {{79, 22}, {79, 23}, {79, 24}}},
        {"swap past the end", 0, [](TDosScreen& s) { s.SwitchColors(77, 24, 100); }, {{77, 24}, {78, 24}, {79, 24}}},
        {"swap past the end, scrolled", 3, [](TDosScreen& s) { s.SwitchColors(78, 24, 1 << 30); }, {{78, 24}, {79, 24}}},
    };
    for (const Case& c : cases) {
        TDosScreen s;
        for (size_t i = 0; i < s.RawMemory.size(); ++i) s.RawMemory[i] = uint8_t(i * 7 + 1);
        s.LineOffset = c.lineOffset;
        s.CursorPos = 1234;
        const auto before = s.RawMemory;
        c.action(s);
        EXPECT_EQ(s.LineOffset, c.lineOffset) << c.what;
        EXPECT_EQ(s.CursorPos, 1234) << c.what;
        // The number of changed cells and the check of each listed one together show that no other
        // cell changed.
        int changed = 0;
        for (size_t i = 0; i < before.size(); i += 2) changed += before[i] != s.RawMemory[i] || before[i + 1] != s.RawMemory[i + 1];
        EXPECT_EQ(changed, int(c.changedCells.size())) << c.what;
        for (auto [x, y] : c.changedCells) {
            // The expected byte wraps at 4000: (78, 24) with offset 3 is (27 * 160 + 156) % 4000 =
            // 476.
            const size_t p = size_t(((y + c.lineOffset) * 160 + 2 * x) % 4000);
            EXPECT_TRUE(before[p] != s.RawMemory[p] || before[p + 1] != s.RawMemory[p + 1]) << c.what << " at " << x;
        }
    }
}

// A cursor set between cells: what a write puts into the memory stays inside it (the byte after
// the memory is the line offset, which a write past the end would change).
TEST_F(DosScreenTest, AWriteFromAnOddCursorStaysInsideTheMemory) {
    struct Case {
        const char* what;
        int cursor;
        std::string text;
        int lineOffset;                              // after the write
        std::vector<std::pair<int, uint8_t>> bytes;  // memory offset, value after the write
    };
    // From byte 3999, 'A' takes the last byte and its attribute 0x07 wraps to byte 0. The scroll
    // then makes bytes 0 to 159 the last line, blanked from byte 1, so spaces stand at odd
    // offsets. In the second case byte 3840 lies before the cursor and keeps the fill value.
    const Case cases[] = {
        {"a character in the last byte", 3999, "A", 1, {{3999, 'A'}, {0, 0x07}, {1, ' '}, {159, ' '}}},
        {"the last line blanked from an odd byte", 3841, "", 0, {{3840, 0xAA}, {3841, ' '}, {3842, 0x07}, {3999, ' '}}},
    };
    for (const Case& c : cases) {
        TDosScreen s;
        s.RawMemory.fill(0xAA);
        s.CursorPos = c.cursor;
        s.Write(c.text, 0);
        EXPECT_EQ(s.LineOffset, c.lineOffset) << c.what;
        for (auto [offset, value] : c.bytes) EXPECT_EQ(s.RawMemory[size_t(offset)], value) << c.what << " at " << offset;
        ExpectCachesCurrent(s);
    }
}

TEST_F(MarkedScreenTest, SwitchColorsSwapsTheNibblesAndDropsTheBlinkBit) {
    screen.PutColor(79, 5, 0x9E);
    screen.PutColor(0, 6, 0x9E);
    // The two cells span a line end. 0x9E swaps to 0xE9 and loses bit 7, which would mean
    // blinking, giving 0x69.
    screen.SwitchColors(79, 5, 2);
    EXPECT_EQ(screen.RawMemory[5 * 160 + 159], 0x69);
    EXPECT_EQ(screen.RawMemory[6 * 160 + 1], 0x69);
    EXPECT_EQ(screen.RawMemory[6 * 160 + 3], 0x07) << "only count cells";
    ExpectCachesCurrent(screen);
    // Bit 7 is now part of the back colour, so 0x69 swaps to 0x96 and keeps it.
    screen.HighBitBlinks = 0;
    screen.SwitchColors(79, 5, 1);
    EXPECT_EQ(screen.RawMemory[5 * 160 + 159], 0x96);
}

TEST_F(MarkedScreenTest, ClearScreenAndResetBlankEveryCell) {
    screen.LineOffset = 7;
    screen.GotoXY(3, 3);
    screen.TextColor = 2;
    screen.BackColor = 4;
    screen.ClearScreen();
    EXPECT_EQ(screen.RawMemory[0], ' ');
    EXPECT_EQ(screen.RawMemory[3999], 0x42);
    EXPECT_EQ(screen.LineOffset, 0);
    EXPECT_EQ(screen.CursorPos, 0);
    EXPECT_FALSE(screen.ScreenImage);
    screen.Reset();
    EXPECT_EQ(screen.RawMemory[3999], 0x07);
}

TEST_F(DosScreenTest, LoadRawScreenReadsAtMostTheMemory) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* name;
        int size;  // -1: no file
    };
    for (Case c : {Case{"short.bin", 10}, Case{"long.bin", 5000}, Case{"missing.bin", -1}}) {
        const std::string path = folder.filePath(c.name).toStdString();
        if (c.size >= 0) {
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray bytes(c.size, 0);
            // Values stay below 251, so the fill value 0xFF marks bytes that were not loaded, and
            // the pattern does not line up with 256-byte blocks.
            for (int i = 0; i < c.size; ++i) bytes[i] = char(i % 251);
            file.write(bytes);
        }
        TDosScreen s;
        s.RawMemory.fill(0xFF);  // never a byte of the files
        s.LineOffset = 3;
        s.CursorPos = 100;
        s.CreateScreenImage();
        s.LoadRawScreen(path);
        int loaded = 0;
        for (int i = 0; i < 4000; ++i) loaded += s.RawMemory[size_t(i)] == uint8_t(i % 251);
        EXPECT_EQ(loaded, std::min(std::max(c.size, 0), 4000)) << c.name;
        // The last byte comes from the file in the long case alone: 3999 % 251 = 234. Offset,
        // cursor and image are reset even when the file is missing.
        EXPECT_EQ(s.RawMemory[3999], c.size == 10 || c.size < 0 ? 0xFF : 3999 % 251) << c.name;
        EXPECT_EQ(s.LineOffset, 0) << c.name;
        EXPECT_EQ(s.CursorPos, 0) << c.name;
        EXPECT_FALSE(s.ScreenImage) << c.name;
    }
}

// Drawing on a graphics area with a clock the test moves.
class DosScreenDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDrawingClock([this] { return now; }, nullptr);
        SetCurrentGraphicsArea(&area);
        SetVirtualResolution(640, 400);
        screen = std::make_unique<TDosScreen>();
    }
    void TearDown() override {
        // The area pointer and the clock's captured this refer to the fixture, so both are
        // withdrawn before it is destroyed.
        SetCurrentGraphicsArea(nullptr);
        SetDrawingClock(nullptr, nullptr);
    }
    int now = 0;
    TGraphicsArea area{640, 400};
    std::unique_ptr<TDosScreen> screen;
};

TEST_F(DosScreenDrawTest, BlinkingCellsAreHiddenAndShownInTurn) {
    screen->PutChar(0, 0, 0xDB, 0x8F);
    screen->PutChar(1, 0, 0xDB, 0x0F);
    struct Step {
        int time;
        QRgb blinkingCell;
        uint8_t stateAfter;
        bool screenImage;
    };
    // A draw shows the state it finds, and a flip that is due comes afterwards: at 300 the cell is
    // still hidden though BlinkState ends as 0. The flip at 1000 does not delay the next, which
    // comes at 1001. ScreenImage is empty up to 1000 and set from 1001, and the cell must
    // alternate alike in both phases.
    const Step steps[] = {
        {0, kWhite, 1, false},   {100, kBlack, 1, false}, {300, kBlack, 0, false}, {400, kWhite, 0, false},
        {520, kWhite, 1, false}, {1000, kBlack, 0, false}, {1001, kWhite, 1, true}, {1100, kBlack, 1, true},
    };
    for (const Step& step : steps) {
        now = step.time;
        screen->Draw();
        EXPECT_EQ(area.BackBuffer().pixel(3, 3), step.blinkingCell) << "at " << step.time;
        EXPECT_EQ(area.BackBuffer().pixel(11, 3), kWhite) << "at " << step.time;
        EXPECT_EQ(screen->BlinkState, step.stateAfter) << "at " << step.time;
        EXPECT_EQ(bool(screen->ScreenImage), step.screenImage) << "at " << step.time;
    }
}

TEST_F(DosScreenDrawTest, MouseCellsFollowTheVirtualMouse) {
    int x = -1, y = -1;
    // Cells are 8 by 16 pixels: 100 / 8 = 12 and 40 / 16 = 2, and (103, 47) falls in the same
    // cell.
    area.SetMousePosition(100, 40);
    EXPECT_EQ(screen->MousePosX(), 12);
    EXPECT_EQ(screen->MousePosY(), 2);
    EXPECT_TRUE(screen->MouseMoved(x, y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 2);
    area.SetMousePosition(103, 47);
    EXPECT_FALSE(screen->MouseMoved(x, y)) << "the same cell";
    EXPECT_FALSE(TDosScreen().MouseMoved(x, y)) << "one record for every screen";
    area.SetMousePosition(0, 0);
    EXPECT_TRUE(screen->MouseMoved(x, y));
}

}  // namespace
}  // namespace tavok
