/*
 * Offers drawing in an off-screen buffer that reaches the screen in whole pictures. Drawing calls
 * change the back buffer within the viewport; Flip runs the hooks and then Present copies back to
 * front and tells the listener. For a widget the listener asks for a repaint, and paintEvent draws
 * the front buffer only, so half-drawn pictures stay unseen. The current area, the hooks and the
 * replaceable clock are plain globals without locks, so they belong to one thread.
 */
#include "editor/graphics_area.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tavok {

namespace {

// Not owned; the area's destructor resets it, so it does not dangle when the current area goes
// away.
TGraphicsArea* gCurrentArea = nullptr;

struct FlipHook {
    int id;
    int priority;
    std::function<void()> callback;
};
// Kept in the order of running: highest priority first, equal priorities in the order they were
// added.
std::vector<FlipHook> gFlipHooks;
int gLastFlipHookId = 0;

std::function<int()> gClock;
std::function<void(int)> gSleep;

// Buffer coordinates far outside any area stay far outside, without overflowing.
int64_t ToPixel(double v) {
    constexpr double kFar = 1 << 30;
    // Written as a negated comparison so that NaN, for which every comparison is false, ends here
    // too instead of reaching the integer cast.
    if (!(v > -kFar)) return -int64_t(kFar);
    if (!(v < kFar)) return int64_t(kFar);
    return int64_t(std::floor(v));
}

QRect ClippedRect(int64_t x, int64_t y, int64_t width, int64_t height, const QRect& bounds) {
    int64_t left = std::max<int64_t>(x, bounds.left()), top = std::max<int64_t>(y, bounds.top());
    // QRect::right() is the last column inside, so 1 is added to get an exclusive edge. With
    // bounds 0 to 99, x = -5 and width 20 give left 0, right 15 and a width of 15. The sums are
    // 64-bit and cannot overflow for int arguments.
    int64_t right = std::min<int64_t>(x + width, int64_t(bounds.right()) + 1);
    int64_t bottom = std::min<int64_t>(y + height, int64_t(bounds.bottom()) + 1);
    if (right <= left || bottom <= top) return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

}  // namespace

TImage::TImage(std::vector<QImage> frames, int flags) : fFrames(std::move(frames)), fFlags(flags) {
    if (!fFrames.empty()) {
        fWidth = fFrames.front().width();
        fHeight = fFrames.front().height();
    }
}

std::shared_ptr<TImage> TImage::FromPixmap(const QImage& pixmap, int frameWidth, int frameHeight, int first,
                                           int count, int flags) {
    if (pixmap.isNull() || frameWidth < 1 || frameHeight < 1 || first < 0 || count < 1) return nullptr;
    int columns = pixmap.width() / frameWidth;
    // Counts whole cells only. A 64 x 32 pixmap with 16 x 16 frames has 4 columns and 8 cells, so
    // first 6 allows a count of 2 but not 3. A pixmap narrower than a frame has 0 cells and is
    // refused below, before the column count is used as a divisor.
    int64_t cells = int64_t(columns) * (pixmap.height() / frameHeight);
    if (int64_t(first) + count > cells) return nullptr;
    QImage pixels = pixmap.convertToFormat(pixmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<QImage> frames;
    frames.reserve(size_t(count));
    for (int i = first; i < first + count; ++i)
        frames.push_back(pixels.copy((i % columns) * frameWidth, (i / columns) * frameHeight, frameWidth, frameHeight));
    return std::make_shared<TImage>(std::move(frames), flags);
}

std::shared_ptr<TImage> TImage::FromPixmap(const QImage& pixmap, int flags) {
    return FromPixmap(pixmap, pixmap.width(), pixmap.height(), 0, 1, flags);
}

const QImage& TImage::Frame(int index) const {
    // Static, so the reference handed out for a bad index stays valid; callers test it with
    // isNull.
    static const QImage none;
    return index >= 0 && index < Frames() ? fFrames[size_t(index)] : none;
}

void TImage::SetHandle(double x, double y) {
    fHandleX = x;
    fHandleY = y;
}

int TextWidth(const QFont& font, const std::string& text) {
    return QFontMetrics(font).horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

int TextHeight(const QFont& font) { return QFontMetrics(font).height(); }

TGraphicsArea::TGraphicsArea(int width, int height) { Resize(width, height); }

TGraphicsArea::~TGraphicsArea() {
    if (gCurrentArea == this) gCurrentArea = nullptr;
}

// Whatever was drawn is lost and the viewport is the whole area again. The front buffer keeps the
// old picture until the next Present.
void TGraphicsArea::Resize(int width, int height) {
    fBack = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    fBack.fill(0xFF000000u);
    fViewport = fBack.rect();
}

void TGraphicsArea::SetOrigin(double x, double y) {
    fOriginX = x;
    fOriginY = y;
}

void TGraphicsArea::SetScale(double x, double y) {
    fScaleX = x;
    fScaleY = y;
}

void TGraphicsArea::SetViewport(int x, int y, int width, int height) {
    fViewport = ClippedRect(x, y, width, height, fBack.rect());
}

void TGraphicsArea::SetMousePosition(int x, int y) {
    fMouseX = x;
    fMouseY = y;
}

// Runs paint with the painter's (0, 0) at the drawing position (x, y) and, when scaled, the
// area's scale applied; nothing is painted where the position or the scale is not finite.
template <typename Paint>
void TGraphicsArea::PaintAt(double x, double y, bool scaled, bool smooth, Paint&& paint) {
    double left = fOriginX + x, top = fOriginY + y;
    if (fViewport.isEmpty() || !std::isfinite(left) || !std::isfinite(top)) return;
    if (scaled && !(std::isfinite(fScaleX) && std::isfinite(fScaleY))) return;
    QPainter painter(&fBack);
    painter.setClipRect(fViewport);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Moving before scaling keeps the position itself unscaled: with origin 10, x 5 and scale 2,
    // point 3 of the painted thing lands at 10 + 5 + 3 * 2 = 21.
    painter.translate(left, top);
    if (scaled) painter.scale(fScaleX, fScaleY);
    paint(painter);
}

void TGraphicsArea::Cls() {
    if (fViewport.isEmpty()) return;
    QPainter painter(&fBack);
    painter.fillRect(fViewport, QColor::fromRgb(fClsColor));
}

void TGraphicsArea::DrawImage(const TImage& image, double x, double y, int frame) {
    const QImage& pixels = image.Frame(frame);
    if (pixels.isNull()) return;
    PaintAt(x, y, true, (image.Flags() & kFilteredImage) != 0, [&](QPainter& painter) {
        // The offset is scaled along with the image, so the handle point stays on (x, y) at any
        // scale.
        painter.drawImage(QPointF(-image.HandleX(), -image.HandleY()), pixels);
    });
}

void TGraphicsArea::DrawRect(double x, double y, double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    PaintAt(x, y, true, false, [&](QPainter& painter) {
        // Normalising lets a negative width or height reach left or up from the position.
        painter.fillRect(QRectF(0, 0, width, height).normalized(), QColor::fromRgb(fColor));
    });
}

void TGraphicsArea::DrawText(const std::string& text, double x, double y) {
    PaintAt(x, y, true, false, [&](QPainter& painter) {
        painter.setFont(fFont);
        painter.setPen(QColor::fromRgb(fColor));
        // Qt places text by its baseline; adding the ascent makes y the top of the line.
        painter.drawText(QPointF(0, QFontMetrics(fFont).ascent()),
                         QString::fromLatin1(text.data(), qsizetype(text.size())));
    });
}

// Writes straight into the pixel row, past any painter clipping, so this test is the only bound.
// It suffices because the viewport is cut to the buffer whenever it is set.
void TGraphicsArea::Plot(int64_t x, int64_t y) {
    if (x >= fViewport.left() && x <= fViewport.right() && y >= fViewport.top() && y <= fViewport.bottom())
        reinterpret_cast<QRgb*>(fBack.scanLine(int(y)))[x] = fColor;
}

// Steps along the longer axis one pixel at a time, rounding the other; only the steps whose
// position on the longer axis lies in the viewport are walked, so a long line costs no more
// than a short one.
void TGraphicsArea::DrawLine(double x1, double y1, double x2, double y2, bool drawLast) {
    if (fViewport.isEmpty()) return;
    int64_t ax = ToPixel(fOriginX + x1), ay = ToPixel(fOriginY + y1);
    int64_t bx = ToPixel(fOriginX + x2), by = ToPixel(fOriginY + y2);
    int64_t dx = bx - ax, dy = by - ay;
    int64_t steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0) {
        if (drawLast) Plot(ax, ay);
        return;
    }
    bool xMajor = std::abs(dx) >= std::abs(dy);
    int64_t start = xMajor ? ax : ay, direction = (xMajor ? dx : dy) > 0 ? 1 : -1;
    int64_t low = xMajor ? fViewport.left() : fViewport.top(), high = xMajor ? fViewport.right() : fViewport.bottom();
    // Steps k with start + direction * k in [low, high].
    int64_t first = direction > 0 ? low - start : start - high, last = direction > 0 ? high - start : start - low;
    // With x from -100 to 100 and a viewport of columns 0 to 49, the steps left are 100 to 149, 50
    // of 200. The slope is still taken from the whole line, so clipping does not shift its pixels.
    first = std::max<int64_t>(first, 0);
    last = std::min(last, drawLast ? steps : steps - 1);
    double minorStart = xMajor ? double(ay) : double(ax), minorPerStep = double(xMajor ? dy : dx) / double(steps);
    for (int64_t k = first; k <= last; ++k) {
        int64_t major = start + direction * k;
        int64_t minor = int64_t(std::floor(minorStart + minorPerStep * double(k) + 0.5));
        if (xMajor)
            Plot(major, minor);
        else
            Plot(minor, major);
    }
}

QImage TGraphicsArea::GrabPixmap(int x, int y, int width, int height) const {
    // The part outside the buffer is cut off, so the result can be smaller than asked for, or
    // null.
    QRect part = ClippedRect(x, y, width, height, fBack.rect());
    return part.isEmpty() ? QImage() : fBack.copy(part);
}

void TGraphicsArea::DrawPixmap(const QImage& pixmap, int x, int y) {
    if (fViewport.isEmpty() || pixmap.isNull()) return;
    QPainter painter(&fBack);
    painter.setClipRect(fViewport);
    // Placed in buffer pixels: origin and scale do not apply here, unlike in DrawImage.
    painter.drawImage(QPoint(x, y), pixmap);
}

void TGraphicsArea::Present() {
    // QImage shares its pixels until one side is written to, so this is cheap, and the next
    // drawing call gives the back buffer its own copy.
    fFront = fBack;
    if (fPresentListener) fPresentListener();
}

void SetCurrentGraphicsArea(TGraphicsArea* area) { gCurrentArea = area; }

TGraphicsArea* CurrentGraphicsArea() { return gCurrentArea; }

int AddFlipHook(int priority, std::function<void()> callback) {
    // Finds the first hook of lower priority: among 5, 3, 1 a new 3 goes in just before the 1.
    auto place = std::find_if(gFlipHooks.begin(), gFlipHooks.end(),
                              [&](const FlipHook& hook) { return hook.priority < priority; });
    gFlipHooks.insert(place, FlipHook{++gLastFlipHookId, priority, std::move(callback)});
    return gLastFlipHookId;
}

void RemoveFlipHook(int id) {
    std::erase_if(gFlipHooks, [&](const FlipHook& hook) { return hook.id == id; });
}

void Flip() {
    if (!gCurrentArea) return;
    // A hook may add or remove hooks; this flip runs the ones there were when it began.
    std::vector<FlipHook> hooks = gFlipHooks;
    for (const FlipHook& hook : hooks) hook.callback();
    gCurrentArea->Present();
}

int MilliSecs() {
    if (gClock) return gClock();
    // Set on the first call that uses the real clock, so time counts from there and not from the
    // program's start.
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return int(elapsed.count());
}

void Delay(int milliseconds) {
    if (gSleep)
        gSleep(milliseconds);
    else if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetDrawingClock(std::function<int()> clock, std::function<void(int)> sleep) {
    gClock = std::move(clock);
    gSleep = std::move(sleep);
}

TGraphicsAreaWidget::TGraphicsAreaWidget(QWidget* parent) : QWidget(parent), fArea(width(), height()) {
    // Without tracking Qt reports moves only while a button is held down.
    setMouseTracking(true);
    // Capturing this is sound because the area is a member and goes away with the widget. The call
    // to update() only schedules a paint, so several flips may end in one repaint.
    fArea.SetPresentListener([this] { update(); });
}

void TGraphicsAreaWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, fArea.FrontBuffer());
}

void TGraphicsAreaWidget::resizeEvent(QResizeEvent*) { fArea.Resize(width(), height()); }

void TGraphicsAreaWidget::mouseMoveEvent(QMouseEvent* event) {
    QPoint position = event->position().toPoint();
    fArea.SetMousePosition(position.x(), position.y());
}

}  // namespace tavok
