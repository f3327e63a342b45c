#include <filesystem>
#include <functional>

#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"
#include "image_test_util.h"
#include "platform/pixmap.h"
#include "support/damaged_images.h"

namespace tavok::testing {
namespace {

constexpr int kWidth = 40, kHeight = 20, kColours = 16;

TBitmapPtr Picture() { return PatternBitmap(kWidth, kHeight, kColours); }

TFileBytes WrittenGIF() { return WrittenBytes([](TStream& s) { SaveGIF(Picture(), TUrl(s)); }); }
TFileBytes WrittenPNG() { return WrittenBytes([](TStream& s) { SavePNG(Picture(), TUrl(s), false); }); }
TFileBytes WrittenBMP() { return WrittenBytes([](TStream& s) { SaveBMP(Picture(), TUrl(s), 8); }); }

// Runs a load without the GIF reader's reports of extensions and bad codes on the console.
template <typename TResult>
TResult Quietly(const std::function<TResult()>& load) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TResult result = load();
    ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    return result;
}

// What the loader chain and the pixmap path make of the bytes.
struct TLoaded {
    TBitmapPtr bitmap;
    TPixmapPtr pixmap;
};

TLoaded LoadThroughTheChain(const TFileBytes& bytes) {
    return Quietly<TLoaded>([&] {
        return TLoaded{LoadBitmapFile(TUrl(*MemoryStreamOf(bytes))), LoadPixmap(TUrl(*MemoryStreamOf(bytes)))};
    });
}

// The PNG's scanlines without the last row, compressed again: a whole zlib stream that holds
// less than the header declares.
TFileBytes PNGWithoutItsLastRow(const TFileBytes& png) {
    const TFileBytes packed = PNGChunkData(png, "IDAT");
    TFileBytes rows(size_t(kHeight) * (1 + kWidth));
    uLongf length = uLongf(rows.size());
    EXPECT_EQ(uncompress(rows.data(), &length, packed.data(), uLong(packed.size())), Z_OK);
    rows.resize(rows.size() - (1 + kWidth));
    uLongf packedLength = compressBound(uLong(rows.size()));
    TFileBytes shorter(packedLength);
    compress(shorter.data(), &packedLength, rows.data(), uLong(rows.size()));
    shorter.resize(packedLength);
    return WithPNGChunkData(png, "IDAT", shorter);
}

TFileBytes Cut(const TFileBytes& bytes, size_t drop) { return TFileBytes(bytes.begin(), bytes.end() - drop); }

using DamagedImageTest = ImageFilesTest;

TEST_F(DamagedImageTest, AWholeImageLoadsThroughTheChainAsWritten) {
    for (const auto& [format, bytes] : {std::pair{"GIF", WrittenGIF()}, {"PNG", WrittenPNG()}, {"BMP", WrittenBMP()}}) {
        SCOPED_TRACE(format);
        const TLoaded loaded = LoadThroughTheChain(bytes);
        ASSERT_TRUE(loaded.bitmap);
        ExpectPatternIndices(*loaded.bitmap, kWidth, kHeight, kColours);
        ExpectPatternColours(*loaded.bitmap, kWidth, kHeight, kColours);
        ASSERT_TRUE(loaded.pixmap);
        EXPECT_EQ(loaded.pixmap->ReadPixel(kWidth - 1, kHeight - 1),
                  PatternColour(Pattern(kWidth - 1, kHeight - 1, kColours)));
    }
}

// Other tools' files and the embedded glyph sheet end their data where they please (GIF
// encoders with or without an end code, zlib streams with more or less after the scanlines):
// none of that is damage.
TEST_F(DamagedImageTest, OtherToolsFilesLoadThroughTheChainAsTheReadersReadThem) {
    std::vector<std::string> paths = {std::string(TAVOK_SOURCE_DIR) + "/resources/ascii.png"};
    for (const auto& entry : std::filesystem::directory_iterator(FixturePath("")))
        if (const auto ext = entry.path().extension(); ext == ".gif" || ext == ".png") paths.push_back(entry.path());
    int read = 0;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const bool gif = path.ends_with(".gif");
        const TBitmapPtr kept = Quietly<TBitmapPtr>([&] { return gif ? LoadGIF(path) : LoadPNG(path); });
        if (!kept) continue;  // a colour type or depth the reader does not take
        ++read;
        const TBitmapPtr loaded = Quietly<TBitmapPtr>([&] { return LoadBitmapFile(path); });
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->fPixels, kept->fPixels);
    }
    EXPECT_GE(read, 20);  // the fixtures were found
}

// Each file is whole but for its pixel data. The chain must not take any of them for a picture;
// the GIF and PNG readers, asked directly, still give what they decoded.
TEST_F(DamagedImageTest, DamagedPixelDataIsNotAnImage) {
    const TFileBytes gif = WrittenGIF(), png = WrittenPNG(), bmp = WrittenBMP();
    const TFileBytes packed = PNGChunkData(png, "IDAT");
    const TGIFImagePlace image = FindGIFImage(gif);
    TFileBytes gifWithoutImage(gif.begin(), gif.begin() + image.introducer);
    gifWithoutImage.push_back(0x3B);
    const auto gifReader = [](const TUrl& url) { return LoadGIF(url); };
    const auto pngReader = [](const TUrl& url) { return LoadPNG(url); };
    const struct {
        const char* what;
        TFileBytes bytes;
        std::function<TBitmapPtr(const TUrl&)> keepingReader;  // null: the reader refuses it too
    } cases[] = {
        {"GIF with codes beyond the table", GIFWithCodesSpoiled(gif), gifReader},
        {"GIF whose code stream ends early", GIFWithCodesCut(gif, 4), gifReader},
        {"GIF that ends before its image", gifWithoutImage, gifReader},
        {"PNG whose image data is cut", WithPNGChunkData(png, "IDAT", Cut(packed, packed.size() / 2)), pngReader},
        {"PNG whose image data holds a row less", PNGWithoutItsLastRow(png), pngReader},
        {"PNG without image data", WithoutPNGChunk(png, "IDAT"), pngReader},
        {"BMP whose last row is cut", Cut(bmp, 4), nullptr},
        {"BMP whose run-length data is cut", Cut(FixtureBytes("hand_rle4.bmp"), 4), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TLoaded loaded = LoadThroughTheChain(c.bytes);
        EXPECT_FALSE(loaded.bitmap);
        EXPECT_FALSE(loaded.pixmap);
        if (c.keepingReader) {
            EXPECT_TRUE(Quietly<TBitmapPtr>([&] { return c.keepingReader(TUrl(*MemoryStreamOf(c.bytes))); }));
        }
    }
}

}  // namespace
}  // namespace tavok::testing
