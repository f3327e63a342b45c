/*
 * Checks the helpers that TStream builds on its virtual Read, Write, Seek, Pos and Size: typed
 * values, strings, lines, skipping and copying. TByteStream stands in as the storage; its step
 * forces short counts, its limit makes writes fail, and its log of reads shows the block sizes
 * asked for. The common rule is that a short count is retried, while a call that moves nothing
 * ends in an exception. TStreamView and the bare TStream are covered at the end.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include "byte_stream.h"

namespace tavok {
namespace {

using testing::TByteStream;
using Bytes = std::vector<uint8_t>;

TEST(StreamTest, TypedValuesRoundTripInBothByteOrders) {
    // With a step of 3 a WriteLong takes calls of 3, 3 and 2 bytes, so a helper that trusted a
    // single call would lose data.
    for (int64_t step : {1, 3, 1 << 20}) {
        TByteStream stream({}, step);
        // WriteByte keeps the low 8 bits: 0x1FF is stored as 0xFF.
        stream.WriteByte(0x1FF);
        stream.WriteShort(0xBEEF);
        stream.WriteInt(-2);
        stream.WriteLong(0x0102030405060708LL);
        stream.WriteShortBE(0x1234);
        stream.WriteIntBE(0x0A0B0C0D);
        stream.WriteString("hi");
        // The plain calls put the low byte first, so 0xBEEF is EF BE; the BE calls put the high
        // byte first, so 0x1234 is 12 34.
        EXPECT_EQ(stream.fBytes, (Bytes{0xFF, 0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0x12, 0x34,
                                        0x0A, 0x0B, 0x0C, 0x0D, 'h', 'i'}));
        stream.Seek(0);
        EXPECT_EQ(stream.ReadByte(), 0xFF);
        EXPECT_EQ(stream.ReadShort(), 0xBEEF);
        EXPECT_EQ(stream.ReadInt(), -2);
        EXPECT_EQ(stream.ReadLong(), 0x0102030405060708LL);
        EXPECT_EQ(stream.ReadShortBE(), 0x1234);
        EXPECT_EQ(stream.ReadIntBE(), 0x0A0B0C0D);
        EXPECT_EQ(stream.ReadString(2), "hi");
        EXPECT_TRUE(stream.Eof());
    }
}

TEST(StreamTest, ExactReadsAndWritesThrowWhenACallGivesNothing) {
    TByteStream stream({1, 2, 3}, 1);
    uint8_t buffer[4];
    // Three calls give one byte each and the fourth gives 0, which is what makes ReadBytes throw.
    EXPECT_THROW(stream.ReadBytes(buffer, 4), TStreamReadException);
    EXPECT_EQ(stream.Pos(), 3);  // what was there was read
    EXPECT_THROW(stream.ReadByte(), TStreamException);

    TByteStream limited({}, 2);
    limited.fLimit = 3;
    EXPECT_THROW(limited.WriteInt(0), TStreamWriteException);
    // The calls moved 2, then 1, then 0 bytes; what was written before the exception stays in the
    // stream.
    EXPECT_EQ(limited.fBytes.size(), 3u);
}

TEST(StreamTest, ReadStringOfADamagedCountThrowsWithoutAHugeAllocation) {
    TByteStream stream({'a', 'b'});
    // The count of 2^40 may come from a broken file, so the string must grow with the bytes that
    // really arrive instead of being reserved up front.
    EXPECT_THROW(stream.ReadString(int64_t(1) << 40), TStreamReadException);
    stream.Seek(0);
    EXPECT_EQ(stream.ReadString(-1), "");
}

TEST(StreamTest, LineRules) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> lines;
    };
    // LF or a zero byte ends a line and CR is dropped wherever it stands. A terminator at the very
    // end of the data does not start another, empty line.
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"lfOnly", "one\ntwo", {"one", "two"}},
        {"crAnywhereIsDropped", "o\rne\r\r\n", {"one"}},
        {"zeroByteEndsALine", std::string("ab\0cd", 5), {"ab", "cd"}},
        {"emptyLines", "\n\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TByteStream stream(Bytes(c.data.begin(), c.data.end()));
        std::vector<std::string> lines;
        while (!stream.Eof()) lines.push_back(stream.ReadLine());
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(stream.ReadLine(), "");  // at the end: an empty line, no exception
    }
}

TEST(StreamTest, WrittenLinesEndWithCRLFAndReadBack) {
    TByteStream stream;
    stream.WriteLine("first");
    stream.WriteLine("");
    EXPECT_EQ(stream.fBytes, (Bytes{'f', 'i', 'r', 's', 't', '\r', '\n', '\r', '\n'}));
    stream.Seek(0);
    EXPECT_EQ(stream.ReadLine(), "first");
    EXPECT_EQ(stream.ReadLine(), "");
    EXPECT_TRUE(stream.Eof());
}

TEST(StreamTest, SkipBytesReadsForwardAndThrowsAtTheEnd) {
    TByteStream stream(Bytes(10000, 1));
    stream.SkipBytes(9000);
    EXPECT_EQ(stream.Pos(), 9000);
    // A negative count is ignored and does not move back.
    stream.SkipBytes(-5);
    EXPECT_EQ(stream.Pos(), 9000);
    // There are 1000 bytes left, so asking for one more must throw.
    EXPECT_THROW(stream.SkipBytes(1001), TStreamReadException);
}

TEST(StreamTest, CopyBytesCopiesInBlocks) {
    Bytes data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
    TByteStream from(data), to;
    CopyBytes(from, to, 10000, 4096);
    EXPECT_EQ(to.fBytes, data);
    // The last block asks for the remainder, 10000 - 2 x 4096 = 1808, so nothing behind the
    // requested range is consumed.
    EXPECT_EQ(from.reads, (std::vector<int64_t>{4096, 4096, 1808}));

    // Ten bytes remain where 20 are asked for.
    from.Seek(9990);
    TByteStream rest;
    EXPECT_THROW(CopyBytes(from, rest, 20), TStreamReadException);
    TByteStream full;
    full.fLimit = 5;
    from.Seek(0);
    // A block size of 0 must neither loop forever nor copy nothing: the 5 bytes up to the limit
    // still arrive before the exception.
    EXPECT_THROW(CopyBytes(from, full, 20, 0), TStreamWriteException);
    EXPECT_EQ(full.fBytes.size(), 5u);
}

TEST(StreamTest, AViewPassesThroughAndCloseOnlyDetaches) {
    TByteStream stream({1, 2, 3, 4});
    TStreamView view(stream);
    EXPECT_EQ(view.Size(), 4);
    EXPECT_EQ(view.Seek(2), 2);
    EXPECT_EQ(view.ReadByte(), 3);
    view.Close();
    EXPECT_EQ(view.Underlying(), nullptr);
    // A detached view reports its end, so a loop that reads until Eof() stops.
    EXPECT_TRUE(view.Eof());
    EXPECT_EQ(view.Pos(), -1);
    EXPECT_EQ(stream.Pos(), 3);  // the stream itself stays open where the view stopped
    EXPECT_EQ(stream.ReadByte(), 4);
}

TEST(StreamTest, TheBaseStreamHasNothing) {
    // With nothing overridden, positions are -1 and transfers move nothing, so the exact reads and
    // writes throw.
    TStream stream;
    EXPECT_EQ(stream.Pos(), -1);
    EXPECT_EQ(stream.Seek(5), -1);
    EXPECT_THROW(stream.ReadByte(), TStreamReadException);
    EXPECT_THROW(stream.WriteByte(1), TStreamWriteException);
}

}  // namespace
}  // namespace tavok
