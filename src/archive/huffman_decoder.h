#pragma once
#include <array>
#include <cstdint>

#include "archive/huffman.h"

namespace tavok {

// The node of a walk that met a child naming no node: nothing more is made.
constexpr uint8_t HUFF_NO_NODE = 255;

// A snapshot of the dictionary's child values and a table of what the next 12 coded bits make
// from the root: the whole code words among them, up to six, so that one look-up makes several
// bytes. At 32 KiB the table stays in the nearest cache; longer code words go on bit by bit.
class THuffDecodeTable {
public:
    using TChildren = std::array<uint16_t, 2 * HUFF_NODE_COUNT>;
    // The child values of every node, 0xFFFF for a node that is missing.
    static TChildren ChildrenOf(const THuffTree& tree);

    static constexpr int kBits = 12;
    static constexpr int kMaxLeaves = 6;

    explicit THuffDecodeTable(const THuffTree& tree);
    // True when the tree still has the child values this table was made from.
    bool Matches(const THuffTree& tree) const;

    // The entry for the next kBits coded bits, the first bit lowest: bits 0-7 hold the bits its
    // code words take, bits 8-55 their leaves (the first lowest), bits 56-63 how many there are.
    // An entry without leaves takes all kBits bits and holds the node after them in bits 8-15,
    // HUFF_NO_NODE when a child on the way names none.
    uint64_t Entry(uint64_t bits) const { return fEntries[bits & (kEntries - 1)]; }
    static int BitsOf(uint64_t entry) { return int(entry & 0xFF); }
    static int CountOf(uint64_t entry) { return int(entry >> 56); }
    static uint64_t LeavesOf(uint64_t entry) { return entry >> 8; }
    static int NodeOf(uint64_t entry) { return int((entry >> 8) & 0xFF); }

    // The child that bit leads to from node (0..254); a value above HUFF_ROOT_VALUE names none.
    uint16_t Child(int node, unsigned bit) const { return fChildren[size_t(2 * node) + (bit & 1)]; }

private:
    static constexpr size_t kEntries = size_t(1) << kBits;
    uint64_t MakeEntry(unsigned bits) const;
    TChildren fChildren;
    std::array<uint64_t, kEntries> fEntries;
};

// Decodes a coded bit stream that may arrive in pieces; the walk goes on across calls.
class THuffDecoder {
public:
    explicit THuffDecoder(const THuffDecodeTable& table) : fTable(table) {}
    // Decodes in[0, inLength) until wanted bytes are made; stores them in out unless out is
    // null. Returns the bytes made; consumed gets the input bytes read, up to the byte in which
    // the last wanted byte ended, whose remaining bits are walked without making anything. After
    // a child outside the dictionary nothing more is made, as if the input had ended.
    int64_t Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed);
    bool Broken() const { return fNode == HUFF_NO_NODE; }

private:
    template <bool kStore>
    int64_t Run(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed);
    const THuffDecodeTable& fTable;
    int fNode = HUFF_ROOT;
};

// HuffCheckSpan with a table already looked up, for many checks against one dictionary. When out
// is given (room for expanded bytes), the decoded bytes are stored there and made gets their number.
int HuffCheckSpan(const THuffDecodeTable& table, const uint8_t* in, int64_t inLength, int compressed, int expanded,
                  uint8_t* out = nullptr, int64_t* made = nullptr);

}  // namespace tavok
