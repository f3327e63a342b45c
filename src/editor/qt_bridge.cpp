#include "editor/qt_bridge.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMessageBox>
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "editor/editor_state.h"

namespace tavok {

namespace {

// Larger files are not taken for pictures; Qt's own allocation limit bounds the decoded image.
constexpr int64_t kMaxImageFileBytes = int64_t(256) << 20;
constexpr int kSignatureBytes = 8;

struct TSignature {
    const char* bytes;
    int length;
    const char* format;
};

const TSignature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, "png"},
    {"GIF87a", 6, "gif"},
    {"GIF89a", 6, "gif"},
    {"BM", 2, "bmp"},
    {"\xFF\xD8\xFF", 3, "jpeg"},
};

const char* FormatOfSignature(const QByteArray& head) {
    for (const TSignature& signature : kSignatures)
        if (head.size() >= signature.length && std::memcmp(head.constData(), signature.bytes, signature.length) == 0)
            return signature.format;
    return nullptr;
}

// Appends up to count bytes from the stream, fewer at its end.
void AppendUpTo(TStream& stream, QByteArray& data, int64_t count) {
    char block[65536];
    while (count > 0) {
        const int64_t wanted = std::min<int64_t>(count, sizeof block);
        const int64_t got = stream.Read(block, wanted);
        if (got <= 0 || got > wanted) return;
        data.append(block, qsizetype(got));
        count -= got;
    }
}

QImage ReadImage(const QByteArray& data, const char* format) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QMessageBox::StandardButton ShowMessageBox(QMessageBox::Icon icon, const std::string& text,
                                           QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, ToQString(ApplicationTitle()), ToQString(text), buttons, MainWindow);
    box.setWindowModality(Qt::WindowModal);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::Icon QuestionIcon(bool serious) { return serious ? QMessageBox::Warning : QMessageBox::Question; }

}  // namespace

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

std::string FromQString(const QString& text) { return text.toStdString(); }

QImage PixmapToQImage(const TPixmap& pixmap) {
    QImage image(pixmap.Width(), pixmap.Height(), QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < pixmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixmap.Width(); ++x) line[x] = pixmap.ReadPixel(x, y);
    }
    return image;
}

TPixmapPtr QImageToPixmap(const QImage& image) {
    if (image.isNull()) return nullptr;
    auto pixmap = std::make_shared<TPixmap>(image.width(), image.height(),
                                            image.hasAlphaChannel() ? PixelFormat::RGBA8888 : PixelFormat::RGB888);
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
    const QRgb opaque = image.hasAlphaChannel() ? 0 : 0xFF000000;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            pixmap->WritePixel(x, y, (direct ? line[x] : image.pixelColor(x, y).rgba()) | opaque);
    }
    return pixmap;
}

TPixmapPtr TQtPixmapLoader::LoadPixmap(TStream& stream) {
    QByteArray data;
    AppendUpTo(stream, data, kSignatureBytes);
    const char* format = FormatOfSignature(data);
    if (!format) return nullptr;
    AppendUpTo(stream, data, kMaxImageFileBytes + 1 - data.size());
    if (data.size() > kMaxImageFileBytes) return nullptr;
    return QImageToPixmap(ReadImage(data, format));
}

void InstallQtPixmapLoader() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    AddFallbackPixmapLoader(std::make_shared<TQtPixmapLoader>());
}

void TQtNotices::Notify(const std::string& text, bool serious) {
    ShowMessageBox(serious ? QMessageBox::Warning : QMessageBox::Information, text, QMessageBox::Ok);
}

bool TQtNotices::Confirm(const std::string& text, bool serious) {
    return ShowMessageBox(QuestionIcon(serious), text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

int TQtNotices::Proceed(const std::string& text, bool serious) {
    switch (ShowMessageBox(QuestionIcon(serious), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes: return 1;
        case QMessageBox::No: return 0;
        default: return -1;
    }
}

}  // namespace tavok
