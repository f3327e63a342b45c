#include "project/sprite_text_file.h"

#include "core/log.h"
#include "platform/message.h"

namespace tavok {

namespace {

std::string Pixels(int64_t globalUnits) { return std::to_string(globalUnits / 16); }

// Pixels back to global units; a hostile value wraps instead of overflowing.
int GlobalUnits(int64_t pixels) { return static_cast<int>(static_cast<uint32_t>(pixels * 16)); }

void Expect(TParser& parser, const char* symbol) { parser.Parse(TParser::TOKEN_SYMBOL, symbol, true); }

struct TSpriteEntry {
    int a, b, c, d, e, f, s;
};

TSpriteEntry ReadEntryValues(TParser& parser) {
    TSpriteEntry entry;
    Expect(parser, ":");
    Expect(parser, "[");
    entry.a = parser.ParseNumber();
    Expect(parser, ",");
    entry.b = parser.ParseNumber();
    Expect(parser, ",");
    entry.c = parser.ParseNumber();
    Expect(parser, ",");
    entry.d = parser.ParseNumber();
    Expect(parser, "]");
    Expect(parser, ",");
    Expect(parser, "[");
    entry.e = parser.ParseNumber();
    Expect(parser, ",");
    entry.f = parser.ParseNumber();
    Expect(parser, "]");
    Expect(parser, ",");
    entry.s = parser.ParseNumber();
    return entry;
}

void ApplyEntry(const TSpriteEntry& entry, TSprite& sprite) {
    sprite.xl = GlobalUnits(int64_t(entry.a) + entry.e);
    sprite.yl = GlobalUnits(int64_t(entry.b) + entry.f);
    sprite.xh = GlobalUnits(int64_t(entry.c) + entry.e);
    sprite.yh = GlobalUnits(int64_t(entry.d) + entry.f);
    sprite.xoff = GlobalUnits(entry.e);
    sprite.yoff = GlobalUnits(entry.f);
    sprite.shifts = entry.s;
}

}  // namespace

std::string SpriteTextLine(int index, const TSprite& sprite) {
    int64_t xoff = sprite.xoff, yoff = sprite.yoff;
    return std::to_string(index) + ": [" + Pixels(sprite.xl - xoff) + ", " + Pixels(sprite.yl - yoff) + ", " +
           Pixels(sprite.xh - xoff) + ", " + Pixels(sprite.yh - yoff) + "], [" + Pixels(xoff) + ", " +
           Pixels(yoff) + "], " + std::to_string(sprite.shifts);
}

bool SpriteTextLoses(const TSprite& sprite) {
    for (int value : {sprite.xoff, sprite.yoff, sprite.xl, sprite.yl, sprite.xh, sprite.yh}) {
        if (value % 16 != 0) return true;
    }
    return false;
}

void WriteSpriteText(TStream& stream, const std::vector<TSpritePtr>& sprites) {
    const TSprite zeros;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const TSprite& sprite = sprites[i] ? *sprites[i] : zeros;
        if (SpriteTextLoses(sprite)) {
            LogLine("Warning: sprite " + std::to_string(i) +
                    ": hitbox or offset not a multiple of 16, written rounded toward zero");
        }
        stream.WriteLine(SpriteTextLine(static_cast<int>(i), sprite));
    }
}

void ReadSpriteText(TParser& parser, const std::vector<TSpritePtr>& sprites) {
    while (!parser.Done()) {
        int n = parser.ParseNumber();
        if (n < 0 || n >= static_cast<int64_t>(sprites.size())) {
            throw Message("Error in sprite definition file: sprite number out of range: " + std::to_string(n) +
                          " (line " + std::to_string(parser.lineNumber) + ")");
        }
        ApplyEntry(ReadEntryValues(parser), *sprites[static_cast<size_t>(n)]);
    }
}

}  // namespace tavok
