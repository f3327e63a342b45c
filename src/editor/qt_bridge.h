#pragma once
#include <QImage>
#include <QString>
#include <string>

#include "platform/notices.h"
#include "platform/pixmap.h"

namespace tavok {

// Engine text (UTF-8 on this platform's file systems) to and from Qt.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

// The pixmap's pixels in one pass into a QImage::Format_ARGB32 image.
QImage PixmapToQImage(const TPixmap& pixmap);
// The image's pixels in one pass into a pixmap: 32-bit with alpha when the image has an alpha
// channel, else 24-bit. Null for a null image.
TPixmapPtr QImageToPixmap(const QImage& image);

// Qt's readers as the last of the platform's pixmap loaders, limited to PNG, GIF, BMP and JPEG
// and chosen by the data's signature: Qt's text formats (XPM, XBM, PBM) would take raw extern
// files for pictures. It takes no file that Qt would read only in part: no GIF (the program's
// own reader takes every whole one), no BMP whose rows do not fill its pixel data as its header
// declares them, no run-length coded BMP, no JPEG without an end marker after its last scan.
class TQtPixmapLoader : public TPixmapLoader {
public:
    TPixmapPtr LoadPixmap(TStream& stream) override;
};

// Appends one TQtPixmapLoader to the pixmap loader list; later calls do nothing.
void InstallQtPixmapLoader();

// Message boxes over MainWindow titled with the application title; serious ones as warnings.
class TQtNotices : public TNoticeHandler {
public:
    void Notify(const std::string& text, bool serious) override;
    bool Confirm(const std::string& text, bool serious) override;
    int Proceed(const std::string& text, bool serious) override;
};

}  // namespace tavok
