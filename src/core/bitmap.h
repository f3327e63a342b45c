#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pixmap.h"
#include "platform/url.h"

namespace tavok {

using TPalette = std::vector<uint32_t>;
// Colour tables are shared between bitmaps: a change to an entry is seen by all that share it.
using TPalettePtr = std::shared_ptr<TPalette>;

TPalettePtr NewPalette(size_t entries = 256);

// An indexed bitmap: one byte per pixel (row by row, top row first) indexing fColorTable
// (0xAARRGGBB). A pixel value at or beyond the table's length reads as colour 0x00000000.
class TBitmap : public TUrlObject {
public:
    ~TBitmap() override = default;

    int fWidth = 0;
    int fHeight = 0;
    TPalettePtr fColorTable = std::make_shared<TPalette>();
    std::vector<uint8_t> fPixels;
    std::shared_ptr<TBitmap> fNextFrame;

    uint8_t& At(int x, int y) { return fPixels[size_t(y) * fWidth + x]; }
    uint8_t At(int x, int y) const { return fPixels[size_t(y) * fWidth + x]; }
    // The colour of a pixel value; 0 for a value beyond the table.
    uint32_t ColorOf(int value) const;
    // Whether fPixels holds fWidth x fHeight pixels; operations that walk the pixels by
    // position do nothing on a bitmap whose fields were left inconsistent.
    bool HasAllPixels() const;

    virtual void Init(int width, int height);
    std::shared_ptr<TBitmap> Crop(int x, int y, int width, int height) const;
    void Paste(const TBitmap* source, int srcX, int srcY, int width, int height, int dstX, int dstY,
               int limit = 256);
    std::shared_ptr<TBitmap> XFlip() const;
    std::shared_ptr<TBitmap> YFlip() const;
    virtual TPixmapPtr ToPixmap(uint8_t alpha) const;
    std::shared_ptr<class TMaskedBitmap> MaskColor(uint8_t index) const;
    void ReduceTo16Colors();
    void ReduceTo6BitColors();
    virtual std::shared_ptr<TBitmap> Clone() const;
    void RearrangeTiles(int tileWidth, int tileHeight, int tilesPerRow);
    void ApplyPalette(TPalettePtr palette);
    void ReplaceColor(uint8_t from, uint8_t to);
    bool PaletteIsEmpty() const;
};

using TBitmapPtr = std::shared_ptr<TBitmap>;

// A bitmap with one mask byte per pixel (1 = shown, 0 = transparent).
class TMaskedBitmap : public TBitmap {
public:
    std::vector<uint8_t> fMaskPixels;

    void Init(int width, int height) override;
    TPixmapPtr ToPixmap(uint8_t alpha) const override;
    std::shared_ptr<TBitmap> Clone() const override;
};

using TMaskedBitmapPtr = std::shared_ptr<TMaskedBitmap>;

// width x height pixels of value fill; the colour table is palette itself when it is not
// null or empty, else a new table of 256 zero entries.
TBitmapPtr CreateBitmap(int width, int height, TPalettePtr palette, uint8_t fill = 0);
// Nearest-colour conversion of a pixmap; null for a null pixmap.
TMaskedBitmapPtr PixmapToBitmap(const TPixmapPtr& pixmap, const TPalette& palette);
uint8_t NearestColorIndex(uint32_t colour, const TPalette& palette);

}  // namespace tavok
