/*
 * Decodes uncompressed and bit-field BMP data into a pixmap. TPixmapLoaderBMP2 reads the headers,
 * then the colour table, then seeks to the pixel data, and it returns null for what it does not
 * take before a pixmap is created. ReadPixels fetches one padded row at a time and places it,
 * while TPixelDecoder turns each pixel into a colour with alpha in the top byte, through the
 * palette or the channel masks. The size checks must stay ahead of ReadPixels, which allocates and
 * loops by the header's numbers.
 */
#include <algorithm>
#include <bit>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "imagefiles/bmp_header.h"
#include "imagefiles/image_io.h"

namespace tavok {

namespace {

// Where a channel sits in a 16- or 32-bit pixel.
class TChannelMask {
public:
    // The mask 0x03E0 gives shift 5 and 5 bits. A zero mask keeps both at 0, since its count of
    // trailing zeros would be 32, too far to shift a 32-bit value.
    explicit TChannelMask(uint32_t mask = 0) : fMask(mask) {
        if (mask == 0) return;
        fShift = std::countr_zero(mask);
        fBits = std::popcount(mask >> fShift);
    }
    bool Present() const { return fMask != 0; }
    // The channel widened (or narrowed) to 8 bits by repeating its bits, as 5-bit colour
    // v becomes (v << 3) | (v >> 2).
    uint32_t Extract(uint32_t pixel) const {
        // The loop below steps by fBits and would never end with 0.
        if (fBits == 0) return 0;
        const uint32_t v = (pixel & fMask) >> fShift;
        if (fBits >= 8) return (v >> (fBits - 8)) & 0xFF;
        uint32_t out = 0;
        // Each turn puts a copy of the bits below the last one, until a copy would fall out
        // entirely. For 3 bits the shifts are 5, 2 and -1, so v = 5 gives 160 + 20 + 2 = 182.
        for (int s = 8 - fBits; s > -fBits; s -= fBits) out |= s >= 0 ? v << s : v >> -s;
        return out & 0xFF;
    }

private:
    uint32_t fMask = 0;
    int fShift = 0;
    int fBits = 0;
};

// How 16- and 32-bit pixels hold their colour.
struct TPixelLayout {
    TChannelMask red, green, blue, alpha;
};

TPixelLayout LayoutOf(const TBMPHeader& h) {
    if (h.HasBitFields())
        return {TChannelMask(h.redMask), TChannelMask(h.greenMask), TChannelMask(h.blueMask), TChannelMask(h.alphaMask)};
    // Without masks a 16-bit pixel has 5 bits per channel and its top bit is ignored.
    if (h.bits == 16) return {TChannelMask(0x7C00), TChannelMask(0x03E0), TChannelMask(0x001F), TChannelMask()};
    return {TChannelMask(0xFF0000), TChannelMask(0xFF00), TChannelMask(0xFF), TChannelMask(0xFF000000)};
}

bool IsPaletted(int bits) { return bits == 1 || bits == 4 || bits == 8; }

// Run-length data is left to the indexed reader, which the converter calls next.
bool IsReadable(const TBMPHeader& h) {
    // The pixel limit also bounds the products that BMPRowsFillData forms later, so this check has
    // to run first.
    if (h.planes != 1 || h.width <= 0 || h.height <= 0 || !FitsPixelLimit(h.width, h.height)) return false;
    if (h.compression == kBMPCompressionNone) return IsPaletted(h.bits) || h.bits == 16 || h.bits == 24 || h.bits == 32;
    return h.HasBitFields() && (h.bits == 16 || h.bits == 32);
}

// Entries beyond the ones the file holds are opaque black.
std::vector<uint32_t> ReadPalette(TStream& s, const TBMPHeader& h) {
    // The palette has room for every index the depth can express, so Colour needs no range check:
    // a 4-bit file with 3 colours used still gets 16 entries. Declared colours beyond that are
    // left unread, and the later seek to the pixel data passes them.
    const uint32_t full = 1u << h.bits;
    const uint32_t count = h.coloursUsed == 0 ? full : std::min(h.coloursUsed, full);
    std::vector<uint32_t> palette(full, 0xFF000000u);
    uint8_t entry[4] = {};
    for (uint32_t i = 0; i < count; ++i) {
        s.ReadBytes(entry, h.PaletteEntrySize());
        // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
        palette[i] = 0xFF000000u | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }
    return palette;
}

uint32_t MaskedColour(const TPixelLayout& layout, uint32_t pixel) {
    const uint32_t alpha = layout.alpha.Present() ? layout.alpha.Extract(pixel) : 0xFF;
    return alpha << 24 | layout.red.Extract(pixel) << 16 | layout.green.Extract(pixel) << 8 | layout.blue.Extract(pixel);
}

class TPixelDecoder {
public:
    TPixelDecoder(const TBMPHeader& h, std::vector<uint32_t> palette)
        : fBits(h.bits), fLayout(LayoutOf(h)), fPalette(std::move(palette)) {}

    bool HasAlpha() const { return fBits > 8 && fLayout.alpha.Present(); }

    uint32_t Colour(const uint8_t* row, int64_t x) const {
        switch (fBits) {
            // The leftmost pixel is in the highest bit: x = 10 takes bit 5 of byte 1.
            case 1: return fPalette[(row[x / 8] >> (7 - x % 8)) & 1];
            case 4: return fPalette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15];
            case 8: return fPalette[row[x]];
            case 16: return MaskedColour(fLayout, uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8);
            case 24: return 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
            default: {
                const uint8_t* p = row + 4 * x;
                return MaskedColour(fLayout, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                                 uint32_t(p[3]) << 24);
            }
        }
    }

private:
    int fBits;
    TPixelLayout fLayout;
    std::vector<uint32_t> fPalette;
};

// Uncompressed 32-bit files leave the fourth byte unused, and most writers put 0 there: an
// image whose alpha is 0 everywhere is such a file, not an invisible picture.
void MakeOpaqueWhenAlphaIsUnused(TPixmap& pixmap) {
    // The first non-zero alpha ends the function with the pixmap untouched; the second pass runs
    // only after all pixels were seen to have 0.
    for (int y = 0; y < pixmap.Height(); ++y)
        for (int x = 0; x < pixmap.Width(); ++x)
            if (pixmap.ReadPixel(x, y) >> 24 != 0) return;
    for (int y = 0; y < pixmap.Height(); ++y)
        for (int x = 0; x < pixmap.Width(); ++x) pixmap.WritePixel(x, y, pixmap.ReadPixel(x, y) | 0xFF000000u);
}

TPixmapPtr ReadPixels(TStream& s, const TBMPHeader& h, const TPixelDecoder& decoder) {
    auto pixmap = std::make_shared<TPixmap>(static_cast<int>(h.width), static_cast<int>(h.height),
                                            decoder.HasAlpha() ? PixelFormat::RGBA8888 : PixelFormat::RGB888);
    std::vector<uint8_t> row(static_cast<size_t>(BMPRowBytes(h.width, h.bits)));
    for (int64_t r = 0; r < h.height; ++r) {
        // The buffer includes the row's padding, which keeps the next read aligned: 3 pixels of 24
        // bits are 9 bytes, read as 12.
        s.ReadBytes(row.data(), static_cast<int64_t>(row.size()));
        // Rows are stored from the bottom up unless topDown is set: of 3 rows, the first in the
        // file goes to y = 2.
        const int y = static_cast<int>(h.topDown ? r : h.height - 1 - r);
        for (int64_t x = 0; x < h.width; ++x) pixmap->WritePixel(static_cast<int>(x), y, decoder.Colour(row.data(), x));
    }
    // Files with bit fields are left out: an alpha mask there is declared, so zeros in it count.
    if (h.compression == kBMPCompressionNone && h.bits == 32) MakeOpaqueWhenAlphaIsUnused(*pixmap);
    return pixmap;
}

}  // namespace

TPixmapPtr TPixmapLoaderBMP2::LoadPixmap(TStream& stream) {
    // The header's offsets count from the "BM", which need not be at position 0 of the stream.
    const int64_t start = stream.Pos();
    if (stream.ReadString(2) != "BM") return nullptr;
    TBMPHeader h;
    ReadBMPFileHeader(stream, h);
    if (!IsKnownBMPHeaderSize(h.headerSize)) return nullptr;
    ReadBMPInfoHeader(stream, start, h);
    if (!IsReadable(h) || !BMPDataFollowsTable(h)) return nullptr;
    // The stream stands at the colour table only now, so the palette is read before the seek.
    TPixelDecoder decoder(h, IsPaletted(h.bits) ? ReadPalette(stream, h) : std::vector<uint32_t>());
    stream.Seek(start + h.dataOffset);
    // Checked after the seek, so that the bytes left are those of the pixel data alone.
    if (!BMPRowsFillData(h, BytesLeft(stream))) return nullptr;
    return ReadPixels(stream, h, decoder);
}

}  // namespace tavok
