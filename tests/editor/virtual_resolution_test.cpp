// Drawing in a virtual resolution on an offscreen graphics area: the mapping, the aspect borders,
// drawing in virtual units, word wrapping, outlined and block texts, and the frame limit.
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/graphics_area.h"
#include "editor/virtual_resolution.h"

namespace tavok {
namespace {

// Written as alpha, red, green, blue with full alpha, the form in which QImage::pixel returns a
// Format_RGB32 pixel, so the values compare directly.
constexpr QRgb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kYellow = 0xFFFFFF00u, kBlue = 0xFF0000FFu,
               kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

QImage Filled(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A picture made of bands: rows (vertical false) or columns (vertical true) in the given colours.
QImage Bands(int width, int height, bool columns, const std::vector<QRgb>& colors) {
    // Takes one colour per pixel row or column, so the list needs at least as many entries as the
    // picture has rows or columns.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, colors[size_t(columns ? x : y)]);
    return image;
}

int Count(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == color;
    return count;
}

// The style hint lets Qt fall back to another monospace font when the named family is absent, and
// a pixel size does not depend on the screen's resolution.
QFont MonospaceFont(int pixels) {
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

// Owns the graphics area while the drawing functions reach it through a global pointer, so the two
// have to be set and released together.
class VirtualResolutionTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed: the hook and the current area are global, and the
    // pointer would otherwise outlive the area and reach into the next test.
    void TearDown() override {
        RemoveBorderHook();
        SetCurrentGraphicsArea(nullptr);
    }
    // A new black area of that size as the current one, mapped one to one.
    TGraphicsArea& UseArea(int width, int height) {
        // Destroys the previous area, so a reference from an earlier call is dead from here on.
        // Tests that call this twice go on through the member instead.
        area = std::make_unique<TGraphicsArea>(width, height);
        SetCurrentGraphicsArea(area.get());
        // The mapping functions work on the current area, so they come after it has been set.
        SetVirtualResolution(width, height);
        SetVirtualScale(1, 1);
        return *area;
    }
    std::unique_ptr<TGraphicsArea> area;
};

TEST_F(VirtualResolutionTest, OneToOneMappingDrawsWhereItIsTold) {
    TGraphicsArea& a = UseArea(40, 30);
    a.SetMousePosition(17, 23);
    EXPECT_EQ(VirtualMouseX(), 17);
    EXPECT_EQ(VirtualMouseY(), 23);
    EXPECT_FALSE(HasBorders());
    // A single pixel shows an error of one in position or size, which the two black neighbours
    // would reveal.
    DrawImageVirtual(*TImage::FromPixmap(Filled(1, 1, kRed), 0), 5, 6, 0);
    EXPECT_EQ(a.BackBuffer().pixel(5, 6), kRed);
    EXPECT_EQ(a.BackBuffer().pixel(4, 6), kBlack);
    EXPECT_EQ(a.BackBuffer().pixel(5, 7), kBlack);
}

TEST_F(VirtualResolutionTest, FixedAspectCentresThePictureBetweenBorders) {
    struct Case {
        int areaWidth, areaHeight;
        double originX, originY, ratioX, ratioY;
        bool borders;
    };
    // The smaller of the two ratios wins and the rest is split evenly. For 800 x 600 these are 800
    // / 320 = 2.5 and 600 / 200 = 3, so the picture is 800 x 500 with (600 - 500) / 2 = 50 rows
    // above it. For 1152 x 400 the ratio is 2 and the left border (1152 - 640) / 2 = 256, a number
    // whose low byte is 0.
    const Case cases[] = {
        {800, 600, 0, 50, 2.5, 2.5, true},   // relatively tall: borders at top and bottom
        {1280, 600, 160, 0, 3, 3, true},     // relatively wide: borders left and right
        {640, 400, 0, 0, 2, 2, false},       // the area's own aspect
        {1152, 400, 256, 0, 2, 2, true},     // an offset of 256 is a border too
    };
    for (const Case& c : cases) {
        TGraphicsArea& a = UseArea(c.areaWidth, c.areaHeight);
        SetVirtualResolutionAspect(320, 200, 1.6);
        const std::string what = std::to_string(c.areaWidth) + " x " + std::to_string(c.areaHeight);
        EXPECT_EQ(a.OriginX(), c.originX) << what;
        EXPECT_EQ(a.OriginY(), c.originY) << what;
        EXPECT_DOUBLE_EQ(a.ScaleX(), c.ratioX) << what;
        EXPECT_DOUBLE_EQ(a.ScaleY(), c.ratioY) << what;
        EXPECT_EQ(HasBorders(), c.borders) << what;
        EXPECT_EQ(GetVirtualAspect(), 1.6) << what;
        const QRect picture(int(c.originX), int(c.originY), int(320 * c.ratioX), int(200 * c.ratioY));
        EXPECT_EQ(a.Viewport(), picture) << what;
        EXPECT_EQ(GrabVirtualScreen().size(), picture.size()) << what;
        // Mouse positions are counted from the picture's corner and cut down to whole units: 25
        // pixels are 10 units at ratio 2.5 and 8 at ratio 3.
        a.SetMousePosition(picture.x() + 25, picture.y() + 40);
        EXPECT_EQ(VirtualMouseX(), int(25 / c.ratioX)) << what;
        EXPECT_EQ(VirtualMouseY(), int(40 / c.ratioY)) << what;
    }
}

TEST_F(VirtualResolutionTest, ReapplyingAfterAResizeKeepsTheFixedAspect) {
    TGraphicsArea& a = UseArea(800, 600);
    SetVirtualResolutionAspect(320, 200, 1.6);
    a.Resize(1280, 600);
    // The call names no aspect, so the one set before has to be remembered: at 1280 x 600 the
    // ratio is 3, the picture 960 wide and the left border 160.
    ReapplyVirtualResolution(320, 200);
    EXPECT_EQ(a.OriginX(), 160);
    EXPECT_EQ(a.OriginY(), 0);
    UseArea(800, 600);
    // Without a fixed aspect the two axes are stretched on their own, 800 / 320 and 600 / 200, and
    // nothing of the earlier aspect may remain.
    SetVirtualResolution(320, 200);
    EXPECT_DOUBLE_EQ(area->ScaleX(), 2.5);
    EXPECT_DOUBLE_EQ(area->ScaleY(), 3);
    EXPECT_FALSE(HasBorders());
}

TEST_F(VirtualResolutionTest, ViewportsAreRoundedToScreenPixels) {
    TGraphicsArea& a = UseArea(800, 600);
    SetVirtualResolutionAspect(320, 200, 1.6);
    // One unit is 2.5 pixels here and comes out as 3. The next viewport falls on whole pixels: 10
    // units are 25, and 50 + 25 = 75 from the top.
    SetVirtualViewport(0, 0, 1, 1);
    EXPECT_EQ(a.Viewport(), QRect(0, 50, 3, 3));
    SetVirtualViewport(10, 10, 4, 2);
    EXPECT_EQ(a.Viewport(), QRect(25, 75, 10, 5));
    // The border viewports are in screen pixels and span the whole side of the area, and the
    // bottom one starts at 600 - 50 = 550.
    SetTopBorderViewport();
    EXPECT_EQ(a.Viewport(), QRect(0, 0, 800, 50));
    SetBottomBorderViewport();
    EXPECT_EQ(a.Viewport(), QRect(0, 550, 800, 50));
    UseArea(1280, 600);
    SetVirtualResolutionAspect(320, 200, 1.6);
    SetLeftBorderViewport();
    EXPECT_EQ(area->Viewport(), QRect(0, 0, 160, 600));
    SetRightBorderViewport();
    EXPECT_EQ(area->Viewport(), QRect(1120, 0, 160, 600));
    // Goes back to the picture between the borders, not to the whole area.
    ResetVirtualViewport();
    EXPECT_EQ(area->Viewport(), QRect(160, 0, 960, 600));
}

// The top image's edge that touches the picture is its last row; the bottom one is its mirror.
TEST_F(VirtualResolutionTest, TopAndBottomBordersAreDrawnJustBeforeTheFrameIsShown) {
    TGraphicsArea& a = UseArea(800, 600);
    a.SetClsColor(kRed);
    // Clears while the mapping is still one to one, so the strips are red too. Red at a tested
    // pixel later means that nothing was drawn there.
    a.Cls();
    SetVirtualResolutionAspect(320, 200, 1.6);
    // Just the top image is given, and the missing bottom one is made from it. At scale 8 the
    // three green rows cover 24 pixel rows and the two yellow ones 16, so yellow lies at 34 to 49
    // and, mirrored, at 550 to 565.
    SetBorderImages(QImage(), QImage(), Bands(100, 5, false, {kGreen, kGreen, kGreen, kYellow, kYellow}), QImage(), 0);
    Flip();
    // The borders are drawn during Flip, so the finished frame is read from the front buffer.
    const QImage& shown = a.FrontBuffer();
    // Scale 800 / 100 = 8: the top image covers rows 10 to 49, the bottom one rows 550 to 589.
    const std::pair<int, QRgb> rows[] = {{5, kRed},     {12, kGreen},   {45, kYellow}, {300, kRed},
                                         {552, kYellow}, {585, kGreen}, {595, kRed}};
    for (auto [y, color] : rows) EXPECT_EQ(shown.pixel(400, y), color) << "row " << y;
    EXPECT_EQ(a.Viewport(), QRect(0, 50, 800, 500)) << "drawing goes back to the picture";
    EXPECT_DOUBLE_EQ(a.ScaleX(), 2.5);
}

TEST_F(VirtualResolutionTest, SideBordersAreDrawnLeftAndRightOfThePicture) {
    TGraphicsArea& a = UseArea(1280, 600);
    a.SetClsColor(kRed);
    a.Cls();
    SetVirtualResolutionAspect(320, 200, 1.6);
    // Here the left image stands in for both sides. Blue covers columns 120 to 139 and white 140
    // to 159, next to the picture; on the right white comes first, from 1120.
    SetBorderImages(Bands(4, 60, true, {kBlue, kBlue, kWhite, kWhite}), QImage(), QImage(), QImage(), 0);
    Flip();
    // Scale 600 / 60 = 10: the left image covers columns 120 to 159, the right one 1120 to 1159.
    const std::pair<int, QRgb> columns[] = {{100, kRed},    {130, kBlue},  {150, kWhite}, {640, kRed},
                                            {1125, kWhite}, {1155, kBlue}, {1200, kRed}};
    for (auto [x, color] : columns) EXPECT_EQ(a.FrontBuffer().pixel(x, 300), color) << "column " << x;
    // Switches to a mapping without borders while no call takes the images back, so having images
    // alone must not cause any drawing.
    SetVirtualResolution(320, 200);
    a.SetClsColor(kBlack);
    a.Cls();
    Flip();
    EXPECT_EQ(a.FrontBuffer().pixel(130, 300), kBlack) << "a plain mapping draws no borders";
}

TEST_F(VirtualResolutionTest, VirtualShapesAreMappedAndScaled) {
    TGraphicsArea& a = UseArea(800, 600);
    SetVirtualResolutionAspect(320, 200, 1.6);
    SetDrawColorRGB(0x7F00FF00);
    EXPECT_EQ(GetDrawColorRGB(), 0x00FF00) << "the colour keeps 8 bits per channel";
    SetClsColorRGB(0x123456);
    EXPECT_EQ(GetClsColorRGB(), 0x123456);
    // Unit (10, 20) lands at 10 * 2.5 = 25 and 50 + 20 * 2.5 = 100, and the image is 2.5 pixels
    // wide. Column 27 is half covered and is left untested; 28 is surely outside.
    DrawImageVirtual(*TImage::FromPixmap(Filled(1, 1, kRed), 0), 10, 20, 0);
    EXPECT_EQ(a.BackBuffer().pixel(25, 100), kRed);
    EXPECT_EQ(a.BackBuffer().pixel(26, 101), kRed);
    EXPECT_EQ(a.BackBuffer().pixel(24, 100), kBlack);
    EXPECT_EQ(a.BackBuffer().pixel(28, 103), kBlack);
    // Two units are 5 pixels, so the square covers columns 0 to 4 and rows 50 to 54.
    DrawRectVirtual(0, 0, 2, 2);
    EXPECT_EQ(a.BackBuffer().pixel(4, 54), kGreen);
    EXPECT_EQ(a.BackBuffer().pixel(5, 55), kBlack);
    EXPECT_EQ(a.BackBuffer().pixel(0, 49), kBlack) << "the border is outside the viewport";
    // The line runs along row 50 + 10 * 2.5 = 75 from column 0 up to, but not including, 4 * 2.5 =
    // 10. Its thickness is not scaled with the mapping.
    DrawLineVirtual(0, 10, 4, 10, 0);
    EXPECT_EQ(a.BackBuffer().pixel(9, 75), kGreen);
    EXPECT_EQ(a.BackBuffer().pixel(10, 75), kBlack) << "the end point is left out";
    EXPECT_EQ(a.BackBuffer().pixel(9, 76), kBlack) << "lines are one pixel wide";
    EXPECT_DOUBLE_EQ(a.ScaleX(), 2.5);
}

TEST_F(VirtualResolutionTest, FramesAreOutlinesOfTheirThickness) {
    TGraphicsArea& a = UseArea(12, 10);
    SetDrawColorRGB(0xFFFFFF);
    DrawFrameVirtual(2, 2, 6, 5, 1);
    int mismatches = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // The frame of 6 x 5 at (2, 2) covers columns 2 to 7 and rows 2 to 6, with its
            // thickness lying inward. Comparing all 120 pixels also catches a filled middle or a
            // stray pixel outside.
            bool inside = x >= 2 && x < 8 && y >= 2 && y < 7, edge = x == 2 || x == 7 || y == 2 || y == 6;
            mismatches += (a.BackBuffer().pixel(x, y) == kWhite) != (inside && edge);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(VirtualResolutionTest, TilesCoverTheScreenFromAStepBeforeItsCorner) {
    TGraphicsArea& a = UseArea(10, 10);
    QImage tile = Filled(3, 3, kBlack);
    tile.setPixel(0, 0, kRed);
    // The offsets count modulo the tile size: 4 and -2 both leave 1 modulo 3, so the marked
    // corners fall on 1, 4 and 7 in both directions.
    TileImageVirtual(*TImage::FromPixmap(tile, 0), 4, -2, 0);
    std::set<std::pair<int, int>> red, expected;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (a.BackBuffer().pixel(x, y) == kRed) red.insert({x, y});
    for (int y : {1, 4, 7})
        for (int x : {1, 4, 7}) expected.insert({x, y});
    EXPECT_EQ(red, expected);
    // At 1e30 a float no longer changes when 3 is added, so a loop that steps from the offset
    // would never end.
    TileImageVirtual(*TImage::FromPixmap(tile, 0), 1e30f, -1e30f, 0);  // ends, whatever it draws
    // The tile's step becomes 3 * 0.1 = 0.3 pixels.
    SetVirtualScale(0.1f, 0.1f);
    TileImageVirtual(*TImage::FromPixmap(tile, 0), 0, 0, 0);  // steps below a pixel: nothing
}

class WrapTextTest : public VirtualResolutionTest {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests never measure text
    // without a usable font.
    void SetUp() override {
        UseArea(100, 100);
        font = MonospaceFont(16);
        ASSERT_TRUE(QFontMetrics(font).inFont('a')) << "no monospace font";
        SetTextFont(font);
        charWidth = TextWidth(font, "a");
        // Widths below are given as a number of characters, which holds just when a blank is as
        // wide as a letter.
        ASSERT_EQ(TextWidth(font, " "), charWidth);
    }
    QFont font;
    int charWidth = 0;
};

TEST_F(WrapTextTest, LinesBreakOnlyAtBlanksTabsAndNewlines) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        int widthInCharacters;
        Lines lines;
    };
    // A line may fill its width exactly: \"ab cd\" takes all 5 characters, and the blank at the
    // break is dropped. A word longer than the width stays whole. A newline at the end adds no
    // empty line, while one at the start does, and an empty text gives no lines at all.
    const Case cases[] = {
        {"abcd e", 4, {"abcd", "e"}},      {"ab cd ef", 5, {"ab cd", "ef"}}, {"abcdefgh", 2, {"abcdefgh"}},
        {"abc\n", 100, {"abc"}},           {"a\n\nb", 100, {"a", "", "b"}},  {"\nabc", 100, {"", "abc"}},
        {"a\tb", 1, {"a", "b"}},           {"", 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, float(c.widthInCharacters * charWidth)), c.lines) << "'" << c.text << "'";
}

TEST_F(WrapTextTest, WidthsAreMeasuredAgainWhenTheFontChanged) {
    QFont large = MonospaceFont(32);
    int largeWidth = TextWidth(large, "a");
    // The one pixel of slack allows for widths being rounded to whole pixels at either size.
    ASSERT_GE(largeWidth, 2 * charWidth - 1);
    // Four large characters are about eight small ones, so the six characters of the text fit on
    // one line before the change and not after it.
    float width = float(4 * largeWidth);
    EXPECT_EQ(WrapText("abcd e", width), std::vector<std::string>{"abcd e"});
    // Sets the font on the area itself, not through SetTextFont, so widths remembered for the old
    // font must be noticed as stale.
    area->SetImageFont(large);
    EXPECT_EQ(WrapText("abcd e", width), (std::vector<std::string>{"abcd", "e"}));
}

// Draws with the given calls on a fresh 200 x 100 area mapped at ratio 2 and gives the picture.
template <typename Draw>
QImage DrawnText(const QFont& font, Draw&& draw) {
    // This local area replaces the fixture's as the current one and is taken back before it is
    // destroyed. No area is current after the call, so a test has to measure its text by passing
    // the font.
    TGraphicsArea a(200, 100);
    SetCurrentGraphicsArea(&a);
    SetVirtualResolution(100, 50);
    SetVirtualScale(1, 1);
    SetTextFont(font);
    SetDrawColorRGB(0xFFFFFF);
    draw();
    EXPECT_EQ(GetDrawColorRGB(), 0xFFFFFF) << "the drawing colour is restored";
    SetCurrentGraphicsArea(nullptr);
    // The picture is returned by value, so it stays valid when the area goes.
    return a.BackBuffer();
}

TEST_F(WrapTextTest, OutlinesAreOneVirtualUnitWide) {
    // Mode 1 must match DrawTextBordered, while mode 2 gives a different outline and mode 0 none.
    auto bordered = DrawnText(font, [] { DrawTextBordered("Hi", 10, 10, 0xFF0000); });
    auto eight = DrawnText(font, [] { DrawTextOutlined("Hi", 10, 10, 1, 0xFF0000); });
    auto four = DrawnText(font, [] { DrawTextOutlined("Hi", 10, 10, 2, 0xFF0000); });
    auto plain = DrawnText(font, [] { DrawTextOutlined("Hi", 10, 10, 0, 0xFF0000); });
    auto shifted = DrawnText(font, [] { DrawTextOutlined("Hi", 11, 10, 0, 0xFF0000); });
    EXPECT_TRUE(bordered == eight);
    EXPECT_FALSE(eight == four);
    EXPECT_FALSE(four == plain);
    // Moving by one unit moves the text by two pixels: columns 0 to 189 of the first picture are
    // compared with 2 to 191 of the second.
    EXPECT_TRUE(plain.copy(0, 0, 190, 100) == shifted.copy(2, 0, 190, 100)) << "a virtual unit is 2 pixels";
    EXPECT_GT(Count(four, kRed), 0);
    EXPECT_GT(Count(four, kWhite), 0);
}

TEST_F(WrapTextTest, BlocksAlignTheirLinesInTheBox) {
    // Measured before the drawing starts, and used below to work out where the block should put
    // its line.
    const int lineHeight = TextHeight(font), textWidth = TextWidth(font, "Hi");
    struct Case {
        uint8_t halign, valign;
        int dx, dy;
    };
    // Horizontally 0 is left, 1 right and 2 centred; vertically 0 is top, 1 bottom and 2 centred.
    // With a text width of 20, right alignment would start at 50 - 19 = 31 and centring at 31 / 2
    // = 15, cut to a whole number.
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, 50 - (textWidth - 1), 0},
        {2, 1, (50 - (textWidth - 1)) / 2, 40 - lineHeight},
        {0, 2, 0, (40 - lineHeight) / 2},
    };
    for (const Case& c : cases) {
        auto block = DrawnText(font, [&] { DrawTextBlock("Hi", 1, 2, 50, 40, c.halign, c.valign, 0, 0); });
        auto line = DrawnText(font, [&] { DrawTextOutlined("Hi", float(1 + c.dx), float(2 + c.dy), 0, 0); });
        EXPECT_TRUE(block == line) << "halign " << int(c.halign) << ", valign " << int(c.valign);
        // Two empty pictures would also be equal, so this makes sure that there was something to
        // compare.
        EXPECT_GT(Count(line, kWhite), 0) << "the text was drawn";
    }
    // Four characters of width split \"Hi there\" at the blank, and \"there\", with five, still
    // stays in one piece.
    auto twoLines = DrawnText(font, [&] { DrawTextBlock("Hi there", 0, 0, float(4 * charWidth), 40, 0, 0, 0, 0); });
    auto separate = DrawnText(font, [&] {
        DrawTextOutlined("Hi", 0, 0, 0, 0);
        DrawTextOutlined("there", 0, float(lineHeight), 0, 0);
    });
    EXPECT_TRUE(twoLines == separate) << "lines are a character height apart";
}

TEST_F(VirtualResolutionTest, FlipLimitedSleepsForTheRestOfTheFrame) {
    UseArea(4, 4);
    int now = 1000;
    std::vector<int> sleeps;
    SetDrawingClock([&] { return now; }, [&](int ms) { sleeps.push_back(ms); now += ms; });
    struct Step {
        int passed;
        uint8_t fps;
        std::vector<int> sleeps;
    };
    // At 50 fps a frame lasts 20 ms: 5 ms passed leave 15 to sleep, 30 leave none. 0 fps means no
    // limit. At 3 fps a frame is 1000 / 3 = 333 ms, and 333 - 2 = 331. When the clock goes back by
    // 50 ms the wait is one full frame of 20, not 70.
    const Step steps[] = {{0, 0, {}}, {5, 50, {15}}, {30, 50, {}}, {0, 0, {}}, {2, 3, {331}}, {-50, 50, {20}}};
    for (const Step& step : steps) {
        now += step.passed;
        sleeps.clear();
        FlipLimited(step.fps);
        EXPECT_EQ(sleeps, step.sleeps) << step.passed << " ms at " << int(step.fps) << " fps";
    }
    // The two lambdas refer to locals of this test, so they have to be removed before those go out
    // of scope.
    SetDrawingClock(nullptr, nullptr);
}

}  // namespace
}  // namespace tavok
