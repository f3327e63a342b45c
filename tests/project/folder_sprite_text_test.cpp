/*
 * Checks the text form of sprite hitboxes, offsets and shifts in both directions: SpriteTextLine
 * and WriteSpriteText turn sprites into lines, and a TParser with ReadSpriteText fills existing
 * sprites from them. Sprites hold global units, 16 to a pixel, while the text holds whole pixels,
 * with the hitbox measured from the offset. Writing therefore subtracts the offset and divides by
 * 16, and reading multiplies and adds it back. Most refusal tests compare the whole message, since
 * the sprite, line and range it names are part of what is checked.
 */
#include "project/sprite_text_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/memory_stream.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

// Field order is that of the sprite, offset first, whereas a text line puts the hitbox first. Keep
// this in mind when reading the expected values below.
struct TValues {
    int xoff, yoff, xl, yl, xh, yh, shifts;
    bool operator==(const TValues&) const = default;
};

// GoogleTest prints values through this operator, so a failed comparison shows the numbers instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const TValues& v) {
    return out << "{" << v.xoff << ", " << v.yoff << ", " << v.xl << ", " << v.yl << ", " << v.xh << ", " << v.yh
               << ", " << v.shifts << "}";
}

// The bitmap stays unset, as these tests exercise only the numbers.
TSpritePtr MakeSprite(const TValues& v) {
    auto sprite = std::make_shared<TSprite>();
    sprite->xoff = v.xoff;
    sprite->yoff = v.yoff;
    sprite->xl = v.xl;
    sprite->yl = v.yl;
    sprite->xh = v.xh;
    sprite->yh = v.yh;
    sprite->shifts = v.shifts;
    return sprite;
}

TValues ValuesOf(const TSprite& s) { return {s.xoff, s.yoff, s.xl, s.yl, s.xh, s.yh, s.shifts}; }

// Each element is its own object; the reader fills sprites that exist already and takes the valid
// numbers, 0 to count - 1, from the vector's size.
std::vector<TSpritePtr> FreshSprites(int count) {
    std::vector<TSpritePtr> sprites;
    for (int i = 0; i < count; ++i) sprites.push_back(std::make_shared<TSprite>());
    return sprites;
}

std::shared_ptr<TMemoryStream> TextStream(const std::string& text) {
    return CreateReadOnlyMemoryStream(std::make_shared<TBytes>(text.begin(), text.end()));
}

// Reads the text into the sprites.
void ReadInto(const std::string& text, std::vector<TSpritePtr>& sprites) {
    // The parser is opened on a reference to the stream, so the stream is declared first and is
    // destroyed last.
    auto stream = TextStream(text);
    auto parser = TParser::Open(*stream);
    ReadSpriteText(*parser, sprites);
}

TEST(SpriteTextFile, LineHoldsPixelsTruncatedTowardZero) {
    // Worked through for sprite 2: left is (0 + 128) / 16 = 8 and right is (255 + 128) / 16 =
    // 23.9, cut to 23. For sprite 7 the offset -24 / 16 = -1.5 becomes -1, not -2. Sprite 12 needs
    // a difference wider than 32 bits: INT32_MAX - INT32_MIN = 4294967295, which gives 268435455.
    const std::vector<std::tuple<int, TValues, std::string>> cases = {
        {2, {-128, -256, 0, -128, 255, 0, 4}, "2: [8, 8, 23, 16], [-8, -16], 4"},
        {0, {0, 0, 0, 0, 0, 0, 0}, "0: [0, 0, 0, 0], [0, 0], 0"},
        {7, {-24, 40, -24, 40, 8, 300, 1}, "7: [0, 0, 2, 16], [-1, 2], 1"},
        {12, {INT32_MIN, 0, INT32_MAX, 0, 0, 0, -3}, "12: [268435455, 0, 134217728, 0], [-134217728, 0], -3"},
    };
    for (const auto& [index, values, line] : cases) EXPECT_EQ(SpriteTextLine(index, *MakeSprite(values)), line);
}

TEST(SpriteTextFile, OnlyMultiplesOf16SurviveAndTheLossIsLogged) {
    // The capture has to exist before WriteSpriteText runs, because the warning is logged during
    // the write.
    testing::TLogCapture log;
    EXPECT_FALSE(SpriteTextLoses(*MakeSprite({-128, -256, 0, -128, 240, 0, 4})));
    EXPECT_TRUE(SpriteTextLoses(*MakeSprite({-24, 0, 0, 0, 0, 0, 4})));
    EXPECT_TRUE(SpriteTextLoses(*MakeSprite({0, 0, 0, 0, 0, 15, 4})));

    // Sprite 0 is exact, sprite 1 has values between pixels, and the null one must still get a
    // line of zeros, so that every number keeps its entry.
    std::vector<TSpritePtr> sprites = {MakeSprite({-128, -256, 0, -128, 240, 0, 4}),
                                       MakeSprite({-24, 16, -8, 32, 255, 64, 2}), nullptr};
    TDynamicMemoryStream stream;
    WriteSpriteText(stream, sprites);
    TBytes bytes = stream.ToBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "0: [8, 8, 23, 16], [-8, -16], 4\r\n"
              "1: [1, 1, 17, 3], [-1, 1], 2\r\n"
              "2: [0, 0, 0, 0], [0, 0], 0\r\n");

    std::vector<TSpritePtr> back = FreshSprites(3);
    EXPECT_NO_THROW(ReadInto(std::string(bytes.begin(), bytes.end()), back));
    EXPECT_EQ(ValuesOf(*back[0]), ValuesOf(*sprites[0]));
    // Rounding the offset moves the hitbox as well. The right side 255 is written as (255 + 24) /
    // 16 = 17 and read as (17 - 1) * 16 = 256, and the left side goes from -8 to 0.
    EXPECT_EQ(ValuesOf(*back[1]), (TValues{-16, 16, 0, 32, 256, 64, 2}));
    EXPECT_EQ(ValuesOf(*back[2]), (TValues{0, 0, 0, 0, 0, 0, 0}));

    EXPECT_TRUE(log.Contains("Warning: sprite 1: hitbox or offset not a multiple of 16, written rounded toward zero"))
        << log.Text();
    EXPECT_FALSE(log.Contains("Warning: sprite 0:")) << log.Text();
}

TEST(SpriteTextFile, ReaderTakesTokensAsTheyCome) {
    // Entries may come in any order, share a line or spread over several, and numbers may be
    // hexadecimal or binary. Sprite 3 shows the sum: right 3 with offset -1 gives (3 - 1) * 16 =
    // 32.
    std::vector<TSpritePtr> sprites = FreshSprites(4);
    EXPECT_NO_THROW(
        ReadInto("# hitbox, offset, shifts\n"
                 "3: [0x1, 0b10, 3, 4], [-1, -2], 4   1:[1,1,1,1],[1,1],1\n"
                 "2\n:\n[\n2 , 2 ,2,2 ] # split over lines\n, [ 2, 2 ], 2\n"
                 "0: [4095, -4095, 0, 0], [-2048, 2047], -32768\n",
                 sprites));
    EXPECT_EQ(ValuesOf(*sprites[3]), (TValues{-16, -32, 0, 0, 32, 32, 4}));
    EXPECT_EQ(ValuesOf(*sprites[1]), (TValues{16, 16, 32, 32, 32, 32, 1}));
    EXPECT_EQ(ValuesOf(*sprites[2]), (TValues{32, 32, 64, 64, 64, 64, 2}));
    // These are the extremes that still fit: left 4095 with offset -2048 gives 2047 pixels, or
    // 32752 units, and top -4095 with offset 2047 gives -2048 pixels, or -32768.
    EXPECT_EQ(ValuesOf(*sprites[0]), (TValues{-32768, 32752, 32752, -32768, -32768, 32752, -32768}));
}

// The sprite table holds 16-bit values: global units -32768 to 32767, pixels -2048 to 2047. A
// value beyond, however many digits it has, is refused naming the line and the range.
TEST(SpriteTextFile, ValuesBeyondTheirFieldsAreRefused) {
    const std::string entry = "1: [0, 0, 0, 0], [0, 0], 0\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0: [70000, 0, 0, 0], [0, 0], 0", "Line 2: sprite 0 hitbox left 70000 is out of range (-4095 to 4095)"},
        {"0: [0, 0, 0, 0], [0, 12345678901234567890], 0",
         "Line 2: sprite 0 y offset 12345678901234567890 is out of range (-2048 to 2047)"},
        {"0: [0, 0, 0, 0], [0x800, 0], 0", "Line 2: sprite 0 x offset 0x800 is out of range (-2048 to 2047)"},
        {"0: [0, 0, 0, 0], [0, 0], 32768", "Line 2: sprite 0 shifts 32768 is out of range (-32768 to 32767)"},
        {"0: [0, 0, 4000, 0], [100, 0], 0",
         "Line 2: sprite 0 hitbox right + x offset 4100 is out of range (-2048 to 2047)"},
        {"0: [0, -2049, 0, 0],\n[0,\n0], 0",
         "Line 4: sprite 0 hitbox top + y offset -2049 is out of range (-2048 to 2047)"},
        {"18446744073709551616: [0, 0, 0, 0], [0, 0], 0",
         "Error in sprite definition file: sprite number out of range: 18446744073709551616 (line 2)"},
        {"-0x10: [0, 0, 0, 0], [0, 0], 0", "Error in sprite definition file: sprite number out of range: -16 (line 2)"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<TSpritePtr> sprites = FreshSprites(2);
        EXPECT_EQ(testing::ThrownMessage([&] { ReadInto(entry + text, sprites); }), message) << text;
    }
}

// A file names itself in the message; one that begins with a UTF-8 byte order mark reads as if
// it had none.
TEST(SpriteTextFile, FileIsNamedAndItsByteOrderMarkSkipped) {
    testing::TempDir dir;
    const std::string path = dir.File("CK4_sprites.txt");
    // The three bytes in front of the first number are the UTF-8 byte order mark.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF"
                                          << "0: [1, 2, 3, 4], [5, 6], 4\r\n1: [0, 0, 0, 0], [0, 0], 70000\r\n";
    std::vector<TSpritePtr> sprites = FreshSprites(2);
    auto parser = TParser::Open(path);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(testing::ThrownMessage([&] { ReadSpriteText(*parser, sprites); }),
              "Line 2 of \"" + path + "\": sprite 1 shifts 70000 is out of range (-32768 to 32767)");
    EXPECT_EQ(ValuesOf(*sprites[0]), (TValues{80, 96, 96, 128, 128, 160, 4}));
}

TEST(SpriteTextFile, ReaderRefusalsNameTheLine) {
    const std::string parser = "Parser Error:\n\nline number ";
    const std::string range = "Error in sprite definition file: sprite number out of range: ";
    // With two sprites and no entry, the first missing one is named and the others are counted.
    const std::string none = "The sprite definition file has no entry for sprite 0 and 1 other sprite; every sprite "
                             "needs exactly one";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", none},
        {"# nothing\n\n", none},
        {"0: [0, 0, 0, 0], [0, 0], 0\n\n2: [0, 0, 0, 0], [0, 0], 0", range + "2 (line 3)"},
        {"-1: [0, 0, 0, 0], [0, 0], 0", range + "-1 (line 1)"},
        {"0 [0, 0, 0, 0], [0, 0], 0", parser + "1: expected \":\" but encountered \"[\""},
        {"0: [0, 0, 0], [0, 0], 0", parser + "1: expected \",\" but encountered \"]\""},
        {"0: [0, 0, 0, 0], [0, 0] 0", parser + "1: expected unhandled symbol \",\" but encountered number"},
        {"0: [0, 0, 0, 0],\n[0, x], 0", parser + "2: expected number but encountered identifier \"x\""},
        {"0: [0, 0, 0, 0], [0, 0],", parser + "1: expected number but encountered end of file"},
        {"zero: [0, 0, 0, 0], [0, 0], 0", parser + "1: expected number but encountered identifier \"zero\""},
    };
    for (const auto& [text, message] : cases) {
        std::vector<TSpritePtr> sprites = FreshSprites(2);
        EXPECT_EQ(testing::ThrownMessage([&] { ReadInto(text, sprites); }), message) << text;
    }
}

// Each sprite has one entry: none leaves its values unknown, and of two the file cannot say
// which holds. Either is refused naming the sprite, a second one with its line; a folder
// without sprites needs no entry.
TEST(SpriteTextFile, EverySpriteHasExactlyOneEntry) {
    const std::string entry0 = "0: [1, 2, 3, 4], [5, 6], 4\n", entry1 = "1: [0, 0, 0, 0], [0, 0], 0\n",
                      entry2 = "2: [0, 0, 0, 0], [0, 0], 2\n";
    const std::string rule = "; every sprite has exactly one";
    // An empty message stands for a text that must be accepted. Order does not matter, and no
    // sprites with no text is valid.
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {0, "", ""},
        {3, entry2 + entry0 + entry1, ""},
        {3, "", "The sprite definition file has no entry for sprite 0 and 2 other sprites; every sprite needs exactly one"},
        {3, entry0 + entry2, "The sprite definition file has no entry for sprite 1; every sprite needs exactly one"},
        {3, entry0 + entry1 + entry2 + entry0, "Line 4: a second entry for sprite 0 (its first is on line 1)" + rule},
        {3, entry1 + "\n# again\n" + entry1, "Line 4: a second entry for sprite 1 (its first is on line 1)" + rule},
    };
    for (const auto& [count, text, message] : cases) {
        std::vector<TSpritePtr> sprites = FreshSprites(count);
        if (message.empty())
            EXPECT_NO_THROW(ReadInto(text, sprites)) << text;
        else
            EXPECT_EQ(testing::ThrownMessage([&] { ReadInto(text, sprites); }), message) << text;
    }

    testing::TempDir dir;
    const std::string path = dir.File("KDR_sprites.txt");
    std::ofstream(path, std::ios::binary) << entry2 << entry0;
    std::vector<TSpritePtr> sprites = FreshSprites(3);
    auto parser = TParser::Open(path);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(testing::ThrownMessage([&] { ReadSpriteText(*parser, sprites); }),
              "\"" + path + "\" has no entry for sprite 1; every sprite needs exactly one");
    // The file is rewritten from the start, so it needs a new parser. The sprites are those of the
    // refused read, and the duplicate is still placed by this file's lines: entries are tracked
    // per read.
    std::ofstream(path, std::ios::binary) << entry2 << entry0 << entry1 << entry2;
    parser = TParser::Open(path);
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(testing::ThrownMessage([&] { ReadSpriteText(*parser, sprites); }),
              "Line 4 of \"" + path + "\": a second entry for sprite 2 (its first is on line 1)" + rule);
}

}  // namespace
}  // namespace tavok
