#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "archive/huffman.h"

namespace tavok {

// Where decoding one input byte from one node ends: the node after the byte (HUFF_NO_NODE when
// a child named no node) and the number of leaves reached within it.
struct THuffDecodeStep {
    uint8_t next;
    uint8_t count;
};

constexpr uint8_t HUFF_NO_NODE = 255;

// Stores the first count leaves of a step.
inline void CopyLeaves(uint64_t leaves, int64_t count, uint8_t* out) {
    for (int64_t k = 0; k < count; ++k) out[k] = uint8_t(leaves >> (8 * k));
}

// A table per (node, input byte), made from a snapshot of the dictionary's child values. The
// steps, which the walk waits for, are kept apart from the leaves (up to eight per byte, the
// first in the lowest byte), so that the steps stay in the nearest cache. Row HUFF_NO_NODE is
// a dead end that makes nothing and stays there, so the walk needs no test for it.
class THuffDecodeTable {
public:
    using TChildren = std::array<uint16_t, 2 * HUFF_NODE_COUNT>;
    // The child values of every node, 0xFFFF for a node that is missing.
    static TChildren ChildrenOf(const THuffTree& tree);

    explicit THuffDecodeTable(const THuffTree& tree);
    // True when the tree still has the child values this table was made from.
    bool Matches(const THuffTree& tree) const;
    static size_t Index(int node, uint8_t byte) { return size_t(node) * 256 + byte; }
    const THuffDecodeStep* Steps() const { return fSteps.data(); }
    const uint64_t* Leaves() const { return fLeaves.data(); }

private:
    // The walk of four input bits: the node after them and up to four leaves.
    struct TNibbleStep {
        uint8_t next;
        uint8_t count;
        uint32_t leaves;
    };
    TNibbleStep WalkNibble(int node, int nibble) const;
    TChildren fChildren;
    std::vector<THuffDecodeStep> fSteps;
    std::vector<uint64_t> fLeaves;
};

// Decodes a coded bit stream that may arrive in pieces; the walk goes on across calls.
class THuffDecoder {
public:
    explicit THuffDecoder(const THuffDecodeTable& table) : fTable(table) {}
    // Decodes in[0, inLength) until wanted bytes are made; stores them in out unless out is
    // null. Returns the bytes made; consumed gets the input bytes read. After a child outside
    // the dictionary nothing more is made, as if the input had ended.
    int64_t Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed);
    bool Broken() const { return fNode == HUFF_NO_NODE; }

private:
    int64_t Count(const uint8_t* in, int64_t inLength, int64_t wanted, int64_t& consumed);
    const THuffDecodeTable& fTable;
    int fNode = HUFF_ROOT;
};

// HuffCheckSpan with a table already looked up, for many checks against one dictionary. When out
// is given (room for expanded bytes), the decoded bytes are stored there and made gets their number.
int HuffCheckSpan(const THuffDecodeTable& table, const uint8_t* in, int64_t inLength, int compressed, int expanded,
                  uint8_t* out = nullptr, int64_t* made = nullptr);

}  // namespace tavok
