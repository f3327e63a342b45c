/*
 * Checks how bitmap files reach a format reader: a linked chain of loaders is offered a stream or
 * path in turn, and the first that yields a bitmap ends the search. The tests call the chain
 * through LoadBitmapFile, ReadBitmapFile, LoadBitmapPalette and LoadPixmap, with fixture files,
 * byte vectors and bitmaps wrapped as URLs as input. The chain is shared state: one test adds a
 * loader that stays in front for tests run after it in the same process, so the order check first
 * walks to the GIF loader.
 */
#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"
#include "image_test_util.h"
#include "platform/pixmap.h"

namespace tavok::testing {
namespace {

using LoaderChainTest = ImageFilesTest;

TEST_F(LoaderChainTest, TriesGIFThenBMPThenPNG) {
    TBitmapLoader* loader = BitmapLoaders.get();
    // Tests below may put a loader of their own in front; skip it.
    while (loader && !dynamic_cast<TGifLoader*>(loader)) loader = loader->next_loader.get();
    ASSERT_TRUE(loader);
    // A dynamic_cast of a null pointer gives null, so this assertion also proves that the link
    // exists before the next line follows it.
    ASSERT_TRUE(dynamic_cast<TBmpLoader*>(loader->next_loader.get()));
    ASSERT_TRUE(dynamic_cast<TPngLoader*>(loader->next_loader->next_loader.get()));
    EXPECT_FALSE(loader->next_loader->next_loader->next_loader);
}

TEST_F(LoaderChainTest, EachFormatLoadsThroughTheChain) {
    for (const char* name : {"pil_8bit.bmp", "pil_8bit.png", "pil_anim.gif", "hand_rle4.bmp"}) {
        ::testing::internal::CaptureStdout();
        TBitmapPtr bitmap = LoadBitmapFile(FixturePath(name));
        ::testing::internal::GetCapturedStdout();
        // The capture is closed before this assertion, because a failing ASSERT returns at once
        // and would otherwise leave stdout captured.
        ASSERT_TRUE(bitmap) << name;
        EXPECT_EQ(bitmap->fWidth, std::string(name) == "pil_anim.gif" ? 20 : 13) << name;
    }
}

TEST_F(LoaderChainTest, OtherFormatsAndMissingFilesGiveNull) {
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    auto stream = MemoryStreamOf(jpeg);
    EXPECT_FALSE(LoadBitmapFile(TUrl(*stream)));
    EXPECT_FALSE(LoadBitmapFile("/nonexistent/picture.bmp"));
    EXPECT_FALSE(LoadBitmapFile(FixturePath("pil_rgb.png")));
    // A palette request that fails gives an empty table, not a null pointer, so the result can be
    // dereferenced without a check.
    EXPECT_TRUE(LoadBitmapPalette("/nonexistent/picture.bmp")->empty());
}

// A file of a reader's own format that the reader refuses as damaged is marked, so that no
// other reader takes it; formats and kinds the chain does not read are left to others.
TEST_F(LoaderChainTest, ADamagedFileOfAReadersFormatIsMarkedDamaged) {
    std::vector<uint8_t> noPlanes = FixtureBytes("pil_8bit.bmp"), offsetPastTheEnd = noPlanes;
    // Byte 26 is the low byte of the two-byte planes field, so this turns 1 into 0.
    noPlanes[26] = 0;
    offsetPastTheEnd[11] = 0x40;  // 0x4036 for 0x436: far past the end of the file
    std::vector<uint8_t> wrongCRC = FixtureBytes("pil_8bit.png");
    // Flipping one bit is certain to make the stored CRC differ from the computed one, while the
    // chunk layout stays intact.
    wrongCRC[wrongCRC.size() - 1] ^= 1;  // the IEND chunk's CRC
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool damaged;
    } cases[] = {
        {"a BMP without planes", noPlanes, true},
        {"a BMP whose pixel data would start past its end", offsetPastTheEnd, true},
        {"a PNG with a wrong CRC", wrongCRC, true},
        {"a 24-bit BMP", FixtureBytes("pil_24bit.bmp"), false},
        {"an RGBA PNG", FixtureBytes("pil_rgba.png"), false},
        {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream lives until the end of the full expression, so it outlasts the
        // read.
        const TBitmapFile file = ReadBitmapFile(TUrl(*MemoryStreamOf(c.bytes)));
        EXPECT_FALSE(file.bitmap);
        EXPECT_EQ(file.damaged, c.damaged);
    }
    // The counterpart of the cases above: a readable file gives a bitmap and leaves the mark
    // unset.
    const TBitmapFile whole = ReadBitmapFile(FixturePath("pil_8bit.png"));
    EXPECT_TRUE(whole.bitmap);
    EXPECT_FALSE(whole.damaged);
}

TEST_F(LoaderChainTest, LoadBitmapPaletteGivesTheFilesTable) {
    TPalettePtr table = LoadBitmapPalette(FixturePath("pil_8bit.bmp"));
    ASSERT_EQ(table->size(), 256u);
    EXPECT_EQ((*table)[7], PatternColour(7));
}

// Records where each offered stream stood, reads a little, and takes nothing.
class TRecordingLoader : public TBitmapLoader {
public:
    TBitmapPtr LoadBitmap(TStream& stream) override {
        positions.push_back(stream.Pos());
        // Moving the stream and then declining shows whether the chain returns to the start
        // position before it asks the next loader.
        stream.SkipBytes(3);
        return nullptr;
    }
    std::vector<int64_t> positions;
};

TEST_F(LoaderChainTest, AnOpenStreamIsOfferedFromItsPositionAndStaysOpen) {
    // The test keeps its own pointer to the recorder, so the positions can still be read after the
    // load.
    auto recorder = std::make_shared<TRecordingLoader>();
    AddBitmapLoader(recorder);
    std::vector<uint8_t> bytes(100, 0xAB);
    const std::vector<uint8_t> png = FixtureBytes("pil_8bit.png");
    bytes.insert(bytes.end(), png.begin(), png.end());
    auto stream = MemoryStreamOf(bytes);
    // The picture starts behind 100 filler bytes. A loader that began at 0 would meet 0xAB instead
    // of the PNG signature.
    stream->Seek(100);
    TBitmapPtr bitmap = LoadBitmapFile(TUrl(*stream));
    ASSERT_TRUE(bitmap);
    ExpectPatternIndices(*bitmap, 13, 7, 256);
    // One entry of 100 means that the recorder was asked once, at the caller's position and not at
    // the start of the stream.
    EXPECT_EQ(recorder->positions, std::vector<int64_t>{100});
    EXPECT_EQ(stream->Size(), int64_t(bytes.size()));
    // The seek has to come before the read, and && guarantees that order.
    EXPECT_TRUE(stream->Seek(0) == 0 && stream->ReadByte() == 0xAB);
}

TEST_F(LoaderChainTest, ABitmapPassedAsAUrlBecomesItsPixmap) {
    TBitmapPtr bitmap = PatternBitmap(5, 3, 16);
    (*bitmap->fColorTable)[2] = 0x80123456;
    TPixmapPtr pixmap = LoadPixmap(TUrl(std::shared_ptr<TUrlObject>(bitmap)));
    ASSERT_TRUE(pixmap);
    ASSERT_EQ(pixmap->Width(), 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixmap->ReadPixel(x, y), bitmap->ColorOf(bitmap->At(x, y)));
    EXPECT_FALSE(LoadBitmapFile(TUrl(std::shared_ptr<TUrlObject>(bitmap))));  // the wrapper has no bytes
}

TEST_F(LoaderChainTest, AMaskedBitmapKeepsItsMaskAsAlpha) {
    auto masked = std::make_shared<TMaskedBitmap>();
    masked->Init(2, 1);
    (*masked->fColorTable)[0] = 0x00112233;
    // Both pixels have the same colour, 0x112233, so the mask alone tells them apart: 1 gives
    // alpha 0xFF and 0 gives alpha 0, whatever alpha the table entry holds.
    masked->fMaskPixels = {1, 0};
    TPixmapPtr pixmap = LoadPixmap(TUrl(std::shared_ptr<TUrlObject>(masked)));
    ASSERT_TRUE(pixmap);
    EXPECT_EQ(pixmap->ReadPixel(0, 0), 0xFF112233u);
    EXPECT_EQ(pixmap->ReadPixel(1, 0), 0x00112233u);
}

TEST_F(LoaderChainTest, ABitmapIsNotOpenedForWriting) {
    TBitmapPtr bitmap = PatternBitmap(2, 2, 4);
    const TUrl url{std::shared_ptr<TUrlObject>(bitmap)};
    EXPECT_FALSE(TBitmapStreamWrapperFactory().CreateStream(url, "", "", false, true));
    EXPECT_FALSE(WriteStream(url));
    // Reading is allowed, but the wrapper merely carries the bitmap: it stands at position 0 and
    // is already at its end.
    auto stream = std::dynamic_pointer_cast<TBitmapStreamWrapper>(ReadStream(url));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->bm, bitmap);
    EXPECT_EQ(stream->Pos(), 0);
    EXPECT_TRUE(stream->Eof());
}

TEST_F(LoaderChainTest, PixmapLoadingReadsTheSystemsOwnFormats) {
    TPixmapPtr png = LoadPixmap(FixturePath("pil_trns.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->ReadPixel(0, 0) >> 24, 0u);  // index 0 has alpha 0
    // Entry 1 is half transparent: its alpha of 0x80 must arrive with the colour channels
    // unchanged.
    EXPECT_EQ(png->ReadPixel(1, 0), 0x80000000u | (PatternColour(1) & 0xFFFFFF));
    ::testing::internal::CaptureStdout();
    TPixmapPtr gif = LoadPixmap(FixturePath("giflib_interlaced.gif"));
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(gif);
    // Row 10 belongs to the third pass of an interlaced GIF (rows 2, 6, 10 and so on), so the
    // check depends on rows being put in display order and not in stored order.
    EXPECT_EQ(gif->ReadPixel(12, 10), PatternColour(Pattern(12, 10, 16)));
}

}  // namespace
}  // namespace tavok::testing
