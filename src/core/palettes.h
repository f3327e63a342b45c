#pragma once
#include <cstdint>

#include "core/bitmap.h"

namespace tavok {

TPalettePtr DefaultEGAPalette();
TPalettePtr DefaultCGAPalette();
TPalettePtr DefaultVGAPalette();
// (1 << bits) blocks as long as palette: the opaque colours, then blends with maskColour.
TPalettePtr MakeMaskedPalette(const TPalette& palette, uint32_t maskColour, uint8_t bits);

}  // namespace tavok
