/*
 * Converts sprites to lines of text and back. In the text a hitbox edge counts from the image's
 * corner, while the sprite stores it from the origin, so writing subtracts the offset and reading
 * adds it. ReadSpriteText reads each sprite number, then lets a TEntryReader parse, check and
 * store the rest of that entry. Sprites already read keep their new values when a later entry
 * throws.
 */
#include "project/sprite_text_file.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/log.h"
#include "core/string_util.h"
#include "platform/message.h"

namespace tavok {

namespace {

// A hitbox edge counts from the image's corner: far enough to reach any edge from any offset.
constexpr int64_t kMaxEdgeFromImage = int64_t(kMaxSpritePixels) - kMinSpritePixels;

// The result of Parse can be ignored because a mismatch throws. The symbol must be one character
// long, as ParseToken never returns a longer one.
void Expect(TParser& parser, const char* symbol) { parser.Parse(TParser::TOKEN_SYMBOL, symbol, true); }

struct TEdge {
    const char* name;
    int axis;  // 0 for x, 1 for y
};

// In the order of the text, which is also the order of fEdges; ReadInto picks the edges by these
// positions.
constexpr TEdge kEdges[4] = {{"hitbox left", 0}, {"hitbox top", 1}, {"hitbox right", 0}, {"hitbox bottom", 1}};
constexpr const char* kOffsetNames[2] = {"x offset", "y offset"};

// Reads the rest of an entry after its number, ": [a, b, c, d], [e, f], s", each value checked
// against what the sprite's field can hold.
class TEntryReader {
public:
    // Keeps a reference, so the parser must outlive the reader.
    TEntryReader(TParser& parser, int64_t index) : fParser(parser), fSprite("sprite " + std::to_string(index) + " ") {}

    // The sprite is changed only after the last value has been accepted, so an entry that throws
    // leaves its sprite as it was. Line ends merely separate tokens, so an entry may run over
    // several lines.
    void ReadInto(TSprite& sprite) {
        Expect(fParser, ":");
        Expect(fParser, "[");
        for (int i = 0; i < 4; ++i) {
            if (i > 0) Expect(fParser, ",");
            fEdges[i] = fParser.ParseNumberInRange(fSprite + kEdges[i].name, -kMaxEdgeFromImage, kMaxEdgeFromImage);
        }
        Expect(fParser, "]");
        Expect(fParser, ",");
        Expect(fParser, "[");
        for (int axis = 0; axis < 2; ++axis) {
            if (axis > 0) Expect(fParser, ",");
            fOffset[axis] = fParser.ParseNumberInRange(fSprite + kOffsetNames[axis], kMinSpritePixels, kMaxSpritePixels);
            // The edges come before the offsets in the text, so their sums can be checked only
            // now. Doing it per axis makes the message name the line this offset is on.
            CheckEdgesFromOrigin(axis);
        }
        Expect(fParser, "]");
        Expect(fParser, ",");
        sprite.shifts = int(fParser.ParseNumberInRange(fSprite + "shifts", kMinSpriteValue, kMaxSpriteValue));
        // With a left edge of 2 and an x offset of -8, the edge lies at -6 pixels from the origin:
        // xl becomes -96 and xoff -128.
        sprite.xl = PixelsToGlobal(fEdges[0] + fOffset[0]);
        sprite.yl = PixelsToGlobal(fEdges[1] + fOffset[1]);
        sprite.xh = PixelsToGlobal(fEdges[2] + fOffset[0]);
        sprite.yh = PixelsToGlobal(fEdges[3] + fOffset[1]);
        sprite.xoff = PixelsToGlobal(fOffset[0]);
        sprite.yoff = PixelsToGlobal(fOffset[1]);
    }

private:
    // Each edge of the axis, counted from the sprite's origin, must fit its field too.
    void CheckEdgesFromOrigin(int axis) const {
        for (int i = 0; i < 4; ++i) {
            // Both terms were range-checked when read, so the 64-bit sum cannot overflow. For an
            // edge of the other axis the sum means nothing, and the test below passes over it.
            int64_t fromOrigin = fEdges[i] + fOffset[axis];
            if (kEdges[i].axis == axis && !IsSpriteValue(fromOrigin * kGlobalPerPixel)) {
                fParser.HandleRangeError(fSprite + kEdges[i].name + " + " + kOffsetNames[axis],
                                         std::to_string(fromOrigin), kMinSpritePixels, kMaxSpritePixels);
            }
        }
    }

    TParser& fParser;
    std::string fSprite;  // "sprite <n> ", leading the name of each value
    // In pixels from the image's corner, not yet from the origin.
    int64_t fEdges[4] = {};
    int64_t fOffset[2] = {};
};

// Called before the rest of the second entry is read, so Where gives the line of its sprite
// number.
std::string SecondEntryText(const TParser& parser, int64_t sprite, int firstLine) {
    return parser.Where() + ": a second entry for sprite " + std::to_string(sprite) + " (its first is on line " +
           std::to_string(firstLine) + "); every sprite has exactly one";
}

// The count missing includes the sprite named: 1 adds nothing, 2 adds "and 1 other sprite", 3 adds
// "and 2 other sprites".
std::string NoEntryText(const std::string& fileName, int64_t sprite, int64_t missing) {
    const std::string file = fileName.empty() ? "The sprite definition file" : Quoted(fileName);
    const std::string others =
        missing > 1 ? " and " + std::to_string(missing - 1) + " other sprite" + (missing > 2 ? "s" : "") : "";
    return file + " has no entry for sprite " + std::to_string(sprite) + others + "; every sprite needs exactly one";
}

}  // namespace

// The reverse of TEntryReader: xl -96 with xoff -128 is written as left edge 2 and x offset -8.
std::string SpriteTextLine(int index, const TSprite& sprite) {
    const auto edge = [](int value, int offset) { return std::to_string(EdgeFromImage(value, offset)); };
    return std::to_string(index) + ": [" + edge(sprite.xl, sprite.xoff) + ", " + edge(sprite.yl, sprite.yoff) + ", " +
           edge(sprite.xh, sprite.xoff) + ", " + edge(sprite.yh, sprite.yoff) + "], [" +
           std::to_string(GlobalToPixels(sprite.xoff)) + ", " + std::to_string(GlobalToPixels(sprite.yoff)) + "], " +
           std::to_string(sprite.shifts);
}

// The shift count is not tested because it is written without conversion.
bool SpriteTextLoses(const TSprite& sprite) {
    for (int value : {sprite.xoff, sprite.yoff, sprite.xl, sprite.yl, sprite.xh, sprite.yh}) {
        if (!IsWholePixels(value)) return true;
    }
    return false;
}

std::vector<int> WriteSpriteText(TStream& stream, const std::vector<TSpritePtr>& sprites) {
    const TSprite zeros;
    std::vector<int> rounded;
    for (size_t i = 0; i < sprites.size(); ++i) {
        // A null entry still gets its line, since reading demands one for every index.
        const TSprite& sprite = sprites[i] ? *sprites[i] : zeros;
        if (SpriteTextLoses(sprite)) {
            LogLine("Warning: sprite " + std::to_string(i) +
                    ": hitbox or offset not a multiple of 16, written rounded toward zero");
            rounded.push_back(static_cast<int>(i));
        }
        stream.WriteLine(SpriteTextLine(static_cast<int>(i), sprite));
    }
    return rounded;
}

void ReadSpriteText(TParser& parser, const std::vector<TSpritePtr>& sprites) {
    std::vector<int> entryLines(sprites.size(), 0);  // the line of each sprite's entry; 0: none yet
    while (!parser.Done()) {
        std::string text;
        std::optional<int64_t> n = parser.ParseExactNumber(&text);
        // An empty n is tested first, and the bounds before the number is used as an index. With
        // no sprites at all, every number is refused.
        if (!n || *n < 0 || *n >= static_cast<int64_t>(sprites.size())) {
            throw Message("Error in sprite definition file: sprite number out of range: " +
                          (n ? std::to_string(*n) : EchoedToken(text)) +
                          " (line " + std::to_string(parser.lineNumber) + ")");
        }
        const size_t index = static_cast<size_t>(*n);
        if (entryLines[index] != 0) throw Message(SecondEntryText(parser, *n, entryLines[index]));
        // Noted before ReadInto, which may move the parser to a later line. A line number is at
        // least 1 once a token has been read, so 0 is free to mean no entry.
        entryLines[index] = parser.lineNumber;
        TEntryReader(parser, *n).ReadInto(*sprites[index]);
    }
    // The first gap is the sprite to name. Nothing is missing before it, so counting from there
    // gives the total.
    const auto missing = std::find(entryLines.begin(), entryLines.end(), 0);
    if (missing != entryLines.end()) {
        throw Message(NoEntryText(parser.FileName(), missing - entryLines.begin(),
                                  std::count(missing, entryLines.end(), 0)));
    }
}

}  // namespace tavok
