#include "editor/qt_bridge.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMessageBox>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/memory_stream.h"
#include "imagefiles/bmp_header.h"
#include "imagefiles/image_io.h"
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

// Qt's GIF reader, its BMP reader and, after a cut, its JPEG reader hand out the part of a
// picture they read before the data ended or went wrong as if it were the whole picture. The
// program's own GIF and BMP readers already refused such a file when it gets here, so these
// tests only take what is plainly complete.
bool HoldsWholeBmp(const QByteArray& data) {
    constexpr qsizetype kHeadBytes = 256;  // more than the longest header with its masks
    auto head = std::make_shared<TBytes>(data.begin(), data.begin() + std::min(data.size(), kHeadBytes));
    auto stream = CreateReadOnlyMemoryStream(head);
    TBMPHeader h;
    try {
        stream->SkipBytes(2);  // "BM"
        ReadBMPFileHeader(*stream, h);
        // The program's own reader takes the short OS/2 form; Qt is left the longer ones.
        if (h.headerSize < kBMPInfoHeaderSize || !IsKnownBMPHeaderSize(h.headerSize)) return false;
        ReadBMPInfoHeader(*stream, 0, h);
    } catch (const TStreamException&) {
        return false;
    }
    if (h.compression != kBMPCompressionNone && !h.HasBitFields()) return false;  // run-length: no size to check
    return h.planes == 1 && h.width > 0 && h.bits > 0 && FitsPixelLimit(h.width, h.height) &&
           BMPRowsFillData(h, data.size() - h.dataOffset);
}

// A JPEG is whole when its end marker follows its last scan (markers never occur inside
// entropy-coded data, so an embedded thumbnail's end marker comes before that scan).
bool HoldsWholeJpeg(const QByteArray& data) {
    const qsizetype lastScan = data.lastIndexOf(QByteArray("\xFF\xDA", 2));
    return lastScan >= 0 && data.indexOf(QByteArray("\xFF\xD9", 2), lastScan) > lastScan;
}

bool HoldsWholeImage(const QByteArray& data, const char* format) {
    if (std::strcmp(format, "gif") == 0) return false;  // the program's reader takes every whole GIF
    if (std::strcmp(format, "bmp") == 0) return HoldsWholeBmp(data);
    if (std::strcmp(format, "jpeg") == 0) return HoldsWholeJpeg(data);
    return true;  // libpng refuses a PNG whose data breaks off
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
    // A command running under the wait cursor asks here: the box wants the pointer.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const auto pressed = QMessageBox::StandardButton(box.exec());
    if (waiting) QApplication::restoreOverrideCursor();
    return pressed;
}

QMessageBox::Icon QuestionIcon(bool serious) { return serious ? QMessageBox::Warning : QMessageBox::Question; }

}  // namespace

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

std::string FromQString(const QString& text) { return text.toStdString(); }

QImage PixmapToQImage(const TPixmap& pixmap) {
    QImage image(pixmap.Width(), pixmap.Height(), QImage::Format_ARGB32);
    if (image.isNull() || pixmap.Width() == 0) return image;
    uchar* bits = image.bits();  // once: scanLine would be a call for every row of a narrow picture
    const qsizetype pitch = image.bytesPerLine();
    const int width = pixmap.Width();
    for (int y = 0; y < pixmap.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + y * pitch);
        const uint8_t* p = pixmap.PixelPtr(0, y);
        if (pixmap.Format() == PixelFormat::RGBA8888) {
            // R, G, B, A in memory: a little-endian word with red and blue swapped is the QRgb.
            for (int x = 0; x < width; ++x, p += 4) {
                uint32_t word;
                std::memcpy(&word, p, 4);
                word = qFromLittleEndian(word);
                line[x] = (word & 0xFF00FF00u) | (word & 0xFFu) << 16 | (word >> 16 & 0xFFu);
            }
        } else {
            for (int x = 0; x < width; ++x, p += 3) line[x] = qRgb(p[0], p[1], p[2]);
        }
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
    if (data.size() > kMaxImageFileBytes || !HoldsWholeImage(data, format)) return nullptr;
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
