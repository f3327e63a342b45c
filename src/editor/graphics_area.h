#pragma once
// The drawing target of timed, frame-by-frame drawing: a back buffer that drawing goes to, shown
// by a widget when it is flipped. Drawing positions are relative to the origin; sizes of images,
// rectangles and texts are multiplied by the scale; the viewport (in buffer pixels) clips all.
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavok {

// Image flag: drawing with a scale other than 1 smooths the pixels.
constexpr int kFilteredImage = 2;

// An image of equal frames, drawn with its handle at the drawing position.
class TImage {
public:
    TImage(std::vector<QImage> frames, int flags);
    // count frames of frameWidth x frameHeight cut from the pixmap in reading order, starting
    // with frame first; null when the pixmap does not hold them all.
    static std::shared_ptr<TImage> FromPixmap(const QImage& pixmap, int frameWidth, int frameHeight, int first,
                                              int count, int flags);
    // The whole pixmap as one frame; null for a null pixmap.
    static std::shared_ptr<TImage> FromPixmap(const QImage& pixmap, int flags);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    int Frames() const { return int(fFrames.size()); }
    int Flags() const { return fFlags; }
    // The frame's pixels; a null image for an index that is not a frame.
    const QImage& Frame(int index) const;
    void SetHandle(double x, double y);
    double HandleX() const { return fHandleX; }
    double HandleY() const { return fHandleY; }

private:
    std::vector<QImage> fFrames;
    int fWidth = 0, fHeight = 0, fFlags = 0;
    double fHandleX = 0, fHandleY = 0;
};

using TImagePtr = std::shared_ptr<TImage>;

// Text measures in the font's own pixels; text is one byte per character (Latin-1).
int TextWidth(const QFont& font, const std::string& text);
int TextHeight(const QFont& font);

class TGraphicsArea {
public:
    TGraphicsArea(int width, int height);
    ~TGraphicsArea();
    TGraphicsArea(const TGraphicsArea&) = delete;
    TGraphicsArea& operator=(const TGraphicsArea&) = delete;

    int Width() const { return fBack.width(); }
    int Height() const { return fBack.height(); }
    // A new, black back buffer of that size; the viewport becomes the whole area.
    void Resize(int width, int height);
    const QImage& BackBuffer() const { return fBack; }
    // What the last flip showed.
    const QImage& FrontBuffer() const { return fFront; }

    void SetOrigin(double x, double y);
    double OriginX() const { return fOriginX; }
    double OriginY() const { return fOriginY; }
    void SetScale(double x, double y);
    double ScaleX() const { return fScaleX; }
    double ScaleY() const { return fScaleY; }
    void SetViewport(int x, int y, int width, int height);
    QRect Viewport() const { return fViewport; }

    void SetColor(QRgb color) { fColor = color | 0xFF000000u; }
    QRgb Color() const { return fColor; }
    void SetClsColor(QRgb color) { fClsColor = color | 0xFF000000u; }
    QRgb ClsColor() const { return fClsColor; }
    void SetImageFont(const QFont& font) { fFont = font; }
    const QFont& ImageFont() const { return fFont; }
    void SetMousePosition(int x, int y);
    int MouseX() const { return fMouseX; }
    int MouseY() const { return fMouseY; }

    // Fills the viewport with the clear colour.
    void Cls();
    void DrawImage(const TImage& image, double x, double y, int frame);
    void DrawRect(double x, double y, double width, double height);
    // One pixel wide, in the drawing colour; drawLast: whether the end point is drawn.
    void DrawLine(double x1, double y1, double x2, double y2, bool drawLast);
    // The text's top-left corner at the position, in the drawing colour and the image font.
    void DrawText(const std::string& text, double x, double y);
    // Pixmaps are placed in buffer pixels, not moved by the origin nor scaled. A grab holds the
    // part of the rectangle that lies in the area.
    QImage GrabPixmap(int x, int y, int width, int height) const;
    void DrawPixmap(const QImage& pixmap, int x, int y);

    // The back buffer becomes what is shown; the listener (the showing widget) is told.
    void Present();
    void SetPresentListener(std::function<void()> listener) { fPresentListener = std::move(listener); }

private:
    template <typename Paint>
    void PaintAt(double x, double y, bool scaled, bool smooth, Paint&& paint);
    void Plot(int64_t x, int64_t y);

    QImage fBack, fFront;
    double fOriginX = 0, fOriginY = 0, fScaleX = 1, fScaleY = 1;
    QRect fViewport;
    QRgb fColor = 0xFFFFFFFFu, fClsColor = 0xFF000000u;
    QFont fFont;
    int fMouseX = 0, fMouseY = 0;
    std::function<void()> fPresentListener;
};

// The area that drawing goes to (none at first); an area that is destroyed stops being current.
void SetCurrentGraphicsArea(TGraphicsArea* area);
TGraphicsArea* CurrentGraphicsArea();

// Callbacks run by Flip just before a frame is shown, higher priority first, equal priorities in
// the order added. AddFlipHook gives the id that RemoveFlipHook takes.
int AddFlipHook(int priority, std::function<void()> callback);
void RemoveFlipHook(int id);
// Runs the flip hooks, then shows the current area's back buffer.
void Flip();

// The millisecond clock and sleep that timed drawing uses; tests install their own (null puts
// the real one back).
int MilliSecs();
void Delay(int milliseconds);
void SetDrawingClock(std::function<int()> clock, std::function<void(int)> sleep);

// Shows a graphics area of its own size: the area follows the widget's size and mouse.
class TGraphicsAreaWidget : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicsAreaWidget(QWidget* parent = nullptr);
    TGraphicsArea& Area() { return fArea; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TGraphicsArea fArea;
};

}  // namespace tavok
