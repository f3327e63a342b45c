/*
 * Checks how trees are built from counts and how the Huffman stream writes and reads with them,
 * down to single bits. Most tests build a tree from a few counts, encode or decode through
 * THuffmanStream and compare with bytes worked out by hand. A stream must first be put into write
 * or read mode with InitWrite or InitRead; after writing, FlushWrite brings out the last, partly
 * filled byte. Coded bytes are filled from the lowest bit up, which the hand-made values depend
 * on.
 */
#include <gtest/gtest.h>

#include <queue>

#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "huffman_test_support.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::Bytes;

// The code word of a byte, root branch first, as "0"/"1" text.
std::string CodeText(const THuffCode& code) {
    // Reading moves the position kept inside the code word, so a copy is read and the tree's own
    // stays as it was.
    THuffCode copy = code;
    std::string text;
    for (copy.InitRead(); !copy.ReadDone();) text += char('0' + copy.GetBit());
    return text;
}

std::vector<int64_t> CountsOf(std::initializer_list<std::pair<int, int64_t>> entries) {
    std::vector<int64_t> counts(256);
    for (auto [value, count] : entries) counts[value] = count;
    return counts;
}

TEST(HuffmanBuild, EqualCountsJoinNeighboursInOrder) {
    // Ties are settled by order, whatever the count is. Bytes 0 and 1 become node 0, and so on up
    // to node 127; then nodes 0 and 1, with child values 256 and 257, become node 128. The root,
    // node 254, ends up with 508 and 509.
    for (int64_t count : {int64_t(0), int64_t(7)}) {
        THuffTreePtr tree = BuildHuffTree(std::vector<int64_t>(256, count));
        for (int i = 0; i < 128; ++i) {
            EXPECT_EQ(tree->Nodes[i]->Bit0, 2 * i);
            EXPECT_EQ(tree->Nodes[i]->Bit1, 2 * i + 1);
        }
        for (int i = 128; i < HUFF_NODE_COUNT; ++i) {
            EXPECT_EQ(tree->Nodes[i]->Bit0, 256 + 2 * (i - 128));
            EXPECT_EQ(tree->Nodes[i]->Bit1, 256 + 2 * (i - 128) + 1);
        }
        Bytes all(256);
        std::iota(all.begin(), all.end(), 0);
        Bytes coded = testing::Encode(tree, all);
        // All code words have 8 bits, yet this is not the identity: the first bit of a code word
        // is the top bit of the byte, but it goes into the lowest bit of the output. Byte 1 has
        // the code word 0000 0001 and is written as 0x80.
        EXPECT_EQ(tree->isdummy, 0);
        for (int x = 0; x < 256; ++x) EXPECT_EQ(coded[x], ReverseBits8(uint8_t(x)));
    }
}

TEST(HuffmanBuild, SmallCountsGiveTheKnownCodeWords) {
    // The 253 unused values are joined first, into a subtree of weight 0. With 97 it weighs 1,
    // with 98 then 3, and that node meets 99, also 3, at the root. In this tie the single byte
    // comes first and gets Bit0, so its code word is "0".
    THuffTreePtr tree = BuildHuffTree(CountsOf({{97, 1}, {98, 2}, {99, 3}}));
    tree->GenerateCodewords();
    EXPECT_EQ(CodeText(*tree->codewords[99]), "0");
    EXPECT_EQ(CodeText(*tree->codewords[98]), "11");
    EXPECT_EQ(CodeText(*tree->codewords[97]), "101");
    // 101, 11 and 0 in a row, filled from the lowest bit up, give 0001 1101 = 0x1D.
    EXPECT_EQ(testing::Encode(tree, {97, 98, 99}), (Bytes{0x1D}));
}

TEST(HuffmanBuild, OneUsedValueGetsAOneBitCode) {
    THuffTreePtr tree = BuildHuffTree(CountsOf({{42, 10}}));
    tree->GenerateCodewords();
    EXPECT_EQ(CodeText(*tree->codewords[42]), "1");
    for (int x = 0; x < 256; ++x) {
        int length = tree->codewords[x]->length;
        // The other 255 values have count 0 but still get code words. They share the root's other
        // branch, hence 8 or 9 bits.
        EXPECT_TRUE(x == 42 || length == 8 || length == 9) << x;
    }
    EXPECT_EQ(testing::Encode(tree, {42, 42, 42, 42}), (Bytes{0x0F}));
}

// Cost of an optimal code by the textbook heap method; ties there differ, the cost does not.
int64_t OptimalCost(const std::vector<int64_t>& counts) {
    std::priority_queue<int64_t, std::vector<int64_t>, std::greater<>> heap(counts.begin(), counts.end());
    int64_t cost = 0;
    while (heap.size() > 1) {
        int64_t a = heap.top();
        heap.pop();
        int64_t b = heap.top();
        heap.pop();
        // Each join puts one more bit in front of all bytes below it, so the joined weights add up
        // to the coded size in bits. Counts 1, 2 and 3 give joins of 1, 3 and 6, together 10, and
        // the code words of 3, 2 and 1 bits also need 3 + 4 + 3 = 10.
        cost += a + b;
        heap.push(a + b);
    }
    return cost;
}

TEST(HuffmanBuild, TreesAreValidAndOptimal) {
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        Bytes data = testing::SkewedBytes(rng, 1 + rng() % 20000, (round % 6) * 0.5);
        std::vector<int64_t> counts = testing::Counts(data);
        THuffTreePtr tree = BuildHuffTree(counts);
        ASSERT_TRUE(tree->IsOk());
        tree->GenerateCodewords();
        int64_t cost = 0;
        for (int x = 0; x < 256; ++x) cost += counts[x] * tree->codewords[x]->length;
        EXPECT_EQ(cost, OptimalCost(counts));
    }
    // fewer or more than 256 counts: the first 256 count, missing ones are 0
    EXPECT_TRUE(BuildHuffTree({1, 2, 3})->IsOk());
    EXPECT_TRUE(BuildHuffTree(std::vector<int64_t>(300, 1))->IsOk());
}

TEST(HuffmanStreamWrite, FlushWriteAndPadding) {
    THuffTreePtr tree = BuildHuffTree(CountsOf({{97, 1}, {98, 2}, {99, 3}}));
    struct Case {
        Bytes data;
        int padd;
        Bytes expected;
    };
    // padd 1 adds a zero byte only where the data ends on a byte boundary, which includes empty
    // data. In the last case six bits leave the byte partly filled, and no further byte follows.
    const Case cases[] = {
        {{}, 0, {}},
        {{}, 1, {0x00}},
        {{99, 99, 99, 99, 99, 99, 99, 99}, 0, {0x00}},        // eight 1-bit words: a byte boundary
        {{99, 99, 99, 99, 99, 99, 99, 99}, 1, {0x00, 0x00}},
        {{97, 98, 99}, 1, {0x1D}},
    };
    for (const Case& c : cases) EXPECT_EQ(testing::Encode(tree, c.data, c.padd), c.expected);
}

TEST(HuffmanStreamWrite, IdentityWritesBytesUnchanged) {
    for (int padd : {0, 1}) {
        THuffTreePtr tree = CreateDummyHuffTree();
        Bytes expected = {1, 2, 0xFE};
        // Copied bytes always end on a byte boundary, so padd 1 adds its zero byte here.
        if (padd) expected.push_back(0);
        EXPECT_EQ(testing::Encode(tree, {1, 2, 0xFE}, padd), expected);
        EXPECT_EQ(tree->isdummy, 1);
    }
}

TEST(HuffmanStreamWrite, ManySmallWritesEqualOneLargeWrite) {
    std::mt19937 rng(12);
    Bytes data = testing::SkewedBytes(rng, 5000);
    THuffTreePtr tree = testing::ShuffledTree(*BuildHuffTree(testing::Counts(data)), rng);
    auto out = std::make_shared<TDynamicMemoryStream>();
    THuffmanStream huff;
    huff.InitWrite(out, tree);
    for (size_t at = 0; at < data.size();) {
        // 1 to 7 bytes at a time, so that most writes end inside a coded byte and the next one has
        // to go on from that bit.
        size_t n = std::min<size_t>(1 + rng() % 7, data.size() - at);
        huff.WriteBytes(data.data() + at, int64_t(n));
        at += n;
    }
    // Needed before the comparison, or the last bits would still be held in the stream.
    huff.FlushWrite();
    EXPECT_EQ(out->ToBytes(), testing::Encode(tree, data));
}

TEST(HuffmanStreamRead, ReadsInPiecesOfAnySize) {
    std::mt19937 rng(13);
    Bytes data = testing::SkewedBytes(rng, 3000);
    // In the chain tree a code word can take 255 bits, so a single Read of one byte may have to
    // fetch about 32 input bytes.
    for (const THuffTreePtr& tree : {BuildHuffTree(testing::Counts(data)), testing::ChainTree()}) {
        Bytes coded = testing::Encode(tree, data);
        for (int piece : {1, 3, 64, 100000}) {
            THuffmanStream huff;
            huff.InitRead(testing::ReadOnly(coded), tree);
            Bytes got;
            std::vector<uint8_t> buffer(static_cast<size_t>(piece));
            while (got.size() < data.size()) {
                // Never asks for more than is left, because the unused bits of the last byte can
                // look like code words. In 0x1D, for instance, the two zero bits at the top would
                // decode as 99 twice.
                int64_t n = huff.Read(buffer.data(), std::min<int64_t>(piece, int64_t(data.size() - got.size())));
                // Without this a stream that ends too early would keep the loop running; now the
                // comparison below reports it.
                if (n <= 0) break;
                got.insert(got.end(), buffer.begin(), buffer.begin() + n);
            }
            EXPECT_EQ(got, data) << piece;
        }
    }
}

TEST(HuffmanStreamRead, ByteByByteReadsTheCodesInTheLastByte) {
    THuffTreePtr tree = BuildHuffTree(CountsOf({{97, 1}, {98, 2}, {99, 3}}));
    THuffmanStream huff;
    huff.InitRead(testing::ReadOnly({0x1D}), tree);
    Bytes got;
    // The input is used up after the first ReadByte, but its remaining bits still hold two values.
    // The end of the input is not yet the end of the data.
    for (int i = 0; i < 3; ++i) got.push_back(huff.ReadByte());
    EXPECT_EQ(got, (Bytes{97, 98, 99}));
}

TEST(HuffmanStreamRead, SkipInputBits) {
    THuffTreePtr tree = BuildHuffTree(CountsOf({{97, 1}, {98, 2}, {99, 3}}));
    auto input = testing::ReadOnly({0x1D, 0xAA, 0xBB, 0xCC});
    THuffmanStream huff;
    huff.InitRead(input, tree);
    EXPECT_EQ(huff.ReadByte(), 97);  // code 101: the byte is in buffer, three bits used
    EXPECT_EQ(huff.bit, 8);
    // bit is the mask of the next unread bit: 8 moved up by three is 64, still within the first
    // byte, so nothing more is fetched.
    huff.SkipInputBits(3);
    EXPECT_EQ(huff.bit, 64);
    EXPECT_EQ(input->Pos(), 1);
    huff.SkipInputBits(2 + 8 + 3);  // the rest of this byte, one whole byte, three bits of the next
    EXPECT_EQ(input->Pos(), 3);
    EXPECT_EQ(huff.buffer, 0xBB);
    EXPECT_EQ(huff.bit, 8);
    // 5 bits finish 0xBB, and 16 more need two whole bytes where only 0xCC is left.
    EXPECT_THROW(huff.SkipInputBits(5 + 16), TStreamReadException);
}

TEST(HuffmanStreamRead, ChildOutsideTheDictionaryEndsTheStream) {
    THuffTreePtr tree = testing::CloneTree(*CreateDummyHuffTree());
    tree->Nodes[0]->Bit0 = 600;
    THuffmanStream huff;
    huff.InitRead(testing::ReadOnly({0x41, 0x00, 0x42}), tree);
    uint8_t buffer[3];
    // A short count, not an exception, reports the bad child. The stream then stays at its end,
    // although 0x42 has not been decoded.
    EXPECT_EQ(huff.Read(buffer, 3), 1);
    EXPECT_EQ(buffer[0], 0x41);
    EXPECT_TRUE(huff.Eof());
    EXPECT_EQ(huff.Read(buffer, 3), 0);
}

TEST(HuffmanStreamModes, WrongModeAndMissingParts) {
    // Neither InitWrite nor InitRead has been called. Reading, writing and skipping throw, while
    // flushing and the queries answer without an exception.
    THuffmanStream fresh;
    uint8_t b = 0;
    EXPECT_EQ(testing::ThrownMessage([&] { fresh.Write(&b, 1); }), "THuffStream is not in write mode!");
    EXPECT_EQ(testing::ThrownMessage([&] { fresh.Read(&b, 1); }), "THuffStream is not in read mode!");
    EXPECT_EQ(testing::ThrownMessage([&] { fresh.SkipInputBits(1); }), "THuffStream is not in read mode!");
    EXPECT_NO_THROW(fresh.FlushWrite());
    EXPECT_TRUE(fresh.Eof());
    EXPECT_EQ(fresh.Pos(), -1);
    EXPECT_EQ(fresh.Seek(5), -1);

    THuffmanStream noTree;
    noTree.InitWrite(std::make_shared<TDynamicMemoryStream>(), nullptr);
    // Without a tree Write reports 0 bytes, and WriteByte turns that shortfall into an exception.
    // Reading without a source behaves the same way below.
    EXPECT_EQ(noTree.Write(&b, 1), 0);
    EXPECT_THROW(noTree.WriteByte(1), TStreamWriteException);
    noTree.InitRead(nullptr, CreateDummyHuffTree());
    EXPECT_EQ(noTree.Read(&b, 1), 0);
    EXPECT_THROW(noTree.ReadByte(), TStreamReadException);

    THuffmanStream broken;
    THuffTreePtr tree = CreateDummyHuffTree();
    tree->Nodes[7] = nullptr;
    // Accepts the broken tree; the dictionary is only refused at the first write.
    broken.InitWrite(std::make_shared<TDynamicMemoryStream>(), tree);
    EXPECT_EQ(testing::ThrownMessage([&] { broken.WriteByte(1); }), "Invalid Huffman dictionary");
}

TEST(HuffmanFrequencyCounter, CountsWhatIsWrittenAndWritesNothing) {
    auto sink = std::make_shared<TDynamicMemoryStream>();
    TFrequencyCounter counter;
    counter.InitWrite(sink, nullptr);
    // The integer consists of the bytes 01, 01, 02 and 03, so 1 is counted twice. No tree is
    // needed, as nothing gets encoded.
    counter.WriteInt(0x01010203);
    counter.WriteBytes("\x05\x05", 2);
    counter.FlushWrite();
    counter.Flush();
    std::vector<int64_t> expected(256);
    expected[1] = 2, expected[2] = 1, expected[3] = 1, expected[5] = 2;
    EXPECT_EQ(counter.freqs, expected);
    EXPECT_TRUE(sink->ToBytes().empty());
}

TEST(HuffmanCompress, NullTreeUnopenableStreamsAndIdentity) {
    auto in = testing::ReadOnly({1, 2, 3});
    TDynamicMemoryStream out;
    EXPECT_EQ(HuffCompress(*in, out, nullptr), -1);
    EXPECT_EQ(HuffCompress(std::string("/no/such/file"), out, CreateDummyHuffTree()), -1);
    in->Seek(1);
    // Copies from the current position, so the first byte is left out. The result is 0 here and
    // not the two bytes copied, so it cannot serve as the output size with the identity
    // dictionary.
    EXPECT_EQ(HuffCompress(*in, out, CreateDummyHuffTree()), 0);
    EXPECT_EQ(out.ToBytes(), (Bytes{2, 3}));
    // A file that cannot be opened yields 256 zero counts, the same as an empty one.
    EXPECT_EQ(CountFrequencies(std::string("/no/such/file")), std::vector<int64_t>(256));
}

}  // namespace
}  // namespace tavok
