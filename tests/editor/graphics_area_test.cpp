// The drawing target: placement by origin, handle and scale, the viewport, flipping and the
// widget that shows it.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/graphics_area.h"

namespace tavok {
namespace {

// Both include the opaque alpha byte because QImage::pixel returns it; without it the comparisons
// would fail.
constexpr QRgb kRed = 0xFFFF0000u, kBlack = 0xFF000000u;

QImage Filled(int width, int height, QRgb color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The pixels of the area's back buffer that are not black.
std::set<std::pair<int, int>> Painted(const TGraphicsArea& area) {
    // Collecting a set of positions lets a test compare the exact shape, so a stray pixel fails as
    // surely as a missing one. Black drawing can't be told from untouched background.
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            if (area.BackBuffer().pixel(x, y) != kBlack) painted.insert({x, y});
    return painted;
}

std::set<std::pair<int, int>> Square(int left, int top, int size) {
    std::set<std::pair<int, int>> square;
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x) square.insert({x, y});
    return square;
}

TEST(GraphicsArea, ImagesAreCutIntoFramesInReadingOrder) {
    QImage sheet(6, 4, QImage::Format_RGB32);
    // Gives each 2 x 2 cell its own index as red value: pixel (4, 2) gets 4 / 2 + 3 * (2 / 2) = 5,
    // the last of the six cells.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) sheet.setPixel(x, y, qRgb(x / 2 + 3 * (y / 2), 0, 0));
    // Starts at cell 1 and takes 5, so frame 0 holds cell 1 and frame 4 holds cell 5. Asking for 6
    // from there would need a cell 6, and the sheet ends at 5.
    TImagePtr image = TImage::FromPixmap(sheet, 2, 2, 1, 5, 0);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Frames(), 5);
    EXPECT_EQ(image->Width(), 2);
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(qRed(image->Frame(frame).pixel(1, 1)), frame + 1);
    EXPECT_TRUE(image->Frame(5).isNull());
    EXPECT_FALSE(TImage::FromPixmap(sheet, 2, 2, 1, 6, 0)) << "more frames than the sheet holds";
    EXPECT_FALSE(TImage::FromPixmap(QImage(), 0));
}

TEST(GraphicsArea, ImagesAreScaledAroundTheirHandleFromTheOrigin) {
    TGraphicsArea area(30, 30);
    TImagePtr image = TImage::FromPixmap(Filled(2, 2, kRed), 0);
    image->SetHandle(1, 1);
    area.SetOrigin(10, 10);
    area.SetScale(2, 2);
    area.DrawImage(*image, 5, 5, 0);
    // Origin 10 plus position 5 is 15; the handle moves the image back by 1 * 2, to 13. Scale
    // enlarges the image and its handle but not the position, and 2 pixels become 4.
    EXPECT_EQ(Painted(area), Square(13, 13, 4));
}

TEST(GraphicsArea, TheViewportClipsDrawingAndClearing) {
    TGraphicsArea area(20, 20);
    area.SetViewport(2, 3, 5, 5);
    area.SetColor(kRed);
    area.DrawRect(-100, -100, 1000, 1000);
    // The ends lie far outside the area, and row 4 is already red within the viewport, so any
    // pixel this line adds is a clipping error.
    area.DrawLine(-1e9, 4, 1e9, 4, true);
    EXPECT_EQ(Painted(area), Square(2, 3, 5));
    area.SetViewport(0, 0, 20, 20);
    area.SetClsColor(kBlack);
    area.SetViewport(4, 4, 100, 100);
    EXPECT_EQ(area.Viewport(), QRect(4, 4, 16, 16)) << "clipped to the area";
    area.Cls();
    // The red square covers x 2 to 6 and y 3 to 7. Clearing from (4, 4) on removes x 4 to 6 and y
    // 4 to 7, which is 3 * 4 = 12 pixels.
    EXPECT_EQ(Painted(area).size(), 25u - 12u);
}

TEST(GraphicsArea, LinesStepAlongTheLongerAxis) {
    using Points = std::set<std::pair<int, int>>;
    struct Case {
        double x1, y1, x2, y2;
        bool drawLast;
        Points expected;
    };
    // From (0, 0) to (4, 2) y grows by a half per step and halves round up: 0.5 gives 1 and 1.5
    // gives 2. Without its last point a line of no length draws nothing. Ends at 1e12 are beyond a
    // 32-bit int, yet the visible part must come out whole.
    const Case cases[] = {
        {1, 1, 4, 1, false, {{1, 1}, {2, 1}, {3, 1}}},
        {1, 1, 4, 1, true, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {2, 5, 2, 2, true, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
        {0, 0, 3, 3, false, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 4, 2, true, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {5, 5, 5, 5, true, {{5, 5}}},
        {5, 5, 5, 5, false, {}},
        {-1e12, 3, 1e12, 3, true, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    };
    for (const Case& c : cases) {
        // A fresh area for each case keeps pixels of earlier lines out of the comparison.
        TGraphicsArea area(6, 6);
        area.SetColor(kRed);
        area.DrawLine(c.x1, c.y1, c.x2, c.y2, c.drawLast);
        EXPECT_EQ(Painted(area), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(GraphicsArea, FlipRunsTheHooksByPriorityThenShowsTheBackBuffer) {
    TGraphicsArea area(4, 4);
    SetCurrentGraphicsArea(&area);
    std::string order;
    // Higher priorities run first and equal ones in the order they were added. The hook at 9 would
    // lead the list if its removal failed.
    int low = AddFlipHook(-1, [&] { order += "low "; });
    int high = AddFlipHook(5, [&] { order += "high "; });
    int same = AddFlipHook(5, [&] { order += "second-high "; });
    int gone = AddFlipHook(9, [&] { order += "removed "; });
    RemoveFlipHook(gone);
    int shown = 0;
    area.SetPresentListener([&] { ++shown; });
    area.SetClsColor(kRed);
    area.Cls();
    Flip();
    EXPECT_EQ(order, "high second-high low ");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(area.FrontBuffer().pixel(3, 3), kRed);
    // Hooks outlive the area and hold a reference to the local order string, so leaving one
    // registered would let a later Flip write to a dead object.
    for (int id : {low, high, same}) RemoveFlipHook(id);
    SetCurrentGraphicsArea(nullptr);
}

TEST(GraphicsArea, AnAreaThatGoesAwayStopsBeingCurrent) {
    {
        TGraphicsArea area(4, 4);
        // The area is destroyed at the end of this block while still current; its destructor has
        // to clear the global pointer, or Flip below would use a dangling one.
        SetCurrentGraphicsArea(&area);
    }
    EXPECT_EQ(CurrentGraphicsArea(), nullptr);
    Flip();  // nothing to show, nothing to crash on
}

TEST(GraphicsArea, TheWidgetShowsWhatWasFlippedAndTracksTheMouse) {
    TGraphicsAreaWidget widget;
    widget.resize(50, 40);
    widget.show();
    // Waits until the window is on screen, so that the resize has reached the area before its size
    // is checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_EQ(widget.Area().Width(), 50);
    ASSERT_EQ(widget.Area().Height(), 40);
    SetCurrentGraphicsArea(&widget.Area());
    widget.Area().SetClsColor(kRed);
    widget.Area().Cls();
    Flip();
    QImage shown = widget.grab().toImage();
    EXPECT_EQ(shown.pixel(49, 39), kRed);
    // No button is pressed, so the position must follow plain movement. sendEvent delivers the
    // event directly, and the coordinates can be read as soon as it returns.
    QMouseEvent move(QEvent::MouseMove, QPointF(7, 9), widget.mapToGlobal(QPointF(7, 9)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    EXPECT_EQ(widget.Area().MouseX(), 7);
    EXPECT_EQ(widget.Area().MouseY(), 9);
    SetCurrentGraphicsArea(nullptr);
}

}  // namespace
}  // namespace tavok
