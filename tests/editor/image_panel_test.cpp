/*
 * Checks a scrollable, zoomable picture view by comparing what it paints with the source pixels.
 * The fixture builds a panel in a real window, and NumberedPixmap supplies pictures whose opaque
 * colours name their own coordinates. Expected works out each viewport pixel from the panel's own
 * ImageRect and Zoom, and WrongPixels counts the differences in a grab. That is why the geometry
 * of ImageRect, the zoom steps and the scroll bars are checked against fixed numbers in tests of
 * their own.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QWidget>

#include "editor/image_panel.h"

namespace tavok {
namespace {

constexpr int VIEW_W = 384, VIEW_H = 284;  // the viewport of a 400 x 300 view

// Every pixel a colour of its own (y << 8 | x); column 3 is transparent.
TPixmapPtr NumberedPixmap(int width, int height) {
    // Colours are unique only while x stays below 256 and y below 65536, so that y << 8 does not
    // reach the alpha byte. Pixel (2, 500) becomes 0xFF01F402.
    auto pixmap = std::make_shared<TPixmap>(width, height, PixelFormat::RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixmap->WritePixel(x, y, (x == 3 ? 0u : 0xFF000000u) | uint32_t(y) << 8 | x);
    return pixmap;
}

class ImagePanel : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        // The window gets its size first because the panel keeps its distances to the window's
        // edges, and the panel is made before show() so that it appears together with its parent.
        panel = TImagePanel::Create(0, 0, 400, 300, &window, 0, "");
        window.show();
        // VIEW_W and VIEW_H are used throughout the tests; a fatal failure in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_EQ(panel->basepanel->size(), QSize(VIEW_W, VIEW_H));
    }
    void Click(QPushButton* button, int times = 1) {
        // QPushButton::click() does nothing on a disabled button, which the zoom limit steps rely
        // on.
        for (int i = 0; i < times; ++i) button->click();
    }
    // The expected colour of viewport pixel (x, y): the source pixel under its centre, or the
    // background where nothing opaque is drawn.
    QRgb Expected(const TPixmap& source, int x, int y) const {
        // Sampling at the pixel's centre matters when shrinking: at zoom 0.125 viewport pixel 0
        // shows source pixel 0.5 / 0.125 = 4, not 0. The contains() check comes first, so the
        // differences are never negative and the cast to int rounds down.
        const QRect image = panel->ImageRect();
        const QRgb background = panel->basepanel->palette().color(QPalette::Window).rgb();
        if (!image.contains(x, y)) return background;
        const int sx = int((x - image.x() + 0.5) / panel->Zoom()), sy = int((y - image.y() + 0.5) / panel->Zoom());
        const uint32_t argb = source.ReadPixel(sx, sy);
        return argb >> 24 ? QRgb(argb | 0xFF000000) : background;
    }
    // Counts the pixels of a grab of the viewport's part `part` that differ from Expected.
    int WrongPixels(const TPixmap& source, const QRect& part) const {
        const QImage shot = panel->basepanel->grab(part).toImage();
        EXPECT_EQ(shot.size(), part.size());
        int wrong = 0;
        // Grab pixel (0, 0) is the top-left of the part, hence the added offsets. Counting gives
        // one failed check per case rather than one per pixel.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                wrong += shot.pixel(x, y) != Expected(source, part.x() + x, part.y() + y);
        return wrong;
    }

    QWidget window;
    TImagePanel* panel = nullptr;
};

TEST_F(ImagePanel, BuildsViewportBarsAndButtonsThatFollowTheViewsEdges) {
    EXPECT_EQ(panel->zoominbtn->text(), "+");
    EXPECT_EQ(panel->zoominbtn->toolTip(), "Zoom In");
    EXPECT_EQ(panel->zoomoutbtn->text(), "-");
    EXPECT_EQ(panel->zoomoutbtn->toolTip(), "Zoom Out");
    EXPECT_FALSE(panel->hscrollbar->isEnabled());
    EXPECT_FALSE(panel->vscrollbar->isEnabled());
    EXPECT_EQ(panel->hscrollbar->orientation(), Qt::Horizontal);
    EXPECT_EQ(panel->vscrollbar->orientation(), Qt::Vertical);
    for (QSize size : {QSize(400, 300), QSize(520, 210)}) {
        window.resize(size);
        const int w = size.width(), h = size.height();
        EXPECT_EQ(panel->geometry(), QRect(0, 0, w, h));
        // The bars and buttons take 16 pixels at the right and bottom. The horizontal bar is 32
        // shorter than the view, since both buttons sit in its row.
        EXPECT_EQ(panel->basepanel->geometry(), QRect(0, 0, w - 16, h - 16));
        EXPECT_EQ(panel->hscrollbar->geometry(), QRect(0, h - 16, w - 32, 16));
        EXPECT_EQ(panel->vscrollbar->geometry(), QRect(w - 16, 0, 16, h - 16));
        EXPECT_EQ(panel->zoominbtn->geometry(), QRect(w - 32, h - 16, 16, 16));
        EXPECT_EQ(panel->zoomoutbtn->geometry(), QRect(w - 16, h - 16, 16, 16));
    }
    // The window is 520 x 210 at this point, so the gaps to its right and bottom edges are 310 and
    // 90. Growing it to 600 x 400 must keep these gaps, which adds 80 and 190 to the size.
    panel->SetShape(10, 20, 200, 100);
    window.resize(600, 400);
    EXPECT_EQ(panel->geometry(), QRect(10, 20, 200 + 80, 100 + 190));
}

TEST_F(ImagePanel, ZoomButtonsDoubleAndHalveBetweenAnEighthAndEight) {
    // Each step starts from the zoom the previous one left, beginning at 1, so the order of the
    // rows matters.
    struct Step {
        QPushButton* button;
        int clicks;
        double zoom;
        bool zoomIn, zoomOut;
    } steps[] = {
        {panel->zoominbtn, 2, 4.0, true, true},
        {panel->zoominbtn, 1, 8.0, false, true},
        {panel->zoominbtn, 1, 8.0, false, true},  // disabled at the top: no 16
        {panel->zoomoutbtn, 1, 4.0, true, true},
        {panel->zoomoutbtn, 4, 0.25, true, true},
        {panel->zoomoutbtn, 1, 0.125, true, false},
        {panel->zoomoutbtn, 1, 0.125, true, false},  // disabled at the bottom
        {panel->zoominbtn, 3, 1.0, true, true},
    };
    panel->SetPixmap(NumberedPixmap(10, 10));
    for (const Step& step : steps) {
        Click(step.button, step.clicks);
        EXPECT_EQ(panel->Zoom(), step.zoom);
        EXPECT_EQ(panel->zoominbtn->isEnabled(), step.zoomIn) << step.zoom;
        EXPECT_EQ(panel->zoomoutbtn->isEnabled(), step.zoomOut) << step.zoom;
        EXPECT_EQ(panel->ImageRect(), QRect(0, 0, int(10 * step.zoom), int(10 * step.zoom)));
    }
}

TEST_F(ImagePanel, SmallPictureSitsTopLeftWithBothBarsDisabled) {
    panel->SetZoom(2.0);
    panel->SetPixmap(NumberedPixmap(100, 80));
    EXPECT_EQ(panel->ImageRect(), QRect(0, 0, 200, 160));
    for (QScrollBar* bar : {panel->hscrollbar, panel->vscrollbar}) {
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST_F(ImagePanel, ZoomingOutFromTheBottomRightStaysPinnedUntilThePictureFits) {
    panel->SetZoom(8.0);
    panel->SetPixmap(NumberedPixmap(100, 80));  // 800 x 640 in a 384 x 284 viewport
    ASSERT_TRUE(panel->hscrollbar->isEnabled());
    ASSERT_TRUE(panel->vscrollbar->isEnabled());
    EXPECT_EQ(panel->hscrollbar->maximum(), 800 - VIEW_W);
    EXPECT_EQ(panel->vscrollbar->pageStep(), VIEW_H);
    panel->hscrollbar->setValue(panel->hscrollbar->maximum());
    panel->vscrollbar->setValue(panel->vscrollbar->maximum());
    EXPECT_EQ(panel->ImageRect(), QRect(-416, -356, 800, 640));
    // Zooming out keeps the top-left pixel if the new range allows it. From 8 to 4 the offset 416
    // would become 208, but the largest is now 400 - 384 = 16, so the picture stays against the
    // right edge. Once it fits, the offset drops to 0 and zooming in again does not bring the old
    // one back.
    struct Step {
        double zoom;
        QRect image;
    } steps[] = {
        {4.0, QRect(VIEW_W - 400, VIEW_H - 320, 400, 320)},  // pinned right and bottom
        {2.0, QRect(0, 0, 200, 160)},                        // fits: snaps to the top-left
        {4.0, QRect(0, 0, 400, 320)},
    };
    for (const Step& step : steps) {
        Click(step.zoom < panel->Zoom() ? panel->zoomoutbtn : panel->zoominbtn);
        ASSERT_EQ(panel->Zoom(), step.zoom);
        EXPECT_EQ(panel->ImageRect(), step.image) << step.zoom;
        EXPECT_EQ(panel->hscrollbar->value(), -step.image.x());
        EXPECT_EQ(panel->vscrollbar->value(), -step.image.y());
        EXPECT_EQ(panel->hscrollbar->isEnabled(), step.image.width() > VIEW_W);
        EXPECT_EQ(panel->vscrollbar->isEnabled(), step.image.height() > VIEW_H);
    }
}

TEST_F(ImagePanel, ZoomKeepsThePixelAtTheTopLeftCorner) {
    panel->SetZoom(2.0);
    panel->SetPixmap(NumberedPixmap(16, 46656));
    panel->vscrollbar->setValue(1001);  // source row 500 at the top
    Click(panel->zoominbtn);
    // Only whole source rows are kept: offset 1001 at zoom 2 is row 500, which becomes 500 * 4 =
    // 2000 and not 2002. Three steps out then give 1000, 500 and 250.
    EXPECT_EQ(panel->ImageRect(), QRect(0, -2000, 64, 46656 * 4));
    Click(panel->zoomoutbtn, 3);
    EXPECT_EQ(panel->ImageRect(), QRect(0, -250, 8, 46656 / 2));
    EXPECT_EQ(panel->vscrollbar->value(), 250);
}

TEST_F(ImagePanel, SizeTipShowsOverThePictureOnlyAndGoesWithIt) {
    panel->SetPixmap(NumberedPixmap(100, 80));
    EXPECT_EQ(panel->basepanel->toolTip(), "Size: 100x80 pixels");
    // The tooltip is shared by the whole application, so one left visible would spoil the check
    // that follows.
    QToolTip::hideText();
    QHelpEvent outside(QEvent::ToolTip, QPoint(150, 150), panel->basepanel->mapToGlobal(QPoint(150, 150)));
    QApplication::sendEvent(panel->basepanel, &outside);
    EXPECT_FALSE(QToolTip::isVisible());
    QHelpEvent inside(QEvent::ToolTip, QPoint(50, 50), panel->basepanel->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(panel->basepanel, &inside);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Size: 100x80 pixels");
    QToolTip::hideText();

    panel->SetZoom(8.0);
    panel->SetPixmap(NumberedPixmap(100, 80));
    // Scrolling away from the top first shows that removing the picture resets the offset. The
    // zoom of 8 survives, as the size of the next picture proves.
    panel->vscrollbar->setValue(100);
    panel->SetPixmap(nullptr);
    EXPECT_EQ(panel->basepanel->toolTip(), "");
    EXPECT_EQ(panel->ImageRect(), QRect(0, 0, 0, 0));
    EXPECT_FALSE(panel->hscrollbar->isEnabled());
    EXPECT_FALSE(panel->vscrollbar->isEnabled());
    EXPECT_EQ(panel->basepanel->grab().toImage().pixel(5, 5), panel->basepanel->palette().color(QPalette::Window).rgb());
    panel->SetPixmap(NumberedPixmap(16, 46656));
    EXPECT_EQ(panel->ImageRect(), QRect(0, 0, 128, 46656 * 8));
    EXPECT_EQ(panel->vscrollbar->value(), 0);
    EXPECT_EQ(panel->basepanel->toolTip(), "Size: 16x46656 pixels");
}

// The tall tile column: whole viewports and odd parts of them, scrolled to offsets that are not
// multiples of the zoom, against the source pixel under each painted pixel's centre.
TEST_F(ImagePanel, PaintsTheSourcePixelUnderEveryViewportPixel) {
    const TPixmapPtr tiles = NumberedPixmap(16, 46656);
    // Offset 123457 is 8 * 15432 + 1, so the topmost row is cut by one painted pixel. The fifth
    // case is the very end of the column.
    struct Case {
        double zoom;
        int scroll;
    } cases[] = {{1.0, 0}, {1.0, 30001}, {8.0, 0}, {8.0, 123457}, {8.0, 46656 * 8 - VIEW_H}, {0.125, 2001}};
    panel->SetPixmap(tiles);
    for (const Case& c : cases) {
        panel->SetZoom(c.zoom);
        panel->vscrollbar->setValue(c.scroll);
        // The bar clamps its value silently, so this confirms that the wanted offset was really
        // reached.
        ASSERT_EQ(panel->ImageRect().y(), -c.scroll) << c.zoom;
        EXPECT_EQ(WrongPixels(*tiles, panel->basepanel->rect()), 0) << c.zoom << " at " << c.scroll;
        EXPECT_EQ(WrongPixels(*tiles, QRect(3, 7, 61, 45)), 0) << c.zoom << " at " << c.scroll;
    }
}

// A wide picture scrolled sideways by parts of a zoomed pixel: the runs cut at the left and right
// edges of whole viewports and of odd parts of them.
TEST_F(ImagePanel, PaintsWidePicturesScrolledByPartsOfAPixel) {
    const TPixmapPtr picture = NumberedPixmap(100, 80);
    panel->SetPixmap(picture);
    for (double zoom : {1.0, 2.0, 3.0, 4.0, 8.0, 0.5}) {
        panel->SetZoom(zoom);
        const int widest = panel->hscrollbar->maximum();
        for (int scroll : {0, 1, 3, 5, 13, widest}) {
            // Pictures that fit have a maximum of 0, so their offsets all collapse to 0. Zoom 4
            // allows up to 16 and zoom 8 up to 416, where 1, 3, 5 and 13 cut through a zoomed
            // pixel.
            panel->hscrollbar->setValue(std::min(scroll, widest));
            EXPECT_EQ(WrongPixels(*picture, panel->basepanel->rect()), 0) << zoom << " at " << scroll;
            EXPECT_EQ(WrongPixels(*picture, QRect(3, 7, 61, 45)), 0) << zoom << " at " << scroll;
            EXPECT_EQ(WrongPixels(*picture, QRect(VIEW_W - 9, 1, 9, 20)), 0) << zoom << " at " << scroll;
        }
    }
}

// A bitmap shown from its pixel values looks exactly like its pixmap: colours of every alpha, a
// mask (shorter than the pixels), and a bitmap that lacks pixels, at whole and other zooms.
TEST_F(ImagePanel, ShowsABitmapExactlyAsItsPixmap) {
    auto table = std::make_shared<TPalette>(256);
    // Alpha cycles through 0, 0x7F and 0xFE. For the last two indices the colour product passes 24
    // bits and sets the lowest alpha bit, so 254 becomes fully opaque and 255 gets alpha 1.
    for (int i = 0; i < 256; ++i) (*table)[size_t(i)] = uint32_t((i % 3) * 0x7F) << 24 | uint32_t(i * 0x010305);
    auto plain = CreateBitmap(37, 23, table);
    auto masked = std::make_shared<TMaskedBitmap>();
    masked->Init(37, 23);
    masked->fColorTable = table;
    for (size_t i = 0; i < plain->fPixels.size(); ++i) {
        // The cast wraps at 256, and as 7 shares no factor with 256, the 851 pixels use every
        // palette index.
        plain->fPixels[i] = masked->fPixels[i] = uint8_t(i * 7);
        masked->fMaskPixels[i] = i % 5 != 0;
    }
    masked->fMaskPixels.resize(masked->fMaskPixels.size() - 40);
    auto lacking = CreateBitmap(37, 23, table, 5);
    // With 37 pixels to a row, 100 values fill two rows and 26 pixels of the third; the rest of
    // the bitmap has no data.
    lacking->fPixels.resize(100);
    const std::pair<const char*, TBitmapPtr> bitmaps[] = {{"plain", plain}, {"masked", masked}, {"lacking", lacking}};
    for (const auto& [name, bitmap] : bitmaps)
        for (double zoom : {1.0, 2.0, 8.0, 0.5}) {
            panel->SetZoom(zoom);
            // The pixmap is painted first as the reference, at the same zoom as the bitmap that
            // replaces it.
            panel->SetPixmap(bitmap->ToPixmap(1));
            const QImage fromPixmap = panel->basepanel->grab().toImage();
            panel->SetBitmap(bitmap);
            EXPECT_EQ(panel->basepanel->grab().toImage(), fromPixmap) << name << " at " << zoom;
            EXPECT_EQ(panel->basepanel->toolTip(), "Size: 37x23 pixels");
        }
}

TEST_F(ImagePanel, HoldsThePictureOnceAndScratchNoLargerThanTheViewport) {
    const TPixmapPtr tiles = NumberedPixmap(16, 46656);
    panel->SetPixmap(tiles);
    const size_t picture = size_t(16) * 46656 * 4;
    // The allowance is four bytes per viewport pixel plus one int per column. A fully scaled copy
    // at zoom 8 would need about 191 million bytes and break the limit.
    const size_t viewport = size_t(VIEW_W) * VIEW_H * 4 + VIEW_W * sizeof(int);
    for (double zoom : {1.0, 8.0, 0.125}) {
        panel->SetZoom(zoom);
        // The grab runs the painting code, so scratch memory kept by it is included in the count.
        panel->basepanel->grab();
        EXPECT_GE(panel->BytesHeld(), picture);
        EXPECT_LE(panel->BytesHeld(), picture + viewport) << zoom;
    }
}

}  // namespace
}  // namespace tavok
