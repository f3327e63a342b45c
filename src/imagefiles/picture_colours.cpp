/*
 * Brings a loaded picture to the 16 game colours, with 16 added where a pixel is transparent. A
 * picture whose short colour table differs from the palette is rebuilt pixel by pixel from its
 * real colours; any other keeps its values, and transparent ones are shifted in place.
 */
#include "imagefiles/picture_colours.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tavok {

namespace {

constexpr size_t kGameColours = 16;
constexpr uint8_t kHidden = 16;  // added to a colour: the pixel is transparent over it

bool IsTransparent(uint32_t colour) { return colour >> 24 < 0x80; }

// Alpha is left out, so the result runs from 0 to 765.
int ChannelDifference(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
}

// What each pixel value gets added is looked up once per picture rather than once per pixel, and
// the pixels are walked only when a colour is transparent at all.
void HideTransparentPixels(TBitmap& bitmap) {
    // Entries from 16 up stay 0, so a pixel already hidden is not shifted again: 3 becomes 19, and
    // 19 stays 19.
    std::array<uint8_t, 256> added{};
    bool any = false;
    for (size_t value = 0; value < kGameColours; ++value) {
        if (!IsTransparent(bitmap.ColorOf(int(value)))) continue;
        added[value] = kHidden;
        any = true;
    }
    if (!any) return;
    uint8_t* const pixels = bitmap.fPixels.data();
    const size_t count = bitmap.fPixels.size();
    for (size_t i = 0; i < count; ++i) pixels[i] = uint8_t(pixels[i] + added[pixels[i]]);
}

}  // namespace

int PaletteDifference(const TPalette& a, const TPalette& b, size_t entries) {
    auto entry = [](const TPalette& table, size_t i) { return i < table.size() ? table[i] : 0u; };
    int sum = 0;
    for (size_t i = 0; i < entries; ++i) sum += ChannelDifference(entry(a, i), entry(b, i));
    return sum;
}

bool HasColourTableOfItsOwn(const TBitmap& bitmap, const TPalette& palette) {
    if (!bitmap.fColorTable || bitmap.fColorTable->size() >= kGameColours) return false;
    const TPalette& table = *bitmap.fColorTable;
    // Only the entries the table has are compared. Black and white against a palette starting with
    // black and 0x000080 differ by 0 + 255 + 255 + 127 = 637, well over the limit.
    return PaletteDifference(table, palette, table.size()) >= kPaletteDifferenceLimit;
}

TMaskedBitmapPtr PixmapToGameBitmap(const TPixmapPtr& pixmap, const TPalette& palette) {
    TMaskedBitmapPtr bitmap = PixmapToBitmap(pixmap, palette);
    if (!bitmap) return nullptr;
    // Cut to 16 entries so that the nearest index is at most 15 and a hidden pixel at most 31.
    const TPalette colours(palette.begin(), palette.begin() + ptrdiff_t(std::min(palette.size(), kGameColours)));
    size_t i = 0;
    for (int y = 0; y < bitmap->fHeight; ++y)
        for (int x = 0; x < bitmap->fWidth; ++x, ++i)
            if (!bitmap->fMaskPixels[i]) bitmap->fPixels[i] = kHidden + NearestColorIndex(pixmap->ReadPixel(x, y), colours);
    return bitmap;
}

TMaskedBitmapPtr ConvertByColour(const TBitmap& bitmap, const TPalette& palette) {
    return PixmapToGameBitmap(bitmap.ToPixmap(1), palette);
}

TGamePicture InGameColours(const TBitmapPtr& bitmap, const TPalette& palette) {
    if (!bitmap) return {};
    if (HasColourTableOfItsOwn(*bitmap, palette)) return {ConvertByColour(*bitmap, palette), true};
    // This changes the caller's bitmap, and the result shares it; the converted case above returns
    // a new one.
    HideTransparentPixels(*bitmap);
    return {bitmap, false};
}

}  // namespace tavok
