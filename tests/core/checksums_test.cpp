/*
 * Checks the CRC-32 and Adler-32 routines against zlib, over buffers, streams and files. UpdateCRC
 * works on the raw register, so its callers start with 0xFFFFFFFF and invert the result, while
 * StreamCRC, CopyStreamWithCRC and FileCRC return the finished value.
 */
#include "core/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "core/memory_stream.h"
#include "platform/file_stream.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

TBytes RandomBytes(size_t n, unsigned seed) {
    // A given seed yields the same sequence on every platform, so a failure can be repeated.
    std::mt19937 random(seed);
    TBytes bytes(n);
    for (auto& b : bytes) b = uint8_t(random());
    return bytes;
}

uint32_t ZlibCRC(const TBytes& bytes) { return uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))); }

// In zlib 5552 is the longest run Adler-32 sums without a modulo, so lengths at, just past and at
// twice that run are included, beside small ones around 8 and 64.
const size_t kSizes[] = {0, 1, 7, 8, 9, 16, 63, 64, 80, 128, 1000, 5552, 5553, 11104, 65536, 300001};

TEST(ChecksumsTest, TheTableIsThePublishedOne) {
    EXPECT_EQ(CRCTable[0], 0u);
    EXPECT_EQ(CRCTable[1], 0x77073096u);
    EXPECT_EQ(CRCTable[255], 0x2D02EF8Du);
}

TEST(ChecksumsTest, CRCMatchesZlibOnRandomBuffers) {
    for (size_t size : kSizes) {
        TBytes bytes = RandomBytes(size, unsigned(size));
        EXPECT_EQ(~UpdateCRC(0xFFFFFFFFu, bytes.data(), int64_t(size)), ZlibCRC(bytes)) << size;
        auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(bytes));
        EXPECT_EQ(StreamCRC(*stream, int64_t(size)), ZlibCRC(bytes)) << size;
    }
}

TEST(ChecksumsTest, CRCCarriesOverPieces) {
    TBytes bytes = RandomBytes(5000, 3);
    const size_t pieces[] = {37, 200, 64, 1001};
    uint32_t crc = 0xFFFFFFFFu;
    // k moves on only after at has advanced, so both use the same piece length. The last piece is
    // cut to the rest: after three rounds of 1302 bytes and 37 + 200 + 64 more, 793 bytes remain
    // for the piece of 1001.
    for (size_t at = 0, k = 0; at < bytes.size(); at += pieces[k++ % 4])
        crc = UpdateCRC(crc, bytes.data() + at, int64_t(std::min<size_t>(pieces[k % 4], bytes.size() - at)));
    EXPECT_EQ(~crc, ZlibCRC(bytes));
}

TEST(ChecksumsTest, AdlerMatchesZlibOnRandomBuffers) {
    for (size_t size : kSizes) {
        TBytes bytes = RandomBytes(size, unsigned(size) + 1);
        EXPECT_EQ(Adler32(bytes), uint32_t(adler32(1, bytes.data(), uInt(bytes.size())))) << size;
    }
    EXPECT_EQ(Adler32(TBytes(100000, 0xFF)), uint32_t(adler32(1, TBytes(100000, 0xFF).data(), 100000)));
    EXPECT_EQ(Adler32({}), 1u);
}

// s1 reaches 65520 at the start of a run of 0xFF bytes as long as the longest one without a
// modulo: one byte more per run would carry s2 past 2^32.
TEST(ChecksumsTest, AdlerHoldsOnTheWorstRunAfterTheRunLimit) {
    // 256 bytes of 0xFF take s1 from 1 to 65281, and 0xEF adds 239 to reach 65520, one below the
    // modulus 65521. The zeros keep it there until the second run begins.
    TBytes bytes(256, 0xFF);
    bytes.push_back(0xEF);
    bytes.resize(5553, 0);
    bytes.resize(2 * 5553, 0xFF);
    EXPECT_EQ(Adler32(bytes), uint32_t(adler32(1, bytes.data(), uInt(bytes.size()))));
}

TEST(ChecksumsTest, NoBytesGiveZero) {
    TDynamicMemoryStream source, target;
    EXPECT_EQ(StreamCRC(source, 0), 0u);
    EXPECT_EQ(CopyStreamWithCRC(source, target, 0, 4096), 0u);
    EXPECT_EQ(CopyStreamWithCRC(source, target, -5, 0), 0u);
}

// Counts the sizes of the reads made on a memory stream.
class TCountingStream : public TMemoryStream {
public:
    int64_t Read(void* buffer, int64_t count) override {
        // Records the count asked for, not the count delivered.
        reads.push_back(count);
        return TMemoryStream::Read(buffer, count);
    }
    std::vector<int64_t> reads;
};

TEST(ChecksumsTest, CopyWithCRCCopiesInBlocks) {
    TBytes bytes = RandomBytes(10000, 9);
    TCountingStream source;
    // The helper function would not create a TCountingStream, so buffer and size are set by hand.
    source.FBuffer = std::make_shared<TBytes>(bytes);
    source.FSize = int64_t(bytes.size());
    TDynamicMemoryStream target;
    EXPECT_EQ(CopyStreamWithCRC(source, target, 10000, 4096), ZlibCRC(bytes));
    // The last read asks only for what is left: 10000 - 2 * 4096 = 1808.
    EXPECT_EQ(source.reads, (std::vector<int64_t>{4096, 4096, 1808}));
    EXPECT_EQ(target.ToBytes(), bytes);
}

TEST(ChecksumsTest, ShortStreamsThrow) {
    auto source = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(RandomBytes(10, 1)));
    EXPECT_THROW(StreamCRC(*source, 11), TStreamReadException);
    source->Seek(0);
    // With room for 5 bytes, the first block of 4 fits and the second only in part.
    auto small = CreateMemoryStream(5);
    EXPECT_THROW(CopyStreamWithCRC(*source, *small, 10, 4), TStreamWriteException);
    EXPECT_EQ(small->Size(), 5);  // what was copied stays written
}

TEST(ChecksumsTest, FileCRC) {
    testing::TempDir dir;
    TBytes bytes = RandomBytes(100000, 5);
    {
        // The inner block ends the handle's life before the file is read back by name.
        auto file = TFileStream::OpenWrite(dir.File("data.bin"));
        file->WriteBytes(bytes.data(), int64_t(bytes.size()));
        TFileStream::OpenWrite(dir.File("empty.bin"));
    }
    EXPECT_EQ(FileCRC(TUrl(dir.File("data.bin"))), ZlibCRC(bytes));
    EXPECT_EQ(FileCRC(TUrl(dir.File("empty.bin"))), 0u);
    // A missing file gives the same 0 as an empty one, so the result cannot tell them apart.
    EXPECT_EQ(FileCRC(TUrl(dir.File("missing.bin"))), 0u);

    auto stream = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(bytes));
    stream->Seek(50000);  // from the current position on; the stream stays open
    EXPECT_EQ(FileCRC(TUrl(*stream)), ZlibCRC(TBytes(bytes.begin() + 50000, bytes.end())));
    EXPECT_EQ(stream->Size(), 100000);
}

}  // namespace
}  // namespace tavok
