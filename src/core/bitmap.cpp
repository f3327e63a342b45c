/*
 * Cuts, pastes, mirrors, retiles and recolours indexed bitmaps and converts them to and from
 * pixmaps. Pixels stay one-byte indices until ToPixmap looks them up through ColorOf;
 * PixmapToBitmap goes the other way by searching for the nearest palette entry. Crop and both
 * flips are built on Paste, which does their clipping. Colour tables are shared pointers, so a
 * method may edit the shared table in place, swap in another or copy it for its result, and a
 * change must keep to that choice. The public fields can disagree, so code that walks pixels by
 * position relies on HasAllPixels.
 */
#include "core/bitmap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace tavok {

namespace {

int NonNegative(int value) { return std::max(value, 0); }

// Widens before multiplying, so large sides do not overflow int; a negative side counts as 0.
size_t PixelCount(int width, int height) { return size_t(NonNegative(width)) * size_t(NonNegative(height)); }

int ByteOf(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

int RgbDistance(uint32_t a, uint32_t b) {
    return std::abs(ByteOf(a, 16) - ByteOf(b, 16)) + std::abs(ByteOf(a, 8) - ByteOf(b, 8)) +
           std::abs(ByteOf(a, 0) - ByteOf(b, 0));
}

int AlphaDistance(uint32_t a, uint32_t b) { return std::abs(ByteOf(a, 24) - ByteOf(b, 24)); }

// The first palette entry nearer than 1000 with the smallest distance; an exact match ends the
// search at once. Index 0 when none qualifies.
template <typename Distance>
uint8_t NearestIndex(uint32_t colour, const TPalette& palette, Distance distance) {
    // RgbDistance is at most 3 * 255 = 765, so with it the first entry always qualifies.
    int best = 1000;
    uint8_t index = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        int d = distance(colour, palette[i]);
        if (d < best) {
            best = d;
            index = uint8_t(i);
            if (d == 0) break;
        }
    }
    return index;
}

// Nearest entry of palette to colour, alpha weighted 1024 times, first of equals.
uint8_t NearestIndexWithAlpha(uint32_t colour, const TPalette& palette) {
    // The largest possible distance is 255 * 1024 + 765 = 261885, below this start value of
    // 262143, so index 0 by default is left only to an empty palette. As 765 is less than 1024,
    // one step of alpha outweighs any difference in colour.
    int best = 0x3FFFF;
    uint8_t index = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        int d = AlphaDistance(colour, palette[i]) * 1024 + RgbDistance(colour, palette[i]);
        if (d < best) {
            best = d;
            index = uint8_t(i);
        }
    }
    return index;
}

// Copies this bitmap's chain frame by frame, each copy sharing its frame's colour table and
// mirrored by mirrorFrame(copy, frame).
template <typename Mirror>
TBitmapPtr MirrorChain(const TBitmap& first, Mirror mirrorFrame) {
    // The chain must end in a null fNextFrame, or the walk would not stop. A frame that lacks
    // pixels gives a copy filled with 0, because Paste refuses it.
    TBitmapPtr head;
    TBitmap* tail = nullptr;
    for (const TBitmap* frame = &first; frame; frame = frame->fNextFrame.get()) {
        TBitmapPtr copy = CreateBitmap(frame->fWidth, frame->fHeight, frame->fColorTable, 0);
        mirrorFrame(*copy, *frame);
        if (tail)
            tail->fNextFrame = copy;
        else
            head = copy;
        tail = copy.get();
    }
    return head;
}

// Writes the pixel values of every row as the pixmap's bytes (R, G, B and, for Bytes 4, A),
// each value's bytes looked up once.
template <size_t Bytes>
void WriteColourRows(const TBitmap& bitmap, TPixmap& pixmap) {
    // All 256 byte values get an entry, so a pixel beyond the colour table needs no check in the
    // row loop: ColorOf has already made it 0.
    std::array<std::array<uint8_t, Bytes>, 256> colours;
    for (int value = 0; value < 256; ++value) {
        const uint32_t argb = bitmap.ColorOf(value);
        const uint8_t bytes[4] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
        std::memcpy(colours[size_t(value)].data(), bytes, Bytes);
    }
    for (int y = 0; y < bitmap.fHeight; ++y) {
        const uint8_t* in = &bitmap.fPixels[size_t(y) * bitmap.fWidth];
        uint8_t* out = pixmap.PixelPtr(0, y);
        for (int x = 0; x < bitmap.fWidth; ++x, out += Bytes) std::memcpy(out, colours[in[x]].data(), Bytes);
    }
}

}  // namespace

TPalettePtr NewPalette(size_t entries) { return std::make_shared<TPalette>(entries, 0u); }

bool TBitmap::HasAllPixels() const { return fPixels.size() >= PixelCount(fWidth, fHeight); }

uint32_t TBitmap::ColorOf(int value) const {
    if (!fColorTable || value < 0 || size_t(value) >= fColorTable->size()) return 0;
    return (*fColorTable)[size_t(value)];
}

// Starts a new table instead of clearing the old one, which other bitmaps may share. fNextFrame is
// left as it was.
void TBitmap::Init(int width, int height) {
    fWidth = NonNegative(width);
    fHeight = NonNegative(height);
    fColorTable = NewPalette(256);
    fPixels.assign(PixelCount(fWidth, fHeight), 0);
}

// The result gets its own copy of the table. Parts of the rectangle outside this bitmap keep the
// value 0 from Init.
std::shared_ptr<TBitmap> TBitmap::Crop(int x, int y, int width, int height) const {
    auto result = std::make_shared<TBitmap>();
    result->Init(width, height);
    result->fColorTable = std::make_shared<TPalette>(fColorTable ? *fColorTable : TPalette());
    result->Paste(this, x, y, result->fWidth, result->fHeight, 0, 0, 256);
    return result;
}

// Copies only pixel values below limit, so 256 copies all of them, while 255 leaves the target
// untouched wherever the source holds 255. Values are copied as indices; the two colour tables are
// neither compared nor merged.
void TBitmap::Paste(const TBitmap* source, int srcX, int srcY, int width, int height, int dstX, int dstY,
                    int limit) {
    if (!source || !source->HasAllPixels() || !HasAllPixels()) return;
    // The walk of the rows and columns stops at the first one past either bitmap's far edge and
    // skips those before either near edge; that is the clipped rectangle below.
    auto first = [](int64_t src, int64_t dst) { return std::max<int64_t>({0, -src, -dst}); };
    auto end = [](int64_t count, int64_t src, int64_t srcSize, int64_t dst, int64_t dstSize) {
        return std::min<int64_t>({count, srcSize - src, dstSize - dst});
    };
    // For example, width 5 from srcX -2 in a source 8 wide to dstX 0 in a target 10 wide gives c0
    // = 2 and c1 = min(5, 10, 10) = 5: source columns 0 to 2 land in target columns 2 to 4. When
    // nothing overlaps, the end is not above the start and the loops do not run.
    int64_t r0 = first(srcY, dstY), r1 = end(height, srcY, source->fHeight, dstY, fHeight);
    int64_t c0 = first(srcX, dstX), c1 = end(width, srcX, source->fWidth, dstX, fWidth);
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* from = source->fPixels.data() + (srcY + r) * source->fWidth + srcX;
        uint8_t* to = fPixels.data() + (dstY + r) * fWidth + dstX;
        for (int64_t c = c0; c < c1; ++c)
            if (from[c] < limit) to[c] = from[c];
    }
}

std::shared_ptr<TBitmap> TBitmap::XFlip() const {
    return MirrorChain(*this, [](TBitmap& copy, const TBitmap& frame) {
        for (int i = 0; i < frame.fWidth; ++i) copy.Paste(&frame, frame.fWidth - 1 - i, 0, 1, frame.fHeight, i, 0);
    });
}

std::shared_ptr<TBitmap> TBitmap::YFlip() const {
    return MirrorChain(*this, [](TBitmap& copy, const TBitmap& frame) {
        for (int i = 0; i < frame.fHeight; ++i) copy.Paste(&frame, 0, frame.fHeight - 1 - i, frame.fWidth, 1, 0, i);
    });
}

// Here alpha only chooses the format; its amount is not used. With RGBA each pixel's opacity is
// the top byte of its table entry, so an entry 0x00FF0000 comes out as fully transparent red.
TPixmapPtr TBitmap::ToPixmap(uint8_t alpha) const {
    auto pixmap = std::make_shared<TPixmap>(fWidth, fHeight, alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888);
    // Width 0 has to leave here too: with a height above 0, the row loop would take the address of
    // an element in an empty vector.
    if (!HasAllPixels() || fWidth == 0) return pixmap;
    if (alpha) WriteColourRows<4>(*this, *pixmap);
    else WriteColourRows<3>(*this, *pixmap);
    return pixmap;
}

std::shared_ptr<TMaskedBitmap> TBitmap::MaskColor(uint8_t index) const {
    auto result = std::make_shared<TMaskedBitmap>();
    result->fWidth = fWidth;
    result->fHeight = fHeight;
    result->fColorTable = std::make_shared<TPalette>(fColorTable ? *fColorTable : TPalette());
    result->fPixels = fPixels;
    result->fMaskPixels.resize(fPixels.size());
    for (size_t i = 0; i < fPixels.size(); ++i) result->fMaskPixels[i] = fPixels[i] == index ? 0 : 1;
    return result;
}

// The new table leaves bitmaps sharing the old one unchanged. Masking keeps the low four bits, so
// value 0x1F becomes 0x0F, and a table shorter than 16 is filled up with zero entries.
void TBitmap::ReduceTo16Colors() {
    auto table = NewPalette(16);
    if (fColorTable) std::copy_n(fColorTable->begin(), std::min<size_t>(16, fColorTable->size()), table->begin());
    fColorTable = table;
    for (auto& v : fPixels) v &= 0x0F;
}

void TBitmap::ReduceTo6BitColors() {
    if (!fColorTable) return;
    // Each colour byte keeps its upper six bits and repeats its top two at the bottom: 0xFF stays
    // 0xFF and 0x80 becomes 0x82. Alpha is kept. The entries change in place, for all bitmaps
    // sharing the table.
    for (auto& c : *fColorTable) c = (c & 0xFFFCFCFCu) | ((c >> 6) & 0x00030303u);
}

std::shared_ptr<TBitmap> TBitmap::Clone() const {
    auto copy = std::make_shared<TBitmap>(*this);
    copy->fColorTable = std::make_shared<TPalette>(fColorTable ? *fColorTable : TPalette());
    // The member-wise copy would otherwise share the following frames with the original; a clone
    // is a single frame.
    copy->fNextFrame = nullptr;
    return copy;
}

// Renumbers the tiles row by row for a new row length, keeping their order. A 32 x 16 bitmap of 8
// x 8 tiles set to 2 per row becomes 16 x 32, and tile 5 moves from (8, 8) to (8, 16). Sizes that
// do not divide evenly leave the bitmap unchanged.
void TBitmap::RearrangeTiles(int tileWidth, int tileHeight, int tilesPerRow) {
    if (tileWidth < 1 || tileHeight < 1 || tilesPerRow < 1 || !HasAllPixels()) return;
    if (fWidth % tileWidth != 0 || fHeight % tileHeight != 0) return;
    int64_t pixelCount = int64_t(fWidth) * fHeight;
    int64_t count = pixelCount / (int64_t(tileWidth) * tileHeight);
    if (count % tilesPerRow != 0) return;
    int64_t oldPerRow = fWidth / tileWidth;
    int64_t newWidth = int64_t(tilesPerRow) * tileWidth;
    std::vector<uint8_t> pixels(fPixels.size());
    for (int64_t t = 0; t < count; ++t) {
        int64_t fromX = (t % oldPerRow) * tileWidth, fromY = (t / oldPerRow) * tileHeight;
        int64_t toX = (t % tilesPerRow) * tileWidth, toY = (t / tilesPerRow) * tileHeight;
        for (int row = 0; row < tileHeight; ++row)
            std::copy_n(fPixels.begin() + (fromY + row) * fWidth + fromX, tileWidth,
                        pixels.begin() + (toY + row) * newWidth + toX);
    }
    // The size may change only after the loop, which reads the old rows by fWidth.
    fPixels = std::move(pixels);
    fWidth = int(newWidth);
    fHeight = int(pixelCount / newWidth);
}

void TBitmap::ApplyPalette(TPalettePtr palette) {
    if (!palette) palette = NewPalette(0);
    uint8_t nearest[256];
    // Must run before the table is replaced, since ColorOf reads the old one. A null palette acts
    // as an empty one and sends all pixels to index 0.
    for (int v = 0; v < 256; ++v) nearest[v] = NearestIndexWithAlpha(ColorOf(v), *palette);
    for (auto& v : fPixels) v = nearest[v];
    fColorTable = std::move(palette);
}

void TBitmap::ReplaceColor(uint8_t from, uint8_t to) { std::replace(fPixels.begin(), fPixels.end(), from, to); }

// An opaque black entry, 0xFF000000, is enough to make this false.
bool TBitmap::PaletteIsEmpty() const {
    return !fColorTable || std::all_of(fColorTable->begin(), fColorTable->end(), [](uint32_t c) { return c == 0; });
}

void TMaskedBitmap::Init(int width, int height) {
    TBitmap::Init(width, height);
    // The base Init comes first because it sets the pixel count used here. All pixels start
    // transparent.
    fMaskPixels.assign(fPixels.size(), 0);
}

TPixmapPtr TMaskedBitmap::ToPixmap(uint8_t /*alpha*/) const {
    auto pixmap = std::make_shared<TPixmap>(fWidth, fHeight, PixelFormat::RGBA8888);
    if (!HasAllPixels()) return pixmap;
    for (int y = 0; y < fHeight; ++y)
        for (int x = 0; x < fWidth; ++x) {
            size_t i = size_t(y) * fWidth + x;
            // A mask shorter than the pixels hides the rest. The mask alone decides opacity,
            // replacing the table's alpha, and hidden pixels keep their RGB.
            bool shown = i < fMaskPixels.size() && fMaskPixels[i] != 0;
            uint32_t colour = ColorOf(fPixels[i]);
            pixmap->WritePixel(x, y, shown ? colour | 0xFF000000u : colour & 0x00FFFFFFu);
        }
    return pixmap;
}

std::shared_ptr<TBitmap> TMaskedBitmap::Clone() const {
    auto copy = std::make_shared<TMaskedBitmap>(*this);
    copy->fColorTable = std::make_shared<TPalette>(fColorTable ? *fColorTable : TPalette());
    copy->fNextFrame = nullptr;
    return copy;
}

TBitmapPtr CreateBitmap(int width, int height, TPalettePtr palette, uint8_t fill) {
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->fWidth = NonNegative(width);
    bitmap->fHeight = NonNegative(height);
    // The caller's palette is shared, not copied, which lets the mirrored frames keep their table.
    bitmap->fColorTable = palette && !palette->empty() ? std::move(palette) : NewPalette(256);
    bitmap->fPixels.assign(PixelCount(width, height), fill);
    return bitmap;
}

TMaskedBitmapPtr PixmapToBitmap(const TPixmapPtr& pixmap, const TPalette& palette) {
    if (!pixmap) return nullptr;
    auto bitmap = std::make_shared<TMaskedBitmap>();
    bitmap->fWidth = pixmap->Width();
    bitmap->fHeight = pixmap->Height();
    bitmap->fColorTable = std::make_shared<TPalette>(palette);
    bitmap->fPixels.resize(PixelCount(bitmap->fWidth, bitmap->fHeight));
    bitmap->fMaskPixels.resize(bitmap->fPixels.size());
    // Alpha counts like a fourth colour byte, so distances reach 1020; those of 1000 or more do
    // not qualify in NearestIndex.
    auto distance = [](uint32_t a, uint32_t b) { return AlphaDistance(a, b) + RgbDistance(a, b); };
    size_t i = 0;
    for (int y = 0; y < bitmap->fHeight; ++y)
        for (int x = 0; x < bitmap->fWidth; ++x, ++i) {
            uint32_t p = pixmap->ReadPixel(x, y);
            bitmap->fPixels[i] = NearestIndex(p, palette, distance);
            // Alpha 0x7F is hidden and 0x80 is shown, whichever index was chosen.
            bitmap->fMaskPixels[i] = (p >> 24) >= 0x80 ? 1 : 0;
        }
    return bitmap;
}

// Alpha is ignored; among equally near entries the first wins.
uint8_t NearestColorIndex(uint32_t colour, const TPalette& palette) {
    return NearestIndex(colour, palette, RgbDistance);
}

}  // namespace tavok
