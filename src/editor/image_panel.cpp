#include "editor/image_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include "editor/anchors.h"
#include "editor/qt_bridge.h"

namespace tavok {
namespace {

constexpr int BAR = 16;  // thickness of the scroll bars and side of the zoom buttons
constexpr double MAX_ZOOM = 8.0, MIN_ZOOM = 0.125;

// Conversion toward zero, held inside the int range (NaN gives 0).
int Trunc(double value) {
    if (std::isnan(value)) return 0;
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QPushButton* ZoomButton(const char* text, const char* tip, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QScrollBar* ScrollBar(Qt::Orientation orientation, QWidget* parent) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setSingleStep(BAR);
    bar->setEnabled(false);
    return bar;
}

// One scroll bar from the zoomed picture's length and position along its axis.
void UpdateScrollbar(QScrollBar* bar, int image, int position, int visible) {
    QSignalBlocker block(bar);
    if (image > visible) {
        bar->setEnabled(true);
        bar->setRange(0, image - visible);
        bar->setPageStep(visible);
        bar->setValue(-position);
    } else {
        bar->setRange(0, 0);
        bar->setEnabled(false);
    }
}

// An ARGB32 colour blended over an opaque background.
QRgb Over(QRgb argb, QRgb background) {
    const int alpha = qAlpha(argb);
    if (alpha == 255) return argb;
    auto mix = [alpha](int colour, int under) { return (colour * alpha + under * (255 - alpha) + 127) / 255; };
    return qRgb(mix(qRed(argb), qRed(background)), mix(qGreen(argb), qGreen(background)),
                mix(qBlue(argb), qBlue(background)));
}

// The picture as the viewport shows it: every pixel blended over the background once, so that
// painting only copies opaque pixels.
QImage ShownPixmap(const TPixmap& pixmap, QRgb background) {
    QImage image = PixmapToQImage(pixmap);
    // One run over all pixels (rows of 32-bit pixels have no padding): a tall, narrow picture
    // would otherwise pay a scanLine call for every few pixels. Blocks of opaque pixels, the
    // common case, stay as they are.
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype count = image.sizeInBytes() / qsizetype(sizeof(QRgb));
    constexpr qsizetype kBlock = 64;
    for (qsizetype start = 0; start < count; start += kBlock) {
        const qsizetype end = std::min(count, start + kBlock);
        QRgb opaque = 0xFF000000u;
        for (qsizetype i = start; i < end; ++i) opaque &= pixels[i];
        if (qAlpha(opaque) == 255) continue;
        for (qsizetype i = start; i < end; ++i) pixels[i] = Over(pixels[i], background);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// The bitmap as ShownPixmap(*bitmap.ToPixmap(1)) gives it, in one pass over its pixel values:
// each value's shown colour is blended once. A masked bitmap's hidden pixels show the background.
QImage ShownBitmap(const TBitmap& bitmap, QRgb background) {
    QImage image(std::max(bitmap.fWidth, 0), std::max(bitmap.fHeight, 0), QImage::Format_RGB32);
    if (image.isNull()) return image;
    const QRgb hidden = Over(0, background);
    if (!bitmap.HasAllPixels()) {  // such a bitmap's pixmap is left transparent
        image.fill(hidden);
        return image;
    }
    const auto* masked = dynamic_cast<const TMaskedBitmap*>(&bitmap);
    std::array<QRgb, 256> shown;
    for (int value = 0; value < 256; ++value)
        shown[size_t(value)] = Over(bitmap.ColorOf(value) | (masked ? 0xFF000000u : 0u), background);
    auto* out = reinterpret_cast<QRgb*>(image.bits());  // rows of 32-bit pixels have no padding
    const uint8_t* values = bitmap.fPixels.data();
    const size_t count = size_t(image.width()) * size_t(image.height());
    if (!masked) {
        for (size_t i = 0; i < count; ++i) out[i] = shown[values[i]];
        return image;
    }
    const std::vector<uint8_t>& mask = masked->fMaskPixels;
    for (size_t i = 0; i < count; ++i) out[i] = i < mask.size() && mask[i] ? shown[values[i]] : hidden;
    return image;
}

// count source pixels, each written Run times in a row: a constant run lets the compiler write
// whole vectors.
template <int Run>
void RepeatEach(const QRgb* in, QRgb* out, ptrdiff_t count) {
    for (ptrdiff_t i = 0; i < count; ++i)
        for (int k = 0; k < Run; ++k) out[i * Run + k] = in[i];
}

// Columns first... first + width - 1 of a source row zoomed by the whole number zoom.
void RepeatRow(const QRgb* source, QRgb* out, int first, int width, int zoom) {
    if (zoom == 1) {
        std::memcpy(out, source + first, size_t(width) * sizeof(QRgb));
        return;
    }
    const QRgb* in = source + first / zoom;
    QRgb* const end = out + width;
    out = std::fill_n(out, std::min(zoom - first % zoom, width), *in++);  // the rest of a cut run
    const ptrdiff_t runs = (end - out) / zoom;
    switch (zoom) {
        case 2: RepeatEach<2>(in, out, runs); break;
        case 4: RepeatEach<4>(in, out, runs); break;
        case 8: RepeatEach<8>(in, out, runs); break;
        default:
            for (ptrdiff_t i = 0; i < runs; ++i) std::fill_n(out + i * zoom, zoom, in[i]);
    }
    out += runs * zoom;
    if (out < end) std::fill(out, end, in[runs]);  // a run cut by the right edge
}

}  // namespace

TImagePanel::TImagePanel(QWidget* group, const QRect& rect)
    : QWidget(group),
      basepanel(new QWidget(this)),
      hscrollbar(ScrollBar(Qt::Horizontal, this)),
      vscrollbar(ScrollBar(Qt::Vertical, this)),
      zoominbtn(ZoomButton("+", "Zoom In", this)),
      zoomoutbtn(ZoomButton("-", "Zoom Out", this)) {
    Anchor(this, rect, EDGE_ALL);
    PlaceChildren();
    basepanel->setAttribute(Qt::WA_OpaquePaintEvent);
    basepanel->installEventFilter(this);
    connect(hscrollbar, &QScrollBar::valueChanged, this, &TImagePanel::MoveImage);
    connect(vscrollbar, &QScrollBar::valueChanged, this, &TImagePanel::MoveImage);
    connect(zoominbtn, &QPushButton::clicked, this, [this] { SetZoom(zoom * 2); });
    connect(zoomoutbtn, &QPushButton::clicked, this, [this] { SetZoom(zoom / 2); });
}

TImagePanel* TImagePanel::Create(int x, int y, int w, int h, QWidget* group, int, const QString&) {
    return new TImagePanel(group, QRect(x, y, w, h));
}

void TImagePanel::PlaceChildren() {
    const int w = width(), h = height();
    Anchor(basepanel, QRect(0, 0, w - BAR, h - BAR), EDGE_ALL);
    Anchor(hscrollbar, QRect(0, h - BAR, w - 2 * BAR, BAR), EDGE_LEFT | EDGE_RIGHT | EDGE_BOTTOM);
    Anchor(vscrollbar, QRect(w - BAR, 0, BAR, h - BAR), EDGE_RIGHT | EDGE_TOP | EDGE_BOTTOM);
    Anchor(zoominbtn, QRect(w - 2 * BAR, h - BAR, BAR, BAR), EDGE_RIGHT | EDGE_BOTTOM);
    Anchor(zoomoutbtn, QRect(w - BAR, h - BAR, BAR, BAR), EDGE_RIGHT | EDGE_BOTTOM);
}

void TImagePanel::Hide() { hide(); }

void TImagePanel::Show() { show(); }

void TImagePanel::SetShape(int x, int y, int w, int h) { Anchor(this, QRect(x, y, w, h), EDGE_ALL); }

void TImagePanel::UpdateScrollbars() {
    UpdateScrollbar(hscrollbar, imgpanel.width(), imgpanel.x(), basepanel->width());
    UpdateScrollbar(vscrollbar, imgpanel.height(), imgpanel.y(), basepanel->height());
    MoveImage();
}

void TImagePanel::MoveImage() {
    if (!HasPicture()) return;
    imgpanel = QRect(-hscrollbar->value(), -vscrollbar->value(), Trunc(fPictureSize.width() * zoom),
                     Trunc(fPictureSize.height() * zoom));
    basepanel->update();
}

void TImagePanel::SetZoom(double z) {
    const int ox = Trunc(-imgpanel.x() / zoom), oy = Trunc(-imgpanel.y() / zoom);
    zoom = z;
    zoominbtn->setEnabled(zoom < MAX_ZOOM);
    zoomoutbtn->setEnabled(zoom > MIN_ZOOM);
    if (!HasPicture()) return;
    int x = Trunc(-(ox * zoom)), y = Trunc(-(oy * zoom));
    const int w = Trunc(fPictureSize.width() * zoom), h = Trunc(fPictureSize.height() * zoom);
    if (int64_t(x) + w < basepanel->width()) x = basepanel->width() - w;
    if (int64_t(y) + h < basepanel->height()) y = basepanel->height() - h;
    imgpanel = QRect(std::min(x, 0), std::min(y, 0), w, h);
    UpdateScrollbars();
}

void TImagePanel::SetPixmap(TPixmapPtr pixmap) {
    if (!pixmap && !HasPicture() && imgpanel.isEmpty()) return;  // already empty: nothing to repaint
    fBitmap = nullptr;
    pix = std::move(pixmap);
    ShowPicture(pix ? QSize(pix->Width(), pix->Height()) : QSize());
}

void TImagePanel::SetBitmap(TBitmapPtr bitmap) {
    if (!bitmap) return SetPixmap(nullptr);
    pix = nullptr;
    fBitmap = std::move(bitmap);
    ShowPicture(QSize(std::max(fBitmap->fWidth, 0), std::max(fBitmap->fHeight, 0)));
}

// Shows the picture just set, of that size, from the top-left corner.
void TImagePanel::ShowPicture(QSize size) {
    fPictureSize = size;
    fImage = ShownImage();
    if (HasPicture()) {
        imgpanel = QRect(0, 0, Trunc(size.width() * zoom), Trunc(size.height() * zoom));
        basepanel->setToolTip(QString("Size: %1x%2 pixels").arg(size.width()).arg(size.height()));
    } else {
        imgpanel = QRect(0, 0, 0, 0);
        basepanel->setToolTip(QString());
    }
    UpdateScrollbars();
    basepanel->update();
}

QImage TImagePanel::ShownImage() const {
    if (fBitmap) return ShownBitmap(*fBitmap, Background());
    return pix ? ShownPixmap(*pix, Background()) : QImage();
}

size_t TImagePanel::BytesHeld() const {
    return size_t(fImage.sizeInBytes()) + size_t(fRows.sizeInBytes()) + fColumns.capacity() * sizeof(int);
}

bool TImagePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != basepanel) return false;
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(basepanel);
        PaintExposed(painter, static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    case QEvent::PaletteChange:
        fImage = ShownImage();
        return false;
    case QEvent::Resize:
        UpdateScrollbars();
        return false;
    case QEvent::ToolTip:
        // The size tip belongs to the picture, not to the empty viewport around it.
        if (imgpanel.contains(static_cast<QHelpEvent*>(event)->pos())) return false;
        QToolTip::hideText();
        return true;
    default:
        return false;
    }
}

// The source pixel under the centre of a zoomed pixel, held inside the picture.
int TImagePanel::SourceIndex(int zoomed, int size) const {
    return std::clamp(Trunc(std::floor((zoomed + 0.5) / zoom)), 0, size - 1);
}

QRgb TImagePanel::Background() const { return basepanel->palette().color(QPalette::Window).rgb(); }

// Grows the row scratch to hold size; false when it cannot be had.
bool TImagePanel::ReserveRows(QSize size) {
    if (fRows.width() < size.width() || fRows.height() < size.height())
        fRows = QImage(std::max(fRows.width(), size.width()), std::max(fRows.height(), size.height()),
                       QImage::Format_RGB32);
    return !fRows.isNull();
}

// Fills the exposed viewport around the picture, builds the exposed part of the zoomed picture in
// scratch sized by the viewport, one source row per run of equal rows, and copies it in unscaled.
void TImagePanel::PaintExposed(QPainter& painter, const QRect& exposed) {
    QRect target = fImage.isNull() ? QRect() : exposed & imgpanel;
    if (!target.isEmpty() && !ReserveRows(target.size())) target = QRect();
    for (const QRect& around : QRegion(exposed).subtracted(target)) painter.fillRect(around, QColor(Background()));
    if (target.isEmpty()) return;
    const int w = target.width(), h = target.height(), first = target.x() - imgpanel.x();
    const int whole = WholeZoom();
    fColumns.resize(whole ? 0 : size_t(w));
    for (size_t i = 0; i < fColumns.size(); ++i) fColumns[i] = SourceIndex(first + int(i), fImage.width());
    int previous = -1;
    for (int row = 0; row < h; ++row) {
        const int sy = SourceIndex(target.y() + row - imgpanel.y(), fImage.height());
        auto* out = reinterpret_cast<QRgb*>(fRows.scanLine(row));
        const auto* in = reinterpret_cast<const QRgb*>(fImage.constScanLine(sy));
        if (sy == previous)
            std::memcpy(out, fRows.constScanLine(row - 1), size_t(w) * sizeof(QRgb));
        else if (whole)
            RepeatRow(in, out, first, w, whole);
        else
            for (int i = 0; i < w; ++i) out[i] = in[fColumns[size_t(i)]];
        previous = sy;
    }
    painter.drawImage(target.topLeft(), QImage(fRows.constBits(), w, h, fRows.bytesPerLine(), fRows.format()));
}

// The zoom as a whole number when it is one and the shown image spans the zoomed width, else 0.
// At a whole zoom the source column under the centre of zoomed column c is c / zoom.
int TImagePanel::WholeZoom() const {
    if (zoom < 1 || zoom > MAX_ZOOM || zoom != std::floor(zoom)) return 0;
    const int whole = int(zoom);
    return int64_t(fImage.width()) * whole == imgpanel.width() ? whole : 0;
}

}  // namespace tavok
