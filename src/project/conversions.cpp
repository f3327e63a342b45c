#include "project/conversions.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "archive/graphics_info.h"
#include "platform/message.h"

namespace tavok {

namespace {

constexpr int kTerminatorEnd = 0xFFFF;
constexpr int kLongestRun = 0xFFFE;
constexpr int64_t kMaxTerminatorBytes = 65535;
constexpr int kMaxTerminatorSide = 65535;
// Far more than any game's TERMINATOR picture; keeps a damaged header from asking for gigabytes.
// The encoder refuses larger pictures, so that every chunk it writes reads back.
constexpr int64_t kMaxTerminatorPixels = int64_t(1) << 24;

const char kTerminatorBitmapTooLarge[] = "Terminator bitmap is too large!";
const char kTerminatorChunkTooLarge[] = "Terminator chunk is too large!";
const char kTerminatorChunkDamaged[] = "Terminator chunk is damaged!";

// True when every pixel in columns [fromX, toX) holds one of the two values.
bool ColumnsHoldOnly(const TBitmap& bitmap, int fromX, int toX, uint8_t a, uint8_t b) {
    for (int y = 0; y < bitmap.fHeight; ++y) {
        for (int x = fromX; x < toX; ++x) {
            uint8_t value = bitmap.At(x, y);
            if (value != a && value != b) return false;
        }
    }
    return true;
}

// Whether any pixel of the columns fromX to toX holds value.
bool ColumnsHold(const TBitmap& bitmap, int fromX, int toX, uint8_t value) {
    for (int y = 0; y < bitmap.fHeight; ++y) {
        const uint8_t* row = bitmap.fPixels.data() + size_t(y) * bitmap.fWidth;
        if (std::find(row + fromX, row + toX, value) != row + toX) return true;
    }
    return false;
}

// The left part of bitmap, partWidth wide, with every pixel whose partner maskOffset columns to
// the right is not 0 made transparent over its colour.
TBitmapPtr MaskFromPartner(const TBitmap& bitmap, int partWidth, int maskOffset) {
    TBitmapPtr result = bitmap.Crop(0, 0, partWidth, bitmap.fHeight);
    for (int y = 0; y < bitmap.fHeight; ++y)
        for (int x = 0; x < partWidth; ++x)
            if (bitmap.At(x + maskOffset, y) != 0) result->At(x, y) |= 16;
    ExtendPaletteTo32(*result->fColorTable);
    return result;
}

// Width of a glyph cell: one more than its rightmost column holding a pixel of value 0 or 15.
int GlyphWidth(const TBitmap& sheet, int cellX, int cellY, int cellW, int cellH) {
    for (int k = cellW - 1; k >= 0; --k)
        for (int y = cellY; y < cellY + cellH; ++y) {
            uint8_t value = sheet.At(cellX + k, y);
            if (value == 0 || value == 15) return k + 1;
        }
    return 0;
}

// Writes a TERMINATOR chunk, or only counts its bytes: counting knows no limit.
class TTerminatorWriter {
public:
    explicit TTerminatorWriter(bool counting = false) : fCounting(counting) {}
    void Short(int value) {
        fSize += 2;
        if (fCounting) return;
        if (fSize > kMaxTerminatorBytes) throw Message(kTerminatorChunkTooLarge);
        fBytes.push_back(uint8_t(value & 0xFF));
        fBytes.push_back(uint8_t((value >> 8) & 0xFF));
    }
    // A run longer than the longest storable one goes out in pieces joined by empty runs of
    // the other colour.
    void Run(int length) {
        while (length > kLongestRun) {
            Short(kLongestRun);
            Short(0);
            length -= kLongestRun;
        }
        Short(length);
    }
    void Row(const TBitmap& bitmap, int y) {
        int x = 0;
        int colour = 0;
        while (true) {
            int start = x;
            while (x < bitmap.fWidth && (bitmap.At(x, y) != 0 ? 1 : 0) == colour) ++x;
            Run(x - start);
            if (x >= bitmap.fWidth) break;
            colour ^= 1;
        }
        Short(kTerminatorEnd);
    }
    void PutShort(size_t at, int value) {
        if (fCounting) return;
        fBytes[at] = uint8_t(value & 0xFF);
        fBytes[at + 1] = uint8_t((value >> 8) & 0xFF);
    }
    int64_t Size() const { return fSize; }
    std::vector<uint8_t> Take() { return std::move(fBytes); }

private:
    bool fCounting;
    int64_t fSize = 0;
    std::vector<uint8_t> fBytes;
};

// Height, width, the row offsets, then each row's runs.
void WriteTerminator(TTerminatorWriter& writer, const TBitmap& bitmap) {
    writer.Short(bitmap.fHeight);
    writer.Short(bitmap.fWidth);
    for (int y = 0; y < bitmap.fHeight; ++y) writer.Short(0);
    for (int y = 0; y < bitmap.fHeight; ++y) {
        writer.PutShort(4 + 2 * size_t(y), int(writer.Size() & 0xFFFF));
        writer.Row(bitmap, y);
    }
}

// Whether the decoder reads a picture of that size: a chunk's width and height are 16 bits, and
// the decoder refuses more pixels than kMaxTerminatorPixels.
bool IsTerminatorSize(int64_t width, int64_t height) {
    return width <= kMaxTerminatorSide && height <= kMaxTerminatorSide && width * height <= kMaxTerminatorPixels;
}

class TTerminatorReader {
public:
    explicit TTerminatorReader(const std::vector<uint8_t>& data) : fData(data) {}
    int Short(size_t at) const {
        if (at + 2 > fData.size()) throw Message(kTerminatorChunkDamaged);
        return fData[at] | (fData[at + 1] << 8);
    }
    // Fills one row from the run list at offset; runs past the row's end are dropped.
    void Row(size_t offset, uint8_t* row, int width) const {
        int x = 0;
        uint8_t colour = 0;
        for (size_t at = offset;; at += 2) {
            int run = Short(at);
            if (run == kTerminatorEnd) return;
            int count = std::min(run, width - x);
            if (count > 0) std::memset(row + x, colour, size_t(count));
            x += count;
            colour ^= 1;
        }
    }

private:
    const std::vector<uint8_t>& fData;
};

}  // namespace

void ExtendPaletteTo32(TPalette& palette) {
    if (palette.size() >= 32) return;
    palette.resize(32, 0);
    for (int i = 16; i < 32; ++i) palette[i] = palette[i - 16] & 0xFFFFFF;
}

TFontPtr BitmapToFont(const TBitmapPtr& bitmap) {
    if (!bitmap || bitmap->fWidth % 16 != 0 || bitmap->fHeight % 16 != 0) return nullptr;
    int cellW = bitmap->fWidth / 16;
    int cellH = bitmap->fHeight / 16;
    auto font = std::make_shared<TFont>();
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            int width = GlyphWidth(*bitmap, c * cellW, r * cellH, cellW, cellH);
            font->glyphs[16 * r + c] = bitmap->Crop(c * cellW, r * cellH, width, cellH);
        }
    }
    return font;
}

TExternPtr BitmapToTerminator(const TBitmapPtr& bitmap) {
    if (!bitmap) return nullptr;
    if (!IsTerminatorSize(bitmap->fWidth, bitmap->fHeight)) throw Message(kTerminatorBitmapTooLarge);
    TTerminatorWriter writer;
    WriteTerminator(writer, *bitmap);
    auto terminator = std::make_shared<TExtern>();
    terminator->kind = EXTERN_TERMINATOR;
    terminator->data = writer.Take();
    return terminator;
}

std::string TerminatorRefusal(const TBitmap& bitmap) {
    if (bitmap.fWidth > kMaxTerminatorSide || bitmap.fHeight > kMaxTerminatorSide)
        return "a TERMINATOR chunk holds at most " + std::to_string(kMaxTerminatorSide) + " pixels a side";
    if (!IsTerminatorSize(bitmap.fWidth, bitmap.fHeight))
        return "a TERMINATOR chunk holds at most " + std::to_string(kMaxTerminatorPixels) + " pixels";
    TTerminatorWriter counter(true);
    WriteTerminator(counter, bitmap);
    if (counter.Size() > kMaxTerminatorBytes)
        return "as a TERMINATOR chunk it would take " + std::to_string(counter.Size()) + " bytes, more than the " +
               std::to_string(kMaxTerminatorBytes) + " a chunk can hold";
    return "";
}

TBitmapPtr TerminatorToBitmap(const TExternPtr& terminator) {
    if (!terminator) return nullptr;
    TTerminatorReader reader(terminator->data);
    int height = reader.Short(0);
    int width = reader.Short(2);
    std::vector<size_t> rowOffsets(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) rowOffsets[y] = size_t(reader.Short(4 + 2 * size_t(y)));
    for (size_t offset : rowOffsets) reader.Short(offset);
    if (!IsTerminatorSize(width, height)) throw Message(kTerminatorChunkDamaged);

    auto palette = std::make_shared<TPalette>(TPalette{0xFF000000u, 0xFFFFFFFFu});
    TBitmapPtr bitmap = CreateBitmap(width, height, palette, 0);
    // Each row starts at its own first pixel, so a short row cannot shift the rows below it.
    for (int y = 0; y < height; ++y)
        reader.Row(rowOffsets[y], bitmap->fPixels.data() + size_t(y) * width, width);
    return bitmap;
}

int64_t TileCount(const TBitmap& set, int side) {
    return int64_t(set.fWidth / side) * (set.fHeight / side);
}

std::string TileSetRefusal(const TBitmap& set, int side) {
    // The layout counts the tiles of every set in a field of this type.
    constexpr int64_t kMaxTiles = std::numeric_limits<decltype(TGraphicsInfo::Tile16Count)>::max();
    static_assert(std::is_same_v<decltype(TGraphicsInfo::Tile8Count), decltype(TGraphicsInfo::Tile16Count)>);
    const int64_t tiles = TileCount(set, side);
    if (tiles <= kMaxTiles) return "";
    const std::string tile = std::to_string(side) + " x " + std::to_string(side);
    return "its " + std::to_string(tiles) + " tiles of " + tile + " are more than the " + std::to_string(kMaxTiles) +
           " a tile set can count";
}

bool IsTarquilSpriteLayout(const TBitmapPtr& bitmap) {
    if (!bitmap || bitmap->fWidth % 24 != 0) return false;
    int third = bitmap->fWidth / 3;
    return ColumnsHoldOnly(*bitmap, third, 2 * third, 0, 15) &&
           ColumnsHoldOnly(*bitmap, 2 * third, bitmap->fWidth, 8, 12);
}

bool IsDrovakSpriteLayout(const TBitmapPtr& bitmap) {
    if (!bitmap || bitmap->fWidth % 16 != 0) return false;
    return ColumnsHoldOnly(*bitmap, bitmap->fWidth / 2, bitmap->fWidth, 8, 12);
}

TBitmapPtr SpriteLayoutToMasked(const TBitmapPtr& bitmap) {
    if (IsTarquilSpriteLayout(bitmap)) {
        int third = bitmap->fWidth / 3;
        return MaskFromPartner(*bitmap, third, third);
    }
    if (IsDrovakSpriteLayout(bitmap)) return bitmap->Crop(0, 0, bitmap->fWidth / 2, bitmap->fHeight);
    return bitmap;
}

// The mask half must show at least one transparent pixel: a picture whose right half is merely
// black is a picture, and taking that half for its mask would drop it.
bool IsImageMaskLayout(const TBitmapPtr& bitmap) {
    if (!bitmap || bitmap->fWidth % 2 != 0) return false;
    const int half = bitmap->fWidth / 2;
    return ColumnsHoldOnly(*bitmap, half, bitmap->fWidth, 0, 15) &&
           (bitmap->fWidth == 0 || ColumnsHold(*bitmap, half, bitmap->fWidth, 15));
}

TBitmapPtr ImageMaskToMasked(const TBitmapPtr& bitmap) {
    if (!IsImageMaskLayout(bitmap)) return bitmap;
    int half = bitmap->fWidth / 2;
    return MaskFromPartner(*bitmap, half, half);
}

}  // namespace tavok
