/*
 * Holds the Huffman codec to fixed numbers and to a slow bit-by-bit reference, from single code
 * words up to whole files. Trees are built from counts, taken from the identity dictionary or
 * damaged on purpose; data then runs through the fast codec and is compared with the reference or
 * the source bytes. Random input comes from generators with fixed seeds, so inserting a draw
 * changes all data after it in that test. Several tests depend on the tree's isdummy flag: at 0
 * the nodes are walked, at 1 bytes are copied, and both GenerateCodewords and loading a dictionary
 * can set it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "archive/huffman.h"
#include "archive/huffman_decoder.h"
#include "archive/huffman_reference.h"
#include "archive/huffman_stream.h"
#include "huffman_test_support.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::Bytes;

TEST(HuffmanBits, ReverseBits8) {
    // 0x12 is 0001 0010, which read backwards is 0100 1000 = 0x48.
    const std::pair<uint8_t, uint8_t> cases[] = {{1, 128},     {0x0F, 0xF0}, {0, 0},
                                                 {0xFF, 0xFF}, {0xA0, 0x05}, {0x12, 0x48}};
    for (auto [in, out] : cases) EXPECT_EQ(ReverseBits8(in), out) << int(in);
}

TEST(HuffmanIdentity, CodeWordsAreTheBitsOfEachByte) {
    THuffTreePtr tree = CreateDummyHuffTree();
    // A new identity tree is not marked as one yet; GenerateCodewords sets the flag.
    EXPECT_EQ(tree->isdummy, 0);
    EXPECT_TRUE(tree->IsOk());
    tree->GenerateCodewords();
    EXPECT_EQ(tree->isdummy, 1);
    ASSERT_EQ(tree->codewords.size(), 256u);
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(tree->codewords[x]->length, 8);
        // A code word keeps its first bit at the top of buffer[0], while coded data is filled from
        // the lowest bit up. Byte 1 is therefore the code word 1000 0000, held as 0x80.
        EXPECT_EQ(tree->codewords[x]->buffer[0], ReverseBits8(uint8_t(x)));
    }
}

TEST(HuffmanIdentity, DecodingWithItsNodesGivesTheBytesBack) {
    std::mt19937 rng(1);
    Bytes data = testing::RandomBytes(rng, 5000);
    THuffTreePtr tree = CreateDummyHuffTree();  // isdummy 0: the nodes are walked
    // Decoding has to come first: encoding generates the code words and so sets isdummy to 1,
    // after which the nodes would no longer be what is tested.
    EXPECT_EQ(testing::Decode(*tree, data, int64_t(data.size())), data);
    EXPECT_EQ(testing::Encode(tree, data), data);
}

TEST(HuffmanDictionaryFile, IdentityRoundTripAndOneChangedValue) {
    testing::TempDir dir;
    std::string path = dir.File("EGADICT.TST");
    SaveHuffTree(path, CreateDummyHuffTree());
    Bytes file = testing::ReadFile(path);
    ASSERT_EQ(file.size(), size_t(HUFF_DICT_SIZE));
    THuffTreePtr loaded = LoadHuffTree(path);
    ASSERT_TRUE(loaded);
    // Loading recognises the identity table by itself, without a call of GenerateCodewords.
    EXPECT_EQ(loaded->isdummy, 1);

    SaveHuffTree(dir.File("again"), loaded);
    EXPECT_EQ(testing::ReadFile(dir.File("again")), file);

    // A node takes four bytes, two 16-bit child values with the low byte first. The offsets hit
    // low and high bytes in the first node, in nodes 127 and 128 and in the last one, so a
    // comparison that stops early or looks at low bytes alone is caught.
    for (size_t at : {size_t(0), size_t(3), size_t(4 * 127 + 2), size_t(4 * 128), size_t(HUFF_DICT_SIZE - 2)}) {
        Bytes changed = file;
        changed[at] ^= 1;
        THuffTreePtr tree = LoadHuffTree(*testing::ReadOnly(changed));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->isdummy, 0) << "byte " << at;
    }
}

TEST(HuffmanDictionaryFile, ReadsFromThePositionAndFailsCleanly) {
    // Ten bytes in front and one behind show that loading starts at the current position and takes
    // exactly HUFF_DICT_SIZE bytes.
    Bytes bytes(10, 0xEE);
    testing::TempDir dir;
    SaveHuffTree(dir.File("d"), CreateDummyHuffTree());
    Bytes dict = testing::ReadFile(dir.File("d"));
    bytes.insert(bytes.end(), dict.begin(), dict.end());
    bytes.push_back(0x77);
    auto stream = testing::ReadOnly(bytes);
    stream->Seek(10);
    THuffTreePtr tree = LoadHuffTree(*stream);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->isdummy, 1);
    EXPECT_EQ(stream->Pos(), 10 + HUFF_DICT_SIZE);

    // A file that is not there gives a null tree, but a stream that ends early throws. 255 nodes
    // of four bytes are 1020, so 1019 bytes are one too few.
    EXPECT_EQ(LoadHuffTree(dir.File("missing")), nullptr);
    EXPECT_THROW(LoadHuffTree(*testing::ReadOnly(Bytes(1019))), TStreamReadException);

    std::string unwritable = dir.File("no/such/folder/EGADICT.TST");
    EXPECT_EQ(testing::ThrownMessage([&] { SaveHuffTree(unwritable, CreateDummyHuffTree()); }),
              "cannot open " + unwritable);
    // A null tree is ignored before the path matters, so even this path does not throw.
    EXPECT_NO_THROW(SaveHuffTree(unwritable, nullptr));
}

// Ways to break a valid dictionary, and whether IsOk sees it.
struct TBreak {
    const char* name;
    void (*apply)(THuffTree&);
};

// Child values 0 to 255 stand for bytes and 256 to 510 for nodes 0 to 254, so 511 would be a node
// 255 that does not exist. In a valid tree no child value occurs twice, neither within a node nor
// across nodes.
const TBreak kBreaks[] = {
    {"null node", [](THuffTree& t) { t.Nodes[17] = nullptr; }},
    {"child above 510", [](THuffTree& t) { t.Nodes[3]->Bit1 = 511; }},
    {"child used twice in one node", [](THuffTree& t) { t.Nodes[5]->Bit1 = t.Nodes[5]->Bit0; }},
    {"child used as Bit0 and Bit1 of two nodes", [](THuffTree& t) { t.Nodes[200]->Bit1 = t.Nodes[9]->Bit0; }},
};

TEST(HuffmanIsOk, RefusesBrokenDictionariesAndGenerateCodewordsThrows) {
    std::mt19937 rng(2);
    THuffTreePtr built = BuildHuffTree(testing::Counts(testing::SkewedBytes(rng, 4000)));
    EXPECT_TRUE(built->IsOk());
    EXPECT_TRUE(CreateDummyHuffTree()->IsOk());
    for (const TBreak& b : kBreaks) {
        // Each break gets its own copy, because apply writes into the nodes; on a shared tree the
        // breaks would add up and hide one that IsOk misses.
        THuffTreePtr tree = testing::CloneTree(*built);
        b.apply(*tree);
        EXPECT_FALSE(tree->IsOk()) << b.name;
        EXPECT_THROW(tree->GenerateCodewords(), Message) << b.name;
        // A refused tree must not be left with part of its code words.
        EXPECT_TRUE(tree->codewords.empty()) << b.name;
    }
}

TEST(HuffmanIsOk, CycleThatPassesIsOkIsRefusedByGenerateCodewords) {
    // In the identity dictionary node 252 (the root's Bit0) is an ancestor of node 0. Swapping
    // the two children hangs node 252 below node 0: a cycle cut off from the root, while all
    // child values stay distinct, so IsOk cannot tell.
    THuffTreePtr tree = CreateDummyHuffTree();
    // Afterwards the root's Bit0 is byte 0, and Bit0 of node 0 is 256 + 252 = 508. The values only
    // changed places, so no duplicate appears, but the bytes below node 252 can no longer be
    // reached from the root.
    std::swap(tree->Nodes[HUFF_ROOT]->Bit0, tree->Nodes[0]->Bit0);
    EXPECT_TRUE(tree->IsOk());
    EXPECT_THROW(tree->GenerateCodewords(), Message);
}

// Valid dictionaries of every shape: optimal ones for skewed and flat data, the same with
// shuffled node numbers, the deepest chain (code words of up to 255 bits) and the identity.
std::vector<THuffTreePtr> SampleDictionaries(std::mt19937& rng) {
    std::vector<THuffTreePtr> trees;
    for (double skew : {0.0, 1.0, 2.5}) {
        THuffTreePtr tree = BuildHuffTree(testing::Counts(testing::SkewedBytes(rng, 3000, skew)));
        trees.push_back(tree);
        // Built trees number their nodes in the order they were joined. The shuffled copy catches
        // code that counts on a child having a lower number than its parent.
        trees.push_back(testing::ShuffledTree(*tree, rng));
    }
    trees.push_back(testing::ChainTree());
    trees.push_back(testing::ShuffledTree(*testing::ChainTree(), rng));
    trees.push_back(CreateDummyHuffTree());
    return trees;
}

TEST(HuffmanFastCodec, EqualsTheBitByBitAlgorithmOnRandomData) {
    std::mt19937 rng(3);
    for (const THuffTreePtr& tree : SampleDictionaries(rng)) {
        ASSERT_TRUE(tree->IsOk());
        // 0 and 1 are the smallest inputs, and 70000 lies above 65536, so that a buffer of up to
        // 64 KiB has to be refilled on the way.
        for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(1000), size_t(70000)}) {
            // The data need not match the counts the tree was built from: each of the 256 byte
            // values has a code word, even those with count 0.
            Bytes data = testing::SkewedBytes(rng, n);
            Bytes coded = testing::Encode(tree, data);
            EXPECT_EQ(coded, HuffEncodeBitByBitReference(*tree, data.data(), int64_t(data.size())));
            EXPECT_EQ(testing::Decode(*tree, coded, int64_t(n)), data);
            // Arbitrary input decodes alike, also when it ends inside a code word.
            Bytes noise = testing::RandomBytes(rng, n / 3 + 1);
            // Eight times the input size is a length that cannot be exceeded, as a leaf costs at
            // least one bit. The decoders therefore run until the input ends.
            EXPECT_EQ(testing::Decode(*tree, noise, int64_t(8 * noise.size())),
                      HuffDecodeBitByBitReference(*tree, noise.data(), int64_t(noise.size()), 8 * noise.size()));
        }
    }
}

TEST(HuffmanFastCodec, HostileDictionariesDecodeLikeTheReferenceWithoutLeavingTheTable) {
    std::mt19937 rng(4);
    for (int round = 0; round < 200; ++round) {
        Bytes dict = testing::RandomBytes(rng, HUFF_DICT_SIZE);
        // Most child values in range, some above 510, so that walks go on for a while.
        for (size_t i = 0; i < dict.size(); i += 2) {
            // Odd rounds draw from 0 to 514, where only 511 to 514 name nothing. Even rounds draw
            // from all 16-bit values, of which about one in 128 is in range, so most of those
            // walks end after a few bits.
            uint16_t child = uint16_t(rng() % (round % 2 ? 515 : 65536));
            dict[i] = uint8_t(child);
            dict[i + 1] = uint8_t(child >> 8);
        }
        THuffTreePtr tree = LoadHuffTree(*testing::ReadOnly(dict));
        Bytes noise = testing::RandomBytes(rng, 300);
        // 300 bytes have 2400 bits and thus give at most 2400 leaves. 5000 is out of reach, so the
        // decoders must stop by themselves.
        int64_t expanded = 5000;
        Bytes expected = HuffDecodeBitByBitReference(*tree, noise.data(), int64_t(noise.size()), expanded);
        EXPECT_EQ(testing::Decode(*tree, noise, expanded), expected);
        // Asks for one byte more than the dictionary can deliver, which drives the check to the
        // end of the walk. A count of leftover bytes can never exceed the 300 that were given.
        EXPECT_LE(HuffCheckSpan(*tree, noise.data(), int64_t(noise.size()), 300, int(expected.size()) + 1), 300);
    }
}

// Valid dictionaries and hostile ones (child values up to 514, so that some name no node and
// some name the root again).
std::vector<THuffTreePtr> SampleAndHostileDictionaries(std::mt19937& rng) {
    std::vector<THuffTreePtr> trees = SampleDictionaries(rng);
    for (int round = 0; round < 20; ++round) {
        Bytes dict(HUFF_DICT_SIZE);
        for (size_t i = 0; i < dict.size(); i += 2) {
            // 510 is 256 + 254, the root itself, so a walk can start over without having met a
            // leaf; 511 to 514 name no node.
            uint16_t child = uint16_t(rng() % 515);
            dict[i] = uint8_t(child);
            dict[i + 1] = uint8_t(child >> 8);
        }
        trees.push_back(LoadHuffTree(*testing::ReadOnly(dict)));
    }
    return trees;
}

// The decoder fed in pieces of any size, as the archive's checks feed it, walks on where the
// last piece ended; stopped at a wanted length, it has read up to the byte in which that leaf
// ended. Both as the bit-by-bit walk over the whole input says.
TEST(HuffmanFastCodec, PiecesAndWantedLengthsWalkLikeTheReference) {
    std::mt19937 rng(8);
    for (const THuffTreePtr& tree : SampleAndHostileDictionaries(rng)) {
        const Bytes noise = testing::RandomBytes(rng, 700);
        const int64_t n = int64_t(noise.size());
        auto reference = [&](int64_t bytes, int64_t wanted) {
            return HuffDecodeBitByBitReference(*tree, noise.data(), bytes, wanted);
        };
        // Everything the input yields; 8 * n cannot cut it short, since each byte made uses up at
        // least one bit.
        const Bytes whole = reference(n, 8 * n);
        // With a null target the decoder only counts, and the count has to be the same as when it
        // stores.
        for (bool store : {true, false}) {
            // One decoder serves all pieces, because it carries the node reached in the middle of
            // a code word over to the next call. A new one starts at the root.
            THuffDecoder decoder(tree->DecodeTable());
            Bytes out(size_t(8 * n));
            int64_t made = 0;
            for (int64_t at = 0; at < n;) {
                // A piece has 0 to 39 bytes. An empty one must leave the walk where it is.
                const int64_t piece = std::min<int64_t>(n - at, rng() % 40);
                int64_t consumed = 0;
                made += decoder.Decode(noise.data() + at, piece, store ? out.data() + made : nullptr, 8 * n - made,
                                       consumed);
                // The room left in the output is never smaller than the number of bits still to
                // come, so it cannot stop the decoder early. The whole piece counts as consumed,
                // also when the dictionary has led the walk nowhere.
                ASSERT_EQ(consumed, piece);
                at += piece;
            }
            ASSERT_EQ(made, int64_t(whole.size()));
            if (store) {
                EXPECT_EQ(Bytes(out.begin(), out.begin() + made), whole);
            }
        }
        for (int64_t wanted : {int64_t(1), int64_t(7), int64_t(100), int64_t(whole.size()) - 1}) {
            // Some dictionaries yield few bytes or none, so a wanted length may be out of reach,
            // and size - 1 may be 0 or -1.
            if (wanted < 1 || wanted >= int64_t(whole.size())) continue;
            Bytes out(static_cast<size_t>(wanted));
            int64_t consumed = 0;
            ASSERT_EQ(THuffDecoder(tree->DecodeTable()).Decode(noise.data(), n, out.data(), wanted, consumed), wanted);
            EXPECT_EQ(out, Bytes(whole.begin(), whole.begin() + wanted));
            // The two checks together show that consumed is the smallest sufficient input: that
            // many bytes give the wanted length, one byte less does not.
            EXPECT_EQ(int64_t(reference(consumed, wanted).size()), wanted) << wanted;
            EXPECT_LT(int64_t(reference(consumed - 1, wanted).size()), wanted) << wanted;
        }
    }
}

// A chunk as the archive stores it: expanded length, then the coded bytes, then trailer bytes.
Bytes StoredChunk(const THuffTreePtr& tree, const Bytes& data, size_t trailer) {
    Bytes chunk(4);
    uint32_t n = uint32_t(data.size());
    // Low byte first: 20000 is 0x4E20 and is stored as 20 4E 00 00.
    for (int k = 0; k < 4; ++k) chunk[k] = uint8_t(n >> (8 * k));
    Bytes coded = testing::Encode(tree, data);
    chunk.insert(chunk.end(), coded.begin(), coded.end());
    chunk.insert(chunk.end(), trailer, 0xAB);
    return chunk;
}

TEST(HuffmanDecompress, StreamsAreLeftAfterTheLastByteUsed) {
    std::mt19937 rng(5);
    Bytes data = testing::SkewedBytes(rng, 20000);
    THuffTreePtr tree = BuildHuffTree(testing::Counts(data));
    Bytes chunk = StoredChunk(tree, data, 3);
    chunk.insert(chunk.begin(), 2, 0x55);  // the chunk starts at offset 2
    auto in = testing::ReadOnly(chunk);
    in->Seek(2);
    TDynamicMemoryStream out;
    EXPECT_EQ(HuffDecompress(*in, out, tree, -1), 0);
    EXPECT_EQ(out.ToBytes(), data);
    // The three trailer bytes stay unread, so a caller can go on right behind the coded data.
    EXPECT_EQ(in->Pos(), int64_t(chunk.size()) - 3);
}

TEST(HuffmanDecompress, LengthsAndTargets) {
    testing::TempDir dir;
    // Counts that are not given are taken as 0, so this is a full tree with 256 leaves.
    THuffTreePtr tree = BuildHuffTree(std::vector<int64_t>{5, 1, 1});
    // expanded 0: an empty target is created
    HuffDecompress(*testing::ReadOnly(Bytes{1, 2, 3}), dir.File("empty"), tree, 0);
    EXPECT_EQ(GetFileType(dir.File("empty")), FILETYPE_FILE);
    EXPECT_TRUE(testing::ReadFile(dir.File("empty")).empty());
    // expanded -1 with fewer than 4 bytes: the target is not created
    HuffDecompress(*testing::ReadOnly(Bytes{1, 2, 3}), dir.File("none"), tree, -1);
    EXPECT_EQ(GetFileType(dir.File("none")), FILETYPE_NONE);
    // a negative length read from the data expands nothing
    TDynamicMemoryStream out;
    // The four bytes are 0xFFFFFFFE, which is -2 as a signed length.
    HuffDecompress(*testing::ReadOnly(Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0}), out, tree, -1);
    EXPECT_TRUE(out.ToBytes().empty());
    // the identity dictionary copies, and a short input is a read error
    THuffTreePtr dummy = CreateDummyHuffTree();
    // Sets isdummy to 1 and with it selects plain copying; without this call the nodes would be
    // walked.
    dummy->GenerateCodewords();
    TDynamicMemoryStream copy;
    HuffDecompress(*testing::ReadOnly(Bytes{9, 8, 7}), copy, dummy, 2);
    EXPECT_EQ(copy.ToBytes(), (Bytes{9, 8}));
    TDynamicMemoryStream shortCopy;
    // Copying four bytes out of three throws, unlike the walk through the nodes, which ends
    // quietly with a shorter result.
    EXPECT_THROW(HuffDecompress(*testing::ReadOnly(Bytes{9, 8, 7}), shortCopy, dummy, 4), TStreamReadException);
}

TEST(HuffmanDecompress, ChildOutsideTheDictionaryEndsTheData) {
    THuffTreePtr tree = testing::CloneTree(*CreateDummyHuffTree());
    // Decoding does not ask IsOk first, so the walk itself has to notice the bad value. 0x41
    // decodes as usual; the eight zero bits of the next byte then lead to node 0, whose Bit0 is
    // now above 510, and the output ends after one byte.
    tree->Nodes[0]->Bit0 = 600;  // byte 0 (bits 0000 0000) leads nowhere
    Bytes coded = {0x41, 0x00, 0x42, 0x43};
    TDynamicMemoryStream out;
    HuffDecompress(*testing::ReadOnly(coded), out, tree, 4);
    EXPECT_EQ(out.ToBytes(), (Bytes{0x41}));
    // Four bytes cannot be made, hence -1. One byte can, and it uses only the first of the four
    // stored bytes, which leaves 3.
    EXPECT_EQ(HuffCheck(*testing::ReadOnly(coded), 4, *tree, 4), -1);
    EXPECT_EQ(HuffCheck(*testing::ReadOnly(coded), 4, *tree, 1), 3);
}

TEST(HuffmanCheck, TrailingBytesAndShortChunks) {
    std::mt19937 rng(6);
    Bytes data = testing::SkewedBytes(rng, 777);
    THuffTreePtr tree = BuildHuffTree(testing::Counts(data));
    const size_t coded = testing::Encode(tree, data).size();
    struct Case {
        size_t trailer;
        int storedDelta;  // stored size relative to the chunk's real size
        int expected;
    };
    // The stored size is the limit, even where the stream holds more. With {0, -1} the last coded
    // byte is cut off; with {3, -4} the three trailer bytes and one coded byte are. Both lack the
    // end of the last code word and give -1.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {5, 0, 5}, {0, -1, -1}, {3, -4, -1}};
    for (const Case& c : cases) {
        Bytes chunk = StoredChunk(tree, data, c.trailer);
        int stored = int(chunk.size()) + c.storedDelta;
        EXPECT_EQ(HuffCheck(*testing::ReadOnly(chunk), stored, *tree, -1), c.expected)
            << c.trailer << " " << c.storedDelta;
        // the same with the length known (a tile chunk): the 4 bytes are not part of the data
        Bytes tile(chunk.begin() + 4, chunk.end());
        EXPECT_EQ(HuffCheck(*testing::ReadOnly(tile), stored - 4, *tree, int(data.size())), c.expected);
        // The span is handed over at its full size while the stored size may be smaller, so the
        // smaller one has to win here too.
        EXPECT_EQ(HuffCheckSpan(*tree, tile.data(), int64_t(tile.size()), stored - 4, int(data.size())), c.expected);
    }
    auto in = testing::ReadOnly(StoredChunk(tree, data, 9));
    HuffCheck(*in, int(4 + coded + 9), *tree, -1);
    EXPECT_EQ(in->Pos(), int64_t(4 + coded));  // after the byte that ended the last code word
}

TEST(HuffmanCheck, UnreadableAndOddInputs) {
    THuffTreePtr tree = BuildHuffTree(std::vector<int64_t>{5, 1, 1});
    THuffTreePtr dummy = CreateDummyHuffTree();
    dummy->GenerateCodewords();
    // 0 is also the answer when the input cannot be read: an empty stream, three bytes where ten
    // were announced, or a file that is not there. It does not by itself prove that a chunk fits
    // exactly.
    EXPECT_EQ(HuffCheck(*testing::ReadOnly({}), 10, *tree, -1), 0);
    EXPECT_EQ(HuffCheck(*testing::ReadOnly({1, 2, 3}), 10, *tree, 5), 0);
    EXPECT_EQ(HuffCheck(std::string("/no/such/file"), 10, *tree, -1), 0);
    EXPECT_EQ(HuffCheck(*testing::ReadOnly({0xFF, 0xFF, 0xFF, 0xFF, 1, 2}), 6, *tree, -1), -1);  // length -1
    // The length reads as 0xFFFFFFF0 = -16; copying has to refuse a negative length just as the
    // walk does.
    EXPECT_EQ(HuffCheck(*testing::ReadOnly({0xF0, 0xFF, 0xFF, 0xFF, 1, 2}), 6, *dummy, -1), -1);
    // the identity dictionary: stored bytes are the content
    EXPECT_EQ(HuffCheck(*testing::ReadOnly({2, 0, 0, 0, 7, 7, 7}), 7, *dummy, -1), 1);
    // Three bytes are wanted but only two follow the length.
    EXPECT_EQ(HuffCheck(*testing::ReadOnly({3, 0, 0, 0, 7, 7}), 7, *dummy, -1), -1);
}

TEST(HuffmanFile, RoundTripThroughHuffCompress) {
    testing::TempDir dir;
    std::mt19937 rng(7);
    Bytes data = testing::SkewedBytes(rng, 12345);
    testing::WriteFile(dir.File("plain"), data);
    // The counts come from the very file that is compressed next.
    THuffTreePtr tree = BuildHuffTree(CountFrequencies(dir.File("plain")));
    TDynamicMemoryStream coded;
    int64_t written = HuffCompress(dir.File("plain"), coded, tree);
    Bytes codedBytes = coded.ToBytes();
    EXPECT_EQ(written, int64_t(codedBytes.size()));

    // Puts the file together by hand: four signature bytes, the expanded length, the dictionary,
    // then the coded bytes. The changes below rely on this layout, with byte 0 in the signature
    // and bytes 4 to 7 as the length.
    TDynamicMemoryStream file;
    file.WriteString("HUFF");
    file.WriteInt(int32_t(data.size()));
    SaveHuffTree(file, tree);
    file.WriteBytes(codedBytes.data(), int64_t(codedBytes.size()));
    testing::WriteFile(dir.File("coded.huf"), file.ToBytes());
    DecompressHuffFile(dir.File("coded.huf"), dir.File("expanded"));
    EXPECT_EQ(testing::ReadFile(dir.File("expanded")), data);

    Bytes wrong = file.ToBytes();
    // The signature is compared with case, and on a mismatch no target file is created.
    wrong[0] = 'h';
    testing::WriteFile(dir.File("wrong.huf"), wrong);
    DecompressHuffFile(dir.File("wrong.huf"), dir.File("nothing"));
    EXPECT_EQ(GetFileType(dir.File("nothing")), FILETYPE_NONE);

    Bytes empty = file.ToBytes();
    // Length 0 is valid, though: it creates an empty target and leaves the coded bytes unused.
    std::fill(empty.begin() + 4, empty.begin() + 8, 0);
    testing::WriteFile(dir.File("empty.huf"), empty);
    DecompressHuffFile(dir.File("empty.huf"), dir.File("zero"));
    EXPECT_EQ(GetFileType(dir.File("zero")), FILETYPE_FILE);
    EXPECT_TRUE(testing::ReadFile(dir.File("zero")).empty());
}

}  // namespace
}  // namespace tavok
