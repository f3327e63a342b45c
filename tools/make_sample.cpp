// Draws the sample game that ships in resources/sample: one entry of every kind, written as a
// bitmap folder with its definition file. Every image is drawn here from simple patterns.
//
// Usage: tavok_make_sample <output folder>

#include <cstdio>
#include <string>

#include "core/bitmap.h"
#include "imagefiles/image_files.h"
#include "platform/file_system.h"
#include "project/conversions.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"

namespace tavok {
namespace {

// Passed to both export calls in main, so the exported files and the definition use the same
// extension.
const char kExtension[] = "SMP";
// The test helper kSampleDefinition spells out the same file name; change both together.
const char kDefinitionName[] = "gfxsmp.def";

// Fills a bitmap from a function of the pixel position.
template <typename PixelFunction>
TBitmapPtr Draw(int width, int height, const TPalettePtr& palette, PixelFunction pixel) {
    TBitmapPtr bitmap = CreateBitmap(width, height, palette, 0);
    // Calls pixel once per position, row by row, and not at all when the width or height is 0.
    // Results are cut to a byte; the patterns drawn here stay within 0..31.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = static_cast<uint8_t>(pixel(x, y));
    return bitmap;
}

// Glyphs 32..126 are 6 pixels wide and 8 high: a frame with the character code's bits inside.
TFontPtr SampleFont(const TPalettePtr& palette) {
    auto font = std::make_shared<TFont>();
    // Codes outside 32..126 still get a bitmap, 0 pixels wide, so no glyph slot is left null.
    for (int code = 0; code < TFont::kGlyphCount; ++code) {
        bool printable = code >= 32 && code < 127;
        int width = printable ? 6 : 0;
        font->glyphs[code] = Draw(width, 8, palette, [code](int x, int y) {
            bool frame = y == 0 || y == 7 || x == 0 || x == 5;
            // Each code bit covers two pixels side by side, two bits to a row, lowest bit at the
            // top left. For 'A' (65) bits 0 and 6 are set, which lights x 1..2 in rows 2 and 5.
            bool bit = y >= 2 && y < 6 && x >= 1 && x < 5 && ((code >> ((y - 2) * 2 + (x - 1) / 2)) & 1);
            return frame || bit ? 15 : 0;
        });
    }
    return font;
}

// A masked image: a coloured disc on a transparent ground whose hidden colour varies.
TBitmapPtr MaskedDisc(int size, const TPalettePtr& palette, int colourShift) {
    return Draw(size, size, palette, [size, colourShift](int x, int y) {
        // Coordinates are doubled so that the centre of an even-sized disc, which lies between
        // pixels, stays an integer: at size 16, x runs from -15 to 15 in steps of 2.
        int dx = 2 * x - size + 1, dy = 2 * y - size + 1;
        bool inside = dx * dx + dy * dy < size * size;
        int colour = (x / 2 + y / 2 + colourShift) % 16;
        // Bit 4 marks a pixel as transparent, so visible colours must stay in 0..15. The low bits
        // outside the disc run from 0 to 3.
        return inside ? colour : 16 | ((x + y) % 4);
    });
}

TSpritePtr SampleSprite(int size, int shifts, const TPalettePtr& palette, int colourShift) {
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = MaskedDisc(size, palette, colourShift);
    // Offsets and box edges are in sixteenths of a pixel, with the origin at the middle of the
    // bottom edge. Size 16 gives xoff -128 and yoff -256, and a box from (-96, -208) to (80, -16),
    // inset from the image.
    sprite->xoff = -(size / 2) * 16;
    sprite->yoff = -size * 16;
    sprite->xl = sprite->xoff + 2 * 16;
    sprite->yl = sprite->yoff + 3 * 16;
    sprite->xh = sprite->xoff + (size - 3) * 16;
    sprite->yh = sprite->yoff + (size - 1) * 16;
    sprite->shifts = shifts;
    return sprite;
}

// count tiles of side size in one column; masked tiles get a transparent border.
TBitmapPtr TileStrip(int size, int count, bool masked, const TPalettePtr& palette) {
    return Draw(size, size * count, palette, [size, masked](int x, int y) {
        int tile = y / size, ty = y % size;
        bool border = x == 0 || ty == 0 || x == size - 1 || ty == size - 1;
        // The tile number shifts the colours so that neighbouring tiles differ; they repeat after
        // 16 tiles. In a strip of size 16, x 10 and y 37 is tile 2, row 5: 2 + 50 / 16 = 5.
        int colour = (tile + (x * ty) / size) % 16;
        if (masked && border) return 16 | (tile % 16);
        return border ? 8 : colour;
    });
}

TExternPtr Extern(uint8_t kind, const std::string& name, std::vector<uint8_t> data) {
    auto item = std::make_shared<TExtern>();
    item->kind = kind;
    item->defname = name;
    // data is taken by value and moved, so a temporary buffer is handed over without a copy.
    item->data = std::move(data);
    return item;
}

// Copies the characters alone, with no terminating zero; line ends stay as written.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A text-mode screen (80 x 25 characters with attributes) with a framed greeting.
std::vector<uint8_t> TextScreen() {
    std::vector<uint8_t> screen;
    const std::string greeting = "Tavok sample game";
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            char c = ' ';
            // Tested before the side columns, so the corners take the horizontal character.
            if (row == 0 || row == 24) c = '\xCD';
            else if (column == 0 || column == 79) c = '\xBA';
            else if (row == 12 && column >= 31 && column < 31 + int(greeting.size())) c = greeting[column - 31];
            screen.push_back(static_cast<uint8_t>(c));
            // The attribute byte follows its character, giving 25 * 80 * 2 = 4000 bytes. Row 12
            // has its own attribute across the full width, side bars included.
            screen.push_back(row == 12 ? 0x1E : 0x17);
        }
    }
    return screen;
}

TExternPtr TerminatorExtern(const TPalettePtr& palette) {
    // Uses only colours 0 and 1: a checkerboard of 8 x 6 cells, inverted where x > 2 * y.
    TBitmapPtr logo = Draw(64, 24, palette, [](int x, int y) { return ((x / 8 + y / 6) % 2) ^ (x > y * 2); });
    TExternPtr terminator = BitmapToTerminator(logo);
    terminator->defname = "SAMPLE";
    return terminator;
}

void FillDocument(TGrabbedGraphics& document) {
    // A reference into the document, so every image below is drawn with the document's own
    // palette.
    const TPalettePtr& palette = document.DefaultPalette;
    document.Fonts = {SampleFont(palette)};
    document.Pics = {
        Draw(32, 16, palette, [](int x, int y) { return (x / 2 + y) % 16; }),
        Draw(16, 8, palette, [](int x, int y) { return (x ^ y) % 16; }),
    };
    document.PicMs = {MaskedDisc(24, palette, 3)};
    document.Sprites = {SampleSprite(16, 4, palette, 0), SampleSprite(24, 2, palette, 7)};
    document.Tile8 = TileStrip(8, 4, false, palette);
    document.Tile8M = TileStrip(8, 2, true, palette);
    document.Tile16 = TileStrip(16, 36, false, palette);
    document.Tile16M = TileStrip(16, 18, true, palette);
    document.Externs = {
        Extern(EXTERN_MISC, "SAMPLEMISC", {0x01, 0x02, 0x03, 0xFE, 0xFF}),
        TerminatorExtern(palette),
        Extern(EXTERN_B800TEXT, "SAMPLESCREEN", TextScreen()),
        Extern(EXTERN_TEXT, "SAMPLETEXT", Bytes("Welcome to the Tavok sample game.\r\nIt has one entry of every kind.\r\n")),
        Extern(EXTERN_DEMO, "0", {0x00, 0x10, 0x00, 0x00, 0x08, 0x04, 0x08, 0x04, 0x00, 0x20}),
    };
    document.LastGrstartsValue = 3;
}

}  // namespace
}  // namespace tavok

// Returns 0 on success, 1 when building or writing throws a std::exception, and 2 for a wrong
// argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    using namespace tavok;
    InstallImageLoaders();
    try {
        TGrabbedGraphics document;
        FillDocument(document);
        std::string dir = argv[1];
        document.DrovakExport(dir, kExtension);
        document.WriteDrovakDefinition(JoinPath(dir, kDefinitionName), kExtension, nullptr);
        std::printf("sample written to %s\n", dir.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
