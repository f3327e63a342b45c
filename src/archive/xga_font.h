#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pixmap.h"
#include "platform/url.h"

namespace tavok {

// Graphics types of a font chunk's glyph images.
constexpr uint8_t FONT_TYPE_NONE = 0;
constexpr uint8_t FONT_TYPE_CGA = 1;
constexpr uint8_t FONT_TYPE_EGA = 2;
constexpr uint8_t FONT_TYPE_VGA = 3;
constexpr uint8_t FONT_TYPE_EGA_M = 6;  // EGA, two planes

constexpr int FONT_HEADER_SIZE = 770;  // height, 256 offsets, 256 widths

// A font chunk (after Huffman decoding): header, graphics type and glyph images.
class TxGAFont {
public:
    virtual ~TxGAFont() = default;

    uint16_t Height = 0;
    uint16_t Width = 0;  // greatest glyph width
    std::array<uint8_t, 256> Widths{};
    std::array<uint16_t, 256> Offsets{};
    std::vector<uint8_t> RawData;  // the whole chunk
    std::vector<uint8_t> Mapping;  // when not empty, glyph i is drawn from glyph Mapping[i]
    uint8_t GraphType = FONT_TYPE_NONE;

    // Reads the chunk from the source's position and decides the graphics type. Nothing when
    // the source cannot be opened; a chunk shorter than its header throws TStreamReadException.
    virtual void LoadHeader(const TUrl& source);
    virtual uint8_t DetectGraphType();

    // Glyph i (0..255) drawn as Width x Height RGBA pixmap; image bytes past the chunk's end
    // read as background. Null for an index outside 0..255.
    virtual TPixmapPtr GetGlyphEGA(int i) const;
    virtual TPixmapPtr GetGlyphEGA_M(int i) const;
    virtual TPixmapPtr GetGlyphCGA(int i) const;
    virtual TPixmapPtr GetGlyphVGA(int i) const;
    // The getter of GraphType; null for type 0.
    virtual TPixmapPtr GetGlyph(int i) const;

    // The 16 x 16 sheet of all glyphs; null (logged) when the header asks for more glyph pixels
    // than the chunk could describe.
    virtual TPixmapPtr GetFontCGA() const;
    virtual TPixmapPtr GetFontEGA() const;
    virtual TPixmapPtr GetFontVGA() const;
    virtual TPixmapPtr GetFont() const;

private:
    using TGlyphGetter = TPixmapPtr (TxGAFont::*)(int) const;
    TPixmapPtr DrawSheet(TGlyphGetter getter) const;
    bool SheetFitsData() const;
};

}  // namespace tavok
