#include "project/sprite_text_file.h"

#include <vector>

#include "core/log.h"
#include "platform/message.h"

namespace tavok {

namespace {

std::string Pixels(int64_t globalUnits) { return std::to_string(globalUnits / 16); }

// Pixels back to global units; a hostile value wraps instead of overflowing.
int GlobalUnits(int64_t pixels) { return static_cast<int>(static_cast<uint32_t>(pixels * 16)); }

void Expect(TParser& parser, const char* symbol) { parser.Parse(TParser::TOKEN_SYMBOL, symbol, true); }

// "[" number { "," number } "]" with count numbers.
std::vector<int64_t> ReadNumberList(TParser& parser, int count) {
    std::vector<int64_t> values;
    Expect(parser, "[");
    for (int i = 0; i < count; ++i) {
        if (i > 0) Expect(parser, ",");
        values.push_back(parser.ParseNumber());
    }
    Expect(parser, "]");
    return values;
}

// The rest of an entry after its number: ": [a, b, c, d], [e, f], s".
void ReadEntryInto(TParser& parser, TSprite& sprite) {
    Expect(parser, ":");
    std::vector<int64_t> hitbox = ReadNumberList(parser, 4);
    Expect(parser, ",");
    std::vector<int64_t> offset = ReadNumberList(parser, 2);
    Expect(parser, ",");
    int shifts = parser.ParseNumber();
    sprite.xl = GlobalUnits(hitbox[0] + offset[0]);
    sprite.yl = GlobalUnits(hitbox[1] + offset[1]);
    sprite.xh = GlobalUnits(hitbox[2] + offset[0]);
    sprite.yh = GlobalUnits(hitbox[3] + offset[1]);
    sprite.xoff = GlobalUnits(offset[0]);
    sprite.yoff = GlobalUnits(offset[1]);
    sprite.shifts = shifts;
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
        ReadEntryInto(parser, *sprites[static_cast<size_t>(n)]);
    }
}

}  // namespace tavok
