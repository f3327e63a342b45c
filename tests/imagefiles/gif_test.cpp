/*
 * Checks the GIF reader and writer against each other, against fixture files and against byte
 * streams assembled here by hand. A small bit packer and a simple LZW encoder produce image data,
 * BuildGIF wraps it in a file, and LoadGIFBytes feeds the result to the reader, so a reader test
 * need not rely on the writer. Writer tests go the other way: SavedGIF gives the bytes, which are
 * inspected at fixed offsets or loaded back. Expected pixels and colours mostly come from the
 * shared Pattern and PatternColour formulas. Reports are part of the checked behaviour, so several
 * tests capture the console, and each capture has to be collected before the next one of the same
 * stream begins.
 */
#include <array>
#include <map>
#include <random>

#include "imagefiles/bitmap_loader.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/gif_lzw.h"
#include "image_test_util.h"
#include "platform/message.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Codes packed from bit 0 up, as GIF stores them.
class TCodePacker {
public:
    // Codes may straddle bytes. Put(4, 3) followed by Put(1, 3) sets bits 2 and 3 of the first
    // byte, giving 0x0C, and leaves fBit at 6, so a third 3-bit code puts two bits there and one
    // in a new byte.
    void Put(int code, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (fBit == 0) fBytes.push_back(0);
            fBytes.back() |= uint8_t(((code >> i) & 1) << fBit);
            fBit = (fBit + 1) % 8;
        }
    }
    // The bytes as data sub-blocks of at most 255 bytes, and the empty one.
    std::vector<uint8_t> SubBlocks() const {
        // 300 packed bytes become a length of 255 with its bytes, a length of 45 with the rest,
        // and a final 0. With nothing packed only the 0 remains, which is still a complete data
        // section.
        std::vector<uint8_t> out;
        for (size_t at = 0; at < fBytes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, fBytes.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), fBytes.begin() + at, fBytes.begin() + at + n);
        }
        out.push_back(0);
        return out;
    }

private:
    std::vector<uint8_t> fBytes;
    // The next free bit of the last byte. Zero means that byte is full or that there is none yet,
    // so Put appends one before writing.
    int fBit = 0;
};

// A plain LZW encoder of the textbook kind, independent of the writer under test. With
// clearWhenFull unset it never clears: once the table is full it goes on with 12-bit codes.
std::vector<uint8_t> EncodeLZW(const std::vector<uint8_t>& pixels, int minCodeSize, bool clearWhenFull) {
    // For a minimum code size of 2 the pixels use codes 0 to 3, clear is 4, end is 5, the first
    // free code is 6 and codes start 3 bits wide. Pixel values must be below the clear code.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2, size = minCodeSize + 1;
    TCodePacker packer;
    packer.Put(clear, size);
    // Holds the code of the string matched so far; -1 means that no pixel has been taken yet, so
    // empty input writes just the clear and end codes.
    int current = -1;
    for (uint8_t p : pixels) {
        if (current < 0) {
            current = p;
            continue;
        }
        if (auto it = table.find({current, p}); it != table.end()) {
            current = it->second;
            continue;
        }
        packer.Put(current, size);
        if (next < 4096) {
            table[{current, p}] = next++;
            // The comparison is "greater", not "equal", because the decoder adds each entry one
            // code later than the encoder. With 3-bit codes, assigning entry 7 makes next 8 and
            // the width stays; assigning entry 8 makes next 9, and only then can code 8 appear,
            // which needs 4 bits.
            if (next > (1 << size) && size < 12) ++size;
        } else if (clearWhenFull) {
            // The clear code goes out at the old width, since the decoder goes back to the short
            // width only after reading it. Resetting size first would put the two out of step.
            packer.Put(clear, size);
            table.clear();
            next = clear + 2;
            size = minCodeSize + 1;
        }
        // The pixel that broke the match was not part of the code just written, so it has to start
        // the next string.
        current = p;
    }
    if (current >= 0) packer.Put(current, size);
    packer.Put(end, size);
    std::vector<uint8_t> out = {uint8_t(minCodeSize)};
    const std::vector<uint8_t> blocks = packer.SubBlocks();
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. Values up to 65535 fit;
// higher bits are dropped.
void PutShort(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A GIF 89a of one image with a 2^(bits) entry global table of pattern colours; `data` is the
// image data (minimum code size and sub-blocks); `after` follows it before the trailer.
std::vector<uint8_t> BuildGIF(int screenW, int screenH, int bits, const std::vector<uint8_t>& data,
                              std::array<int, 4> rect, const std::vector<uint8_t>& after = {}) {
    // The signature takes 6 bytes and the screen descriptor 7, so the colour table starts at
    // offset 13 and the image descriptor at 13 + 3 * 2^bits. Tests that patch or insert bytes
    // count on this layout.
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutShort(out, screenW);
    PutShort(out, screenH);
    // The top bit announces a global table, and the low three bits hold its size as an exponent
    // less one: bits = 2 gives 0x81, a table of 4 entries or 12 bytes.
    out.insert(out.end(), {uint8_t(0x80 | (bits - 1)), 0, 0});
    for (int i = 0; i < 1 << bits; ++i) {
        const uint32_t c = PatternColour(i);
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    out.push_back(0x2C);
    for (int v : rect) PutShort(out, v);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), after.begin(), after.end());
    out.push_back(0x3B);
    return out;
}

// The stream stays in a local because the TUrl is made from the stream itself, which has to live
// until the load returns.
TBitmapPtr LoadGIFBytes(const std::vector<uint8_t>& bytes, int frame = 0) {
    auto stream = MemoryStreamOf(bytes);
    return LoadGIF(TUrl(*stream), frame);
}

std::vector<uint8_t> SavedGIF(const TBitmapPtr& bitmap, bool fast) {
    return WrittenBytes([&](TStream& s) { SaveGIF(bitmap, TUrl(s), fast); });
}

// The standard fixes the output of mt19937 for a given seed, and the plain remainder adds no
// library-dependent distribution, so a failing case can be repeated anywhere. Up to 256 colours
// fit the byte.
std::vector<uint8_t> RandomPixels(size_t n, int colours, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(n);
    for (auto& p : pixels) p = uint8_t(random() % colours);
    return pixels;
}

using GIFTest = ImageFilesTest;

TEST_F(GIFTest, ReadsSingleImagesOfOtherTools) {
    TBitmapPtr giflib = LoadGIF(FixturePath("giflib_interlaced.gif"));
    ASSERT_TRUE(giflib);
    ExpectPatternIndices(*giflib, 13, 11, 16);
    ExpectPatternColours(*giflib, 13, 11, 16);
    TBitmapPtr magick = LoadGIF(FixturePath("im_interlaced.gif"));
    ASSERT_TRUE(magick);
    // Only colours are compared here, not indices, so the order of the entries in this file's
    // table does not matter.
    ExpectPatternColours(*magick, 23, 19, 256);
}

TEST_F(GIFTest, ReadsAFileThatFillsTheCodeTable) {
    TBitmapPtr bitmap = LoadGIF(FixturePath("pil_noise.gif"));
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->fWidth, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            // The fixture's noise is recomputed rather than stored. The multiplication is unsigned
            // and wraps, which is well defined. At (0, 0) v becomes 12345, whose bits 16 to 23 are
            // 0, so the first index is 0.
            uint32_t v = (x * 7919 + y * 104729 + x * y * 31) & 0xFFFF;
            v = (v * 1103515245u + 12345) & 0x7FFFFFFF;
            ASSERT_EQ(bitmap->At(x, y), (v >> 16) & 0xFF) << x << "," << y;
        }
}

TEST_F(GIFTest, AnImageSmallerThanTheScreenLeavesTheRestZero) {
    TBitmapPtr bitmap = LoadGIF(FixturePath("giflib_offset.gif"));
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->fWidth, 11);
    ASSERT_EQ(bitmap->fHeight, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 11; ++x) {
            const bool inside = x >= 4 && x < 9 && y >= 3 && y < 7;
            EXPECT_EQ(bitmap->At(x, y), inside ? Pattern(x - 4, y - 3, 16) : 0) << x << "," << y;
        }
}

// The three images of giflib_frames.gif drawn over one another up to image k.
int FramesPixel(int x, int y, int k) {
    // Image 2 is 6 x 10 at (12, 5) and image 1 is 9 x 7 at (3, 2). They share no column, so both
    // stay visible over image 0. Pixel (12, 5) is Pattern(2, 0) for k = 2 but still Pattern(12, 5)
    // for k = 1.
    if (k >= 2 && x >= 12 && x < 18 && y >= 5 && y < 15) return Pattern(x - 12 + 2, y - 5, 16);
    if (k >= 1 && x >= 3 && x < 12 && y >= 2 && y < 9) return Pattern(x - 3 + 1, y - 2, 16);
    return Pattern(x, y, 16);
}

// A failed ASSERT leaves only this helper, not the calling test, so a caller goes on with its own
// checks afterwards.
void ExpectFrame(const TBitmap& bitmap, int k) {
    ASSERT_EQ(bitmap.fWidth, 20);
    ASSERT_EQ(bitmap.fHeight, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(bitmap.At(x, y), FramesPixel(x, y, k)) << k << ": " << x << "," << y;
}

TEST_F(GIFTest, EachFrameIsTheImagesDrawnOverOneAnother) {
    const int rotations[] = {0, 5, 9};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CaptureStdout();
        TBitmapPtr bitmap = LoadGIF(FixturePath("giflib_frames.gif"), k);
        GetCapturedStdout();
        ASSERT_TRUE(bitmap);
        ExpectFrame(*bitmap, k);
        // A single requested frame carries the colours of its own image: entry 3 is expected
        // rotated by 0, 5 or 9. The all-frames mode differs in this.
        EXPECT_EQ((*bitmap->fColorTable)[3], PatternColour(3, rotations[k]));
        EXPECT_FALSE(bitmap->fNextFrame);
    }
}

TEST_F(GIFTest, ReportsEveryExtensionItSkips) {
    CaptureStdout();
    // Asking for the last image makes the reader pass all blocks before it. The reported frame is
    // the index of the last image read, so blocks before the first image show -1 and the one
    // between the second and third shows 1.
    LoadGIF(FixturePath("giflib_frames.gif"), 2);
    EXPECT_EQ(GetCapturedStdout(),
              "GIF Warning: skipping extension block (Code: 255, Frame: -1)\n"
              "GIF Warning: skipping extension block (Code: 254, Frame: -1)\n"
              "GIF Warning: skipping extension block (Code: 249, Frame: -1)\n"
              "GIF Warning: skipping extension block (Code: 254, Frame: 1)\n");
}

TEST_F(GIFTest, AllFramesModeGivesAChainOfPictures) {
    CaptureStdout();
    TBitmapPtr first = LoadGIF(FixturePath("giflib_frames.gif"), -1);
    GetCapturedStdout();
    ASSERT_TRUE(first);
    int k = 0;
    for (TBitmap* frame = first.get(); frame; frame = frame->fNextFrame.get(), ++k) {
        ExpectFrame(*frame, k);
        EXPECT_EQ(*frame->fColorTable, *first->fColorTable);  // local tables are not applied
    }
    EXPECT_EQ(k, 3);
    EXPECT_EQ(CountGIFFrames(FixturePath("giflib_frames.gif")), 3);
}

TEST_F(GIFTest, AFrameBeyondTheLastGivesTheLastPictureAndAWarning) {
    CaptureStdout();
    TBitmapPtr bitmap = LoadGIF(FixturePath("giflib_frames.gif"), 5);
    const std::string out = GetCapturedStdout();
    ASSERT_TRUE(bitmap);
    ExpectFrame(*bitmap, 2);
    // The pixels are those of frame 2, but the colour is expected without the rotation of 9 that a
    // direct request for frame 2 gives.
    EXPECT_EQ((*bitmap->fColorTable)[3], PatternColour(3));
    EXPECT_NE(out.find("GIF Warning: desired frame was 5 but extracted frame is 2\n"), std::string::npos);
}

TEST_F(GIFTest, ReadsTheFramesOfPillowsAnimations) {
    CaptureStdout();
    TBitmapPtr bitmap = LoadGIF(FixturePath("pil_anim.gif"), 2);
    GetCapturedStdout();
    ASSERT_TRUE(bitmap);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(bitmap->At(x, y), Pattern(x + 2, y, 16));
            ASSERT_EQ(bitmap->ColorOf(bitmap->At(x, y)), PatternColour(Pattern(x + 2, y, 16), 6));
        }
    EXPECT_EQ(CountGIFFrames(FixturePath("pil_anim.gif")), 3);
}

TEST_F(GIFTest, SignatureTest) {
    EXPECT_TRUE(IsGIF(FixturePath("pil_anim.gif")));
    EXPECT_FALSE(IsGIF(FixturePath("pil_8bit.png")));
    EXPECT_FALSE(IsGIF("/nonexistent/file.gif"));
    EXPECT_FALSE(LoadGIF(FixturePath("pil_8bit.bmp")));
    EXPECT_EQ(CountGIFFrames(FixturePath("pil_8bit.bmp")), 0);
    std::vector<uint8_t> wrongVersion = FixtureBytes("pil_anim.gif");
    // Byte 4 is the digit of the version that tells 87a from 89a, so this makes the signature
    // GIF88a while the rest of the file stays intact.
    wrongVersion[4] = '8';
    EXPECT_FALSE(LoadGIFBytes(wrongVersion));
}

TEST_F(GIFTest, WithoutAGlobalTableTheColoursAreTwoZeros) {
    // The flags byte after the 2 x 1 screen size is 0, so no table follows and the image
    // descriptor starts at once, itself without a local table.
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0};
    const std::vector<uint8_t> data = EncodeLZW({1, 0}, 2, true);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x3B);
    TBitmapPtr bitmap = LoadGIFBytes(file);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(*bitmap->fColorTable, TPalette(2, 0));
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{1, 0}));
}

TEST_F(GIFTest, DecodesCodeStreamsOfAnotherEncoder) {
    struct TCase {
        const char* what;
        std::vector<uint8_t> pixels;
        bool clearWhenFull;
    };
    std::vector<uint8_t> runs(3000, 7);
    runs.insert(runs.end(), 3000, 200);
    // In the run of colour 3 the encoder writes 3, then 258, a code the decoder has yet to enter
    // when it arrives. It must build that string from the previous one plus its own first pixel.
    const TCase cases[] = {
        {"a run of one colour (the code not yet in the table)", std::vector<uint8_t>(50, 3), true},
        {"long runs", runs, true},
        {"noise clearing the full table", RandomPixels(40000, 256, 1), true},
        {"noise going on with 12-bit codes once the table is full", RandomPixels(40000, 256, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives 50 x 1, 200 x 30 and 200 x 200. A new case needs a pixel count that the width
        // divides, or the bitmap would hold fewer pixels than the list it is compared with.
        const int width = std::min<int>(200, int(c.pixels.size())), height = int(c.pixels.size()) / width;
        TBitmapPtr bitmap = LoadGIFBytes(BuildGIF(width, height, 8, EncodeLZW(c.pixels, 8, c.clearWhenFull), {0, 0, width, height}));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->fPixels, c.pixels);
    }
}

TEST_F(GIFTest, InterlacedAndPlainStorageGiveTheSameBitmap) {
    const int w = 7, h = 21;
    std::vector<uint8_t> plain(size_t(w) * h), interlaced;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plain[size_t(y) * w + x] = uint8_t(Pattern(x, y, 16));
    // The four passes store rows 0, 8, 16, then 4, 12, 20, then 2, 6, 10, 14, 18, then the odd
    // rows. The end pointer is the row's start plus w because indexing the row after the last
    // would reach outside the vector.
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < h; y += step) interlaced.insert(interlaced.end(), &plain[size_t(y) * w], &plain[size_t(y) * w] + w);
    std::vector<uint8_t> file = BuildGIF(w, h, 4, EncodeLZW(interlaced, 4, true), {0, 0, w, h});
    file[13 + 48 + 9] = 0x40;  // the image's interlace flag
    TBitmapPtr bitmap = LoadGIFBytes(file);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels, plain);
}

TEST_F(GIFTest, BadCodesEndTheImageWithAReport) {
    struct TCase {
        const char* what;
        std::vector<std::pair<int, int>> codes;  // (code, bits)
        std::string report;
        std::vector<uint8_t> pixels;  // of a 4 x 1 image, minimum code size 2
    };
    // With a minimum code size of 2, clear is 4, end is 5 and the next free code is 6. Code 6 is
    // within the reported limit yet fails as a first code, since no earlier string exists to
    // extend. A bad code leaves 255 at the pixel it was due to fill and zeros after it, while an
    // early end leaves only zeros and no report.
    const TCase cases[] = {
        {"an unused first code", {{4, 3}, {7, 3}, {1, 3}}, "LZW ERROR: unexpected code 7 (highest code should be 6)\n", {255, 0, 0, 0}},
        {"a code beyond the next one", {{4, 3}, {1, 3}, {7, 3}}, "LZW ERROR: unexpected code 7 (highest code should be 6)\n", {1, 255, 0, 0}},
        {"the next code as the first", {{4, 3}, {6, 3}}, "LZW ERROR: unexpected code 6 (highest code should be 6)\n", {255, 0, 0, 0}},
        {"the end code before the image is full", {{4, 3}, {2, 3}, {5, 3}}, "", {2, 0, 0, 0}},
        {"data that ends without an end code", {{4, 3}, {3, 3}}, "", {3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCodePacker packer;
        for (auto [code, bits] : c.codes) packer.Put(code, bits);
        std::vector<uint8_t> data = {2};
        const std::vector<uint8_t> blocks = packer.SubBlocks();
        data.insert(data.end(), blocks.begin(), blocks.end());
        // An extension right after the image: it is found only when nothing of it was taken
        // for image data.
        const std::vector<uint8_t> after = {0x21, 0xFE, 1, 'x', 0};
        CaptureStderr();
        CaptureStdout();
        // Frame 1 is requested although the file has one image, so the reader goes on past image 0
        // and meets the extension. Its report with frame 0 shows that reading resumed at the right
        // byte.
        TBitmapPtr bitmap = LoadGIFBytes(BuildGIF(4, 1, 2, data, {0, 0, 4, 1}, after), 1);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(GetCapturedStderr(), c.report);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->fPixels, c.pixels);
        EXPECT_NE(out.find("(Code: 254, Frame: 0)"), std::string::npos) << out;
    }
}

TEST_F(GIFTest, StringsAsLongAsTheTableDecode) {
    // Codes that build one ever longer string of one colour, up to the full table, then ask for
    // the longest again and again.
    TCodePacker packer;
    // Mirrors the decoder's count, not an encoder's, so the width grows as soon as next reaches 1
    // << size: after code 511, code 512 goes out with 10 bits.
    int size = 9, next = 258;
    packer.Put(256, size);
    packer.Put(0, size);
    for (int i = 0; i < 5000; ++i) {
        // Each code up to 4095 names the entry the decoder is just about to add, so strings grow
        // by one pixel up to 3839. That takes 3838 rounds, and the other 1162 repeat code 4095. In
        // all the codes stand for 11,831,798 pixels, more than the 8,000,000 of the image, so the
        // last strings also run into the image's end.
        packer.Put(next < 4096 ? next : 4095, size);
        if (next < 4096 && ++next == (1 << size) && size < 12) ++size;
    }
    std::vector<uint8_t> data = {8};
    const std::vector<uint8_t> blocks = packer.SubBlocks();
    data.insert(data.end(), blocks.begin(), blocks.end());
    const int w = 4000, h = 2000;
    TBitmapPtr bitmap = LoadGIFBytes(BuildGIF(w, h, 8, data, {0, 0, w, h}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->At(0, 0), 0);
}

TEST_F(GIFTest, StrayBytesBetweenBlocksAreReportedOrSkipped) {
    std::vector<uint8_t> file = BuildGIF(2, 1, 2, EncodeLZW({1, 2}, 2, true), {0, 0, 2, 1});
    // The 4-entry table ends at offset 25, so the zero lands at 25 and 0x99, decimal 153, at 26.
    // The zero is passed over silently; only the other byte appears in the report.
    file.insert(file.begin() + 13 + 12, {0x00, 0x99});
    CaptureStderr();
    TBitmapPtr bitmap = LoadGIFBytes(file);
    EXPECT_EQ(GetCapturedStderr(), "GIF ERROR: unhandled character 153 at position 26!\n");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels, (std::vector<uint8_t>{1, 2}));
}

TEST_F(GIFTest, ImagesReachingBeyondTheScreenMakeThePictureLarger) {
    const std::vector<uint8_t> pixels = RandomPixels(30, 4, 3);
    // The image covers columns 2 to 7 and rows 3 to 7, beyond the 4 x 4 screen on both axes, so
    // the picture grows to 8 x 8 and what the image leaves uncovered reads as 0.
    TBitmapPtr bitmap = LoadGIFBytes(BuildGIF(4, 4, 2, EncodeLZW(pixels, 2, true), {2, 3, 6, 5}));
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->fWidth, 8);
    ASSERT_EQ(bitmap->fHeight, 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(bitmap->At(2 + x, 3 + y), pixels[size_t(y) * 6 + x]) << x << "," << y;
    EXPECT_EQ(bitmap->At(1, 3), 0);
    EXPECT_EQ(bitmap->At(7, 0), 0);
}

// A picture whose logical screen is given smaller than its image is read whole, never cut.
TEST_F(GIFTest, APictureLargerThanItsScreenIsReadWhole) {
    TBitmapPtr picture = PatternBitmap(32, 16, 16);
    std::vector<uint8_t> file = SavedGIF(picture, true);
    // Bytes 6 to 9 hold the screen's width and height, low byte first. They now say 16 x 8, while
    // the image descriptor still says 32 x 16.
    file[6] = 16, file[7] = 0, file[8] = 8, file[9] = 0;
    CaptureStdout();
    TBitmapPtr bitmap = LoadBitmapFile(TUrl(*MemoryStreamOf(file)));
    GetCapturedStdout();
    ASSERT_TRUE(bitmap);
    ExpectPatternIndices(*bitmap, 32, 16, 16);
}

TEST_F(GIFTest, RefusesScreensAndImagesLargerThanTheFileCouldHold) {
    const std::vector<uint8_t> data = EncodeLZW({1, 2}, 2, true);
    // The first two files claim a huge screen around a tiny image; the third has a tiny screen and
    // claims a huge image, so both sizes need a check before memory is taken for them.
    EXPECT_FALSE(LoadGIFBytes(BuildGIF(65535, 65535, 2, data, {0, 0, 2, 1})));
    EXPECT_FALSE(LoadGIFBytes(BuildGIF(20000, 20000, 2, data, {0, 0, 2, 1})));
    EXPECT_FALSE(LoadGIFBytes(BuildGIF(2, 1, 2, data, {0, 0, 65535, 65535})));
}

TEST_F(GIFTest, AllFramesTogetherStayWithinThePixelLimit) {
    // A large screen and many tiny images: every frame is a copy of the whole screen.
    const std::vector<uint8_t> data = EncodeLZW({1}, 2, true);
    std::vector<uint8_t> images;
    for (int i = 0; i < 300; ++i) {
        images.insert(images.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});
        images.insert(images.end(), data.begin(), data.end());
    }
    // The extra images go in as the bytes after the first, making 301 frames. One is about 4.2
    // million pixels and loads; all of them together would be about 1.26 billion, so only the
    // chain is refused.
    const std::vector<uint8_t> file = BuildGIF(2048, 2048, 2, data, {0, 0, 1, 1}, images);
    EXPECT_TRUE(LoadGIFBytes(file, 0));
    EXPECT_FALSE(LoadGIFBytes(file, -1));
}

TEST_F(GIFTest, OversizedMinimumCodeSizeDecodesNothing) {
    // A minimum code size of 12 would need 13-bit codes from the start, beyond GIF's limit of 12.
    // The image then keeps its zeros instead of failing the load.
    std::vector<uint8_t> data = {12, 2, 0xFF, 0xFF, 0};
    TBitmapPtr bitmap = LoadGIFBytes(BuildGIF(2, 2, 2, data, {0, 0, 2, 2}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->fPixels, std::vector<uint8_t>(4, 0));
}

TEST_F(GIFTest, TruncatedFilesFailTheRead) {
    const std::vector<uint8_t> file = FixtureBytes("giflib_frames.gif");
    for (size_t cut : {size_t(8), size_t(40), file.size() / 2}) {
        CaptureStdout();
        // Frame 2 is asked for so that the reader cannot stop after an early image. The macro
        // catches the exception, so the capture is still collected below and the next round can
        // start its own.
        EXPECT_THROW(LoadGIFBytes(std::vector<uint8_t>(file.begin(), file.begin() + cut), 2), TStreamReadException);
        GetCapturedStdout();
    }
}

// --- writer ---

TEST_F(GIFTest, RoundTripOfRandomImagesWithBothLookups) {
    struct TCase {
        int width, height, colours;
    };
    const TCase cases[] = {{1, 1, 2}, {17, 5, 2}, {33, 9, 4}, {64, 64, 16}, {100, 70, 3}, {300, 300, 256}, {2, 3, 256}};
    unsigned seed = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " of " << c.colours);
        const std::vector<uint8_t> pixels = RandomPixels(size_t(c.width) * c.height, c.colours, seed++);
        TBitmapPtr bitmap = MakeBitmap(c.width, c.height, c.colours, [&](int x, int y) { return pixels[size_t(y) * c.width + x]; });
        const std::vector<uint8_t> fast = SavedGIF(bitmap, true), plain = SavedGIF(bitmap, false);
        // The flag must not change a single byte of the output, so loading one of the two results
        // back is enough.
        EXPECT_EQ(fast, plain);
        TBitmapPtr back = LoadGIFBytes(fast);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fPixels, pixels);
        // Stops at the picture's own colour count because the stored table is rounded up to a
        // power of two: 3 colours occupy 4 entries.
        for (int i = 0; i < c.colours; ++i) EXPECT_EQ((*back->fColorTable)[i], PatternColour(i));
    }
}

TEST_F(GIFTest, RoundTripOfLongRuns) {
    for (int colour : {0, 1, 255}) {
        TBitmapPtr bitmap = MakeBitmap(1000, 30, 256, [&](int x, int y) { return y < 20 ? colour : (x / 100) % 256; });
        const std::vector<uint8_t> fast = SavedGIF(bitmap, true);
        EXPECT_EQ(fast, SavedGIF(bitmap, false));
        TBitmapPtr back = LoadGIFBytes(fast);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fPixels, bitmap->fPixels);
    }
}

TEST_F(GIFTest, ScreenFlagsTableAndCodeSizeFollowTheColourCount) {
    struct TCase {
        int colours;
        uint8_t flags;
        size_t tableBytes;
        uint8_t minCodeSize;
    };
    // 17 colours need 5 bits, hence 32 entries or 96 bytes, low flag bits of 4 and a code size of
    // 5. Counts of 0 and 1 are written like 2, with a two-entry table, and the code size does not
    // drop below 2.
    const TCase cases[] = {{2, 0xF0, 6, 2}, {16, 0xF3, 48, 4}, {256, 0xF7, 768, 8}, {17, 0xF4, 96, 5}, {1, 0xF0, 6, 2}, {0, 0xF0, 6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        const std::vector<uint8_t> file = SavedGIF(MakeBitmap(3, 2, c.colours, [](int, int) { return 0; }), true);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
        EXPECT_EQ(file[10], c.flags);
        const size_t descriptor = 13 + c.tableBytes;
        ASSERT_EQ(file[descriptor], 0x2C);  // no loop block, no control block
        EXPECT_EQ(file[descriptor + 9], 0);
        EXPECT_EQ(file[descriptor + 10], c.minCodeSize);
        EXPECT_EQ(file.back(), 0x3B);
    }
}

// The image descriptors of a written file, as (left, top, width, height).
std::vector<std::array<int, 4>> Descriptors(const std::vector<uint8_t>& file) {
    std::vector<std::array<int, 4>> out;
    // This scans the bytes for a descriptor's shape and does not follow the block structure, so it
    // suits small files whose tables and codes do not happen to look alike. At i = 0 the byte is
    // 'G', so the test stops before it would read file[i - 1].
    for (size_t i = 0; i + 9 < file.size(); ++i)
        if (file[i] == 0x2C && file[i + 9] == 0 && (file[i - 1] == 0 || file[i - 1] == 0x2C))
            out.push_back({file[i + 1] | file[i + 2] << 8, file[i + 3] | file[i + 4] << 8, file[i + 5] | file[i + 6] << 8,
                           file[i + 7] | file[i + 8] << 8});
    return out;
}

TEST_F(GIFTest, LaterFramesAreTheRectangleThatChanged) {
    TBitmapPtr first = PatternBitmap(12, 10, 16);
    first->fNextFrame = first->Clone();
    first->fNextFrame->At(5, 7) = 15;
    // The third frame equals the second. An unchanged frame still needs an image in the file, so
    // the expected rectangle for it is a single pixel at (0, 0).
    first->fNextFrame->fNextFrame = first->fNextFrame->Clone();
    const std::vector<uint8_t> file = SavedGIF(first, true);
    // The length is given because the block contains zero bytes; without it the string would end
    // at the first of them.
    const std::string loop("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    EXPECT_EQ(std::string(file.begin() + 13 + 48, file.begin() + 13 + 48 + 19), loop);
    const std::vector<std::array<int, 4>> expected = {{0, 0, 12, 10}, {5, 7, 1, 1}, {0, 0, 1, 1}};
    EXPECT_EQ(Descriptors(file), expected);
    CaptureStdout();
    TBitmapPtr back = LoadGIFBytes(file, -1);
    GetCapturedStdout();
    ASSERT_TRUE(back && back->fNextFrame && back->fNextFrame->fNextFrame);
    EXPECT_EQ(back->fPixels, first->fPixels);
    EXPECT_EQ(back->fNextFrame->fPixels, first->fNextFrame->fPixels);
    EXPECT_EQ(back->fNextFrame->fNextFrame->fPixels, first->fNextFrame->fPixels);
}

TEST_F(GIFTest, AValueBeyondTheCodeSpaceIsReportedAndKeepsTheImageShape) {
    // 17 is 10001 in binary, and its low four bits are 1, the very value x + 4 * y gives at (1,
    // 0). The picture therefore reads back as 0 to 7, with the one bad pixel reduced and its
    // neighbours in place.
    TBitmapPtr bitmap = MakeBitmap(4, 2, 16, [](int x, int y) { return x == 1 && y == 0 ? 17 : x + 4 * y; });
    CaptureStderr();
    const std::vector<uint8_t> file = SavedGIF(bitmap, true);
    EXPECT_EQ(GetCapturedStderr(), "LZW ERROR: byte value 17 cannot be represented using 4 bits!\n");
    TBitmapPtr back = LoadGIFBytes(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fPixels, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(GIFTest, RefusesFramesOfAnotherSizeImagesTooLargeAndUnopenableTargets) {
    TBitmapPtr first = PatternBitmap(4, 4, 16);
    first->fNextFrame = PatternBitmap(5, 4, 16);
    TDynamicMemoryStream stream;
    EXPECT_THROW(SaveGIF(first, TUrl(stream), true), Message);
    // An empty stream shows that the sizes of all frames are checked before the first byte is
    // written.
    EXPECT_EQ(stream.Size(), 0);
    // GIF sizes are 16-bit numbers, so 65535 is the largest; 65536 would be stored as 0.
    for (auto [width, height] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        TBitmapPtr wide = PatternBitmap(width, height, 2);
        EXPECT_THROW(SaveGIF(wide, TUrl(stream), true), Message) << width << "x" << height;
        EXPECT_EQ(stream.Size(), 0);
    }
    TempDir dir;
    EXPECT_EQ(testing::ThrownMessage([&] { SaveGIF(PatternBitmap(2, 2, 4), dir.File("no/such.gif"), true); }),
              "cannot open " + dir.File("no/such.gif"));
    SaveGIF(PatternBitmap(6, 5, 16), dir.File("x.gif"), false);
    TBitmapPtr back = LoadGIF(dir.File("x.gif"));
    ASSERT_TRUE(back);
    ExpectPatternIndices(*back, 6, 5, 16);
}

TEST_F(GIFTest, AnEmptyFrameIsWrittenAsAnEmptyImage) {
    auto empty = std::make_shared<TBitmap>();
    TBitmapPtr back = LoadGIFBytes(SavedGIF(empty, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fWidth, 0);
    // Two frames of width 0 take the writer through its search for the changed rectangle with no
    // pixels to compare.
    TBitmapPtr first = PatternBitmap(0, 3, 4);
    first->fNextFrame = PatternBitmap(0, 3, 4);
    EXPECT_NO_THROW(SavedGIF(first, false));
}

}  // namespace
}  // namespace tavok::testing
