#include "archive/huffman_decoder.h"

#include <algorithm>
#include <cstring>

namespace tavok {

namespace {
constexpr uint16_t kMissingChild = 0xFFFF;
}

THuffDecodeTable::TChildren THuffDecodeTable::ChildrenOf(const THuffTree& tree) {
    TChildren children;
    children.fill(kMissingChild);
    for (int i = 0; i < HUFF_NODE_COUNT && i < int(tree.Nodes.size()); ++i) {
        if (!tree.Nodes[i]) continue;
        children[2 * i] = tree.Nodes[i]->Bit0;
        children[2 * i + 1] = tree.Nodes[i]->Bit1;
    }
    return children;
}

THuffDecodeTable::THuffDecodeTable(const THuffTree& tree)
    : fChildren(ChildrenOf(tree)), fEntries(size_t(HUFF_NODE_COUNT) * 256) {
    for (int node = 0; node < HUFF_NODE_COUNT; ++node)
        for (int byte = 0; byte < 256; ++byte) fEntries[size_t(node) * 256 + byte] = WalkByte(node, uint8_t(byte));
}

bool THuffDecodeTable::Matches(const THuffTree& tree) const { return ChildrenOf(tree) == fChildren; }

THuffDecodeEntry THuffDecodeTable::WalkByte(int node, uint8_t byte) const {
    THuffDecodeEntry entry{};
    for (int k = 0; k < 8; ++k) {
        uint16_t child = fChildren[2 * node + ((byte >> k) & 1)];
        if (child < 256) {
            entry.out[entry.count++] = uint8_t(child);
            entry.leafEnds |= uint8_t(1 << k);
            node = HUFF_ROOT;
        } else if (child <= HUFF_ROOT_VALUE) {
            node = child - 256;
        } else {
            entry.next = HUFF_NO_NODE;
            return entry;
        }
    }
    entry.next = uint8_t(node);
    return entry;
}

int64_t THuffDecoder::Count(const uint8_t* in, int64_t inLength, int64_t wanted, int64_t& consumed) {
    const THuffDecodeEntry* entries = fTable.Entries();
    int64_t produced = 0, i = 0;
    while (i < inLength && produced < wanted && fNode != HUFF_NO_NODE) {
        const THuffDecodeEntry& e = entries[size_t(fNode) * 256 + in[i++]];
        produced += e.count;
        fNode = e.next;
    }
    consumed = i;
    return std::min(produced, wanted);
}

int64_t THuffDecoder::Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed) {
    if (!out) return Count(in, inLength, wanted, consumed);
    const THuffDecodeEntry* entries = fTable.Entries();
    int64_t produced = 0, i = 0;
    // While a whole entry fits, store all eight bytes and keep what the entry made.
    while (i < inLength && produced + 8 <= wanted && fNode != HUFF_NO_NODE) {
        const THuffDecodeEntry& e = entries[size_t(fNode) * 256 + in[i++]];
        std::memcpy(out + produced, e.out, 8);
        produced += e.count;
        fNode = e.next;
    }
    while (i < inLength && produced < wanted && fNode != HUFF_NO_NODE) {
        const THuffDecodeEntry& e = entries[size_t(fNode) * 256 + in[i++]];
        int64_t take = std::min<int64_t>(e.count, wanted - produced);
        std::memcpy(out + produced, e.out, size_t(take));
        produced += take;
        fNode = e.next;
    }
    consumed = i;
    return produced;
}

}  // namespace tavok
