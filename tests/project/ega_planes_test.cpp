/*
 * Compares AppendPlanes with a slow reference that builds every plane one pixel at a time. Both
 * get the same random bitmap, region and choice of planes, and their bytes must match exactly. The
 * sizes and offsets are chosen to hit whole runs, leftovers and regions that do not start at the
 * left edge.
 */
#include "project/ega_planes.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tavok {
namespace {

using Bytes = std::vector<uint8_t>;

// The planes pixel by pixel, as the layout describes them.
Bytes SimplePlanes(const TBitmap& bm, int left, int top, int width, int height, TPlanes planes) {
    // One test per plane, in output order: the mask comes first when it is wanted, then colour
    // bits 0 to 3.
    std::vector<bool (*)(uint8_t)> bitOf;
    if (planes != TPlanes::Colors) bitOf.push_back([](uint8_t v) { return v > 15; });
    if (planes != TPlanes::Mask) {
        bitOf.push_back([](uint8_t v) { return (v & 1) != 0; });
        bitOf.push_back([](uint8_t v) { return (v & 2) != 0; });
        bitOf.push_back([](uint8_t v) { return (v & 4) != 0; });
        bitOf.push_back([](uint8_t v) { return (v & 8) != 0; });
    }
    Bytes out;
    for (auto bit : bitOf) {
        for (int y = 0; y < height; ++y) {
            // Each row starts a new byte, so a width of 9 takes two bytes, with seven zero bits at
            // the end.
            for (int x = 0; x < width; x += 8) {
                uint8_t byte = 0;
                // The leftmost pixel goes into the top bit. Stopping at width keeps pixels right
                // of the region out of the padding.
                for (int k = 0; k < 8 && x + k < width; ++k)
                    if (bit(bm.At(left + x + k, top + y))) byte |= uint8_t(0x80 >> k);
                out.push_back(byte);
            }
        }
    }
    return out;
}

// Widths around the 8- and 16-pixel runs the conversion takes at once, in bitmaps of random
// pixels, whole and as a region inside a larger bitmap, appended after bytes already there.
TEST(EgaPlanes, EqualThePixelByPixelPlanes) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(2024);
    const int widths[] = {1, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 47, 48, 56, 64, 72, 100, 320};
    const TPlanes kinds[] = {TPlanes::Mask, TPlanes::Colors, TPlanes::MaskAndColors};
    // Up to 255, values also have bits above the fifth: 32 must set the mask though its colour
    // bits are 0.
    for (int maxValue : {31, 255}) {
        for (int width : widths) {
            for (int height : {1, 3, 16}) {
                TBitmap bm;
                // The extra 11 columns and 2 rows let the region at (11, 2) end exactly in the
                // last corner.
                bm.Init(width + 11, height + 2);
                for (uint8_t& p : bm.fPixels) p = uint8_t(random() % (maxValue + 1));
                for (TPlanes planes : kinds) {
                    for (auto [left, top] : {std::pair{0, 0}, std::pair{11, 2}, std::pair{3, 1}}) {
                        const Bytes expected = SimplePlanes(bm, left, top, width, height, planes);
                        Bytes out = {0xAB, 0xCD};
                        AppendPlanes(out, bm, left, top, width, height, planes);
                        ASSERT_EQ(out.size(), expected.size() + 2);
                        EXPECT_EQ(Bytes(out.begin() + 2, out.end()), expected)
                            << "width " << width << " height " << height << " at " << left << "," << top
                            << " planes " << int(planes) << " values up to " << maxValue;
                        EXPECT_EQ(out[0], 0xAB);
                        EXPECT_EQ(out[1], 0xCD);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace tavok
