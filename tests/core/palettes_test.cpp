/*
 * Checks the 32-bit colour arrays of the default palettes and the masked ones built from them. A
 * masked palette repeats its colours in 2^bits blocks: the first is opaque, and the later ones
 * have zero alpha and are blended halfway to the mask colour.
 */
#include "core/palettes.h"

#include <gtest/gtest.h>

namespace tavok {
namespace {

TEST(PalettesTest, DefaultPalettes) {
    auto ega = DefaultEGAPalette();
    ASSERT_EQ(ega->size(), 16u);
    EXPECT_EQ((*ega)[6], 0xFFAA5500u);
    EXPECT_EQ((*ega)[9], 0xFF5555FFu);
    EXPECT_EQ(*DefaultCGAPalette(), (TPalette{0xFF000000, 0xFF55FFFF, 0xFFFF55FF, 0xFFFFFFFF}));
    auto vga = DefaultVGAPalette();
    ASSERT_EQ(vga->size(), 256u);
    EXPECT_EQ((*vga)[0], 0xFF000000u);
    EXPECT_EQ((*vga)[0x80], 0xFF808080u);
    // Compares the pointers, not the colours.
    EXPECT_NE(DefaultEGAPalette(), DefaultEGAPalette());  // each call a new array
}

TEST(PalettesTest, MaskedEGAPaletteBlendsTowardsWhite) {
    auto masked = MakeMaskedPalette(*DefaultEGAPalette(), 0xFFFFFF, 1);
    ASSERT_EQ(masked->size(), 32u);
    EXPECT_EQ((*masked)[0], 0xFF000000u);
    EXPECT_EQ((*masked)[16], 0x007F7F7Fu);
    // Entry 17 is colour 1 of block 1: blue 0xAA becomes (170 + 255) / 2 = 212, or 0xD4.
    EXPECT_EQ((*masked)[17], 0x007F7FD4u);
    EXPECT_EQ((*masked)[31], 0x00FFFFFFu);
}

TEST(PalettesTest, MaskedPaletteBlocks) {
    TPalette four{0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
    auto cga = MakeMaskedPalette(four, 0xFFFFFF, 2);
    ASSERT_EQ(cga->size(), 16u);
    // The blend stays at half in blocks 1 to 3.
    for (int k = 1; k < 4; ++k) EXPECT_EQ((*cga)[1 + 4 * k], 0x00AAFFFFu);
    EXPECT_EQ((*cga)[1], 0xFF55FFFFu);

    EXPECT_EQ(*MakeMaskedPalette(four, 0xFFFFFF, 0), (TPalette{0xFF000000, 0xFF55FFFF, 0xFFFF55FF, 0xFFFFFFFF}));
    EXPECT_EQ(MakeMaskedPalette(four, 0, 200)->size(), 4u * 128);  // bits beyond 7 act as 7
    EXPECT_TRUE(MakeMaskedPalette({}, 0, 3)->empty());
}

}  // namespace
}  // namespace tavok
