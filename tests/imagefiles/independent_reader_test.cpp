// Files of the writers read back by another program: Pillow, run through Debian's python3.
#include <random>
#include <sstream>

#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace tavok::testing {
namespace {

// Prints, for every frame: width, height and mode; the colour of every pixel as RGBA hex; the
// palette indices as hex when the frame is indexed (else "-").
const char kDescribe[] = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
for k in range(getattr(im, "n_frames", 1)):
    im.seek(k)
    print(im.size[0], im.size[1], im.mode)
    print(bytes(im.convert("RGBA").tobytes()).hex())
    print(bytes(im.getdata()).hex() if im.mode == "P" else "-")
)";

// Each byte gives two lower-case digits, high half first, as Python's bytes.hex() prints them:
// 0x1F becomes "1f". Upper-case digits would break every comparison with the script's output.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// What kDescribe prints for one frame of this bitmap, with the alpha each colour reads as.
std::string Describe(const TBitmap& bitmap, bool indexed, bool keepAlpha) {
    std::vector<uint8_t> rgba;
    for (uint8_t p : bitmap.fPixels) {
        const uint32_t c = bitmap.ColorOf(p);
        // Colours are held as 0xAARRGGBB, and the shifts put them in Pillow's RGBA byte order:
        // 0xFF102030 gives 10 20 30 ff. Without keepAlpha the alpha is 255, which is what a file
        // saved without transparency reads as.
        rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), keepAlpha ? uint8_t(c >> 24) : uint8_t(255)});
    }
    std::ostringstream out;
    // Three lines, each closed by a newline, because the texts are compared whole and Python's
    // print ends each line so.
    out << bitmap.fWidth << " " << bitmap.fHeight << " " << (indexed ? "P" : "RGB") << "\n"
        << Hex(rgba) << "\n" << (indexed ? Hex(bitmap.fPixels) : "-") << "\n";
    return out.str();
}

class IndependentReaderTest : public ImageFilesTest {
protected:
    // A skip in SetUp also keeps the test body from running, so no test here starts Python without
    // PIL.
    void SetUp() override {
        ImageFilesTest::SetUp();
        if (PillowPython().empty()) GTEST_SKIP() << "/usr/bin/python3 with PIL (python3-pil) not found; skipping";
    }
    // RunPillow puts the script between single quotes for the shell, so kDescribe must contain
    // none; its Python strings use double quotes.
    std::string Read(const std::string& file) { return RunPillow(kDescribe, file); }
    TempDir dir;
};

TEST_F(IndependentReaderTest, ReadsOurBMPFiles) {
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        // A BMP row is padded to a multiple of 4 bytes. 13 pixels need 2, 7 or 13 bytes at 1, 4 or
        // 8 bits, so each depth has padding to get right.
        TBitmapPtr bitmap = PatternBitmap(13, 7, 1 << bits);
        const std::string file = dir.File(std::to_string(bits) + "bit.bmp");
        SaveBMP(bitmap, file, bits);
        EXPECT_EQ(Read(file), Describe(*bitmap, true, false));
    }
}

TEST_F(IndependentReaderTest, ReadsOurPNGFilesWithTheirTransparency) {
    TBitmapPtr bitmap = PatternBitmap(17, 9, 32);
    // The alphas run from 0 to 248 in steps of 8 and none is 255, so a writer that mixed up the
    // two modes would show in every pixel.
    for (int i = 0; i < 32; ++i) (*bitmap->fColorTable)[i] = (PatternColour(i) & 0xFFFFFF) | uint32_t(i * 8) << 24;
    SavePNG(bitmap, dir.File("opaque.png"), false);
    SavePNG(bitmap, dir.File("alpha.png"), true);
    EXPECT_EQ(Read(dir.File("opaque.png")), Describe(*bitmap, true, false));
    EXPECT_EQ(Read(dir.File("alpha.png")), Describe(*bitmap, true, true));
}

TEST_F(IndependentReaderTest, ReadsOurGIFFiles) {
    std::mt19937 random(5);
    struct TCase {
        int width, height, colours;
    };
    for (const TCase& c : {TCase{13, 7, 2}, TCase{29, 11, 16}, TCase{300, 200, 256}}) {
        SCOPED_TRACE(c.colours);
        // Noise hardly compresses, and 300 x 200 pixels are far more than the 4096 codes a GIF's
        // LZW table can hold. The fixed seed gives the same pixels in each run.
        TBitmapPtr bitmap = MakeBitmap(c.width, c.height, c.colours, [&](int, int) { return int(random() % c.colours); });
        const std::string file = dir.File(std::to_string(c.colours) + "colours.gif");
        SaveGIF(bitmap, file, true);
        EXPECT_EQ(Read(file), Describe(*bitmap, true, false));
    }
}

TEST_F(IndependentReaderTest, ReadsOurAnimations) {
    TBitmapPtr first = PatternBitmap(20, 12, 16);
    TBitmap* last = first.get();
    for (int k = 1; k < 3; ++k) {
        last->fNextFrame = last->Clone();
        last = last->fNextFrame.get();
        // Frame 1 gets index 14 at x = 2 to 4 of row 1, frame 2 gets 13 at x = 4 to 9 of row 2:
        // small changes inside the picture and within its 16 colours.
        for (int x = 2 * k; x < 5 * k; ++x) last->At(x, k) = uint8_t(15 - k);
    }
    SaveGIF(first, dir.File("anim.gif"), false);
    const std::string described = Read(dir.File("anim.gif"));
    // Pillow gives later frames in RGB or RGBA: their sizes and colours are what counts.
    std::istringstream lines(described);
    std::string line;
    int frame = 0;
    for (TBitmap* f = first.get(); f; f = f->fNextFrame.get(), ++frame) {
        SCOPED_TRACE(frame);
        const std::string want = Describe(*f, true, false);
        std::istringstream wantLines(want);
        std::string wantSize, wantColours, gotSize, gotColours, skip;
        std::getline(wantLines, wantSize);
        std::getline(wantLines, wantColours);
        ASSERT_TRUE(std::getline(lines, gotSize) && std::getline(lines, gotColours) && std::getline(lines, skip));
        // Cutting at the last space drops the mode: "20 12 RGB" and "20 12 P" both become "20 12".
        EXPECT_EQ(gotSize.substr(0, gotSize.rfind(' ')), wantSize.substr(0, wantSize.rfind(' ')));
        EXPECT_EQ(gotColours, wantColours);
    }
    EXPECT_EQ(frame, 3);
}

}  // namespace
}  // namespace tavok::testing
