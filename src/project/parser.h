#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// A token as it may stand in a message: at most 80 characters, a longer one cut with "...".
std::string EchoedToken(const std::string& text);

// A line tokenizer for the project's text files (definition files, sprite definition files).
// Blanks, tabs, line ends and "#" comments separate tokens; a token never spans two lines.
// Every mismatch of an expectation throws a Message naming the line.
// The whole text is read into memory when the parser opens; a leading UTF-8 byte order mark is
// dropped, as the text editors of Windows write one.
class TParser {
public:
    static constexpr int TOKEN_EOF = -1;
    static constexpr int TOKEN_SYMBOL = 0;
    static constexpr int TOKEN_NUMBER = 1;
    static constexpr int TOKEN_IDENT = 2;

    TStreamPtr in;
    std::string line;       // the current line without its line end
    int pos = 0;            // index in line of the next character to look at
    int lineNumber = 0;     // lines read so far: the 1-based number of the line holding pos

    // Null when the url cannot be opened for reading (a folder cannot).
    static std::shared_ptr<TParser> Open(const TUrl& url);
    void Close();

    static bool IsAlpha(uint8_t c);
    static bool IsDigit(uint8_t c);
    static bool IsHexDigit(uint8_t c);
    static bool IsAlphaNum(uint8_t c);

    void SkipWhitespaces();
    // True when nothing but blanks, tabs and comments is left.
    bool Done();
    // The next token's text; kind receives its TOKEN_ kind ("" and TOKEN_EOF at the end).
    // With allowDigitStart, digits followed at once by letters, digits or "_" make one identifier.
    std::string ParseToken(int& kind, bool allowDigitStart);
    [[noreturn]] void HandleError(const std::string& message) const;
    static std::string GetTokenName(int kind);

    // The next token must have this kind and, unless expected is "", this text.
    bool Parse(int kind, const std::string& expected, bool caseSensitive);
    // The next token must be an identifier (or, with allowDigitStart, a number).
    std::string ParseIdent(bool allowDigitStart);
    // The next token must be a number: decimal, "0x" hexadecimal or "0b" binary, optionally
    // negative; digits accumulate modulo 2^32.
    int ParseNumber();
    // The next token must be a number; its exact value, empty when that does not fit 64 bits.
    std::optional<int64_t> ParseExactNumber(std::string* text = nullptr);
    // The next token must be a number from min to max; any other value, however many digits it
    // has, is refused through HandleRangeError with what names the value.
    int64_t ParseNumberInRange(const std::string& what, int64_t min, int64_t max);
    // "Line <n> of \"<file>\"", or "Line <n>" for a text read from a stream: where the parser
    // stands, as its own messages name it.
    std::string Where() const;
    // The path the text came from; "" for a stream.
    const std::string& FileName() const { return fFileName; }
    // Throws "Line <n> of \"<file>\": <what> <value> is out of range (<min> to <max>)".
    [[noreturn]] void HandleRangeError(const std::string& what, const std::string& value, int64_t min,
                                       int64_t max) const;
    // The characters from the next token up to a blank, a tab, "#" or the end of the line.
    std::string ParseFilename();

private:
    // The text of the next token, which must be a number.
    std::string NumberToken();
    bool AtEndOfLine() const { return pos >= static_cast<int>(line.size()); }
    uint8_t CharAt(int index) const { return static_cast<uint8_t>(line[static_cast<size_t>(index)]); }
    bool TextAtEnd() const { return fNextLine >= fText.size(); }
    void ReadNextLine();
    void SkipWhile(bool (*test)(uint8_t));
    void ScanNumberDigits();
    [[noreturn]] void HandleUnexpected(const std::string& expected, int kind, const std::string& text) const;

    std::string fText;      // the whole text
    size_t fNextLine = 0;   // index in fText where the line after the current one starts
    std::string fFileName;  // the path the text came from; "" for a stream
};

using TParserPtr = std::shared_ptr<TParser>;

}  // namespace tavok
