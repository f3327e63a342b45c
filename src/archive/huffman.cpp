/*
 * Loads, saves, checks and applies Huffman dictionaries, held as trees in which a child value
 * below 256 is a byte and a higher one is 256 plus a node index. Decoding uses a table built from
 * the nodes, while encoding needs codewords, found by climbing from each byte up to the root. For
 * a tree flagged isdummy, decoding and checking copy or count bytes instead of walking the tree.
 * The decode table is compared with the nodes at each request, but the codewords and the encode
 * table follow a change of nodes only when GenerateCodewords runs again.
 */
#include "archive/huffman.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <memory>
#include <mutex>

#include "archive/huffman_decoder.h"
#include "archive/huffman_encoder.h"
#include "platform/write_target.h"
#include "core/memory_stream.h"
#include "platform/message.h"

namespace tavok {

// A stream without a position limits nothing.
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

const char* const kInvalidHuffDictionary = "Invalid Huffman dictionary";

namespace {

// Child value of the identity dictionary: byte x is coded as its 8 bits, bit 0 first.
uint16_t IdentityChild(int node, int bit) {
    // Nodes below 128 hold the leaves; node 128 has the children 256 and 257, which are nodes 0
    // and 1. Node numbers gather the path with its first bit highest, so the leaf value is
    // reversed. Byte 1 is reached from node 254 by a 1 and seven 0 bits, through 253, 250, 244,
    // 232, 208, 160 and 64, where 2 * 64 + 0 = 128 reverses to 1.
    if (node < 128) return ReverseBits8(uint8_t(2 * node + bit));
    return uint16_t(2 * node + bit);
}

bool IsIdentityNode(int node, const THuffNode& n) {
    return n.Bit0 == IdentityChild(node, 0) && n.Bit1 == IdentityChild(node, 1);
}

// Parent node and branch of every child value below the root's, -1 where no node names it.
struct TParentTable {
    std::array<int16_t, HUFF_ROOT_VALUE> node;
    // Set only where node is not -1, so node has to be tested first.
    std::array<uint8_t, HUFF_ROOT_VALUE> branch;
};

TParentTable MakeParentTable(const std::vector<THuffNodePtr>& nodes) {
    TParentTable parents;
    parents.node.fill(-1);
    for (int j = 0; j < HUFF_NODE_COUNT && j < int(nodes.size()); ++j) {
        if (!nodes[j]) continue;
        for (int bit = 0; bit < 2; ++bit) {
            uint16_t child = bit ? nodes[j]->Bit1 : nodes[j]->Bit0;
            if (child >= HUFF_ROOT_VALUE) continue;  // the root and values that name no node have no parent to climb to
            // A value named by two nodes would have two paths, so the dictionary is refused rather
            // than letting the later node win.
            if (parents.node[child] >= 0) throw Message(kInvalidHuffDictionary);
            parents.node[child] = int16_t(j);
            parents.branch[child] = uint8_t(bit);
        }
    }
    return parents;
}

// The path from the root to a leaf has at most one step per node, so a longer climb is a cycle.
THuffCodePtr ClimbToRoot(const TParentTable& parents, int leaf) {
    auto code = std::make_shared<THuffCode>();
    code->InitWrite();
    for (int child = leaf, steps = 0; child != HUFF_ROOT_VALUE; ++steps) {
        if (parents.node[child] < 0 || steps >= HUFF_NODE_COUNT) throw Message(kInvalidHuffDictionary);
        // Bits go in from the leaf upwards and GetBit returns the last one put first, so a reader
        // gets the path from the root down.
        code->PutBit(parents.branch[child]);
        child = 256 + parents.node[child];
    }
    return code;
}

bool IsIdentityCode(const THuffCode& code, int byte) {
    // The bit nearest the leaf, bit 7 of the byte, was put first and sits in bit 0 of the buffer,
    // so byte 1 has the code 128.
    return code.length == 8 && code.buffer[0] == ReverseBits8(uint8_t(byte));
}

int64_t ClampedExpanded(int64_t expanded) { return std::max<int64_t>(expanded, 0); }

// The bytes of a plain memory stream from its position, which can be read in place; null for
// any other stream.
const uint8_t* BytesInPlace(TStream& input, int64_t& available) {
    auto* memory = dynamic_cast<TMemoryStream*>(&input);
    if (!memory || dynamic_cast<TDynamicMemoryStream*>(&input) || !memory->FBuffer || memory->FPos < 0) return nullptr;
    // Bounded by both the stream's size and its buffer's; when nothing is left, the null result
    // sends DecodeStream to Read.
    available = std::min<int64_t>(memory->FSize, int64_t(memory->FBuffer->size())) - memory->FPos;
    return available > 0 ? memory->FBuffer->data() + memory->FPos : nullptr;
}

// Decodes from a stream. Input is taken in blocks and what was not needed is given back, so a
// stream is left after the last byte the walk used; a memory stream's blocks are read in place.
void DecodeStream(TStream& input, TStream& output, const THuffTree& tree, int64_t expanded) {
    if (expanded <= 0) return;
    THuffDecoder decoder(tree.DecodeTable());
    // Surplus input is given back with Seek, which needs a position, so a stream without one is
    // read a byte at a time.
    const int64_t block = input.Pos() >= 0 ? 8192 : 1;
    // A code has at least one bit, so an input byte completes at most 8 output bytes: 65536 for a
    // full block.
    const int64_t outSize = std::min(8 * block, expanded);
    auto in = std::make_unique_for_overwrite<uint8_t[]>(size_t(block));
    auto out = std::make_unique_for_overwrite<uint8_t[]>(size_t(outSize));
    while (expanded > 0 && !decoder.Broken()) {
        int64_t available = 0;
        const uint8_t* inPlace = BytesInPlace(input, available);
        int64_t got = inPlace ? std::min(block, available) : input.Read(in.get(), block);
        // Input that runs out leaves the output shorter than expected, and this is not reported to
        // the caller.
        if (got <= 0) break;
        int64_t consumed = 0;
        int64_t made =
            decoder.Decode(inPlace ? inPlace : in.get(), got, out.get(), std::min(expanded, outSize), consumed);
        output.WriteBytes(out.get(), made);
        expanded -= made;
        // Reading in place has not moved the stream, so it is advanced by what was used. Read has
        // moved it by got, so with 8192 read and 5000 used it goes back 3192.
        if (inPlace) input.Seek(input.Pos() + consumed);
        else if (consumed < got) input.Seek(input.Pos() - (got - consumed));
    }
}

// HuffCheck's identity case: the stored bytes are the expanded bytes.
void CheckIdentity(int64_t& compressed, int64_t& expanded, int64_t available) {
    // With 96 stored, 90 expected and 200 available, 90 comes off both counts and leaves 6 and 0.
    // With only 80 available, 10 expected bytes remain and the check fails. A negative count takes
    // nothing off.
    int64_t m = std::max<int64_t>(std::min({compressed, expanded, available}), 0);
    compressed -= m;
    expanded -= m;
}

void CheckStream(TStream& input, const THuffTree& tree, int64_t& compressed, int64_t& expanded) {
    THuffDecoder decoder(tree.DecodeTable());
    const int64_t block = input.Pos() >= 0 ? 8192 : 1;
    std::vector<uint8_t> in(static_cast<size_t>(block));
    while (expanded > 0 && compressed > 0 && !decoder.Broken()) {
        // Reading stops at the stored size, so bytes that follow the chunk cannot help to complete
        // its content.
        int64_t got = input.Read(in.data(), std::min(block, compressed));
        if (got <= 0) break;
        int64_t consumed = 0;
        // Without an output buffer the decoder only counts the bytes it would make.
        expanded -= decoder.Decode(in.data(), got, nullptr, expanded, consumed);
        compressed -= consumed;
        if (consumed < got) input.Seek(input.Pos() - (got - consumed));
    }
}

// Gives the number of stored bytes left over once the content is complete, or -1 when the expanded
// length was not met exactly.
int CheckResult(int64_t compressed, int64_t expanded) { return expanded != 0 ? -1 : int(compressed); }

// The table made last, shared by every tree with the same child values: an import loads its
// dictionary anew, and the table is far larger than the dictionary.
std::shared_ptr<const THuffDecodeTable> SharedDecodeTable(const THuffTree& tree) {
    static std::mutex lock;
    static std::shared_ptr<const THuffDecodeTable> last;
    std::lock_guard<std::mutex> guard(lock);
    // Each tree keeps its own pointer to the table it was given, so replacing the shared one
    // leaves tables in use alive.
    if (!last || !last->Matches(tree)) last = std::make_shared<THuffDecodeTable>(tree);
    return last;
}

}  // namespace

// ---- THuffCode ----

void THuffCode::InitWrite() {
    buffer.fill(0);
    pos = 0;
    length = 0;
}

void THuffCode::InitRead() { pos = length; }

uint8_t THuffCode::GetBit() {
    // A code that is used up yields 0 bits, so readers have to go by length to know where it ends.
    if (pos <= 0 || pos > 256) return 0;
    --pos;
    return uint8_t((buffer[pos / 32] >> (pos % 32)) & 1);
}

void THuffCode::PutBit(uint8_t b) {
    // Bits beyond the 256 that the buffer holds are dropped and length stays as it is.
    if (pos < 0 || pos >= 256) return;
    uint32_t mask = uint32_t(1) << (pos % 32);
    if (b) buffer[pos / 32] |= mask;
    else buffer[pos / 32] &= ~mask;
    length = ++pos;
}

// ---- THuffTree ----

THuffTree::THuffTree() : Nodes(HUFF_NODE_COUNT) {}
THuffTree::~THuffTree() = default;

void THuffTree::GenerateCodewords() {
    TParentTable parents = MakeParentTable(Nodes);
    std::vector<THuffCodePtr> words(256);
    uint8_t identity = 1;
    for (int byte = 0; byte < 256; ++byte) {
        // The words are built aside because ClimbToRoot throws on a bad dictionary; the tree then
        // keeps its former codewords and flag.
        words[byte] = ClimbToRoot(parents, byte);
        if (identity && !IsIdentityCode(*words[byte], byte)) identity = 0;
    }
    codewords = std::move(words);
    isdummy = identity;
    fEncodeTable = std::make_shared<THuffEncodeTable>(codewords);
}

// True when all nodes are present and no child value is out of range or named twice. Links are not
// followed: a byte that does not lead up to the root is noticed only by GenerateCodewords.
bool THuffTree::IsOk() const {
    std::array<bool, HUFF_ROOT_VALUE + 1> used{};
    int counted = 0;
    for (const THuffNodePtr& node : Nodes) {
        if (!node) continue;
        ++counted;
        for (uint16_t child : {node->Bit0, node->Bit1}) {
            if (child > HUFF_ROOT_VALUE || used[child]) return false;
            used[child] = true;
        }
    }
    return counted == HUFF_NODE_COUNT;
}

const THuffDecodeTable& THuffTree::DecodeTable() const {
    // Nodes can be changed from outside, so the kept table is compared with them each time. The
    // returned reference is good until a later call replaces the table.
    if (!fDecodeTable || !fDecodeTable->Matches(*this)) fDecodeTable = SharedDecodeTable(*this);
    return *fDecodeTable;
}

const THuffEncodeTable& THuffTree::EncodeTable() {
    // Existing codewords are not compared with Nodes, so after a change of nodes GenerateCodewords
    // has to run before this.
    if (codewords.size() != 256) GenerateCodewords();
    if (!fEncodeTable) fEncodeTable = std::make_shared<THuffEncodeTable>(codewords);
    return *fEncodeTable;
}

uint8_t ReverseBits8(uint8_t value) {
    uint8_t result = 0;
    // Bit k moves to bit 7 - k, so 6 becomes 96, and reversing twice gives the value back.
    for (int k = 0; k < 8; ++k)
        if (value & (1 << k)) result |= uint8_t(0x80 >> k);
    return result;
}

// ---- dictionary files ----

THuffTreePtr LoadHuffTree(const TUrl& source) {
    TStreamPtr input = ReadStream(source);
    if (!input) return nullptr;
    uint8_t bytes[HUFF_DICT_SIZE];
    input->ReadBytes(bytes, HUFF_DICT_SIZE);
    input->Close();
    auto tree = std::make_shared<THuffTree>();
    tree->isdummy = 1;
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        auto node = std::make_shared<THuffNode>();
        // Each node takes four bytes, Bit0 then Bit1, low byte first: 0xFC 0x01 is 508, the Bit0
        // of identity node 254.
        node->Bit0 = uint16_t(bytes[4 * i] | bytes[4 * i + 1] << 8);
        node->Bit1 = uint16_t(bytes[4 * i + 2] | bytes[4 * i + 3] << 8);
        // One node that differs clears the flag for good, since isdummy makes decoding skip the
        // tree altogether.
        if (tree->isdummy && !IsIdentityNode(i, *node)) tree->isdummy = 0;
        tree->Nodes[i] = std::move(node);
    }
    return tree;
}

void SaveHuffTree(const TUrl& target, const THuffTreePtr& tree) {
    if (!tree) return;
    TStreamPtr output = OpenWriteTarget(target);
    // Missing nodes stay zero, so the dictionary has its full size and later nodes keep their
    // places.
    uint8_t bytes[HUFF_DICT_SIZE] = {};
    for (int i = 0; i < HUFF_NODE_COUNT && i < int(tree->Nodes.size()); ++i) {
        if (!tree->Nodes[i]) continue;
        const THuffNode& node = *tree->Nodes[i];
        uint8_t entry[4] = {uint8_t(node.Bit0), uint8_t(node.Bit0 >> 8), uint8_t(node.Bit1), uint8_t(node.Bit1 >> 8)};
        std::memcpy(bytes + 4 * i, entry, 4);
    }
    output->WriteBytes(bytes, HUFF_DICT_SIZE);
    CloseWriteTarget(*output);
}

THuffTreePtr CreateDummyHuffTree() {
    auto tree = std::make_shared<THuffTree>();
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        auto node = std::make_shared<THuffNode>();
        // These are the values IsIdentityNode tests for, so this tree, once saved and loaded
        // again, comes back with isdummy set.
        node->Bit0 = IdentityChild(i, 0);
        node->Bit1 = IdentityChild(i, 1);
        tree->Nodes[i] = std::move(node);
    }
    return tree;
}

// ---- decoding ----

int HuffDecompress(const TUrl& in, const TUrl& out, const THuffTreePtr& tree, int expanded) {
    TStreamPtr input = ReadStream(in);
    if (!input) return 0;
    int64_t length = expanded;
    // The length is read before the target is opened, so an input with fewer than 4 bytes left
    // does not touch the target.
    if (expanded == -1) {
        if (BytesLeft(*input, kNoLimit) < 4) {
            input->Close();
            return 0;
        }
        length = input->ReadInt();
    }
    TStreamPtr output = WriteStream(out);
    if (!output) {
        input->Close();
        return 0;
    }
    // Without a tree the dictionary is taken from the input itself, between the length and the
    // coded data.
    THuffTreePtr dict = tree ? tree : LoadHuffTree(*input);
    if (dict->isdummy) CopyBytes(*input, *output, ClampedExpanded(length), 4096);
    else DecodeStream(*input, *output, *dict, length);
    output->Flush();
    output->Close();
    input->Close();
    return 0;
}

int HuffCheck(const TUrl& in, int compressed, const THuffTree& tree, int expanded) {
    TStreamPtr input = ReadStream(in);
    if (!input) return 0;
    if (input->Eof() || BytesLeft(*input, kNoLimit) < 4) {
        input->Close();
        return 0;
    }
    int64_t stored = compressed, length = expanded;
    if (expanded == -1) {
        length = input->ReadInt();
        // The compressed size includes the 4 length bytes: a chunk of 100 bytes has 96 to decode.
        stored -= 4;
    }
    if (tree.isdummy) CheckIdentity(stored, length, BytesLeft(*input, kNoLimit));
    else CheckStream(*input, tree, stored, length);
    input->Close();
    return CheckResult(stored, length);
}

int DecompressHuffFile(const TUrl& in, const TUrl& out) {
    TStreamPtr input = ReadStream(in);
    if (!input) return 0;
    char signature[4];
    // The signature has been read by now, so HuffDecompress goes on with the length, the
    // dictionary and the data, in that order.
    if (input->Read(signature, 4) == 4 && std::memcmp(signature, "HUFF", 4) == 0)
        HuffDecompress(*input, out, nullptr, -1);
    input->Close();
    return 0;
}

THuffSpanResult HuffDecodeSpan(const THuffTree& tree, const uint8_t* in, int64_t inLength, uint8_t* out,
                               int64_t expanded) {
    THuffSpanResult result;
    if (tree.isdummy) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. With 10 bytes in and 12 expected, 10 are copied, and the caller sees the
        // shortfall in produced.
        result.produced = result.consumed = std::clamp<int64_t>(expanded, 0, std::max<int64_t>(inLength, 0));
        if (result.produced > 0) std::memcpy(out, in, size_t(result.produced));
        return result;
    }
    THuffDecoder decoder(tree.DecodeTable());
    result.produced = decoder.Decode(in, inLength, out, expanded, result.consumed);
    return result;
}

int HuffCheckSpan(const THuffTree& tree, const uint8_t* in, int64_t inLength, int compressed, int expanded) {
    if (!tree.isdummy) return HuffCheckSpan(tree.DecodeTable(), in, inLength, compressed, expanded);
    // Unlike in HuffCheck, an expanded length of -1 has no special meaning for the identity
    // dictionary here: nothing is read from in, and the result is -1.
    int64_t stored = compressed, length = expanded;
    CheckIdentity(stored, length, inLength);
    return CheckResult(stored, length);
}

}  // namespace tavok
