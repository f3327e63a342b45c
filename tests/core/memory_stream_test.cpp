/*
 * Tests the fixed-size memory stream, the growing one built from linked blocks of 65536 bytes, and
 * two ways to take part of another stream: a copied range and a window. Fields such as FBuffer,
 * RootBuff and CurrBuff are inspected directly, since sharing and block layout do not show in the
 * data read. A random run compares the growing stream with a plain array that follows the same
 * rules. Read and Write report how much they moved, while ReadBytes, WriteBytes and the typed
 * calls throw when they cannot finish.
 */
#include "core/memory_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "platform/file_stream.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

TBytes CountingBytes(size_t n, uint8_t start = 0) {
    TBytes bytes(n);
    // The values wrap after 255, so byte i is (start + i) mod 256 and a test can tell what belongs
    // at an offset.
    std::iota(bytes.begin(), bytes.end(), start);
    return bytes;
}

TEST(MemoryStreamTest, CreateRefusesNoCapacity) {
    EXPECT_EQ(CreateMemoryStream(0), nullptr);
    EXPECT_EQ(CreateMemoryStream(-5), nullptr);
}

TEST(MemoryStreamTest, AFullBufferGivesAWriteException) {
    auto stream = CreateMemoryStream(4);
    for (int i = 0; i < 4; ++i) stream->WriteByte(i);
    // The capacity is a hard limit; the refused byte must not change the size either.
    EXPECT_THROW(stream->WriteByte(4), TStreamWriteException);
    EXPECT_EQ(stream->Size(), 4);
}

TEST(MemoryStreamTest, ReadOnlyStreamSharesTheArrayAndRefusesWrites) {
    auto bytes = std::make_shared<TBytes>(CountingBytes(10, 1));
    auto stream = CreateReadOnlyMemoryStream(bytes);
    EXPECT_EQ(stream->Size(), 10);
    EXPECT_EQ(stream->FBuffer, bytes);
    // The raw call reports 0 bytes written instead of throwing.
    EXPECT_EQ(stream->Write("x", 1), 0);
    // Numbers are stored low byte first, so 1 2 3 4 reads as 0x04030201. Two ints and a short use
    // up the ten bytes exactly.
    EXPECT_EQ(stream->ReadInt(), 0x04030201);
    EXPECT_EQ(stream->ReadInt(), 0x08070605);
    EXPECT_EQ(stream->ReadShort(), 0x0A09);
    EXPECT_TRUE(stream->Eof());
    EXPECT_THROW(stream->ReadByte(), TStreamReadException);
    stream->Close();
    EXPECT_EQ(*bytes, CountingBytes(10, 1));  // closing drops the reference, not the bytes
    EXPECT_EQ(bytes.use_count(), 1);
}

TEST(MemoryStreamTest, SeekIsBoundByTheCapacity) {
    auto stream = CreateMemoryStream(100);
    // Positions are limited to 0..100 by the capacity, not by the data, of which there is none
    // yet.
    EXPECT_EQ(stream->Seek(200), 100);
    EXPECT_EQ(stream->Seek(-1), 0);
    EXPECT_EQ(stream->Seek(50), 50);
    // Writing at 50 makes the 50 bytes before it part of the data, so the size becomes 55 and they
    // read as zeros.
    stream->WriteBytes("abcde", 5);
    EXPECT_EQ(stream->Size(), 55);
    stream->Seek(0);
    EXPECT_EQ(stream->ReadString(50), std::string(50, '\0'));
    EXPECT_EQ(stream->ReadString(5), "abcde");
}

TEST(MemoryStreamTest, AWriteBeyondTheDataAfterClearZeroesTheGap) {
    auto stream = CreateMemoryStream(16);
    // Fills the whole buffer, so that leftovers would show after Clear. If the gap were not
    // zeroed, positions 2 to 5 would still hold the "ale " of "stale ".
    stream->WriteString("stale bytes here");
    stream->Clear();
    EXPECT_EQ(stream->Size(), 0);
    stream->WriteString("ab");
    stream->Seek(6);
    stream->WriteString("cd");
    stream->Seek(0);
    EXPECT_EQ(stream->ReadString(8), std::string("ab\0\0\0\0cd", 8));
    // The size, 8, ends the reading here, although the buffer holds 16 bytes.
    EXPECT_THROW(stream->ReadByte(), TStreamReadException);
}

TEST(MemoryStreamTest, CloseReleasesUnlessProtected) {
    auto stream = CreateMemoryStream(8);
    stream->WriteString("abc");
    // Protection turns Close into a rewind: the bytes stay and the position goes to 0.
    stream->fProtected = true;
    stream->Close();
    EXPECT_EQ(stream->Pos(), 0);
    EXPECT_EQ(stream->ReadString(3), "abc");

    stream->fProtected = false;
    stream->Close();
    char c;
    EXPECT_TRUE(stream->Eof());
    EXPECT_EQ(stream->Size(), 0);
    // A closed stream shows -1 as its position and answers reads, writes and seeks with 0 instead
    // of throwing.
    EXPECT_EQ(stream->Pos(), -1);
    EXPECT_EQ(stream->Read(&c, 1), 0);
    EXPECT_EQ(stream->Write(&c, 1), 0);
    EXPECT_EQ(stream->Seek(5), 0);
}

TEST(DynamicMemoryStreamTest, AFullBlockAppendsTheNextAtOnce) {
    TDynamicMemoryStream stream;
    EXPECT_EQ(stream.RootBuff, nullptr);
    // Exactly one block: the write that fills it must link the next one right away, and only one,
    // so that CurrBuff has room for the next byte.
    TBytes block(65536, 7);
    stream.WriteBytes(block.data(), int64_t(block.size()));
    EXPECT_EQ(stream.Size(), 65536);
    ASSERT_TRUE(stream.RootBuff->NextBuffer);
    EXPECT_FALSE(stream.RootBuff->NextBuffer->NextBuffer);
    EXPECT_EQ(stream.CurrBuff, stream.RootBuff->NextBuffer);

    // The position on the border belongs to the start of the second block, not to the end of the
    // first.
    EXPECT_EQ(stream.Seek(65536), 65536);
    stream.WriteByte(9);
    EXPECT_EQ(stream.RootBuff->NextBuffer->Buffer[0], 9);
    // CurrPos counts within the current block, whereas Size covers the whole chain.
    EXPECT_EQ(stream.CurrPos, 1);
    EXPECT_EQ(stream.Size(), 65537);
}

TEST(DynamicMemoryStreamTest, ReadsAcrossBlocksAndStopsAtTheData) {
    TDynamicMemoryStream stream;
    // 200000 bytes reach into a fourth block, since three hold 196608.
    TBytes data = CountingBytes(200000, 3);
    stream.WriteBytes(data.data(), int64_t(data.size()));
    EXPECT_EQ(stream.ToBytes(), data);
    // Of the 20 bytes read from here, 6 come from the first block and 14 from the second.
    stream.Seek(65530);
    TBytes part(20);
    stream.ReadBytes(part.data(), 20);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin() + 65530));
    stream.Seek(199999);
    EXPECT_EQ(stream.ReadByte(), data.back());
    EXPECT_TRUE(stream.Eof());
    EXPECT_THROW(stream.ReadByte(), TStreamReadException);
}

TEST(DynamicMemoryStreamTest, TypedValuesStraddleBlocks) {
    TDynamicMemoryStream stream;
    stream.Seek(0);
    // The filler leaves two bytes free in the first block, so the int is split in the middle. The
    // size becomes 65534 + 4 + 8 = 65546.
    TBytes filler(65534, 0);
    stream.WriteBytes(filler.data(), int64_t(filler.size()));
    stream.WriteInt(0x11223344);
    stream.WriteLong(-2);
    stream.Seek(65534);
    EXPECT_EQ(stream.ReadInt(), 0x11223344);
    EXPECT_EQ(stream.ReadLong(), -2);
    EXPECT_EQ(stream.Size(), 65546);
}

TEST(DynamicMemoryStreamTest, ClearKeepsTheBlocksButNotTheData) {
    TDynamicMemoryStream stream;
    TBytes data = CountingBytes(100000, 1);
    stream.WriteBytes(data.data(), int64_t(data.size()));
    // Keeping both pointers proves that Clear reuses the blocks instead of making new ones.
    auto root = stream.RootBuff, second = stream.RootBuff->NextBuffer;
    stream.Clear();
    stream.WriteBytes(data.data(), 10);
    EXPECT_EQ(stream.RootBuff, root);
    EXPECT_EQ(stream.RootBuff->NextBuffer, second);
    stream.Seek(0);
    TBytes back(11);
    // The old bytes may still lie in the block, but only the 10 new ones count as data, so the
    // eleventh must throw.
    EXPECT_THROW(stream.ReadBytes(back.data(), 11), TStreamReadException);
}

TEST(DynamicMemoryStreamTest, AWriteBeyondTheDataZeroesTheGap) {
    TDynamicMemoryStream stream;
    // 0xAA makes leftovers easy to spot. The gap from 2 to 67999 crosses the border at 65536, so
    // zeroing has to go on into the second block.
    TBytes data(70000, 0xAA);
    stream.WriteBytes(data.data(), int64_t(data.size()));
    stream.Clear();
    stream.WriteString("ab");
    stream.Seek(68000);
    stream.WriteString("cd");
    TBytes expected(68002, 0);
    expected[0] = 'a', expected[1] = 'b', expected[68000] = 'c', expected[68001] = 'd';
    EXPECT_EQ(stream.ToBytes(), expected);
}

TEST(DynamicMemoryStreamTest, SeekPastTheChainStopsAtItsEnd) {
    TDynamicMemoryStream stream;
    EXPECT_EQ(stream.Seek(-3), 0);
    // A seek makes the first block when there is none but does not lengthen the chain further, so
    // it stops at 65536 with no current block.
    EXPECT_EQ(stream.Seek(100000), 65536);
    EXPECT_EQ(stream.CurrBuff, nullptr);
    stream.WriteByte(5);  // the write lands where the seek stopped
    EXPECT_EQ(stream.Size(), 65537);
    EXPECT_EQ(stream.ToBytes()[65536], 5);
    EXPECT_EQ(stream.ToBytes()[65535], 0);
}

TEST(DynamicMemoryStreamTest, NegativeSeekReadsTheFirstByte) {
    TDynamicMemoryStream stream;
    stream.WriteString("xyz");
    stream.Seek(-3);
    EXPECT_EQ(stream.ReadByte(), 'x');
}

TEST(DynamicMemoryStreamTest, CloseReleasesTheChainUnlessProtected) {
    TDynamicMemoryStream stream;
    stream.WriteString("hello");
    stream.fProtected = true;
    stream.Close();
    EXPECT_EQ(stream.ReadString(5), "hello");

    stream.fProtected = false;
    // Holding the first block keeps it alive after Close, which shows that the blocks are unlinked
    // from one another and not just dropped.
    auto root = stream.RootBuff;
    stream.Close();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Pos(), -1);
    EXPECT_EQ(stream.RootBuff, nullptr);
    EXPECT_EQ(root->NextBuffer, nullptr);
    char c;
    EXPECT_EQ(stream.Read(&c, 1), 0);
    stream.WriteString("again");  // a closed stream starts afresh
    EXPECT_EQ(stream.Pos(), 5);
    stream.Seek(0);
    EXPECT_EQ(stream.ReadString(5), "again");
}

TEST(DynamicMemoryStreamTest, ALongChainIsFreedWithoutDeepRecursion) {
    auto stream = std::make_shared<TDynamicMemoryStream>();
    std::shared_ptr<TDynamicBuffer> last = CreateDynamicBuffer(1);
    stream->RootBuff = last;
    // If each block freed its successor from its own destructor, a million nested calls could
    // exhaust the stack. The blocks are linked by hand and carry no bytes, which keeps the chain
    // cheap.
    for (int i = 0; i < 1000000; ++i) {
        last->NextBuffer = std::make_shared<TDynamicBuffer>();
        last = last->NextBuffer;
    }
    // Without this, the tail would outlive the stream; now the stream is the sole owner of the
    // chain.
    last.reset();
    stream.reset();
    SUCCEED();
}

// What a growing stream must hold, kept the plain way: one array, and the length of the chain
// of blocks that the writes so far have made.
struct TGrowingModel {
    static constexpr int64_t kBlock = TDynamicMemoryStream::kBlockSize;
    TBytes data;
    // pos may lie beyond the data but not beyond chain, which stays a multiple of kBlock.
    int64_t pos = 0, chain = 0;

    int64_t Seek(int64_t p) {
        // Like the stream, the first seek makes a block, even when nothing has been written.
        chain = std::max(chain, kBlock);
        pos = std::min(std::max<int64_t>(p, 0), chain);
        return pos;
    }
    void Write(const TBytes& bytes) {
        // Fills the gap between the end of the data and the position with zeros. Afterwards the
        // data reaches at least to pos, so the subtraction in the next step cannot go below zero.
        if (pos >= int64_t(data.size())) data.resize(size_t(pos), 0);
        // Overwrites what lies inside the data; the rest is appended after it. With 10 bytes of
        // data, pos 8 and 5 new bytes, 2 are replaced and 3 added.
        std::copy(bytes.begin(), bytes.begin() + std::min(bytes.size(), data.size() - size_t(pos)), data.begin() + pos);
        if (pos + int64_t(bytes.size()) > int64_t(data.size()))
            data.insert(data.end(), bytes.begin() + (int64_t(data.size()) - pos), bytes.end());
        pos += int64_t(bytes.size());
        // A write that ends on a border already adds the next block: pos 65536 gives (1 + 1) *
        // 65536 = 131072.
        chain = std::max(chain, (pos / kBlock + 1) * kBlock);
    }
    TBytes Read(int64_t n) {
        int64_t k = std::clamp<int64_t>(int64_t(data.size()) - pos, 0, n);
        TBytes out(data.begin() + pos, data.begin() + pos + k);
        pos += k;
        return out;
    }
};

TEST(DynamicMemoryStreamTest, RandomOperationsMatchAPlainArray) {
    std::mt19937 random(42);
    TDynamicMemoryStream stream;
    TGrowingModel model;
    for (int step = 0; step < 2000; ++step) {
        SCOPED_TRACE(step);
        switch (random() % 5) {
            case 0: {
                // Ranges from -1000 to 298999, so some seeks are negative and some go past the
                // chain.
                int64_t p = int64_t(random() % 300000) - 1000;
                ASSERT_EQ(stream.Seek(p), model.Seek(p));
                break;
            }
            case 1:
            case 2: {
                TBytes bytes(random() % 70000);
                // Setting the lowest bit keeps written bytes from being 0, so a zero in the result
                // can only come from a filled gap.
                for (auto& b : bytes) b = uint8_t(random() | 1);
                stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
                model.Write(bytes);
                break;
            }
            case 3: {
                int64_t n = random() % 70000;
                TBytes got(static_cast<size_t>(n));
                // Read may deliver less than asked, so the buffer is cut to the count returned
                // before comparing.
                got.resize(size_t(std::max<int64_t>(stream.Read(got.data(), n), 0)));
                ASSERT_EQ(got, model.Read(n));
                break;
            }
            default:
                if (random() % 8 == 0) {
                    // The model's chain is not reset, because Clear keeps the blocks and later
                    // seeks may still go as far as they reach.
                    stream.Clear();
                    model.data.clear();
                    model.pos = 0;
                }
        }
        ASSERT_EQ(stream.Pos(), model.pos);
        ASSERT_EQ(stream.Size(), int64_t(model.data.size()));
    }
    EXPECT_EQ(stream.ToBytes(), model.data);
}

TEST(DynamicBufferTest, CreateGivesZeroedBytes) {
    EXPECT_EQ(CreateDynamicBuffer(5)->Buffer, TBytes(5, 0));
    EXPECT_TRUE(CreateDynamicBuffer(-1)->Buffer.empty());
}

TEST(ReadRangeTest, CopiesTheRangeAndLeavesTheSourceWhereItWas) {
    auto source = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(CountingBytes(100)));
    source->Seek(7);
    auto range = ReadRangeToDynamicStream(TUrl(*source), 20, 30);
    ASSERT_TRUE(range);
    EXPECT_EQ(source->Pos(), 7);
    EXPECT_EQ(source->Size(), 100);  // still open
    EXPECT_EQ(range->Pos(), 0);
    EXPECT_EQ(range->Size(), 30);
    EXPECT_EQ(range->ReadByte(), 20);

    // An empty range, a file that cannot be opened and a negative offset give null, whereas a
    // range that runs past the end of the source throws.
    EXPECT_EQ(ReadRangeToDynamicStream(TUrl(*source), 0, 0), nullptr);
    EXPECT_EQ(ReadRangeToDynamicStream(TUrl("/no/such/file"), 0, 10), nullptr);
    EXPECT_THROW(ReadRangeToDynamicStream(TUrl(*source), 90, 20), TStreamReadException);
    EXPECT_THROW(ReadRangeToDynamicStream(TUrl(*source), 200, 1), TStreamReadException);
    EXPECT_EQ(ReadRangeToDynamicStream(TUrl(*source), -1, 10), nullptr);
}

TEST(ReadRangeTest, ReadsFromAFileByPath) {
    testing::TempDir dir;
    {
        auto file = TFileStream::OpenWrite(dir.File("data.bin"));
        file->WriteString("0123456789");
    }
    auto range = ReadRangeToDynamicStream(TUrl(dir.File("data.bin")), 3, 4);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->ReadString(4), "3456");
}

TEST(SubStreamTest, IsAWindowOntoTheStream) {
    auto source = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(CountingBytes(100)));
    // Nothing is copied: the window reads from the source itself, which is left standing at the
    // window's first byte.
    auto sub = CreateSubStream(TUrl(*source), 40, 10);
    ASSERT_TRUE(sub);
    EXPECT_EQ(source->Pos(), 40);
    EXPECT_EQ(sub->Size(), 10);
    EXPECT_EQ(sub->Seek(20), 10);
    EXPECT_TRUE(sub->Eof());
    sub->Seek(8);
    uint8_t buffer[4];
    // Two bytes remain in the window from position 8, so the read ends there although the source
    // goes on.
    EXPECT_EQ(sub->Read(buffer, 4), 2);
    EXPECT_EQ(buffer[0], 48);
    EXPECT_EQ(buffer[1], 49);

    source->Seek(0);  // someone else moved the stream: the window seeks back
    sub->Seek(1);
    EXPECT_EQ(sub->ReadByte(), 41);
    // Skipping is limited to the window as well: from 2 it goes no further than 10.
    sub->SkipBytes(100);
    EXPECT_EQ(sub->Pos(), 10);
    sub->Close();
    EXPECT_EQ(sub->fStream, nullptr);
    EXPECT_EQ(sub->Read(buffer, 1), 0);
    EXPECT_EQ(CreateSubStream(TUrl("/no/such/file"), 0, 1), nullptr);
}

TEST(SubStreamTest, WritesGoThroughAtTheWindowPosition) {
    auto target = CreateMemoryStream(16);
    target->WriteString(std::string(16, '.'));
    TSubStream sub;
    // The view lets fStream point at a stream that the test goes on using directly.
    sub.fStream = std::make_shared<TStreamView>(*target);
    sub.fOffset = 4;
    sub.fSize = 2;
    // Position 1 in a window at offset 4 is byte 5 of the target, so "xyz" covers bytes 5 to 7
    // although the window ends before byte 6. The position then exceeds the size, which stays 2.
    sub.Seek(1);
    sub.WriteString("xyz");  // not limited to the window
    EXPECT_EQ(sub.Pos(), 4);
    EXPECT_EQ(sub.Size(), 2);
    target->Seek(0);
    EXPECT_EQ(target->ReadString(16), ".....xyz........");
}

}  // namespace
}  // namespace tavok
