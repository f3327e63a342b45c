#pragma once
#include <cstdint>

#include "core/bitmap.h"

namespace tavok {

TPalettePtr DefaultEGAPalette();
TPalettePtr DefaultCGAPalette();
TPalettePtr DefaultVGAPalette();
// Halfway between two colours in red, green and blue (rounded down), alpha 0.
uint32_t BlendColours(uint32_t a, uint32_t b);
// (1 << bits) blocks as long as palette: the opaque colours, then blends with maskColour.
TPalettePtr MakeMaskedPalette(const TPalette& palette, uint32_t maskColour, uint8_t bits);

}  // namespace tavok
