/*
 * Checks how a sprite reports its size, crops itself to its content and draws itself beside its
 * hitbox, then the pass that crops a whole list, and a stream that swallows its input. Tests paint
 * a small bitmap, wrap it with SpriteOf and compare the results with numbers worked out by hand.
 * Pixel values below 16 are opaque colours, 16 is transparent, and 17 to 31 are masked pixels with
 * a hidden colour. Offsets and hitbox edges count sixteenths of a pixel. The list pass is also
 * checked through the log, read back from a marker line.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "entries_log.h"
#include "project/null_stream.h"
#include "project/sprite.h"

namespace tavok {
namespace {

TBitmapPtr Filled(int width, int height, uint8_t value) {
    return CreateBitmap(width, height, nullptr, value);
}

// Offsets and hitbox stay at their defaults, which the tests take as 0. The sprite shares the
// bitmap with the caller's pointer, so a test can still compare against the image after Optimize
// has put a crop in its place.
TSpritePtr SpriteOf(TBitmapPtr bm, int shifts = 1) {
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = std::move(bm);
    sprite->shifts = shifts;
    return sprite;
}

TEST(SpriteSize, CountsPlanesShiftedCopiesAndHeaderRoundedTo16) {
    struct Case {
        int width, height, shifts, size;
    };
    // 16x16 takes 2 bytes x 16 rows x 5 planes = 160, which becomes 192 with header and rounding.
    // A shifted copy is one byte wider, 3 x 16 x 5 = 240, so two copies give 192 + 240 = 432 and
    // four give 192 + 3 x 240 = 912. A shift count of 3 is sized like 1.
    for (Case c : {Case{16, 16, 1, 192}, Case{16, 16, 2, 432}, Case{16, 16, 4, 912},
                   Case{24, 32, 4, 2432}, Case{16, 16, 3, 192}, Case{8, 1, 0, 32}}) {
        EXPECT_EQ(SpriteOf(Filled(c.width, c.height, 0), c.shifts)->GetSize(), c.size)
            << c.width << "x" << c.height << " shifts " << c.shifts;
    }
    EXPECT_EQ(TSprite().GetSize(), 0);
}

struct OptimizeCase {
    const char* name;
    int width, height, shifts;
    bool full;
    int fromX, toX, fromY, toY;  // opaque content, inclusive; fromX < 0: none
    int gain, left, top, newWidth, newHeight;
};

TEST(SpriteOptimize, CropsToContentAlignedToShiftStepUnlessFull) {
    // The gain counts one unshifted copy of five planes: 32x16 holds 4 x 16 x 5 = 320 bytes and an
    // 8x4 crop 20, so 300. Without full, the left edge goes down to a multiple of 8 / shifts: 13
    // becomes 12 with four shifts. With full it stays at 13, unless eight columns from there would
    // pass the right edge, as 27 does in a 32-pixel image, which gives 24.
    const OptimizeCase cases[] = {
        {"transparent", 32, 16, 1, false, -1, 0, 0, 0, 315, 0, 0, 8, 1},
        {"shift step 2", 32, 16, 4, false, 13, 18, 2, 5, 300, 12, 2, 8, 4},
        {"full", 32, 16, 4, true, 13, 18, 2, 5, 300, 13, 2, 8, 4},
        {"ends at right edge", 32, 16, 1, true, 27, 30, 0, 15, 240, 24, 0, 8, 16},
        {"byte step", 32, 4, 1, false, 9, 9, 1, 1, 75, 8, 1, 8, 1},
        {"wide content", 32, 4, 2, false, 3, 20, 0, 3, 20, 0, 0, 24, 4},
    };
    for (const OptimizeCase& c : cases) {
        TBitmapPtr bm = Filled(c.width, c.height, 16);
        // Each column gets its own colour among its neighbours, so a crop taken a few columns off
        // fails the pixel comparison below.
        if (c.fromX >= 0)
            for (int y = c.fromY; y <= c.toY; ++y)
                for (int x = c.fromX; x <= c.toX; ++x) bm->At(x, y) = uint8_t(x % 16);
        TSpritePtr sprite = SpriteOf(bm, c.shifts);
        sprite->xoff = -32;
        sprite->yoff = 48;
        sprite->xl = 1;
        sprite->xh = 2;
        EXPECT_EQ(sprite->Optimize(c.full), c.gain) << c.name;
        ASSERT_EQ(sprite->bm->fWidth, c.newWidth) << c.name;
        ASSERT_EQ(sprite->bm->fHeight, c.newHeight) << c.name;
        // The crop must stay where it was on screen, so the offset grows by 16 for each column
        // removed on the left; the hitbox does not move.
        EXPECT_EQ(sprite->xoff, -32 + 16 * c.left) << c.name;
        EXPECT_EQ(sprite->yoff, 48 + 16 * c.top) << c.name;
        EXPECT_EQ(sprite->xl, 1) << c.name;
        EXPECT_EQ(sprite->xh, 2) << c.name;
        for (int y = 0; y < c.newHeight; ++y)
            for (int x = 0; x < c.newWidth; ++x)
                ASSERT_EQ(sprite->bm->At(x, y), bm->At(c.left + x, c.top + y)) << c.name;
        EXPECT_NE(sprite->bm->fColorTable, bm->fColorTable) << c.name << ": the crop has its own table";
    }
}

TEST(SpriteOptimize, MaskedPixelsCountAsContent) {
    TBitmapPtr bm = Filled(16, 4, 16);
    bm->At(12, 3) = 17;
    TSpritePtr sprite = SpriteOf(bm);
    // The image shrinks from 2 x 4 x 5 = 40 bytes to the smallest crop, 8x1 with 5 bytes.
    EXPECT_EQ(sprite->Optimize(false), 35);
    EXPECT_EQ(sprite->bm->fWidth, 8);
    EXPECT_EQ(sprite->bm->At(4, 0), 17);
    EXPECT_EQ(sprite->xoff, 8 * 16);
    EXPECT_EQ(sprite->yoff, 3 * 16);

    // Offsets at the top of the int range wrap around it, as the sprite text reader's do.
    TBitmapPtr edge = Filled(16, 2, 16);
    // Eight columns starting at 9 would not fit in 16, so the crop starts at 8, and INT32_MAX + 8
    // x 16 wraps to INT32_MIN + 127.
    edge->At(9, 1) = 5;
    TSpritePtr far = SpriteOf(edge);
    far->xoff = far->yoff = INT32_MAX;
    EXPECT_GT(far->Optimize(true), 0);
    EXPECT_EQ(far->xoff, INT32_MIN + 8 * 16 - 1);
    EXPECT_EQ(far->yoff, INT32_MIN + 16 - 1);
}

TEST(SpriteOptimize, NothingToGainLeavesSpriteAlone) {
    // 8x1 is the smallest crop there is, so nothing is gained and the sprite must keep the very
    // same bitmap object.
    TBitmapPtr bm = Filled(8, 1, 3);
    TSpritePtr sprite = SpriteOf(bm);
    EXPECT_EQ(sprite->Optimize(true), 0);
    EXPECT_EQ(sprite->bm, bm);
    TBitmapPtr empty = Filled(0, 0, 0);
    sprite->bm = empty;
    // An empty image would grow to the 5 bytes of an 8x1 crop; the negative gain is returned but
    // not applied.
    EXPECT_LT(sprite->Optimize(false), 0);
    EXPECT_EQ(sprite->bm, empty);
    EXPECT_EQ(TSprite().Optimize(false), 0);
}

// The hitbox part of a layout (its last 8 columns) as text, one line per row: "#" for 12,
// "." for 8.
std::string HitboxPart(const TBitmap& layout, int fromX) {
    std::string text;
    for (int y = 0; y < layout.fHeight; ++y) {
        for (int x = fromX; x < fromX + 8; ++x) {
            uint8_t v = layout.At(x, y);
            // Any other value becomes "?", which matches no expected text and so fails the test.
            text += v == 12 ? '#' : v == 8 ? '.' : '?';
        }
        text += '\n';
    }
    return text;
}

TEST(SpriteLayouts, DrovakPutsImageBesideHitboxInPixels) {
    TBitmapPtr bm = Filled(8, 3, 16);
    bm->At(0, 0) = 21;
    bm->At(1, 0) = 4;
    TSpritePtr sprite = SpriteOf(bm);
    sprite->xoff = 32;
    sprite->yoff = -16;
    // Both hitbox edges are inclusive: columns 0 to 4 give five marks in a row.
    sprite->xl = 16;   // left of the image: clipped to its first column
    sprite->xh = 100;  // (100 - 32) / 16 = 4
    sprite->yl = -16;
    sprite->yh = 0;    // rows 0 and 1
    TBitmapPtr layout = sprite->GetDrovakBitmap();
    ASSERT_EQ(layout->fWidth, 16);
    ASSERT_EQ(layout->fHeight, 3);
    EXPECT_EQ(layout->fColorTable, bm->fColorTable);
    EXPECT_EQ(layout->At(0, 0), 21);
    EXPECT_EQ(layout->At(1, 0), 4);
    EXPECT_EQ(layout->At(2, 0), 16);
    EXPECT_EQ(HitboxPart(*layout, 8), "#####...\n#####...\n........\n");
}

TEST(SpriteLayouts, HitboxOutsideTheImageDrawsNothing) {
    // With no offset, -400 lies 25 columns left of the image and 200 is column 12, past its last
    // column 7.
    for (int xl : {-400, 200}) {
        TSpritePtr sprite = SpriteOf(Filled(8, 2, 0));
        sprite->xl = xl;
        sprite->xh = xl + 40;
        sprite->yh = 16;
        EXPECT_EQ(HitboxPart(*sprite->GetDrovakBitmap(), 8), "........\n........\n") << xl;
    }
    TSpritePtr below = SpriteOf(Filled(8, 2, 0));
    below->yl = 64;
    below->yh = 80;
    // The width covers the whole image, so only the rows, 4 and 5 of a two-row image, keep this
    // hitbox out.
    below->xh = 1000;
    EXPECT_EQ(HitboxPart(*below->GetDrovakBitmap(), 8), "........\n........\n");
    // Values at the ends of the int range (a document may hold them, though no file gives them): their distance
    // is far right of and below the image, not the wrapped -1.
    TSpritePtr far = SpriteOf(Filled(8, 2, 0));
    // In 32 bits the distance would be -1, and -1 / 16 truncates to 0, which would mark the first
    // pixel.
    far->xoff = far->yoff = INT32_MIN;
    far->xl = far->xh = far->yl = far->yh = INT32_MAX;
    EXPECT_EQ(HitboxPart(*far->GetDrovakBitmap(), 8), "........\n........\n");
    EXPECT_EQ(TSprite().GetDrovakBitmap(), nullptr);
    EXPECT_EQ(TSprite().GetTarquilBitmap(), nullptr);
}

TEST(SpriteLayouts, TarquilSplitsMaskedPixelsIntoColourAndMask) {
    TBitmapPtr bm = Filled(8, 2, 16);
    bm->At(0, 0) = 3;
    bm->At(1, 0) = 19;
    bm->At(2, 1) = 0;
    TSpritePtr sprite = SpriteOf(bm);
    // The layout is three 8-pixel parts: colour, mask (15 where masked, 0 where opaque) and
    // hitbox. Here 320 / 16 = 20 is cut to column 7, and yl = yh selects row 1 alone.
    sprite->xh = 16 * 20;  // past the right edge: limited to the layout
    sprite->yl = 16;
    sprite->yh = 16;
    TBitmapPtr layout = sprite->GetTarquilBitmap();
    ASSERT_EQ(layout->fWidth, 24);
    EXPECT_EQ(layout->fColorTable, bm->fColorTable);
    EXPECT_EQ(layout->At(0, 0), 3);
    EXPECT_EQ(layout->At(8, 0), 0);
    EXPECT_EQ(layout->At(1, 0), 3);
    EXPECT_EQ(layout->At(9, 0), 15);
    EXPECT_EQ(layout->At(3, 0), 0);
    EXPECT_EQ(layout->At(11, 0), 15);
    EXPECT_EQ(layout->At(2, 1), 0);
    EXPECT_EQ(layout->At(10, 1), 0);
    EXPECT_EQ(HitboxPart(*layout, 16), "........\n########\n");
    EXPECT_EQ(bm->At(1, 0), 19) << "the sprite's own image is untouched";
}

TEST(SpriteOptimizeAll, SkipsProtectedSpritesAndLogsEveryGain) {
    TBitmapPtr transparent = Filled(32, 16, 16);
    // One sprite per outcome: a gain, no gain, a null entry and a protected one. Entry 3 would
    // gain another 315 if it were not skipped.
    std::vector<TSpritePtr> sprites = {SpriteOf(transparent), SpriteOf(Filled(8, 1, 0)), nullptr,
                                       SpriteOf(Filled(32, 16, 16))};
    sprites[3]->protected_ = 1;
    std::vector<int> visited;
    // The marker lets LogSince ignore lines that earlier tests wrote to the same log.
    LogLine("OptimizeSprites test starts here");
    TSpriteOptimizationResult result =
        OptimizeSprites(sprites, false, [&](int index) { visited.push_back(index); });
    EXPECT_EQ(result.gained, 315);
    EXPECT_EQ(result.modified, 1);
    // The callback also runs for sprite 1, which gains nothing, but not for the null or protected
    // entry; the log's total of 4 counts them all.
    EXPECT_EQ(visited, (std::vector<int>{0, 1}));
    EXPECT_EQ(sprites[3]->bm->fWidth, 32);
    std::string log = testing::LogSince("OptimizeSprites test starts here");
    EXPECT_NE(log.find("Sprite optimization started. 4 sprites total\n"
                       "  Sprite 0 optimized. Gained 315 byte(s).\n"
                       "Sprite optimization finished. 315 byte(s) gained, 1 sprite(s) modifed.\n"),
              std::string::npos)
        << log;
}

TEST(NullStream, AcceptsEveryWrite) {
    TNullStream stream;
    stream.WriteInt(0x12345678);
    stream.WriteString(std::string(100000, 'x'));
    char block[16] = {};
    EXPECT_EQ(stream.Write(block, sizeof block), int64_t(sizeof block));
    EXPECT_EQ(stream.Read(block, sizeof block), 0);
}

}  // namespace
}  // namespace tavok
