#include "project/parser.h"

#include <cctype>

#include "platform/file_system.h"
#include "platform/message.h"

namespace tavok {

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsBinaryDigit(uint8_t c) { return c == '0' || c == '1'; }

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Accumulates digits of the given base in 32 bits, wrapping modulo 2^32.
uint32_t DigitsValue(const std::string& text, size_t from, uint32_t base) {
    uint32_t value = 0;
    for (size_t i = from; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        uint32_t digit = std::isdigit(c) ? c - '0' : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
        value = value * base + digit;
    }
    return value;
}

}  // namespace

std::shared_ptr<TParser> TParser::Open(const TUrl& url) {
    if (!url.Stream() && !url.Object() && GetFileType(url.Path()) == FILETYPE_DIR) return nullptr;
    TStreamPtr stream = ReadStream(url);
    if (!stream) return nullptr;
    auto parser = std::make_shared<TParser>();
    parser->in = stream;
    return parser;
}

void TParser::Close() {
    if (in) in->Close();
    in = nullptr;
    line.clear();
    pos = 0;
    lineNumber = 0;
    fExhausted = false;
}

bool TParser::IsAlpha(uint8_t c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool TParser::IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool TParser::IsHexDigit(uint8_t c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool TParser::IsAlphaNum(uint8_t c) { return IsAlpha(c) || IsDigit(c); }

// A stream that cannot tell its end (or lies about it) must not keep the skipping loop alive:
// a line read that moves nowhere and gives nothing counts as the end too.
bool TParser::StreamAtEnd() { return !in || fExhausted || in->Eof(); }

void TParser::ReadNextLine() {
    int64_t before = in->Pos();
    line = in->ReadLine();
    pos = 0;
    ++lineNumber;
    if (line.empty() && in->Pos() == before) fExhausted = true;
}

void TParser::SkipWhitespaces() {
    while (!(StreamAtEnd() && AtEndOfLine())) {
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
    return StreamAtEnd() && AtEndOfLine();
}

void TParser::SkipWhile(bool (*test)(uint8_t)) {
    while (!AtEndOfLine() && test(CharAt(pos))) ++pos;
}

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
    int start = pos;
    uint8_t c = CharAt(pos);
    bool negative = c == '-' && pos + 1 < static_cast<int>(line.size()) && IsDigit(CharAt(pos + 1));
    if (IsDigit(c) || negative) {
        if (negative) ++pos;
        ScanNumberDigits();
        kind = TOKEN_NUMBER;
        if (allowDigitStart && !negative && !AtEndOfLine() && IsAlphaNum(CharAt(pos))) {
            SkipWhile(IsAlphaNum);
            kind = TOKEN_IDENT;
        }
    } else if (IsAlpha(c)) {
        SkipWhile(IsAlphaNum);
        kind = TOKEN_IDENT;
    } else {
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

bool TParser::Parse(int kind, const std::string& expected, bool caseSensitive) {
    int found;
    std::string text = ParseToken(found, false);
    if (found != kind) {
        HandleError("expected " + GetTokenName(kind) + " \"" + expected + "\" but encountered " + GetTokenName(found));
    }
    bool same = caseSensitive ? text == expected : UpperCase(text) == UpperCase(expected);
    if (!expected.empty() && !same) {
        HandleError("expected \"" + expected + "\" but encountered \"" + text + "\"");
    }
    return true;
}

void TParser::HandleUnexpected(const std::string& expected, int kind, const std::string& text) const {
    std::string message = "expected " + expected + " but encountered " + GetTokenName(kind);
    if (!text.empty()) message += " \"" + text + "\"";
    HandleError(message);
}

std::string TParser::ParseIdent(bool allowDigitStart) {
    int kind;
    std::string text = ParseToken(kind, allowDigitStart);
    if (kind != TOKEN_IDENT && !(allowDigitStart && kind == TOKEN_NUMBER)) HandleUnexpected("identifier", kind, text);
    return text;
}

int TParser::ParseNumber() {
    int kind;
    std::string text = ParseToken(kind, false);
    if (kind != TOKEN_NUMBER) HandleUnexpected("number", kind, text);
    return NumberValue(text);
}

int TParser::NumberValue(const std::string& text) {
    bool negative = !text.empty() && text[0] == '-';
    size_t digits = negative ? 1 : 0;
    uint32_t base = 10;
    if (text.size() >= digits + 2 && text[digits] == '0') {
        char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(text[digits + 1])));
        if (prefix == 'x') base = 16;
        if (prefix == 'b') base = 2;
        if (base != 10) digits += 2;
    }
    uint32_t value = DigitsValue(text, digits, base);
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string TParser::ParseFilename() {
    if (Done()) HandleError("expected filename but encountered end-of-file");
    int start = pos;
    while (!AtEndOfLine() && !IsBlank(CharAt(pos)) && CharAt(pos) != '#') ++pos;
    return line.substr(static_cast<size_t>(start), static_cast<size_t>(pos - start));
}

}  // namespace tavok
