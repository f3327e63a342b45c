/*
 * Loads a font of 256 glyphs and draws single glyphs or a 16 x 16 sheet of them as RGBA pixmaps.
 * LoadHeader has to come first: it fills the raw bytes, offsets, widths and height that all
 * drawing relies on, and lets DetectGraphType guess the pixel format from the glyph sizes. Each
 * format's getter supplies a small function that gives a pixel's value, and DrawGlyph turns those
 * values into colours. The sheet methods pass one of these getters to DrawSheet, which first
 * checks the header's claims against the data.
 */
#include "archive/xga_font.h"

#include <algorithm>

#include "core/log.h"

namespace tavok {

namespace {

// The top byte, alpha, is zero here and 0xFF in the drawing colours, so cells narrower than the
// font keep a see-through margin.
constexpr uint32_t kTransparent = 0x00FF55FF;
constexpr uint32_t kTwoColours[2] = {0xFF000000, 0xFFFFFFFF};
constexpr uint32_t kCGAColours[4] = {0xFF000000, 0xFF55FFFF, 0xFFFF55FF, 0xFFFFFFFF};
constexpr uint32_t kTwoPlaneColours[4] = {0xFF00AAAA, 0xFF000000, 0xFF55FFFF, 0xFFFFFFFF};

// Rounds up for a >= 0 and b > 0: 9 pixels at 8 per byte take 2 bytes, 8 take 1 and 0 take none.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

std::vector<uint8_t> ReadToEnd(TStream& stream) {
    std::vector<uint8_t> bytes;
    uint8_t block[8192];
    // A short read does not end the loop; only a result of 0 or less does.
    for (int64_t got; (got = stream.Read(block, sizeof block)) > 0;) bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

// Reads a glyph's image bytes; bytes past the chunk's end are background.
class TGlyphBytes {
public:
    // Keeps a reference to data, so it must not outlive the font it reads from.
    TGlyphBytes(const std::vector<uint8_t>& data, int64_t start) : fData(data), fStart(start) {}
    uint8_t At(int64_t index) const {
        int64_t at = fStart + index;
        return at >= 0 && at < int64_t(fData.size()) ? fData[size_t(at)] : 0;
    }
    // Pixel x of the one-bit row at row, bit 7 first.
    int Bit(int64_t row, int x) const { return (At(row + x / 8) >> (7 - x % 8)) & 1; }

private:
    const std::vector<uint8_t>& fData;
    int64_t fStart;
};

// Draws the w x Height glyph whose pixel values value(x, y) gives, in colours[value].
template <typename PixelValue>
TPixmapPtr DrawGlyph(const TxGAFont& font, int w, PixelValue value, const uint32_t* colours) {
    // The pixmap has the font's full width for narrow glyphs too, so all glyphs fill equal cells;
    // columns from w onwards stay transparent.
    auto pixmap = std::make_shared<TPixmap>(font.Width, font.Height, PixelFormat::RGBA8888);
    pixmap->ClearPixels(kTransparent);
    for (int y = 0; y < font.Height; ++y)
        for (int x = 0; x < w; ++x) pixmap->WritePixel(x, y, colours[value(x, y)]);
    return pixmap;
}

// Glyph i after the mapping, or -1 for an index outside the font.
int GlyphIndex(const TxGAFont& font, int i) {
    if (i < 0 || i > 255) return -1;
    // A mapping shorter than 256 entries covers only the first codes; the others stand for
    // themselves.
    if (!font.Mapping.empty() && size_t(i) < font.Mapping.size()) return font.Mapping[size_t(i)];
    return i;
}

}  // namespace

void TxGAFont::LoadHeader(const TUrl& source) {
    TStreamPtr input = ReadStream(source);
    if (!input) return;
    int64_t start = input->Pos();
    std::vector<uint8_t> bytes = ReadToEnd(*input);
    // The whole chunk is kept, header included, because Offsets count from its start. This happens
    // before the length check, so a chunk that is too short still leaves its bytes here when the
    // exception is thrown.
    if (!bytes.empty()) RawData = bytes;
    if (bytes.size() < size_t(FONT_HEADER_SIZE)) throw TStreamReadException();
    // ReadToEnd has used up the stream; where its starting position is known, it is set back to
    // just behind the header.
    if (start >= 0) input->Seek(start + FONT_HEADER_SIZE);
    Height = uint16_t(bytes[0] | bytes[1] << 8);
    for (int i = 0; i < 256; ++i) {
        // Little-endian offsets fill bytes 2 to 513, directly after the height, and the one-byte
        // widths follow at 514 to 769.
        Offsets[i] = uint16_t(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8);
        Widths[i] = bytes[514 + i];
        Width = std::max<uint16_t>(Width, Widths[i]);
    }
    DetectGraphType();
    input->Close();
}

// Each glyph with a width votes for the format whose size equals the gap to the next offset. The
// most votes win, but only outright: on a tie GraphType keeps the value it had.
uint8_t TxGAFont::DetectGraphType() {
    int cga = 0, ega = 0, vga = 0, twoPlanes = 0;
    for (int i = 0; i < 256; ++i) {
        int64_t w = Widths[i], h = Height;
        if (w == 0) continue;
        // The last glyph has no following offset, so it ends with the data; extra bytes there cost
        // only its one vote.
        int64_t end = i < 255 ? Offsets[i + 1] : int64_t(RawData.size());
        int64_t a = end - Offsets[i];
        // Up to 4 pixels wide, CGA and EGA rows both take one byte, and such a glyph counts as
        // CGA.
        if (a == CeilDiv(w, 4) * h) ++cga;
        else if (a == CeilDiv(w, 8) * h) ++ega;
        else if (a == w * h) ++vga;
        // Tested apart from the chain because sizes can coincide: at 8 x 16, CGA and two planes
        // both take 32 bytes and both get the vote. Widths such as 9 separate them, with 3 bytes a
        // row against 4.
        if (a == 2 * CeilDiv(w, 8) * h) ++twoPlanes;
    }
    auto beatsAll = [](int count, std::initializer_list<int> others) {
        return std::all_of(others.begin(), others.end(), [count](int other) { return count > other; });
    };
    if (beatsAll(vga, {ega, cga, twoPlanes})) GraphType = FONT_TYPE_VGA;
    else if (beatsAll(ega, {vga, cga, twoPlanes})) GraphType = FONT_TYPE_EGA;
    else if (beatsAll(cga, {vga, ega, twoPlanes})) GraphType = FONT_TYPE_CGA;
    else if (beatsAll(twoPlanes, {vga, ega, cga})) GraphType = FONT_TYPE_EGA_M;
    return GraphType;
}

TPixmapPtr TxGAFont::GetGlyphEGA(int i) const {
    if ((i = GlyphIndex(*this, i)) < 0) return nullptr;
    TGlyphBytes bytes(RawData, Offsets[i]);
    int64_t rowBytes = CeilDiv(Widths[i], 8);
    return DrawGlyph(*this, Widths[i], [&](int x, int y) { return bytes.Bit(y * rowBytes, x); }, kTwoColours);
}

TPixmapPtr TxGAFont::GetGlyphEGA_M(int i) const {
    if ((i = GlyphIndex(*this, i)) < 0) return nullptr;
    TGlyphBytes bytes(RawData, Offsets[i]);
    // The second plane follows all rows of the first and supplies the higher bit of the value. At
    // 9 x 16, rowBytes is 2 and plane 32, so row 3 starts at bytes 6 and 38.
    int64_t rowBytes = CeilDiv(Widths[i], 8), plane = rowBytes * Height;
    return DrawGlyph(*this, Widths[i],
                     [&](int x, int y) { return bytes.Bit(y * rowBytes, x) | bytes.Bit(plane + y * rowBytes, x) << 1; },
                     kTwoPlaneColours);
}

TPixmapPtr TxGAFont::GetGlyphCGA(int i) const {
    if ((i = GlyphIndex(*this, i)) < 0) return nullptr;
    TGlyphBytes bytes(RawData, Offsets[i]);
    int64_t rowBytes = CeilDiv(Widths[i], 4);
    return DrawGlyph(*this, Widths[i],
                     [&](int x, int y) { return (bytes.At(y * rowBytes + x / 4) >> (6 - 2 * (x % 4))) & 3; },
                     kCGAColours);
}

TPixmapPtr TxGAFont::GetGlyphVGA(int i) const {
    if ((i = GlyphIndex(*this, i)) < 0) return nullptr;
    TGlyphBytes bytes(RawData, Offsets[i]);
    int64_t rowBytes = Widths[i];
    // One byte per pixel, but its value is reduced to set or not set, as no palette is used here.
    return DrawGlyph(*this, Widths[i], [&](int x, int y) { return bytes.At(y * rowBytes + x) != 0 ? 1 : 0; },
                     kTwoColours);
}

TPixmapPtr TxGAFont::GetGlyph(int i) const {
    switch (GraphType) {
        case FONT_TYPE_CGA: return GetGlyphCGA(i);
        case FONT_TYPE_EGA: return GetGlyphEGA(i);
        case FONT_TYPE_VGA: return GetGlyphVGA(i);
        case FONT_TYPE_EGA_M: return GetGlyphEGA_M(i);
        default: return nullptr;
    }
}

// Every described pixel takes at least one bit of the glyph data after the header, and the sheet
// (16 x 16 cells as large as the widest glyph) stays far above any real font and below a size
// that could exhaust memory.
bool TxGAFont::SheetFitsData() const {
    int64_t pixels = 0;
    for (uint8_t w : Widths) pixels += int64_t(w) * Height;
    // Raw data shorter than the header counts as no glyph data instead of a negative amount.
    int64_t dataBits = 8 * std::max<int64_t>(int64_t(RawData.size()) - FONT_HEADER_SIZE, 0);
    if (pixels > dataBits) {
        LogLine("Font header asks for " + std::to_string(pixels) + " glyph pixels but the chunk holds only " +
                std::to_string(dataBits / 8) + " bytes of glyph data; no glyph sheet made.");
        return false;
    }
    constexpr int64_t kMaxSheetPixels = int64_t(1) << 24;
    // Computed in 64 bits because 255 x 65535 cells would give about 4.28 billion pixels, too many
    // for an int. The limit allows cells of up to 65536 pixels.
    const int64_t sheetPixels = int64_t(16) * Width * 16 * Height;
    if (sheetPixels <= kMaxSheetPixels) return true;
    LogLine("Font glyph sheet of " + std::to_string(16 * int64_t(Width)) + " x " + std::to_string(16 * int64_t(Height)) +
            " pixels is too large; no glyph sheet made.");
    return false;
}

// Cells are numbered row by row, so code 65 lands in row 4, column 1. The getter applies the
// mapping, and a cell whose getter returns null is skipped.
TPixmapPtr TxGAFont::DrawSheet(TGlyphGetter getter) const {
    if (!SheetFitsData()) return nullptr;
    auto sheet = std::make_shared<TPixmap>(16 * Width, 16 * Height, PixelFormat::RGBA8888);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (TPixmapPtr glyph = (this->*getter)(16 * r + c)) sheet->Paste(*glyph, c * Width, r * Height);
    return sheet;
}

// This and the next two force one format whatever GraphType says; GetFont follows the detected
// one.
TPixmapPtr TxGAFont::GetFontCGA() const { return DrawSheet(&TxGAFont::GetGlyphCGA); }
TPixmapPtr TxGAFont::GetFontEGA() const { return DrawSheet(&TxGAFont::GetGlyphEGA); }
TPixmapPtr TxGAFont::GetFontVGA() const { return DrawSheet(&TxGAFont::GetGlyphVGA); }
TPixmapPtr TxGAFont::GetFont() const { return DrawSheet(&TxGAFont::GetGlyph); }

}  // namespace tavok
