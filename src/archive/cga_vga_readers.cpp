/*
 * Turns the raw planes of CGA and VGA chunks into indexed bitmaps and supplies the sizes and
 * palettes that differ between the two formats. Each constructor sets the tile sizes and a default
 * palette, from which RawToBitmap later takes the bitmap's colours. RawToBitmap first makes sure
 * that all plane bytes are present, then reads the planes in stored order. The VGA reader derives
 * from the CGA one and inherits its PictureSize and SpriteSize.
 */
#include "archive/cga_vga_readers.h"

#include <climits>

#include "core/palettes.h"

namespace tavok {

// ---- CGA

TCGAGraphReader::TCGAGraphReader() {
    // At 2 bits per pixel an 8x8 tile takes 16 bytes, or 32 with its mask; the 16x16 and 32x32
    // pairs follow in the same way.
    SetTileSizes(16, 32, 64, 128, 256, 512, 4);
    palette = *DefaultCGAPalette();
}

std::string TCGAGraphReader::GetGraphLetter() { return "C"; }

TPalettePtr TCGAGraphReader::GetMaskedPalette(const TPalette& base) {
    return MakeMaskedPalette(*FirstEntries(base, 4), 0x00FFFFFF, 2);
}

int64_t TCGAGraphReader::PictureSize(int w, int h, bool masked) const { return int64_t(w) * h * (masked ? 2 : 1); }

int64_t TCGAGraphReader::SpriteSize(int w, int h) const { return 2 * int64_t(w) * h; }

// One plane of 2-bit pixels (the top two bits of a byte first), or a mask plane for bits 2 and 3
// followed by the colour plane.
TBitmapPtr TCGAGraphReader::RawToBitmap(TStream* stream, uint8_t flags, int widthBytes, int height,
                                        int64_t offset) {
    // The bitmap is four pixels wide per byte, so this bound keeps widthBytes * 4 within an int.
    if (!stream || widthBytes < 0 || widthBytes > INT_MAX / 4 || height < 0) return nullptr;
    const bool masked = flags & PLANES_MASKED;
    const bool dropMask = flags & PLANES_DROP_MASK;
    const size_t planeBytes = size_t(widthBytes) * size_t(height);
    SeekAndRequire(*stream, offset, int64_t(planeBytes) * (masked ? 2 : 1));
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->Init(widthBytes * 4, height);
    bitmap->fColorTable = FirstEntries(palette, 4);
    if (masked && !dropMask) bitmap->fColorTable = GetMaskedPalette(*bitmap->fColorTable);
    std::vector<uint8_t> plane(planeBytes);
    const int shifts[] = {masked ? 2 : 0, 0};
    for (int p = 0; p < (masked ? 2 : 1); ++p) {
        stream->ReadBytes(plane.data(), int64_t(planeBytes));
        // The mask is skipped only after it has been read, because the stream must move on to the
        // colour plane.
        if (p == 0 && masked && dropMask) continue;
        uint8_t* pixel = bitmap->fPixels.data();
        for (size_t j = 0; j < planeBytes; ++j, pixel += 4) {
            // Byte 0x1B gives the pixels 0, 1, 2, 3, or 0, 4, 8, 12 when it belongs to the mask.
            // ORing joins the planes: mask 3 with colour 1 makes index 13.
            for (int k = 0; k < 4; ++k) pixel[k] |= uint8_t(((plane[j] >> (6 - 2 * k)) & 3) << shifts[p]);
        }
    }
    return bitmap;
}

// ---- VGA

TVGAGraphReader::TVGAGraphReader() {
    SetTileSizes(64, 128, 256, 512, 1024, 2048, 1);
    palette = *DefaultVGAPalette();
}

std::string TVGAGraphReader::GetGraphLetter() { return "V"; }

TPalettePtr TVGAGraphReader::GetMaskedPalette(const TPalette& base) {
    TPalettePtr masked = FirstEntries(base, 256);
    // Entry 255 loses its top byte and keeps its colour; a shorter palette has no such entry and
    // stays unchanged.
    if (masked->size() == 256) (*masked)[255] &= 0x00FFFFFF;
    return masked;
}

// Four unchained planes: plane p holds the pixels p, p + 4, ... of every row; flags do nothing.
TBitmapPtr TVGAGraphReader::RawToBitmap(TStream* stream, uint8_t /*flags*/, int width, int height,
                                        int64_t offset) {
    if (!stream || width < 0 || height < 0) return nullptr;
    // Rows are padded to whole groups of four pixels: a width of 10 takes 3 bytes per plane. In
    // plane 2 these are the pixels 2, 6 and 10, and the width test below drops the last.
    const int rowBytes = (width + 3) / 4;
    const size_t planeBytes = size_t(rowBytes) * size_t(height);
    SeekAndRequire(*stream, offset, 4 * int64_t(planeBytes));
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->Init(width, height);
    bitmap->fColorTable = FirstEntries(palette, 256);
    std::vector<uint8_t> plane(planeBytes);
    for (int p = 0; p < 4; ++p) {
        stream->ReadBytes(plane.data(), int64_t(planeBytes));
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = plane.data() + size_t(y) * rowBytes;
            for (int i = 0, x = p; i < rowBytes; ++i, x += 4)
                if (x < width) bitmap->At(x, y) = row[i];
        }
    }
    return bitmap;
}

}  // namespace tavok
