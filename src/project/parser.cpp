#include "project/parser.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/message.h"

namespace tavok {

namespace {

constexpr size_t kEchoedTokenLength = 80;
constexpr std::string_view kCutMark = "...";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The length is given because the second character is a zero byte, where a view built from the
// literal alone would stop.
constexpr std::string_view kLineEnds("\n\0", 2);
constexpr int64_t kReadBlockSize = 65536;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsBinaryDigit(uint8_t c) { return c == '0' || c == '1'; }

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The value of a number token's text, both as the tokenizer has always given it (digits
// accumulated modulo 2^32) and exactly (empty when it does not fit 64 bits).
struct TNumberValue {
    int32_t wrapped = 0;
    std::optional<int64_t> exact;
};

// Expects text as ParseToken returns it. "4294967297" gives wrapped 1 and exact 4294967297. A bare
// "0x" has no digits to add up and gives 0, and "012" is decimal, since only an x or b after the
// zero changes the base.
TNumberValue NumberValue(const std::string& text) {
    bool negative = !text.empty() && text[0] == '-';
    size_t digits = negative ? 1 : 0;
    uint32_t base = 10;
    if (text.size() >= digits + 2 && text[digits] == '0') {
        char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(text[digits + 1])));
        if (prefix == 'x') base = 16;
        if (prefix == 'b') base = 2;
        if (base != 10) digits += 2;
    }
    // The largest magnitude a 64-bit value can take with this sign.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    uint32_t wrapped = 0;
    uint64_t magnitude = 0;
    bool fits = true;
    for (size_t i = digits; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        uint32_t digit = std::isdigit(c) ? c - '0' : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
        wrapped = wrapped * base + digit;
        // Testing before multiplying keeps magnitude from overflowing; once fits is false it stays
        // false, while wrapped goes on. At the last digit of "9223372036854775808", magnitude
        // 922337203685477580 exceeds (limit - 8) / 10 = 922337203685477579, so the value does not
        // fit. With a minus sign limit is one larger and it does.
        fits = fits && magnitude <= (limit - digit) / base;
        if (fits) magnitude = magnitude * base + digit;
    }
    TNumberValue value;
    value.wrapped = static_cast<int32_t>(negative ? 0u - wrapped : wrapped);
    // The negation is done unsigned because a magnitude of 2^63 has no positive int64_t; it
    // becomes INT64_MIN.
    if (fits) value.exact = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return value;
}

std::string ReadAll(TStream& stream) {
    std::string text;
    std::string block(static_cast<size_t>(kReadBlockSize), '\0');
    for (int64_t n; (n = stream.Read(block.data(), kReadBlockSize)) > 0;) text.append(block, 0, static_cast<size_t>(n));
    return text;
}

}  // namespace

std::string EchoedToken(const std::string& text) {
    if (text.size() <= kEchoedTokenLength) return text;
    // The mark counts toward the limit: a token of 100 characters is shown as its first 77 and
    // "...".
    return text.substr(0, kEchoedTokenLength - kCutMark.size()) + std::string(kCutMark);
}

std::shared_ptr<TParser> TParser::Open(const TUrl& url) {
    TStreamPtr stream = ReadStreamInMemory(url);
    if (!stream) return nullptr;
    auto parser = std::make_shared<TParser>();
    parser->in = stream;
    parser->fText = ReadAll(*stream);
    if (parser->fText.starts_with(kByteOrderMark)) parser->fText.erase(0, kByteOrderMark.size());
    parser->fFileName = url.Stream() || url.Object() ? "" : url.Path();
    return parser;
}

// Leaves an empty text behind, so Done is true and ParseToken gives TOKEN_EOF afterwards. The file
// name is kept.
void TParser::Close() {
    if (in) in->Close();
    in = nullptr;
    line.clear();
    pos = 0;
    lineNumber = 0;
    fText.clear();
    fNextLine = 0;
}

bool TParser::IsAlpha(uint8_t c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool TParser::IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool TParser::IsHexDigit(uint8_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool TParser::IsAlphaNum(uint8_t c) { return IsAlpha(c) || IsDigit(c); }

// A line ends at a line feed, a zero byte or the end of the text; carriage returns are dropped.
void TParser::ReadNextLine() {
    // A last line without a line end makes find_first_of return npos, which the minimum turns into
    // the size of the text.
    size_t end = std::min(fText.find_first_of(kLineEnds, fNextLine), fText.size());
    line.assign(fText, fNextLine, end - fNextLine);
    std::erase(line, '\r');
    // Steps over the line end but never past the text. For "a\n" this gives 2, the size, so
    // TextAtEnd holds and no empty second line is counted.
    fNextLine = std::min(end + 1, fText.size());
    pos = 0;
    ++lineNumber;
}

void TParser::SkipWhitespaces() {
    while (!(TextAtEnd() && AtEndOfLine())) {
        // This test comes first because CharAt needs pos to be inside line.
        if (AtEndOfLine()) {
            ReadNextLine();
        } else if (IsBlank(CharAt(pos))) {
            ++pos;
        } else if (CharAt(pos) == '#') {
            pos = static_cast<int>(line.size());
        } else {
            return;
        }
    }
}

bool TParser::Done() {
    SkipWhitespaces();
    return TextAtEnd() && AtEndOfLine();
}

void TParser::SkipWhile(bool (*test)(uint8_t)) {
    while (!AtEndOfLine() && test(CharAt(pos))) ++pos;
}

// Needs pos on a digit. It stops at the first character foreign to the base, so "0b102" yields
// "0b10" and leaves "2" for the next token.
void TParser::ScanNumberDigits() {
    bool prefixed = CharAt(pos) == '0' && pos + 1 < static_cast<int>(line.size());
    uint8_t prefix = prefixed ? static_cast<uint8_t>(std::tolower(CharAt(pos + 1))) : 0;
    if (prefix == 'x') {
        pos += 2;
        SkipWhile(IsHexDigit);
    } else if (prefix == 'b') {
        pos += 2;
        SkipWhile(IsBinaryDigit);
    } else {
        SkipWhile(IsDigit);
    }
}

std::string TParser::ParseToken(int& kind, bool allowDigitStart) {
    if (Done()) {
        kind = TOKEN_EOF;
        return "";
    }
    // Taken only after Done, which may have moved on to another line.
    int start = pos;
    uint8_t c = CharAt(pos);
    // A minus belongs to a number only when a digit follows at once: "3-1" is the numbers "3" and
    // "-1", while "- 1" is a symbol and a number.
    bool negative = c == '-' && pos + 1 < static_cast<int>(line.size()) && IsDigit(CharAt(pos + 1));
    if (IsDigit(c) || negative) {
        if (negative) ++pos;
        ScanNumberDigits();
        kind = TOKEN_NUMBER;
        // "3abc" becomes one identifier here; without allowDigitStart it is the number "3"
        // followed by the identifier "abc".
        if (allowDigitStart && !negative && !AtEndOfLine() && IsAlphaNum(CharAt(pos))) {
            SkipWhile(IsAlphaNum);
            kind = TOKEN_IDENT;
        }
    } else if (IsAlpha(c)) {
        SkipWhile(IsAlphaNum);
        kind = TOKEN_IDENT;
    } else {
        // A symbol is a single byte, so a character of several UTF-8 bytes comes out as several
        // symbols.
        ++pos;
        kind = TOKEN_SYMBOL;
    }
    return line.substr(static_cast<size_t>(start), static_cast<size_t>(pos - start));
}

void TParser::HandleError(const std::string& message) const {
    throw Message("Parser Error:\n\nline number " + std::to_string(lineNumber) + ": " + message);
}

std::string TParser::GetTokenName(int kind) {
    switch (kind) {
        case TOKEN_EOF: return "end of file";
        case TOKEN_NUMBER: return "number";
        case TOKEN_IDENT: return "identifier";
        default: return "unhandled symbol";
    }
}

// Returns true or throws, and the token is consumed either way. Numbers are compared as text too,
// so "0x10" does not match an expected "16".
bool TParser::Parse(int kind, const std::string& expected, bool caseSensitive) {
    int found;
    std::string text = ParseToken(found, false);
    if (found != kind) {
        HandleError("expected " + GetTokenName(kind) + " \"" + expected + "\" but encountered " + GetTokenName(found));
    }
    bool same = caseSensitive ? text == expected : UpperCase(text) == UpperCase(expected);
    if (!expected.empty() && !same) {
        HandleError("expected \"" + expected + "\" but encountered \"" + EchoedToken(text) + "\"");
    }
    return true;
}

void TParser::HandleUnexpected(const std::string& expected, int kind, const std::string& text) const {
    std::string message = "expected " + expected + " but encountered " + GetTokenName(kind);
    // Only the end of the text gives an empty token, and then the kind alone says enough.
    if (!text.empty()) message += " \"" + EchoedToken(text) + "\"";
    HandleError(message);
}

std::string TParser::ParseIdent(bool allowDigitStart) {
    int kind;
    std::string text = ParseToken(kind, allowDigitStart);
    // Digits alone, such as "123", keep the kind TOKEN_NUMBER even with allowDigitStart, so that
    // kind has to be let through here.
    if (kind != TOKEN_IDENT && !(allowDigitStart && kind == TOKEN_NUMBER)) HandleUnexpected("identifier", kind, text);
    return text;
}

std::string TParser::NumberToken() {
    int kind;
    std::string text = ParseToken(kind, false);
    if (kind != TOKEN_NUMBER) HandleUnexpected("number", kind, text);
    return text;
}

int TParser::ParseNumber() { return NumberValue(NumberToken()).wrapped; }

std::optional<int64_t> TParser::ParseExactNumber(std::string* text) {
    std::string token = NumberToken();
    std::optional<int64_t> value = NumberValue(token).exact;
    // Handed over even when the value is empty, so that the caller can quote the token in its
    // message.
    if (text) *text = std::move(token);
    return value;
}

int64_t TParser::ParseNumberInRange(const std::string& what, int64_t min, int64_t max) {
    std::string text;
    std::optional<int64_t> value = ParseExactNumber(&text);
    // An empty value is tested first, as it must not be dereferenced. HandleRangeError does not
    // return, so the line below has a value within the bounds, both inclusive.
    if (!value || *value < min || *value > max) HandleRangeError(what, text, min, max);
    return *value;
}

std::string TParser::Where() const {
    std::string where = "Line " + std::to_string(lineNumber);
    if (!fFileName.empty()) where += " of \"" + fFileName + "\"";
    return where;
}

void TParser::HandleRangeError(const std::string& what, const std::string& value, int64_t min, int64_t max) const {
    throw Message(Where() + ": " + what + " " + EchoedToken(value) + " is out of range (" + std::to_string(min) +
                  " to " + std::to_string(max) + ")");
}

std::string TParser::ParseFilename() {
    if (Done()) HandleError("expected filename but encountered end-of-file");
    // Done has stopped on a character that is neither blank nor "#", so the name has at least one
    // character. Quotes have no special meaning: a name ends at its first blank.
    int start = pos;
    while (!AtEndOfLine() && !IsBlank(CharAt(pos)) && CharAt(pos) != '#') ++pos;
    return line.substr(static_cast<size_t>(start), static_cast<size_t>(pos - start));
}

}  // namespace tavok
