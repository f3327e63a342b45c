#pragma once
#include "archive/graphics_reader.h"

namespace tavok {

// Reader of CGA archives: 2 bits per pixel, 4 colours.
class TCGAGraphReader : public TEGAGraphReader {
public:
    TCGAGraphReader();

    TPalettePtr GetMaskedPalette(const TPalette& base) override;
    std::string GetGraphLetter() override;
    TBitmapPtr RawToBitmap(TStream* stream, uint8_t flags, int widthBytes, int height,
                           int64_t offset) override;
    int64_t PictureSize(int w, int h, bool masked) const override;
    int64_t SpriteSize(int w, int h) const override;
};

// Reader of VGA archives: one byte per pixel in four unchained planes, 256 colours.
class TVGAGraphReader : public TCGAGraphReader {
public:
    TVGAGraphReader();

    TPalettePtr GetMaskedPalette(const TPalette& base) override;
    std::string GetGraphLetter() override;
    TBitmapPtr RawToBitmap(TStream* stream, uint8_t flags, int width, int height,
                           int64_t offset) override;
};

}  // namespace tavok
