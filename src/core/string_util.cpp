#include "core/string_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace tavok {

namespace {

// Decimal text of exactly digits characters built from the right; blanks replace the leading
// zeros unless zeroPad is set; a negative value gets "-" in front of the whole text.
std::string PadDecimal(int64_t value, int digits, bool zeroPad) {
    bool negative = value < 0;
    std::string text(size_t(std::max(digits, 0)), ' ');
    for (int k = 0; k < digits; ++k) {
        char& c = text[size_t(digits - 1 - k)];
        if (value != 0 || zeroPad || k == 0) c = char('0' + std::abs(int(value % 10)));
        value /= 10;
    }
    return negative ? "-" + text : text;
}

std::string DigitsFromRight(uint64_t value, int digits, int bitsPerDigit) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(size_t(std::max(digits, 0)), '0');
    uint64_t mask = (uint64_t(1) << bitsPerDigit) - 1;
    for (int k = digits - 1; k >= 0; --k) {
        text[size_t(k)] = kDigits[value & mask];
        value >>= bitsPerDigit;
    }
    return text;
}

// The exact decimal digits of an integer-valued double ("-" in front when negative).
std::string IntegerText(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", value + 0.0);  // + 0.0 turns -0 into 0
    return text;
}

// p with its integer part and decimals digits cut (not rounded) after the point: the last
// decimals digits of p scaled by 10^decimals.
std::string FormatPercentValue(double p, int decimals) {
    if (!std::isfinite(p)) p = 0;
    decimals = std::max(decimals, 0);
    double scaled = std::trunc(std::fabs(p) * std::pow(10.0, decimals));
    std::string digits = std::isfinite(scaled) ? IntegerText(scaled) : "";
    digits = digits.size() >= size_t(decimals) ? digits.substr(digits.size() - size_t(decimals))
                                               : std::string(size_t(decimals) - digits.size(), '0') + digits;
    return IntegerText(std::trunc(p)) + "." + digits;
}

void WriteToStandardOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

std::string PadInt(int value, int digits, bool zeroPad) { return PadDecimal(value, digits, zeroPad); }

std::string PadLong(int64_t value, int digits) { return PadDecimal(value, digits, true); }

int ToShort(int value) { return int16_t(uint16_t(uint32_t(value) & 0xFFFF)); }

std::string BinString(int64_t value, int digits) { return DigitsFromRight(uint64_t(value), digits, 1); }

std::string HexString(int64_t value, int digits) { return DigitsFromRight(uint64_t(value), digits, 4); }

std::string FormatPercent(int a, int b, int decimals) {
    // A share of nothing is no share at all.
    double p = b == 0 ? 0.0 : 100.0 * a / b;
    return FormatPercentValue(p, decimals);
}

std::string FormatPercentReal(double fraction, int decimals) { return FormatPercentValue(fraction * 100.0, decimals); }

std::string ReadLenString(TStream& stream) {
    int32_t length = stream.ReadInt();
    if (length < 0) throw TStreamReadException();
    // Read in pieces, so a damaged length cannot allocate more than the stream holds.
    std::string text;
    constexpr int64_t kPiece = 65536;
    for (int64_t left = length; left > 0; left -= kPiece) text += stream.ReadString(std::min(left, kPiece));
    return text;
}

void WriteLenString(TStream& stream, const std::string& text) {
    // The length field holds at most INT32_MAX; a longer text is cut so field and text agree.
    size_t length = std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max());
    stream.WriteInt(int32_t(length));
    stream.WriteBytes(text.data(), int64_t(length));
}

std::string ReadFixedString(TStream& stream, int n) {
    if (n <= 0) return "";
    std::string buffer(size_t(n), '\0');
    if (stream.Read(buffer.data(), n) != n) return "";
    return buffer.substr(0, buffer.find('\0'));
}

void WriteFixedString(TStream& stream, const std::string& text, int n, bool forceZero) {
    if (n < 0) n = int(text.size()) + 1;
    std::string field(size_t(n), '\0');
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
    if (forceZero && n > 0) field.back() = '\0';
    stream.WriteString(field);
}

namespace {

void PrintHexLine(const uint8_t* bytes, int64_t remaining) {
    std::string hex, chars;
    for (int j = 0; j < 16; ++j) {
        if (j < remaining) {
            hex += HexString(bytes[j], 2) + " ";
            chars += bytes[j] >= 32 && bytes[j] <= 126 ? char(bytes[j]) : '.';
        } else {
            hex += "   ";
        }
        if (j % 4 == 3) hex += "| ";
    }
    WriteToStandardOutput(hex + chars + "\n");
}

// Prints count bytes, taking each line's bytes from next(buffer, n).
template <typename Next>
void HexDumpLines(int64_t count, Next next) {
    WriteToStandardOutput("\n");
    uint8_t line[16];
    for (; count > 0; count -= 16) {
        next(line, std::min<int64_t>(count, 16));
        PrintHexLine(line, count);
    }
    WriteToStandardOutput("\n\n");
    std::fflush(stdout);
}

}  // namespace

void HexDump(const std::vector<uint8_t>& bytes, int count) {
    if (bytes.empty()) return;
    size_t offset = 0;
    HexDumpLines(std::min<int64_t>(count, int64_t(bytes.size())), [&](uint8_t* line, int64_t n) {
        std::copy_n(bytes.begin() + offset, n, line);
        offset += size_t(n);
    });
}

void HexDump(const TUrl& url, int count) {
    TStreamPtr stream = ReadStream(url);
    if (!stream) return;
    struct Closer {
        TStream& stream;
        ~Closer() { stream.Close(); }
    } closer{*stream};
    HexDumpLines(count, [&](uint8_t* line, int64_t n) { stream->ReadBytes(line, n); });
}

void PrintLine(const std::string& text) {
    WriteToStandardOutput(text + "\n");
    std::fflush(stdout);
}

std::vector<std::string> WordWrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    int64_t lastBreak = -1;
    int64_t column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') lastBreak = int64_t(i);
        if ((column >= width && lastBreak >= 0) || c == '\n') {
            lines.push_back(text.substr(start, size_t(lastBreak) - start));
            column = int64_t(i) - lastBreak;
            start = size_t(lastBreak) + 1;
            lastBreak = -1;
        } else {
            ++column;
        }
    }
    if (start < text.size() || start == 0) lines.push_back(text.substr(start));
    return lines;
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

}  // namespace tavok
