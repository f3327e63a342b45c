/*
 * Exercises the bridge between the program and Qt: pictures converted both ways, Qt's decoders
 * used as a pixmap loader, and notices shown as message boxes. Loader tests write files to a
 * temporary directory and load them from there; the refusal tests first show that Qt itself reads
 * the XPM, XBM and cut-off pictures. The notice calls block while their box is open, so a handler
 * has to be set with WhenModal before the call, and it inspects the box and closes it.
 */
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <optional>

#include <QBuffer>
#include <gtest/gtest.h>

#include "core/bitmap.h"
#include "core/log.h"
#include "editor/modal_driver.h"
#include "editor/qt_bridge.h"
#include "imagefiles/gif_file.h"
#include "platform/file_stream.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

using testing::TempDir;
using testing::WhenModal;

// The alpha values run from 0 to 255, and the fourth colour is blue with alpha 0. A conversion
// through a premultiplied format would lose that blue, so an exact comparison shows it was not
// taken.
const std::vector<uint32_t> kColours = {0xFF000000, 0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF123456, 0x7FFEDCBA};

TEST(QImageBridge, PixmapPixelsSurviveTheRoundTrip) {
    TPixmap pixmap(3, 2, PixelFormat::RGBA8888);
    // Row by row: index 4 goes to column 1 of row 1.
    for (int i = 0; i < 6; ++i) pixmap.WritePixel(i % 3, i / 3, kColours[i]);
    QImage image = PixmapToQImage(pixmap);
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(3, 2));
    TPixmapPtr back = QImageToPixmap(image);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Format(), PixelFormat::RGBA8888);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(image.pixel(i % 3, i / 3), kColours[i]) << i;
        EXPECT_EQ(back->ReadPixel(i % 3, i / 3), kColours[i]) << i;
    }
}

TEST(QImageBridge, OpaquePixmapsAndImagesStayOpaque) {
    TPixmap pixmap(2, 1, PixelFormat::RGB888);
    // This format has no room for the alpha of 0, so the pixel has to come out as 0xFF123456.
    pixmap.WritePixel(0, 0, 0x00123456);
    pixmap.WritePixel(1, 0, 0xFFABCDEF);
    QImage image = PixmapToQImage(pixmap);
    EXPECT_EQ(image.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(image.pixel(1, 0), 0xFFABCDEFu);

    QImage rgb(1, 1, QImage::Format_RGB32);
    rgb.setPixel(0, 0, 0xFF654321);
    TPixmapPtr opaque = QImageToPixmap(rgb);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->Format(), PixelFormat::RGB888);
    EXPECT_EQ(opaque->ReadPixel(0, 0), 0xFF654321u);
}

TEST(QImageBridge, OtherImageFormatsGiveTheirColoursUnpremultiplied) {
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({0x80123456, 0xFF00FF00});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    QImage grey(1, 1, QImage::Format_Grayscale8);
    grey.fill(0x40);
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(QColor::fromRgba(0x00FFFFFF));
    premultiplied.setPixel(0, 0, qPremultiply(0xFFC08040));

    struct Case {
        const char* name;
        QImage image;
        QPoint at;
        uint32_t colour;
    };
    // Colours are expected as plain ARGB: the table entry with alpha 0x80 keeps 12, 34 and 56
    // instead of having them scaled by half, and grey 0x40 spreads to the three channels with full
    // alpha.
    const Case cases[] = {
        {"indexed with alpha", indexed, {0, 0}, 0x80123456},
        {"indexed opaque entry", indexed, {1, 0}, 0xFF00FF00},
        {"grey", grey, {0, 0}, 0xFF404040},
        {"premultiplied", premultiplied, {0, 0}, 0xFFC08040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPixmapPtr pixmap = QImageToPixmap(c.image);
        ASSERT_TRUE(pixmap);
        EXPECT_EQ(pixmap->ReadPixel(c.at.x(), c.at.y()), c.colour);
    }
    // A null image gives no pixmap, so callers must test the result.
    EXPECT_FALSE(QImageToPixmap(QImage()));
}

class QtPixmapLoaderTest : public ::testing::Test {
protected:
    TempDir dir;

    // Blue and white in blocks as large as JPEG's colour blocks, so JPEG keeps them apart.
    static constexpr int kWidth = 32, kHeight = 16;
    static bool IsWhite(int x, int /*y*/) { return x >= 16; }
    static QImage Pattern() {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, IsWhite(x, y) ? 0xFFFFFFFF : 0xFF0000FF);
        return image;
    }
    std::string WriteText(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.File(name), std::ios::binary) << bytes;
        return dir.File(name);
    }
    // A file that cannot be opened fails the test here. Otherwise its null result would look like
    // a refusal, and the tests that expect a refusal would pass on a missing file.
    static TPixmapPtr Load(const std::string& path) {
        auto stream = TFileStream::OpenRead(path);
        EXPECT_TRUE(stream) << path;
        if (!stream) return nullptr;
        TQtPixmapLoader loader;
        return loader.LoadPixmap(*stream);
    }
};

TEST_F(QtPixmapLoaderTest, ReadsPngBmpAndJpegByContentWhateverTheName) {
    // Each name carries another format's extension, so a loader that went by the name would pick
    // the wrong decoder.
    ASSERT_TRUE(Pattern().save(ToQString(dir.File("png.gif")), "PNG"));
    ASSERT_TRUE(Pattern().save(ToQString(dir.File("bmp.png")), "BMP"));
    ASSERT_TRUE(Pattern().save(ToQString(dir.File("jpeg.bmp")), "JPEG", 100));

    for (const char* name : {"png.gif", "bmp.png", "jpeg.bmp"}) {
        SCOPED_TRACE(name);
        TPixmapPtr pixmap = Load(dir.File(name));
        ASSERT_TRUE(pixmap);
        ASSERT_EQ(pixmap->Width(), kWidth);
        ASSERT_EQ(pixmap->Height(), kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Blue is full in both colours of the pattern, so red alone tells white from blue.
                // Shifts bind tighter than &, so red is bits 16 to 23.
                uint32_t blue = pixmap->ReadPixel(x, y) & 0xFF, red = pixmap->ReadPixel(x, y) >> 16 & 0xFF;
                EXPECT_GT(blue, 0x80u) << x << "," << y;  // JPEG blurs the edge a little
                EXPECT_EQ(red > 0x80, IsWhite(x, y)) << x << "," << y;
            }
    }
}

TEST_F(QtPixmapLoaderTest, RefusesEverythingElseQtCouldRead) {
    const std::string xpm = WriteText("picture.xpm",
                                      "/* XPM */\nstatic char *p[] = {\n\"2 1 2 1\",\n\"a c #FF0000\",\n"
                                      "\"b c #0000FF\",\n\"ab\"\n};\n");
    const std::string xbm = WriteText("picture.xbm",
                                      "#define p_width 8\n#define p_height 1\nstatic unsigned char p_bits[] = "
                                      "{ 0x0f };\n");
    // If Qt could not read these texts, the refusals below would prove nothing about the loader.
    ASSERT_FALSE(QImage(ToQString(xpm)).isNull()) << "Qt reads the XPM text";
    ASSERT_FALSE(QImage(ToQString(xbm)).isNull()) << "Qt reads the XBM text";

    std::string raw;
    // Seven is odd, so the low byte runs through its 256 values twice. The bytes start 0, 7, 14,
    // which opens no PNG, BMP or JPEG file.
    for (int i = 0; i < 512; ++i) raw += char(i * 7);
    // The PNG header needs its length of 16 spelled out because it holds zero bytes, at which a
    // plain literal would end: 8 bytes of signature, 4 of chunk length and 4 for IHDR.
    const std::string cases[] = {
        xpm,
        xbm,
        WriteText("extern.png", raw),
        WriteText("empty.png", ""),
        WriteText("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)),
        WriteText("cut.jpg", "\xFF\xD8\xFF\xE0\0\x10JFIF"),
    };
    for (const std::string& path : cases) EXPECT_FALSE(Load(path)) << path;
}

// Qt reads these in part, as if they were whole pictures; the program's own readers take every
// whole GIF and refuse the others.
TEST_F(QtPixmapLoaderTest, RefusesWhatQtWouldReadOnlyInPart) {
    auto gif = CreateBitmap(kWidth, kHeight, std::make_shared<TPalette>(TPalette{0xFF0000FF, 0xFFFFFFFF}));
    SaveGIF(gif, dir.File("whole.gif"));
    // Saves the pattern in memory and writes it without its last four bytes. A JPEG loses its
    // two-byte end marker that way, and a BMP the end of its pixel data.
    const auto cut = [&](const char* name, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(Pattern().save(&buffer, format, 100));
        return WriteText(name, bytes.left(bytes.size() - 4).toStdString());
    };
    const std::string cases[] = {dir.File("whole.gif"), cut("cut.bmp", "BMP"), cut("cut.jpg", "JPEG")};
    for (const std::string& path : cases) {
        // Qt accepts these pictures, so the null result below must come from the loader's own
        // checks.
        ASSERT_FALSE(QImage(ToQString(path)).isNull()) << "Qt reads " << path;
        EXPECT_FALSE(Load(path)) << path;
    }
}

TEST_F(QtPixmapLoaderTest, IsThePlatformsLastLoader) {
    InstallQtPixmapLoader();
    // A second installation must do no harm. The picture is then loaded by path through the free
    // function, not through a loader made here.
    InstallQtPixmapLoader();
    ASSERT_TRUE(Pattern().save(ToQString(dir.File("photo.jpg")), "JPEG"));
    TPixmapPtr pixmap = LoadPixmap(dir.File("photo.jpg"));
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->Width(), kWidth);
}

// One box to open and the button to press in it. Notify returns nothing, so its rows carry the 0
// that the answer starts with; proceed gives 1 for Yes, 0 for No and -1 for Cancel.
struct BoxCase {
    const char* kind;
    bool serious;
    QMessageBox::StandardButton press;
    int answer;
    QMessageBox::Icon icon;
};

TEST(QtNotices, MessageBoxesAnswerWithTheButtonPressed) {
    const BoxCase cases[] = {
        {"notify", false, QMessageBox::Ok, 0, QMessageBox::Information},
        {"notify", true, QMessageBox::Ok, 0, QMessageBox::Warning},
        {"confirm", false, QMessageBox::Ok, 1, QMessageBox::Question},
        {"confirm", true, QMessageBox::Cancel, 0, QMessageBox::Warning},
        {"proceed", false, QMessageBox::Yes, 1, QMessageBox::Question},
        {"proceed", false, QMessageBox::No, 0, QMessageBox::Question},
        {"proceed", true, QMessageBox::Cancel, -1, QMessageBox::Warning},
    };
    TQtNotices notices;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.serious ? " serious" : "") + " " + std::to_string(c.answer));
        // Must come before the notice call, which returns once the box has closed. Holding c by
        // reference works for the same reason: the handler runs within this pass of the loop.
        WhenModal([&c](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            EXPECT_EQ(box.windowTitle(), ToQString(ApplicationTitle()));
            EXPECT_EQ(box.text(), "Line one\nline two");
            EXPECT_EQ(box.icon(), c.icon);
            ASSERT_TRUE(box.button(c.press));
            box.button(c.press)->click();
        });
        // As a std::string the kind is compared by its text; two char pointers would be compared
        // by address.
        std::string kind = c.kind;
        const std::string text = "Line one\nline two";
        int answer = 0;
        if (kind == "notify") notices.Notify(text, c.serious);
        if (kind == "confirm") answer = notices.Confirm(text, c.serious);
        if (kind == "proceed") answer = notices.Proceed(text, c.serious);
        EXPECT_EQ(answer, c.answer);
    }
}

// A box that a running command opens under its wait cursor wants the pointer.
TEST(QtNotices, ABoxShowsThePointerOverAWaitCursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays empty when the handler finds no override cursor, and then the last check fails.
    std::optional<Qt::CursorShape> shown;
    WhenModal([&shown](QDialog& dialog) {
        if (const QCursor* cursor = QApplication::overrideCursor()) shown = cursor->shape();
        dialog.reject();
    });
    TQtNotices().Notify("Something to read", false);
    // The wait cursor has to be on top again once the box is gone. Override cursors form a stack,
    // so the test then takes off the one it put there.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(shown, Qt::ArrowCursor);
}

TEST(QtNotices, EscapeCancelsAQuestion) {
    // Escape counts as Cancel even for a question that is not serious, and gives -1 instead of the
    // 0 of a No.
    WhenModal([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(TQtNotices().Proceed("Go on?", false), -1);
}

}  // namespace
}  // namespace tavok
