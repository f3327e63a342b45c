/*
 * Builds the default colour tables and derives masked ones from a given palette. Entries are
 * 32-bit values with alpha in the top byte, then red, green and blue.
 */
#include "core/palettes.h"

#include <algorithm>

namespace tavok {

TPalettePtr DefaultEGAPalette() {
    return std::make_shared<TPalette>(TPalette{
        0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
        0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF});
}

TPalettePtr DefaultCGAPalette() {
    return std::make_shared<TPalette>(TPalette{0xFF000000, 0xFF55FFFF, 0xFFFF55FF, 0xFFFFFFFF});
}

TPalettePtr DefaultVGAPalette() {
    auto palette = NewPalette(256);
    // A grey ramp with equal channels: entry 128 is 0xFF808080.
    for (uint32_t i = 0; i < 256; ++i) (*palette)[i] = 0xFF000000u | i << 16 | i << 8 | i;
    return palette;
}

uint32_t BlendColours(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return result;
}

TPalettePtr MakeMaskedPalette(const TPalette& palette, uint32_t maskColour, uint8_t bits) {
    // Bits above 7 count as 7, so there are at most 128 blocks. A 16-colour palette with 2 bits
    // gives 4 blocks, 64 entries.
    size_t blocks = size_t(1) << std::min<int>(bits, 7);
    size_t n = palette.size();
    auto result = NewPalette(blocks * n);
    for (size_t i = 0; i < n; ++i) {
        (*result)[i] = palette[i] | 0xFF000000u;
        // Blocks after the first are identical.
        for (size_t k = 1; k < blocks; ++k) (*result)[i + k * n] = BlendColours(palette[i], maskColour);
    }
    return result;
}

}  // namespace tavok
