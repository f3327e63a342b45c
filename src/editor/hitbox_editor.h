#pragma once
#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include "project/sprite.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace tavok {

// What the arrow keys do in the hitbox editor.
enum THitboxMode : int {
    MODE_SCROLL = 0,       // "scroll view"
    MODE_ORIGIN = 1,       // "move origin"
    MODE_TOPLEFT = 2,      // "move hitbox (top-left)"
    MODE_BOTTOMRIGHT = 3,  // "move hitbox (bottom-right)"
};

// The name of a mode as the mode line shows it.
const char* HitboxModeName(int mode);

// The hitbox editor's canvas and the state of one run. The editor works in whole image pixels:
// the hitbox corners relative to the image's top-left pixel (both corners inside the box) and
// the image's top-left pixel relative to the origin (ox, oy), which therefore lies at image
// pixel (-ox, -oy). The mouse and the keys move a corner or the origin only as far as the sprite
// can hold: the offsets and each corner's distance from the origin stay within kMinSpritePixels
// to kMaxSpritePixels.
class THitboxCanvas : public QWidget {
    Q_OBJECT
public:
    // The sprite's values in pixels (global units divided by 16, toward zero).
    THitboxCanvas(const TSprite& sprite, QWidget* parent);

    int mode = MODE_SCROLL;
    int zoom = 4;                   // screen pixels per image pixel, at least 1
    int viewx = 100, viewy = 100;   // canvas position of the image's top-left, a multiple of zoom
    int left = 0, top = 0, right = 0, bottom = 0;
    int ox = 0, oy = 0;
    bool dragging = false;          // a left-button drag is drawing the box
    bool painted = false;

    // The image pixel under a canvas position.
    QPoint PixelAt(QPoint position) const;
    // Writes the values back in global units, each through SetIfChanged.
    void WriteBack(TSprite& sprite) const;

signals:
    // After each repaint, so the lines under the canvas follow it.
    void Painted();
    void MouseOverPixel(QPoint pixel);
    // Enter and Escape.
    void Accepted();
    void Rejected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(const QKeyEvent& event);
    void MoveByArrow(int dx, int dy);
    void ZoomBy(int step);
    // The dragged corner to the pixel, as far as the sprite's range allows.
    void DragTo(QPoint pixel);
    // The box in order, as a finished drag leaves it.
    void EndDrag();
    // Canvas coordinates of a rectangle of image pixels.
    QRectF CanvasRect(qreal x, qreal y, qreal width, qreal height) const;
    void PaintPicture(QPainter& painter) const;

    QImage fPicture;
};

// The modal "Select Hitbox" window over MainWindow: the canvas above the help, mode, hitbox
// and offset lines, OK and Cancel, and a status bar for the pixel under the mouse.
class THitboxEditor : public QDialog {
    Q_OBJECT
public:
    explicit THitboxEditor(const TSprite& sprite);

    // "left=.. top=.. right=.. bottom=..", and the size once the canvas was painted.
    void UpdateLines(bool withSize);

    THitboxCanvas* const canvas;
    QLabel* const helpline;
    QLabel* const modeline;
    QLabel* const hitboxline;
    QLabel* const offsetline;
    QPushButton* const okbtn;
    QPushButton* const cancelbtn;
    QStatusBar* const statusbar;

private:
    void PlaceWindow();
};

// Runs the editor for the sprite: true when closed with OK (the values are written back), false
// for Cancel, Escape or closing the window, and at once for a null sprite.
bool ShowHitboxEditor(const TSpritePtr& sprite);

// Stores value and sets UnsavedChanges when it differs from variable; an equal value changes
// nothing.
void SetIfChanged(int& variable, int value);

}  // namespace tavok
