/*
 * Lets the user change a sprite's hitbox and origin by mouse and keyboard on a working copy, which
 * reaches the sprite only after OK. ShowHitboxEditor builds the dialog, whose canvas turns the
 * sprite's values into whole pixels; the mouse and key handlers change those fields and request a
 * repaint. Each repaint emits Painted, on which the dialog rewrites its text lines, so a handler
 * that changes a field without update() leaves both picture and text stale. Once exec() returns
 * Accepted, WriteBack converts the fields to global units and SetIfChanged raises UnsavedChanges
 * where a value differs.
 */
#include "editor/hitbox_editor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "editor/editor_state.h"
#include "editor/qt_bridge.h"

namespace tavok {

namespace {

constexpr Qt::WindowFlags kEditorFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
constexpr int kMinWidth = 640, kMinHeight = 480, kMargin = 32;
// Four text lines of 15 pixels each; the geometry in the dialog's constructor counts on this sum.
constexpr int kLinesHeight = 60;

const QColor kBackground(204, 255, 204);
const QColor kBoxColour(255, 85, 85);
constexpr qreal kBoxOpacity = 0.5;

const char* const kHelpText =
    "Left-click and drag to draw the hitbox. Right-click to select origin. [+] and [-] on the "
    "numerical block zoom in and out. ";
// Indexed by mode, so the order must follow THitboxMode.
const char* const kModeNames[] = {"scroll view", "move origin", "move hitbox (top-left)",
                                  "move hitbox (bottom-right)"};

// A corner on one axis, kept where its distance from the origin fits a sprite value.
int KeptCorner(int corner, int offset) {
    return std::clamp(corner, kMinSpritePixels - offset, kMaxSpritePixels - offset);
}

// The origin's offset on one axis, kept where it and the distances of both corners from the
// origin fit sprite values (of a box wider than the range, the lowest place).
int KeptOffset(int offset, int corner1, int corner2) {
    // Solves corner + offset >= minimum for the smaller corner and corner + offset <= maximum for
    // the larger. Corners -5 and 10 allow offsets from kMinSpritePixels + 5 to kMaxSpritePixels -
    // 10.
    const int lowest = std::max(kMinSpritePixels, kMinSpritePixels - std::min(corner1, corner2));
    const int highest = std::min(kMaxSpritePixels, kMaxSpritePixels - std::max(corner1, corner2));
    // The outer max makes lowest win when the box is too wide and lowest exceeds highest;
    // std::clamp must not be called with bounds in that order.
    return std::max(lowest, std::min(offset, highest));
}

// One arrow step of a corner or of the origin's offset; no step keeps the value as it is.
int SteppedCorner(int corner, int step, int offset) { return step ? KeptCorner(corner + step, offset) : corner; }
// A zero step skips the clamp, so an arrow along one axis cannot alter a loaded out-of-range value
// on the other.
int SteppedOffset(int offset, int step, int corner1, int corner2) {
    return step ? KeptOffset(offset + step, corner1, corner2) : offset;
}

// Rounds toward negative infinity, where C++ division rounds toward zero: -3 / 4 gives 0, but here
// the remainder is nonzero and the signs differ, so the result is -1.
int FloorDiv(int value, int divisor) {
    int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

QString Number(int value) { return QString::number(value); }

}  // namespace

const char* HitboxModeName(int mode) {
    return mode >= MODE_SCROLL && mode <= MODE_BOTTOMRIGHT ? kModeNames[mode] : "";
}

// Only ever raises the flag, so a run of calls leaves it set if a single one of them found a
// difference.
void SetIfChanged(int& variable, int value) {
    if (variable == value) return;
    UnsavedChanges = true;
    variable = value;
}

// ---- canvas --------------------------------------------------------------------------------

THitboxCanvas::THitboxCanvas(const TSprite& sprite, QWidget* parent)
    : QWidget(parent),
      ox(GlobalToPixels(sprite.xoff)),
      oy(GlobalToPixels(sprite.yoff)) {
    // Sprite corners are measured from the origin; subtracting ox and oy, already set by the
    // initialisers, makes them relative to the image's top-left.
    left = GlobalToPixels(sprite.xl) - ox;
    top = GlobalToPixels(sprite.yl) - oy;
    right = GlobalToPixels(sprite.xh) - ox;
    bottom = GlobalToPixels(sprite.yh) - oy;
    if (sprite.bm) fPicture = PixmapToQImage(*sprite.bm->ToPixmap(1));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held and the pixel readout
    // would stop following the mouse.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint THitboxCanvas::PixelAt(QPoint position) const {
    // With viewx 100 and zoom 4, position 109 is pixel 2 and position 97 is pixel -1. Truncating
    // division would give 0 for 97 and make pixel 0 seem almost twice as wide.
    return {FloorDiv(position.x() - viewx, zoom), FloorDiv(position.y() - viewy, zoom)};
}

void THitboxCanvas::WriteBack(TSprite& sprite) const {
    // Adding ox restores the distance from the origin that the constructor took apart; the sum is
    // made in 64 bits so that it cannot overflow int.
    SetIfChanged(sprite.xl, PixelsToGlobal(int64_t(left) + ox));
    SetIfChanged(sprite.yl, PixelsToGlobal(int64_t(top) + oy));
    SetIfChanged(sprite.xh, PixelsToGlobal(int64_t(right) + ox));
    SetIfChanged(sprite.yh, PixelsToGlobal(int64_t(bottom) + oy));
    SetIfChanged(sprite.xoff, PixelsToGlobal(ox));
    SetIfChanged(sprite.yoff, PixelsToGlobal(oy));
}

QRectF THitboxCanvas::CanvasRect(qreal x, qreal y, qreal width, qreal height) const {
    return {viewx + x * zoom, viewy + y * zoom, width * zoom, height * zoom};
}

// Only the part of the picture the canvas shows, so that no zoom makes the drawn rectangle
// larger than the canvas by more than a pixel of the picture.
void THitboxCanvas::PaintPicture(QPainter& painter) const {
    // A sprite without a bitmap leaves fPicture null with zero size, so the intersection is empty
    // and nothing is drawn.
    QRectF shown = CanvasRect(0, 0, fPicture.width(), fPicture.height()).intersected(QRectF(rect()));
    if (shown.isEmpty()) return;
    // Floor for the first pixel and ceil for the end keep partly visible pixels. With viewx -10
    // and zoom 4, canvas edge 0 falls at 2.5, so drawing starts with pixel 2, at canvas position
    // -2.
    int x0 = std::max(0, int(std::floor((shown.left() - viewx) / zoom)));
    int y0 = std::max(0, int(std::floor((shown.top() - viewy) / zoom)));
    int x1 = std::min(fPicture.width(), int(std::ceil((shown.right() - viewx) / zoom)));
    int y1 = std::min(fPicture.height(), int(std::ceil((shown.bottom() - viewy) / zoom)));
    QRect source(x0, y0, x1 - x0, y1 - y0);
    painter.drawImage(CanvasRect(x0, y0, source.width(), source.height()), fPicture, source);
}

void THitboxCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent means Qt does not clear the widget first, so the whole rectangle has to
    // be filled here.
    painter.fillRect(rect(), kBackground);
    // The origin lies at image pixel (-ox, -oy): ox -8 at zoom 4 and viewx 100 puts the vertical
    // line at 132. The lines are drawn before the picture, so its opaque pixels cover them.
    qreal crossX = viewx - qreal(ox) * zoom, crossY = viewy - qreal(oy) * zoom;
    painter.fillRect(QRectF(crossX, 0, 1, height()).intersected(QRectF(rect())), Qt::black);
    painter.fillRect(QRectF(0, crossY, width(), 1).intersected(QRectF(rect())), Qt::black);
    PaintPicture(painter);
    // During a drag the corners may be in reverse order, hence min and abs. Both corners belong to
    // the box, hence + 1: left 2 and right 5 span 4 pixels.
    QRectF box = CanvasRect(std::min(left, right), std::min(top, bottom), std::abs(int64_t(right) - left) + 1,
                            std::abs(int64_t(bottom) - top) + 1);
    painter.setOpacity(kBoxOpacity);
    painter.fillRect(box.intersected(QRectF(rect())), kBoxColour);
    painted = true;
    emit Painted();
}

void THitboxCanvas::mousePressEvent(QMouseEvent* event) {
    QPoint pixel = PixelAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // A new drag starts as a one-pixel box. left and top remain the anchor while DragTo moves
        // right and bottom.
        left = right = KeptCorner(pixel.x(), ox);
        top = bottom = KeptCorner(pixel.y(), oy);
        dragging = true;
    } else if (event->button() == Qt::RightButton) {
        // The clicked pixel becomes the origin, so the offset is its negative: clicking pixel 8
        // gives ox -8, unless KeptOffset has to hold it back. The corners stay on their image
        // pixels.
        ox = KeptOffset(-pixel.x(), left, right);
        oy = KeptOffset(-pixel.y(), top, bottom);
    } else {
        return;
    }
    update();
}

void THitboxCanvas::mouseMoveEvent(QMouseEvent* event) {
    QPoint pixel = PixelAt(event->position().toPoint());
    emit MouseOverPixel(pixel);
    if (!dragging) return;
    DragTo(pixel);
    update();
}

void THitboxCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging) return;
    // The release position is applied too, as it may differ from that of the last move event.
    DragTo(PixelAt(event->position().toPoint()));
    EndDrag();
    update();
}

void THitboxCanvas::DragTo(QPoint pixel) {
    right = KeptCorner(pixel.x(), ox);
    bottom = KeptCorner(pixel.y(), oy);
}

void THitboxCanvas::EndDrag() {
    // Pressing at pixel 10 and releasing at 4 leaves left 10 and right 4, swapped here to 4 and
    // 10. The corner steps in MoveByArrow rely on this order.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    dragging = false;
}

void THitboxCanvas::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(*event)) {
        event->accept();
        update();
    } else {
        // The base class ignores the event, which lets it travel on to the dialog.
        QWidget::keyPressEvent(event);
    }
}

// Keys of the main keyboard and of the number pad are told apart by the keypad flag.
bool THitboxCanvas::HandleKey(const QKeyEvent& event) {
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
        case Qt::Key_Left: MoveByArrow(-1, 0); return true;
        case Qt::Key_Right: MoveByArrow(1, 0); return true;
        case Qt::Key_Up: MoveByArrow(0, -1); return true;
        case Qt::Key_Down: MoveByArrow(0, 1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A drag still in progress ends as the button's release would end it.
            if (dragging) EndDrag();
            emit Accepted();
            return true;
        case Qt::Key_Escape: emit Rejected(); return true;
        default: break;
    }
    // Plus and minus count only on the number pad, digits only off it. The digit's distance from
    // Key_1 is the mode, so key 3 gives 2, MODE_TOPLEFT.
    if (keypad && event.key() == Qt::Key_Plus) ZoomBy(1);
    else if (keypad && event.key() == Qt::Key_Minus) ZoomBy(-1);
    else if (!keypad && event.key() >= Qt::Key_1 && event.key() <= Qt::Key_4) mode = event.key() - Qt::Key_1;
    else return false;
    return true;
}

// One arrow key in the current mode; dx and dy say which, -1 for left and up.
void THitboxCanvas::MoveByArrow(int dx, int dy) {
    switch (mode) {
        case MODE_SCROLL:
            // The picture moves against the arrow, so the view seems to move with it. Steps of a
            // whole zoom keep viewx and viewy multiples of zoom, as ZoomBy needs.
            viewx -= dx * zoom;
            viewy -= dy * zoom;
            break;
        case MODE_ORIGIN:
            // ox is the image's position seen from the origin, so moving the origin right means
            // lowering ox.
            ox = SteppedOffset(ox, -dx, left, right);
            oy = SteppedOffset(oy, -dy, top, bottom);
            break;
        case MODE_TOPLEFT:
            // A step outward is open up to the sprite's range; a step inward needs the corners to
            // be apart, so the box never shrinks below one pixel.
            if (dx < 0 || left < right) left = SteppedCorner(left, dx, ox);
            if (dy < 0 || top < bottom) top = SteppedCorner(top, dy, oy);
            break;
        case MODE_BOTTOMRIGHT:
            if (dx > 0 || right > left) right = SteppedCorner(right, dx, ox);
            if (dy > 0 || bottom > top) bottom = SteppedCorner(bottom, dy, oy);
            break;
        default: break;
    }
}

// The image's top-left stays on the same cell of the zoom grid.
void THitboxCanvas::ZoomBy(int step) {
    if (zoom + step < 1) return;
    // Dividing first is exact because viewx is a multiple of zoom: 100 at zoom 4 is cell 25, and
    // becomes 125 at zoom 5. zoom itself must change last, since both lines use the old value.
    viewx = viewx / zoom * (zoom + step);
    viewy = viewy / zoom * (zoom + step);
    zoom += step;
}

// ---- window --------------------------------------------------------------------------------

THitboxEditor::THitboxEditor(const TSprite& sprite)
    : QDialog(MainWindow, kEditorFlags),
      canvas(new THitboxCanvas(sprite, this)),
      helpline(new QLabel(kHelpText, this)),
      modeline(new QLabel(this)),
      hitboxline(new QLabel(this)),
      offsetline(new QLabel(this)),
      okbtn(new QPushButton("OK", this)),
      cancelbtn(new QPushButton("Cancel", this)),
      statusbar(new QStatusBar(this)) {
    setWindowTitle("Select Hitbox");
    setWindowModality(Qt::WindowModal);
    // Must come before the layout below, which reads the window size and the status bar height set
    // there.
    PlaceWindow();
    const int cw = width(), ch = height() - statusbar->height();
    canvas->setGeometry(0, 0, cw, ch - kLinesHeight);
    helpline->setGeometry(0, ch - 60, cw, 15);
    modeline->setGeometry(150, ch - 45, cw - 155, 15);
    hitboxline->setGeometry(5, ch - 30, 400, 15);
    offsetline->setGeometry(5, ch - 15, 400, 15);
    okbtn->setGeometry(410, ch - 25, 100, 20);
    cancelbtn->setGeometry(515, ch - 25, 100, 20);
    okbtn->setDefault(true);
    // Buttons that take no focus leave the keyboard with the canvas, so arrows, Enter and Escape
    // keep reaching HandleKey after a click.
    okbtn->setFocusPolicy(Qt::NoFocus);
    cancelbtn->setFocusPolicy(Qt::NoFocus);
    UpdateLines(false);
    connect(okbtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(canvas, &THitboxCanvas::Accepted, this, &QDialog::accept);
    connect(canvas, &THitboxCanvas::Rejected, this, &QDialog::reject);
    connect(canvas, &THitboxCanvas::Painted, this, [this] { UpdateLines(true); });
    connect(canvas, &THitboxCanvas::MouseOverPixel, this, [this](QPoint pixel) {
        statusbar->showMessage("X=" + Number(pixel.x()) + ", Y=" + Number(pixel.y()));
    });
    canvas->setFocus();
}

// max(main window - 32, the minimum) on each side, centred over the main window and kept off
// negative positions; the status bar takes the bottom strip.
void THitboxEditor::PlaceWindow() {
    // Without a main window the empty rectangle has width and height 0, so the minimum size of 640
    // x 480 applies and the position is left to the window system.
    QRect mainRect = MainWindow ? MainWindow->geometry() : QRect();
    QRect area(0, 0, std::max(mainRect.width() - kMargin, kMinWidth), std::max(mainRect.height() - kMargin, kMinHeight));
    if (MainWindow) {
        area.moveCenter(mainRect.center());
        area.moveTo(std::max(area.x(), 0), std::max(area.y(), 0));
    }
    setFixedSize(area.size());
    if (MainWindow) move(area.topLeft());
    const int bar = statusbar->sizeHint().height();
    statusbar->setSizeGripEnabled(false);
    statusbar->setGeometry(0, area.height() - bar, area.width(), bar);
}

void THitboxEditor::UpdateLines(bool withSize) {
    const THitboxCanvas& c = *canvas;
    QString box = "left=" + Number(c.left) + " top=" + Number(c.top) + " right=" + Number(c.right) +
                  " bottom=" + Number(c.bottom);
    if (withSize)
        box += " (size=" + Number(std::abs(c.right - c.left) + 1) + "x" + Number(std::abs(c.bottom - c.top) + 1) + ")";
    hitboxline->setText(box);
    offsetline->setText("xoff=" + Number(c.ox) + " yoff=" + Number(c.oy));
    modeline->setText(QString("[1] to [4] change mode. Current mode: arrow keys ") + HitboxModeName(c.mode));
}

bool ShowHitboxEditor(const TSpritePtr& sprite) {
    if (!sprite) return false;
    THitboxEditor editor(*sprite);
    if (editor.exec() != QDialog::Accepted) return false;
    // The canvas belongs to the dialog, so its values must be read before editor goes out of
    // scope. The result is true after OK even if nothing differed.
    editor.canvas->WriteBack(*sprite);
    return true;
}

}  // namespace tavok
