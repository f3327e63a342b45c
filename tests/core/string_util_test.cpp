/*
 * Pins down the exact text and bytes of the string helpers: number padding, percentages,
 * length-prefixed and fixed-size strings, word wrapping and hex dumps. The stream tests write,
 * rewind with Seek(0) and read back, so both directions must agree on the layout. The console
 * tests capture standard output and compare it whole, blank lines included.
 */
#include "core/string_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/memory_stream.h"

namespace tavok {
namespace {

TEST(StringUtilTest, PadInt) {
    struct Case {
        int value, digits;
        bool zeroPad;
        const char* expected;
    };
    // The digit count leaves out the minus sign, which goes before the padding: -42 with 4 digits
    // gives five characters. Numbers that are too long lose their leading digits, so 987 with 2
    // gives "87", and a count of zero or less gives empty text for 7.
    const Case cases[] = {
        {42, 5, true, "00042"},  {42, 5, false, "   42"}, {0, 3, false, "  0"},   {987, 2, true, "87"},
        {-42, 4, false, "-  42"}, {-42, 4, true, "-0042"}, {7, 0, true, ""},     {7, -3, true, ""},
        {INT_MIN, 10, true, "-2147483648"}, {INT_MAX, 3, false, "647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadInt(c.value, c.digits, c.zeroPad), c.expected) << c.value << " " << c.digits << " " << c.zeroPad;
}

TEST(StringUtilTest, PadLongAlwaysZeroPads) {
    EXPECT_EQ(PadLong(0, 3), "000");
    EXPECT_EQ(PadLong(-5, 2), "-05");
    // The magnitude of INT64_MIN does not fit in int64_t, so a plain negation before taking the
    // digits would overflow.
    EXPECT_EQ(PadLong(INT64_MIN, 19), "-9223372036854775808");
    EXPECT_EQ(PadLong(1234567890123LL, 4), "0123");
}

// 65535 has its low 16 bits all set, which reads as -1; 32768 sets only the sign bit, and INT_MIN
// has nothing in its low half.
TEST(StringUtilTest, ToShortTakesTheLow16BitsSigned) {
    EXPECT_EQ(ToShort(65535), -1);
    EXPECT_EQ(ToShort(32767), 32767);
    EXPECT_EQ(ToShort(32768), -32768);
    EXPECT_EQ(ToShort(65536), 0);
    EXPECT_EQ(ToShort(-1), -1);
    EXPECT_EQ(ToShort(INT_MIN), 0);
}

TEST(StringUtilTest, BinAndHexStrings) {
    EXPECT_EQ(HexString(255, 4), "00FF");
    EXPECT_EQ(HexString(-1, 2), "FF");
    // The value supplies 16 hex digits; places beyond them are filled with zeros, not with the
    // sign.
    EXPECT_EQ(HexString(-1, 20), "0000FFFFFFFFFFFFFFFF");
    EXPECT_EQ(HexString(0xABCDEF, 3), "DEF");
    EXPECT_EQ(BinString(5, 4), "0101");
    EXPECT_EQ(BinString(-1, 3), "111");
    EXPECT_EQ(HexString(1, 0), "");
}

TEST(StringUtilTest, PercentsCutTheirDigits) {
    EXPECT_EQ(FormatPercent(1, 3, 2), "33.33");
    // 66.66... is cut to 66.6, where rounding would give 66.7.
    EXPECT_EQ(FormatPercent(2, 3, 1), "66.6");
    // With no decimals the point still stays.
    EXPECT_EQ(FormatPercent(1, 4, 0), "25.");
    EXPECT_EQ(FormatPercent(-1, 3, 2), "-33.33");
    EXPECT_EQ(FormatPercent(5, 0, 2), "0.00");  // no share of nothing
    // INT_MAX times 100 needs more than 32 bits.
    EXPECT_EQ(FormatPercent(INT_MAX, 1, 1), "214748364700.0");
    EXPECT_EQ(FormatPercentReal(0.125, 1), "12.5");
    EXPECT_EQ(FormatPercentReal(-0.001, 1), "0.1");
    // beyond a double's precision the digits are what the scaled double holds, as many as asked
    std::string many = FormatPercentReal(1.0 / 3.0, 40);
    // Two digits, the point and 40 decimals make 43 characters. Only the first 16 are compared
    // next, as the later ones depend on how the double was rounded.
    EXPECT_EQ(many.size(), 43u);
    EXPECT_EQ(many.substr(0, 16), "33.3333333333333");
    EXPECT_EQ(FormatPercentReal(1e20, 1).substr(0, 24), "10000000000000000000000.");
    // NaN and infinity give zero, still with the decimals asked for.
    EXPECT_EQ(FormatPercentReal(std::nan(""), 2), "0.00");
    EXPECT_EQ(FormatPercentReal(HUGE_VAL, 1), "0.0");
}

TEST(StringUtilTest, LenStringRoundTrip) {
    TDynamicMemoryStream stream;
    WriteLenString(stream, "hello");
    WriteLenString(stream, "");
    // The length takes four bytes, lowest first, and an empty string still writes its four zeros.
    EXPECT_EQ(stream.ToBytes(), (TBytes{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0}));
    stream.Seek(0);
    EXPECT_EQ(ReadLenString(stream), "hello");
    EXPECT_EQ(ReadLenString(stream), "");
}

TEST(StringUtilTest, DamagedLenStringsThrowWithoutHugeAllocations) {
    // A negative length, a huge one, and 6, just one more than the five letters that follow.
    for (int32_t length : {-1, INT32_MAX, 6}) {
        TDynamicMemoryStream stream;
        stream.WriteInt(length);
        stream.WriteString("short");
        stream.Seek(0);
        EXPECT_THROW(ReadLenString(stream), TStreamReadException) << length;
    }
}

TEST(StringUtilTest, FixedStrings) {
    struct Case {
        int n;
        bool forceZero;
        TBytes expected;
        const char* readBack;
    };
    // A larger n pads with zeros and a smaller one cuts. forceZero gives the last byte to a zero,
    // so 3 leaves room for "AB" only. With -1 the whole text and one zero are written.
    const Case cases[] = {
        {5, false, {'A', 'B', 'C', 0, 0}, "ABC"}, {2, false, {'A', 'B'}, "AB"}, {3, true, {'A', 'B', 0}, "AB"},
        {-1, false, {'A', 'B', 'C', 0}, "ABC"},   {0, true, {}, ""},
    };
    for (const Case& c : cases) {
        TDynamicMemoryStream stream;
        WriteFixedString(stream, "ABC", c.n, c.forceZero);
        EXPECT_EQ(stream.ToBytes(), c.expected) << c.n;
        stream.Seek(0);
        // The read count comes from the bytes written, since n may be -1.
        EXPECT_EQ(ReadFixedString(stream, int(c.expected.size())), c.readBack);
    }
}

TEST(StringUtilTest, ReadFixedStringNearTheEndGivesEmptyText) {
    auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(TBytes{'a', 'b', 'c'}));
    // Asking for 8 of 3 bytes gives empty text here, whereas ReadLenString throws when its text is
    // short.
    EXPECT_EQ(ReadFixedString(*stream, 8), "");
    EXPECT_EQ(ReadFixedString(*stream, -1), "");
}

TEST(StringUtilTest, WordWrap) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(WordWrap("aaa bbb ccc", 5), (Lines{"aaa", "bbb", "ccc"}));
    // A word that exactly fills the width stays on its line.
    EXPECT_EQ(WordWrap("aaa b", 3), (Lines{"aaa", "b"}));
    EXPECT_EQ(WordWrap("abc\nde", 80), (Lines{"abc", "de"}));
    // Empty text still gives one line, but a final line feed, as in the last case, adds none.
    EXPECT_EQ(WordWrap("", 10), (Lines{""}));
    EXPECT_EQ(WordWrap("abcdefgh ij", 3), (Lines{"abcdefgh", "ij"}));  // a long word is never split
    EXPECT_EQ(WordWrap("one two\tthree", 6), (Lines{"one", "two", "three"}));
    EXPECT_EQ(WordWrap("a\n\nb", 80), (Lines{"a", "", "b"}));
    EXPECT_EQ(WordWrap("abc\n", 80), (Lines{"abc"}));
}

TEST(StringUtilTest, HexDumpOfBytes) {
    // 18 bytes fill one row of 16 and leave two for a second row, whose missing columns are padded
    // with blanks.
    TBytes bytes(18);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(0x41 + i);
    // A line feed among the data must show as a dot, or it would break the row.
    bytes[1] = 0x0A;
    ::testing::internal::CaptureStdout();
    HexDump(bytes, 100);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "\n"
              "41 0A 43 44 | 45 46 47 48 | 49 4A 4B 4C | 4D 4E 4F 50 | A.CDEFGHIJKLMNOP\n"
              "51 52       |             |             |             | QR\n"
              "\n\n");
}

TEST(StringUtilTest, HexDumpOfAStreamLeavesItOpen) {
    auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(TBytes{1, 2, 3}));
    ::testing::internal::CaptureStdout();
    // Takes two of the three bytes, so the position checked below is 2 and the next byte read is
    // 3. The missing file and the empty array add nothing to the output.
    HexDump(TUrl(*stream), 2);
    HexDump(TUrl("/no/such/file"), 2);
    HexDump(TBytes{}, 2);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\n01 02       |             |             |             | ..\n\n\n");
    EXPECT_EQ(stream->Pos(), 2);
    EXPECT_EQ(stream->ReadByte(), 3);
    ::testing::internal::CaptureStdout();
    // The stream is at its end by now, so even one byte is too many.
    EXPECT_THROW(HexDump(TUrl(*stream), 1), TStreamReadException);
    ::testing::internal::GetCapturedStdout();
}

TEST(StringUtilTest, PrintLineEndsWithALineFeed) {
    ::testing::internal::CaptureStdout();
    PrintLine("text");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "text\n");
}

}  // namespace
}  // namespace tavok
