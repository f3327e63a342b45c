// The text-mode glyph sheet compiled into the editor.
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// QImage gives a null image when the resource can't be loaded, so the tests assert on that before
// reading pixels.
QImage Sheet() { return QImage(":/ascii.png"); }

// One glyph as 16 rows of 8 characters, '#' for ink (any colour but black).
std::vector<std::string> GlyphPicture(const QImage& sheet, int code) {
    // Cells run left to right, 16 to a row, each 8 wide and 16 high. Code 65 is in column 65 % 16
    // = 1 and row 65 / 16 = 4, so its top left pixel is (8, 64). The mask drops the alpha byte;
    // otherwise opaque black, 0xFF000000, would count as ink.
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x)
            row += (sheet.pixel(8 * (code % 16) + x, 16 * (code / 16) + y) & 0xFFFFFF) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(GlyphSheet, IsAOneBitSheetOf256GlyphsInBlackAndWhite) {
    QImage sheet = Sheet();
    ASSERT_FALSE(sheet.isNull()) << "the resource is not compiled in or not registered";
    // 16 cells of 8 pixels across and 16 cells of 16 down, the layout GlyphPicture relies on.
    EXPECT_EQ(sheet.size(), QSize(128, 256));
    EXPECT_EQ(sheet.depth(), 1);
    // Order matters in this comparison: index 0 has to be black and index 1 white.
    EXPECT_EQ(sheet.colorTable(), (QList<QRgb>{0xFF000000u, 0xFFFFFFFFu}));
}

TEST(GlyphSheet, LetterAAndBoxCharactersHaveTheirShapes) {
    QImage sheet = Sheet();
    ASSERT_FALSE(sheet.isNull());
    const std::string blank = "........", full = "########";
    std::vector<std::string> letterA = {blank,      blank,      blank,      blank,      "...##...", "..#..#..",
                                        "..#..#..", ".#....#.", ".#....#.", ".######.", ".#....#.", ".#....#.",
                                        ".#....#.", ".#....#.", blank,      blank};
    EXPECT_EQ(GlyphPicture(sheet, 65), letterA);
    // Code 0xC4 is 196, column 4 of row 12, so its cell starts at (32, 192). Its line fills row 7
    // of the 16 from edge to edge.
    std::vector<std::string> horizontal(16, blank);
    horizontal[7] = full;
    EXPECT_EQ(GlyphPicture(sheet, 0xC4), horizontal);
    EXPECT_EQ(GlyphPicture(sheet, 0xDB), std::vector<std::string>(16, full));
    EXPECT_EQ(GlyphPicture(sheet, 32), std::vector<std::string>(16, blank));
    EXPECT_EQ(GlyphPicture(sheet, 0), std::vector<std::string>(16, blank));
}

// The lines of box characters reach the cell edges they point to, so frames drawn with them
// join up; edges they do not point to stay clear.
TEST(GlyphSheet, BoxCharactersJoinAtTheCellEdges) {
    QImage sheet = Sheet();
    ASSERT_FALSE(sheet.isNull());
    struct Case {
        int code;
        bool left, right, top, bottom;
    };
    // The flags name the edges a character must touch. 0xC9 reaches right and bottom, as the upper
    // left corner of a frame does; 0xC5 is a crossing and reaches all four.
    const Case cases[] = {
        {0xC4, true, true, false, false},  {0xB3, false, false, true, true}, {0xC5, true, true, true, true},
        {0xCD, true, true, false, false},  {0xBA, false, false, true, true}, {0xC9, false, true, false, true},
        {0xBB, true, false, false, true},  {0xC8, false, true, true, false}, {0xBC, true, false, true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> glyph = GlyphPicture(sheet, c.code);
        bool left = false, right = false;
        // A side counts as reached when any of the 16 rows has ink in its outermost column. Top
        // and bottom need just the first and last row, since a row is a whole string.
        for (const std::string& row : glyph) {
            left = left || row.front() == '#';
            right = right || row.back() == '#';
        }
        EXPECT_EQ(left, c.left) << "code " << c.code;
        EXPECT_EQ(right, c.right) << "code " << c.code;
        EXPECT_EQ(glyph.front() != "........", c.top) << "code " << c.code;
        EXPECT_EQ(glyph.back() != "........", c.bottom) << "code " << c.code;
    }
}

}  // namespace
