#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "archive/huffman.h"

namespace tavok {

// What decoding one input byte from one node gives: up to eight leaves and the node after it.
struct THuffDecodeEntry {
    uint8_t out[8];
    uint8_t count;     // leaves reached within the byte
    uint8_t leafEnds;  // bit k set when a leaf was reached on input bit k
    uint8_t next;      // node after the byte; HUFF_NO_NODE when a child named no node
    uint8_t unused;
};

constexpr uint8_t HUFF_NO_NODE = 255;

// A table per (node, input byte), made from a snapshot of the dictionary's child values.
class THuffDecodeTable {
public:
    explicit THuffDecodeTable(const THuffTree& tree);
    // True when the tree still has the child values this table was made from.
    bool Matches(const THuffTree& tree) const;
    const THuffDecodeEntry* Entries() const { return fEntries.data(); }
    const THuffDecodeEntry& Entry(int node, uint8_t byte) const { return fEntries[size_t(node) * 256 + byte]; }

private:
    using TChildren = std::array<uint16_t, 2 * HUFF_NODE_COUNT>;
    static TChildren ChildrenOf(const THuffTree& tree);
    THuffDecodeEntry WalkByte(int node, uint8_t byte) const;
    TChildren fChildren;
    std::vector<THuffDecodeEntry> fEntries;
};

// Decodes a coded bit stream that may arrive in pieces; the walk goes on across calls.
class THuffDecoder {
public:
    explicit THuffDecoder(const THuffDecodeTable& table) : fTable(table) {}
    // Decodes in[0, inLength) until wanted bytes are made; stores them in out unless out is
    // null. Returns the bytes made; consumed gets the input bytes read. Stops for good at a
    // child outside the dictionary.
    int64_t Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed);
    bool Broken() const { return fNode == HUFF_NO_NODE; }

private:
    int64_t Count(const uint8_t* in, int64_t inLength, int64_t wanted, int64_t& consumed);
    const THuffDecodeTable& fTable;
    int fNode = HUFF_ROOT;
};

}  // namespace tavok
