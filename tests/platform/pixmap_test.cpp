/*
 * Checks pixel storage, clipping and mirroring of TPixmap, then the process-wide list of image
 * loaders. Pixels go in and out as 0xAARRGGBB values whatever the storage format, which lets the
 * tests compare pixmaps of different formats. The loader test uses TTestLoader objects that log
 * into one shared vector, so the order of the log is the order in which LoadPixmap asked them.
 */
#include "platform/pixmap.h"

#include <gtest/gtest.h>

#include "byte_stream.h"
#include "platform/message.h"

namespace tavok {
namespace {

TEST(PixmapTest, RowsAreAlignedToFourBytes) {
    struct Case {
        int width;
        PixelFormat format;
        int pitch;
    };
    // A row is rounded up to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, so the pitch is
    // 16, while 3 pixels of 4 bytes are already 12.
    for (const Case& c : {Case{1, PixelFormat::RGB888, 4}, Case{3, PixelFormat::RGB888, 12}, Case{5, PixelFormat::RGB888, 16},
                          Case{3, PixelFormat::RGBA8888, 12}, Case{0, PixelFormat::RGB888, 0}}) {
        TPixmap pixmap(c.width, 2, c.format);
        EXPECT_EQ(pixmap.Pitch(), c.pitch) << c.width;
    }
    // 2^30 pixels of 4 bytes make a row of 2^32 bytes, too much for an int pitch; it must throw
    // instead of wrapping round to a small buffer.
    EXPECT_THROW(TPixmap(1 << 30, 1, PixelFormat::RGBA8888), std::length_error);
    TPixmap negative(-3, -3, PixelFormat::RGB888);
    EXPECT_EQ(negative.Width(), 0);
}

TEST(PixmapTest, PixelsReadBackAsARGB) {
    TPixmap rgba(2, 2, PixelFormat::RGBA8888), rgb(2, 2, PixelFormat::RGB888);
    for (TPixmap* p : {&rgba, &rgb}) p->WritePixel(1, 1, 0x80123456);
    EXPECT_EQ(rgba.ReadPixel(1, 1), 0x80123456u);
    EXPECT_EQ(rgb.ReadPixel(1, 1), 0xFF123456u);  // no alpha: opaque
    // The first byte in memory is red, whatever the byte order of the machine.
    EXPECT_EQ(rgb.PixelPtr(1, 1)[0], 0x12);
    rgba.WritePixel(5, 5, 1);  // outside: ignored
    EXPECT_EQ(rgba.ReadPixel(-1, 0), 0u);
    rgba.ClearPixels(0x11223344);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(rgba.ReadPixel(x, y), 0x11223344u);
}

TEST(PixmapTest, AWindowSharesThePixelsAndIsClipped) {
    TPixmap pixmap(4, 4, PixelFormat::RGBA8888);
    // The 10 by 10 request is cut to what lies right of column 1 and below row 2: 4 - 1 = 3 wide
    // and 4 - 2 = 2 high.
    auto window = pixmap.Window(1, 2, 10, 10);
    EXPECT_EQ(window->Width(), 3);
    EXPECT_EQ(window->Height(), 2);
    window->WritePixel(0, 0, 0xFFABCDEF);
    EXPECT_EQ(pixmap.ReadPixel(1, 2), 0xFFABCDEFu);
    // Offsets add up through nested windows: (1, 1) inside a window at (1, 2) is pixel (2, 3) of
    // the pixmap.
    auto inner = window->Window(1, 1, 1, 1);
    inner->WritePixel(0, 0, 0xFF000001);
    EXPECT_EQ(pixmap.ReadPixel(2, 3), 0xFF000001u);
    // The sum of start and width, 4000000000, does not fit a 32-bit int, so clipping must not
    // compute it as one.
    EXPECT_EQ(pixmap.Window(2000000000, 0, 2000000000, 1)->Width(), 0);
    // A negative start eats into the width: columns -5 to 0 were asked for and column 0 alone
    // exists.
    EXPECT_EQ(pixmap.Window(-5, -5, 6, 6)->Width(), 1);
}

TEST(PixmapTest, PasteIsClippedToBoth) {
    TPixmap target(3, 3, PixelFormat::RGB888), source(2, 2, PixelFormat::RGBA8888);
    source.ClearPixels(0xFF0000FF);
    // Of the 2 by 2 source, column 0 falls left of the target and row 1 below it, so one pixel
    // lands, at (0, 2). The others keep the black of a new pixmap.
    target.Paste(source, -1, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.ReadPixel(x, y), x == 0 && y == 2 ? 0xFF0000FFu : 0xFF000000u) << x << "," << y;
}

TEST(PixmapTest, FlipsMirror) {
    TPixmap pixmap(3, 2, PixelFormat::RGB888);
    pixmap.WritePixel(0, 0, 0xFF010101);
    auto x = pixmap.XFlip(), y = pixmap.YFlip();
    EXPECT_EQ(x->ReadPixel(2, 0), 0xFF010101u);
    EXPECT_EQ(x->ReadPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(y->ReadPixel(0, 1), 0xFF010101u);
    EXPECT_EQ(y->Format(), PixelFormat::RGB888);
}

// A loader that records the position it was given and answers as it is told.
class TTestLoader : public TPixmapLoader {
public:
    enum Answer { NotMine, Take, ThrowStream, ThrowOther };
    TTestLoader(Answer answer, std::vector<std::string>& calls, std::string name)
        : fAnswer(answer), fCalls(calls), fName(std::move(name)) {}
    TPixmapPtr LoadPixmap(TStream& stream) override {
        // The position is logged before the read below, so it shows where LoadPixmap left the
        // stream for this loader.
        fCalls.push_back(fName + "@" + std::to_string(stream.Pos()));
        stream.ReadByte();  // moves on, so the list must seek back for the next loader
        switch (fAnswer) {
            case Take: return std::make_shared<TPixmap>(1, 1, PixelFormat::RGB888);
            case ThrowStream: throw TStreamReadException();
            case ThrowOther: throw Message("broken");
            default: return nullptr;
        }
    }
    Answer fAnswer;
    std::vector<std::string>& fCalls;
    std::string fName;
};

// The loader list is global, so this one test builds it once and checks each rule in turn.
TEST(PixmapLoaderTest, NewestFirstSeekingBackAndCatchingOnlyStreamErrors) {
    std::vector<std::string> calls;
    auto fallback = std::make_shared<TTestLoader>(TTestLoader::Take, calls, "fallback");
    auto notMine = std::make_shared<TTestLoader>(TTestLoader::NotMine, calls, "notMine");
    auto throwing = std::make_shared<TTestLoader>(TTestLoader::ThrowStream, calls, "throwing");
    // Added first and asked last: the log below runs from the newest loader to the fallback.
    AddFallbackPixmapLoader(fallback);
    AddPixmapLoader(notMine);
    AddPixmapLoader(throwing);

    testing::TByteStream stream({0, 1, 2, 3, 4});
    // Starting at 2 instead of 0 shows that the list seeks back to where the image began, not to
    // the start of the stream.
    stream.Seek(2);
    EXPECT_TRUE(LoadPixmap(TUrl(stream)));
    // A stream exception counts as "not mine", so the loaders after the throwing one still get
    // their turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"throwing@2", "notMine@2", "fallback@2"}));

    fallback->fAnswer = TTestLoader::NotMine;
    calls.clear();
    EXPECT_EQ(LoadPixmap(TUrl("/no/such/image")), nullptr);
    // The file does not open, so there is no stream to offer and no loader is called.
    EXPECT_TRUE(calls.empty());
    stream.Seek(0);
    EXPECT_EQ(LoadPixmap(TUrl(stream)), nullptr);
    EXPECT_EQ(calls.size(), 3u);

    throwing->fAnswer = TTestLoader::ThrowOther;
    stream.Seek(0);
    // A Message is no stream error, so it passes through to the caller instead of being taken for
    // a refusal.
    EXPECT_THROW(LoadPixmap(TUrl(stream)), Message);
    throwing->fAnswer = TTestLoader::NotMine;
}

}  // namespace
}  // namespace tavok
