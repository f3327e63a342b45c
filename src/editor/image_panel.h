#pragma once
#include <vector>

#include <QImage>
#include <QRect>
#include <QWidget>

#include "core/bitmap.h"
#include "platform/pixmap.h"

class QPainter;
class QPushButton;
class QScrollBar;

namespace tavok {

// The zoomable, scrollable picture view of the tab pages. The widget itself is the outer panel;
// the viewport paints the part of the zoomed picture it exposes straight from the source pixels,
// nearest neighbour, so nothing it holds grows with the zoom. The zoomed picture's place is kept
// as a rectangle in viewport coordinates (imgpanel), never as a widget of that size.
class TImagePanel : public QWidget {
    Q_OBJECT
public:
    // A view at (x, y, w, h) in group, which owns it and which it follows on all four edges. The
    // style and the text are accepted for the callers' sake and not used.
    static TImagePanel* Create(int x, int y, int w, int h, QWidget* group, int style, const QString& text);

    void Hide();
    void Show();
    void UpdateScrollbars();
    void SetShape(int x, int y, int w, int h);
    void MoveImage();
    void SetZoom(double z);
    void SetPixmap(TPixmapPtr pixmap);
    // Shows the bitmap as SetPixmap(bitmap->ToPixmap(1)) would, straight from its pixel values.
    void SetBitmap(TBitmapPtr bitmap);

    double Zoom() const { return zoom; }
    // The zoomed picture's rectangle in the viewport: minus the scroll offset, the zoomed size.
    QRect ImageRect() const { return imgpanel; }
    // What the view keeps in memory: the picture once, and scratch sized by the viewport.
    size_t BytesHeld() const;

    QWidget* const basepanel;
    QScrollBar* const hscrollbar;
    QScrollBar* const vscrollbar;
    QPushButton* const zoominbtn;
    QPushButton* const zoomoutbtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TImagePanel(QWidget* group, const QRect& rect);
    void PlaceChildren();
    bool HasPicture() const { return pix || fBitmap; }
    void ShowPicture(QSize size);
    QImage ShownImage() const;
    void PaintExposed(QPainter& painter, const QRect& exposed);
    bool ReserveRows(QSize size);
    int WholeZoom() const;
    int SourceIndex(int zoomed, int size) const;
    QRgb Background() const;

    double zoom = 1.0;
    TPixmapPtr pix;
    TBitmapPtr fBitmap;            // or the bitmap shown in pix's place
    QSize fPictureSize;            // of pix or fBitmap when it was set; empty for none
    QRect imgpanel{0, 0, 1, 1};
    QImage fImage;                 // the picture as shown: opaque, blended over the background
    QImage fRows;                  // the exposed part, built row by row before it is drawn
    std::vector<int> fColumns;     // source column of every exposed column
};

}  // namespace tavok
