/*
 * Checks how TParser turns text into tokens, numbers, identifiers and filenames, how it counts
 * lines and what its exceptions say. Tests mostly put a string in a TTextStream, open a parser on
 * it and either gather the tokens with Tokens() or call one parse method directly. RunOnText()
 * does the same for an action whose exception text is compared. In each case the stream is
 * declared before the parser, so it outlives it. The tests that need a path write real files to a
 * temporary folder instead.
 */
#include "project/parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

// A read-only stream over a string, with an optional lie about its end.
class TTextStream : public TStream {
public:
    // neverAtEnd changes only what Eof() and Size() report; Read() still stops at the end of the
    // text.
    explicit TTextStream(std::string text, bool neverAtEnd = false) : fText(std::move(text)), fNeverAtEnd(neverAtEnd) {}
    bool Eof() override { return !fNeverAtEnd && fPos >= static_cast<int64_t>(fText.size()); }
    int64_t Pos() override { return fPos; }
    // With neverAtEnd the size is useless for allocating or for a read loop, so a Read() that
    // returns 0 is the only sign of the end.
    int64_t Size() override { return fNeverAtEnd ? INT64_MAX : static_cast<int64_t>(fText.size()); }
    int64_t Read(void* buffer, int64_t count) override {
        // Signed arithmetic lets the remainder reach 0 at the end of the text; a zero or negative
        // count takes the same early return and leaves the position alone.
        int64_t n = std::min<int64_t>(count, static_cast<int64_t>(fText.size()) - fPos);
        if (n <= 0) return 0;
        fText.copy(static_cast<char*>(buffer), static_cast<size_t>(n), static_cast<size_t>(fPos));
        fPos += n;
        return n;
    }
    // Only records the call, so a test can tell whether the parser closed a stream it was handed.
    void Close() override { fClosed = true; }
    bool fClosed = false;

private:
    std::string fText;
    int64_t fPos = 0;
    bool fNeverAtEnd;
};

struct TToken {
    int kind;
    std::string text;
    // Compares kind and text, which is what lets EXPECT_EQ compare whole token vectors.
    bool operator==(const TToken&) const = default;
};

// GoogleTest uses this operator to print tokens in a failed comparison. The text goes out
// unescaped, so control bytes appear raw.
std::ostream& operator<<(std::ostream& out, const TToken& token) {
    return out << "{" << token.kind << ", \"" << token.text << "\"}";
}

constexpr int kEof = TParser::TOKEN_EOF, kSym = TParser::TOKEN_SYMBOL, kNum = TParser::TOKEN_NUMBER,
              kId = TParser::TOKEN_IDENT;

// Returns the tokens up to and including the end-of-file token, so expected lists must finish with
// kEof.
std::vector<TToken> Tokens(const std::string& text, bool allowDigitStart) {
    TTextStream stream(text);
    auto parser = TParser::Open(stream);
    std::vector<TToken> tokens;
    // The cap makes a parser that never reports the end fail the comparison instead of hanging. It
    // also means a snippet must yield at most 100 tokens, end included.
    for (int i = 0; i < 100; ++i) {
        TToken token;
        token.text = parser->ParseToken(token.kind, allowDigitStart);
        tokens.push_back(token);
        if (token.kind == kEof) break;
    }
    return tokens;
}

struct TTokenCase {
    std::string text;
    bool allowDigitStart;
    std::vector<TToken> tokens;
};

// A minus joins a number only when a digit follows directly: "-5" is one token, "- 5" is two. With
// allowDigitStart "12abc" is a single identifier, but "-12abc" still splits into "-12" and "abc".
// A base prefix is taken even when no valid digit follows, so "0B2" gives "0B" and "2". A zero
// byte separates tokens, and a byte such as 0xE9 is a symbol of its own.
TEST(ParserTokens, SplitsSnippetsIntoTokens) {
    const std::vector<TTokenCase> cases = {
        {"", false, {{kEof, ""}}},
        {"\n   \t\n# only a comment\n\n", false, {{kEof, ""}}},
        {"FONT 3 # three fonts\n", false, {{kId, "FONT"}, {kNum, "3"}, {kEof, ""}}},
        {"12abc", false, {{kNum, "12"}, {kId, "abc"}, {kEof, ""}}},
        {"12abc", true, {{kId, "12abc"}, {kEof, ""}}},
        {"12 x", true, {{kNum, "12"}, {kId, "x"}, {kEof, ""}}},
        {"-12abc", true, {{kNum, "-12"}, {kId, "abc"}, {kEof, ""}}},
        {"-5", false, {{kNum, "-5"}, {kEof, ""}}},
        {"- 5", false, {{kSym, "-"}, {kNum, "5"}, {kEof, ""}}},
        {"-x", false, {{kSym, "-"}, {kId, "x"}, {kEof, ""}}},
        {"x -\n5", false, {{kId, "x"}, {kSym, "-"}, {kNum, "5"}, {kEof, ""}}},
        {"-0x10 0b101 0XfF 0B2", false,
         {{kNum, "-0x10"}, {kNum, "0b101"}, {kNum, "0XfF"}, {kNum, "0B"}, {kNum, "2"}, {kEof, ""}}},
        {"0x1g", true, {{kId, "0x1g"}, {kEof, ""}}},
        {"a.b", false, {{kId, "a"}, {kSym, "."}, {kId, "b"}, {kEof, ""}}},
        {"_a1_ B2", false, {{kId, "_a1_"}, {kId, "B2"}, {kEof, ""}}},
        {"0: [1,-2]", false,
         {{kNum, "0"}, {kSym, ":"}, {kSym, "["}, {kNum, "1"}, {kSym, ","}, {kNum, "-2"}, {kSym, "]"}, {kEof, ""}}},
        {"ab\r\ncd\r\n", false, {{kId, "ab"}, {kId, "cd"}, {kEof, ""}}},
        {std::string("ab\0cd", 5), false, {{kId, "ab"}, {kId, "cd"}, {kEof, ""}}},
        {"ab#cd\n\xE9x", false, {{kId, "ab"}, {kSym, "\xE9"}, {kId, "x"}, {kEof, ""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokens(c.text, c.allowDigitStart), c.tokens) << "text: " << c.text << " digitStart " << c.allowDigitStart;
    }
}

// ParseNumber keeps the low 32 bits and reads them as signed. 4294967295 becomes -1, and
// 99999999999 less 23 * 4294967296 leaves 1215752191. A bare prefix such as "0x" counts as 0.
TEST(ParserTokens, NumberValuesWrapModulo2To32) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0},           {"42", 42},          {"-42", -42},         {"0x10", 16},
        {"-0x10", -16},     {"0XfF", 255},       {"0b101", 5},         {"-0B11", -3},
        {"0x", 0},          {"0b", 0},           {"4294967295", -1},   {"0xFFFFFFFF", -1},
        {"4294967296", 0},  {"-2147483648", INT32_MIN},                {"99999999999", 1215752191},
        {"0x123456789", 0x23456789},
    };
    for (const auto& [text, value] : cases) {
        TTextStream stream(text);
        auto parser = TParser::Open(stream);
        EXPECT_EQ(parser->ParseNumber(), value) << text;
        // Shows that the whole text was consumed as one number; otherwise "0x" could pass as 0
        // with "x" left over.
        EXPECT_TRUE(parser->Done()) << text;
    }
}

// Exact values, the whole 64-bit range and nothing beyond it, whatever the form.
TEST(ParserTokens, ExactNumbersNeverWrap) {
    // The negative limit has a magnitude one above INT64_MAX, so the sign matters to the range
    // check. 18446744073709551616 is 2^64, which would wrap to a harmless-looking 0, and 64 binary
    // ones would wrap to -1; both must give nullopt.
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"0", 0},
        {"-0x10", -16},
        {"0b", 0},
        {"4294967295", 4294967295LL},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
        {"-0x8000000000000000", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"0x10000000000000000", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"0b" + std::string(64, '1'), std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        TTextStream stream(text);
        auto parser = TParser::Open(stream);
        std::string token;
        EXPECT_EQ(parser->ParseExactNumber(&token), value) << text;
        // The token text is handed back even when the value does not fit, so a caller can still
        // quote it.
        EXPECT_EQ(token, text);
    }
}

TEST(ParserTokens, ByteOrderMarkOnlyAtTheStartIsDropped) {
    // The literal is split because a hex escape takes every hex digit after it, and the F of FONT
    // would become part of \xBF.
    EXPECT_EQ(Tokens("\xEF\xBB\xBF" "FONT 3", false), (std::vector<TToken>{{kId, "FONT"}, {kNum, "3"}, {kEof, ""}}));
    EXPECT_EQ(Tokens("\xEF\xBB\xBF", false), (std::vector<TToken>{{kEof, ""}}));
    // Away from the start the same three bytes are ordinary symbols, one token per byte.
    EXPECT_EQ(Tokens("A \xEF\xBB\xBF", false),
              (std::vector<TToken>{{kId, "A"}, {kSym, "\xEF"}, {kSym, "\xBB"}, {kSym, "\xBF"}, {kEof, ""}}));
    // Two of the three bytes are not a mark, so nothing is dropped.
    EXPECT_EQ(Tokens("\xEF\xBB" "A", false),
              (std::vector<TToken>{{kSym, "\xEF"}, {kSym, "\xBB"}, {kId, "A"}, {kEof, ""}}));
}

// The limit includes the dots: 80 characters pass unchanged, while 81 become 77 plus "...".
TEST(ParserTokens, EchoedTokensAreCutTo80Characters) {
    EXPECT_EQ(EchoedToken(std::string(80, 'a')), std::string(80, 'a'));
    EXPECT_EQ(EchoedToken(std::string(81, 'a')), std::string(77, 'a') + "...");
    EXPECT_EQ(EchoedToken(""), "");
}

// A stream that counts the calls that read from it.
class TCountingStream : public TTextStream {
public:
    using TTextStream::TTextStream;
    // Counts calls rather than bytes, including a call that returns 0.
    int64_t Read(void* buffer, int64_t count) override {
        ++reads;
        return TTextStream::Read(buffer, count);
    }
    int reads = 0;
};

TEST(ParserOpen, ReadsTheTextOnceAndTokenisesFromMemory) {
    std::string text;
    // Produces 153890 bytes, more than two blocks of 65536, so reading in blocks takes several
    // calls.
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ": [0, 0, 0, 0], [0, 0], 4\r\n";
    TCountingStream stream(text);
    auto parser = TParser::Open(stream);
    int reads = stream.reads;
    // Here 153890 / 65536 is 2, so at most 4 reads are allowed: the full blocks, a partial one and
    // one that finds the end.
    EXPECT_LE(reads, int(text.size() / 65536) + 2);
    int kind = 0;
    while (kind != kEof) parser->ParseToken(kind, false);
    // Equal counts before and after tokenising show that all reading happened inside Open.
    EXPECT_EQ(stream.reads, reads);
    EXPECT_EQ(parser->lineNumber, 5000);
}

// Runs the action on a parser over the text.
void RunOnText(const std::string& text, const std::function<void(TParser&)>& action) {
    TTextStream stream(text);
    auto parser = TParser::Open(stream);
    action(*parser);
}

TEST(ParserErrors, ExpectationsThrowTheirMessageWithTheLine) {
    const std::string prefix = "Parser Error:\n\nline number ";
    auto number = [](TParser& p) { p.ParseNumber(); };
    auto ident = [](TParser& p) { p.ParseIdent(false); };
    auto colon = [](TParser& p) { p.Parse(TParser::TOKEN_SYMBOL, ":", false); };
    auto filename = [](TParser& p) { p.ParseFilename(); };
    auto twoNumbers = [](TParser& p) { p.ParseNumber(); p.ParseNumber(); };
    auto galaxy = [](TParser& p) { p.Parse(TParser::TOKEN_IDENT, "GALAXY", false); };
    auto small = [](TParser& p) { p.ParseNumberInRange("the value", -2, 4); };
    const std::vector<std::tuple<std::string, std::function<void(TParser&)>, std::string>> cases = {
        {"abc", number, "1: expected number but encountered identifier \"abc\""},
        {"\n\n# c\n  ;", number, "4: expected number but encountered unhandled symbol \";\""},
        {"", number, "0: expected number but encountered end of file"},
        {"7\n", twoNumbers, "1: expected number but encountered end of file"},
        {"7\n# trailing comment\n\n", twoNumbers, "3: expected number but encountered end of file"},
        {"12", ident, "1: expected identifier but encountered number \"12\""},
        {"-", ident, "1: expected identifier but encountered unhandled symbol \"-\""},
        {"  ", ident, "1: expected identifier but encountered end of file"},
        {";", colon, "1: expected \":\" but encountered \";\""},
        {"7", colon, "1: expected unhandled symbol \":\" but encountered number"},
        {"# nothing", filename, "1: expected filename but encountered end-of-file"},
        {std::string(100, 'x'), number,
         "1: expected number but encountered identifier \"" + std::string(77, 'x') + "...\""},
        {std::string(100, 'x'), galaxy,
         "1: expected \"GALAXY\" but encountered \"" + std::string(77, 'x') + "...\""},
        {"\n\nx", small, "3: expected number but encountered identifier \"x\""},
    };
    for (const auto& [text, action, message] : cases)
        EXPECT_EQ(testing::ThrownMessage([&] { RunOnText(text, action); }), prefix + message) << text;
    // Range errors have their own wording without the common prefix, so they are compared outside
    // the loop.
    EXPECT_EQ(testing::ThrownMessage([&] { RunOnText("\n5", small); }),
              "Line 2: the value 5 is out of range (-2 to 4)");
    // The value is -3, just below the minimum, and the message quotes it as written in the text.
    EXPECT_EQ(testing::ThrownMessage([&] { RunOnText("-0x3", small); }),
              "Line 1: the value -0x3 is out of range (-2 to 4)");
    // Ninety nines exceed 64 bits; the number must still be reported as out of range and not wrap
    // into a value that might fit.
    EXPECT_EQ(testing::ThrownMessage([&] { RunOnText(std::string(90, '9'), small); }),
              "Line 1: the value " + std::string(77, '9') + "... is out of range (-2 to 4)");
    // The upper bound itself is accepted.
    EXPECT_NO_THROW(RunOnText("4", small));
}

// The last argument of Parse asks for an exact match of case; with false, "galaxy" accepts
// "GALAXY".
TEST(ParserErrors, ParseComparesTextsWithOrWithoutCase) {
    EXPECT_NO_THROW(RunOnText("GALAXY", [](TParser& p) { p.Parse(TParser::TOKEN_IDENT, "galaxy", false); }));
    EXPECT_EQ(testing::ThrownMessage(
                  [&] { RunOnText("GALAXY", [](TParser& p) { p.Parse(TParser::TOKEN_IDENT, "galaxy", true); }); }),
              "Parser Error:\n\nline number 1: expected \"galaxy\" but encountered \"GALAXY\"");
    EXPECT_NO_THROW(RunOnText("anything", [](TParser& p) { p.Parse(TParser::TOKEN_IDENT, "", true); }));
}

// With digit starts allowed, a plain number, even a negative one, is returned as its source text
// instead of raising the identifier error.
TEST(ParserIdent, DigitStartAcceptsNumbersAsTheirText) {
    TTextStream stream("1 -2 3d x");
    auto parser = TParser::Open(stream);
    EXPECT_EQ(parser->ParseIdent(true), "1");
    EXPECT_EQ(parser->ParseIdent(true), "-2");
    EXPECT_EQ(parser->ParseIdent(true), "3d");
    EXPECT_EQ(parser->ParseIdent(true), "x");
    EXPECT_TRUE(parser->Done());
}

TEST(ParserFilename, RunsToBlankTabHashOrLineEnd) {
    TTextStream stream("  a.b\tGAME\\EGAGRAPH.CK4 # comment\nname#x y\n../up/x.y\n");
    auto parser = TParser::Open(stream);
    EXPECT_EQ(parser->ParseFilename(), "a.b");
    EXPECT_EQ(parser->ParseFilename(), "GAME\\EGAGRAPH.CK4");
    EXPECT_EQ(parser->ParseFilename(), "name");
    // Returning a filename does not advance to the next line; the count moves only when the
    // following call needs more text.
    EXPECT_EQ(parser->lineNumber, 2);
    EXPECT_EQ(parser->ParseFilename(), "../up/x.y");
    EXPECT_EQ(parser->lineNumber, 3);
    EXPECT_TRUE(parser->Done());
}

// A parser opened by path adds the quoted path to its range errors; one opened on a stream gives
// the line alone.
TEST(ParserOpen, RangeErrorsNameTheFile) {
    testing::TempDir dir;
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before Open reads it. Binary mode keeps the line ends as written.
    std::ofstream(dir.File("x.def"), std::ios::binary) << "1\n\n70000\n";
    auto parser = TParser::Open(dir.File("x.def"));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->ParseNumberInRange("first", 0, 1), 1);
    EXPECT_EQ(testing::ThrownMessage([&] { parser->ParseNumberInRange("second", 0, 65535); }),
              "Line 3 of \"" + dir.File("x.def") + "\": second 70000 is out of range (0 to 65535)");
}

// A folder is tried separately because on POSIX systems opening one for reading can succeed and
// fail only at the first read.
TEST(ParserOpen, MissingFileAndFolderGiveNull) {
    testing::TempDir dir;
    EXPECT_EQ(TParser::Open(dir.File("missing.def")), nullptr);
    EXPECT_EQ(TParser::Open(dir.Path()), nullptr);
    std::ofstream(dir.File("x.def")) << "X 1\n";
    auto parser = TParser::Open(dir.File("x.def"));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->ParseIdent(false), "X");
    EXPECT_EQ(parser->ParseNumber(), 1);
}

TEST(ParserOpen, CloseResetsFieldsAndLeavesAPassedStreamOpen) {
    TTextStream stream("A B\nC");
    auto parser = TParser::Open(stream);
    parser->ParseIdent(false);
    parser->ParseIdent(false);
    parser->ParseIdent(false);
    // Makes sure the count is not already 0, so the check after Close proves a reset.
    EXPECT_EQ(parser->lineNumber, 2);
    parser->Close();
    EXPECT_EQ(parser->in, nullptr);
    EXPECT_EQ(parser->line, "");
    EXPECT_EQ(parser->pos, 0);
    EXPECT_EQ(parser->lineNumber, 0);
    // A stream passed in stays the caller's to close; Close only lets go of it.
    EXPECT_FALSE(stream.fClosed);
}

// Eof() stays false and Size() is INT64_MAX here, so the parser has to take a read of 0 bytes as
// the end or it would loop forever.
TEST(ParserOpen, StreamThatNeverReportsItsEndStillEnds) {
    TTextStream stream("A\n", true);
    auto parser = TParser::Open(stream);
    EXPECT_EQ(parser->ParseIdent(false), "A");
    EXPECT_TRUE(parser->Done());
    int kind = 0;
    // Asking again after the end is allowed and gives the end-of-file kind with no text.
    EXPECT_EQ(parser->ParseToken(kind, false), "");
    EXPECT_EQ(kind, TParser::TOKEN_EOF);
}

}  // namespace
}  // namespace tavok
