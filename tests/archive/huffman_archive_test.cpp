// The codec against a real game archive: Keen Dreams' EGAGRAPH, EGAHEAD and EGADICT.
#include <gtest/gtest.h>

#include "archive/egahead.h"
#include "archive/huffman.h"
#include "archive/huffman_reference.h"
#include "huffman_test_support.h"
#include "support/testdata.h"

namespace tavok {
namespace {

using testing::Bytes;

// Chunks from 368 on are tile chunks without a length in front: the two 8x8 tile sets, then
// single 16x16 tiles, unmasked (4 planes of 32 bytes) and masked (5 planes).
constexpr int kFirstTileChunk = 368;
constexpr int kFirstTile16Chunk = 370;
// Chunks 370 to 1809 are unmasked, 4 * 32 = 128 bytes; from 1810 on the fifth plane makes it 5 *
// 32 = 160.
int Tile16ChunkSize(int chunk) { return chunk < 1810 ? 128 : 160; }

// Loads the three files anew for each test. A missing file skips the test, while files that are
// there but do not load fail it. Either way gtest does not run the test body, so the tests may use
// fHead and fDict without a null check.
class KeenDreamsArchive : public ::testing::Test {
protected:
    void SetUp() override {
        std::string graph = ::tavok::testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        std::string head = ::tavok::testing::TestDataFile("keendreams/EGAHEAD.KDR");
        std::string dict = ::tavok::testing::TestDataFile("keendreams/EGADICT.KDR");
        if (graph.empty() || head.empty() || dict.empty())
            GTEST_SKIP() << "Keen Dreams test data not found in " << ::tavok::testing::TestDataDir() << "; skipping";
        fGraph = testing::ReadFile(graph);
        fHead = LoadEGAHEAD(head, EGAHEAD_DETECT, int64_t(fGraph.size()));
        fDict = LoadHuffTree(dict);
        ASSERT_TRUE(fHead && fDict);
    }
    // Copies a chunk as it lies in the graph file. The offset must not be negative, so the loops
    // test it before they call this.
    Bytes Stored(int chunk) const {
        auto begin = fGraph.begin() + fHead->Offsets[chunk];
        return Bytes(begin, begin + fHead->Sizes[chunk]);
    }
    Bytes fGraph;
    TEGAHEADPtr fHead;
    THuffTreePtr fDict;
};

// Little endian, and needs at least four bytes: 04 01 00 00 gives 4 + 256 = 260.
int32_t LengthOf(const Bytes& stored) {
    return int32_t(stored[0] | stored[1] << 8 | stored[2] << 16 | stored[3] << 24);
}

TEST_F(KeenDreamsArchive, EveryNormalChunkChecksAndReencodesToItsStoredBytes) {
    int checked = 0;
    for (int chunk = 0; chunk < kFirstTileChunk; ++chunk) {
        if (fHead->Offsets[chunk] < 0) continue;
        Bytes stored = Stored(chunk);
        // With -1 the check takes the expanded length from the chunk's first four bytes. The
        // result is the number of stored bytes after the coded data, or negative if the data ends
        // too early.
        int left = HuffCheck(*testing::ReadOnly(stored), int(stored.size()), *fDict, -1);
        ASSERT_GE(left, 0) << "chunk " << chunk;
        Bytes coded(stored.begin() + 4, stored.end() - left);
        Bytes expanded = testing::Decode(*fDict, coded, LengthOf(stored));
        ASSERT_EQ(int64_t(expanded.size()), LengthOf(stored)) << "chunk " << chunk;
        // Holds only if the unused bits of the last byte match as well.
        EXPECT_EQ(testing::Encode(fDict, expanded), coded) << "chunk " << chunk;
        ++checked;
    }
    // Keeps the test from passing when nearly all entries were skipped.
    EXPECT_GT(checked, 300);
}

TEST_F(KeenDreamsArchive, Tile16ChunksCheckWithTheirFixedSize) {
    int checked = 0;
    for (int chunk = kFirstTile16Chunk; chunk + 1 < fHead->EntryCount; ++chunk) {
        if (fHead->Offsets[chunk] < 0) continue;
        Bytes stored = Stored(chunk);
        int left = HuffCheck(*testing::ReadOnly(stored), int(stored.size()), *fDict, Tile16ChunkSize(chunk));
        ASSERT_GE(left, 0) << "chunk " << chunk;
        Bytes coded(stored.begin(), stored.end() - left);
        EXPECT_EQ(testing::Encode(fDict, testing::Decode(*fDict, coded, Tile16ChunkSize(chunk))), coded) << chunk;
        ++checked;
    }
    // The loop leaves out the last header entry, hence the 1; the 1260 are entries in this range
    // with a negative offset.
    EXPECT_EQ(checked, fHead->EntryCount - 1 - kFirstTile16Chunk - 1260);
}

TEST_F(KeenDreamsArchive, KnownTableSizesAndTheBitByBitDecoderAgree) {
    const std::pair<int, int32_t> sizes[] = {{0, 260}, {1, 8}, {2, 5346}};
    for (auto [chunk, size] : sizes) EXPECT_EQ(LengthOf(Stored(chunk)), size);
    for (int chunk = 0; chunk < kFirstTileChunk; ++chunk) {
        if (fHead->Offsets[chunk] < 0) continue;
        Bytes stored = Stored(chunk);
        // Trailing bytes may stay in here, since both decoders stop at the wanted length.
        Bytes coded(stored.begin() + 4, stored.end());
        EXPECT_EQ(testing::Decode(*fDict, coded, LengthOf(stored)),
                  HuffDecodeBitByBitReference(*fDict, coded.data(), int64_t(coded.size()), LengthOf(stored)))
            << chunk;
    }
}

}  // namespace
}  // namespace tavok
