#include "archive/huffman_decoder.h"

#include <algorithm>

#include "archive/bit_words.h"

namespace tavok {

namespace {

constexpr uint16_t kMissingChild = 0xFFFF;

uint16_t ChildOrMissing(const THuffNode* node, int bit) {
    if (!node) return kMissingChild;
    return bit ? node->Bit1 : node->Bit0;
}

const THuffNode* NodeAt(const THuffTree& tree, int i) {
    return size_t(i) < tree.Nodes.size() ? tree.Nodes[size_t(i)].get() : nullptr;
}

// Stores the first count of a table entry's leaves.
void CopyLeaves(uint64_t leaves, int count, uint8_t* out) {
    for (int k = 0; k < count; ++k) out[k] = uint8_t(leaves >> (8 * k));
}

// One call's walk over its input. The buffer holds the bits not yet taken, the next one lowest;
// the bits above count are zero or already the true bits that follow, so that a refill may OR
// them in again.
template <bool kStore>
class TBitWalk {
public:
    TBitWalk(const THuffDecodeTable& table, const uint8_t* in, int64_t inLength, uint8_t* out, int node)
        : fTable(table), fBegin(in), fNext(in), fEnd(in + inLength), fOut(out), fNode(node) {}

    // Walks until wanted bytes are made, the input ends or the walk breaks.
    void Run(int64_t wanted) {
        while (fProduced < wanted && fNode != HUFF_NO_NODE) {
            if (fNode != HUFF_ROOT) {
                if (!WalkToLeaf()) return;
            } else if (fEnd - fNext >= 8 && wanted - fProduced >= kFastRoom) {
                RunFast(wanted);
            } else if (!TakeEntryCarefully(wanted) && !WalkToLeaf()) {
                return;
            }
        }
    }
    // Input bytes read: all of them, or up to the one in which the last wanted byte ended,
    // whose remaining bits are then walked without making anything.
    int64_t Finish(int64_t wanted) {
        if (fProduced < wanted || fNode == HUFF_NO_NODE) return fEnd - fBegin;
        const int64_t taken = 8 * (fNext - fBegin) - fCount;
        const int64_t consumed = (taken + 7) / 8;
        for (int64_t rest = 8 * consumed - taken; rest > 0 && fNode != HUFF_NO_NODE; --rest) Step<false>();
        return consumed;
    }
    int64_t Produced() const { return fProduced; }
    int Node() const { return fNode; }

private:
    // Four look-ups take at most 48 of the 56 bits a refill leaves; each makes at most six bytes
    // and stores eight.
    static constexpr int kLookups = 4;
    static constexpr int64_t kFastRoom = kLookups * THuffDecodeTable::kMaxLeaves + 8;

    void RunFast(int64_t wanted) {
        while (fEnd - fNext >= 8 && wanted - fProduced >= kFastRoom) {
            fBuffer |= LoadBitWord(fNext) << fCount;
            fNext += (63 - fCount) >> 3;
            fCount |= 56;
            for (int k = 0; k < kLookups; ++k) {
                const uint64_t entry = fTable.Entry(fBuffer);
                if (THuffDecodeTable::CountOf(entry) == 0) {
                    TakeBits(THuffDecodeTable::kBits);
                    fNode = THuffDecodeTable::NodeOf(entry);
                    if (fNode != HUFF_ROOT) return;
                    continue;
                }
                if constexpr (kStore) StoreBitWord(fOut + fProduced, THuffDecodeTable::LeavesOf(entry));
                fProduced += THuffDecodeTable::CountOf(entry);
                TakeBits(THuffDecodeTable::BitsOf(entry));
            }
        }
    }

    // Near the end of the input or of the room: an entry whose bits are all there and whose
    // leaves are all wanted.
    bool TakeEntryCarefully(int64_t wanted) {
        if (!RefillBytes()) return false;
        const uint64_t entry = fTable.Entry(fBuffer);
        const int leaves = THuffDecodeTable::CountOf(entry);
        if (leaves == 0 || THuffDecodeTable::BitsOf(entry) > fCount || leaves > wanted - fProduced) return false;
        if constexpr (kStore) CopyLeaves(THuffDecodeTable::LeavesOf(entry), leaves, fOut + fProduced);
        fProduced += leaves;
        TakeBits(THuffDecodeTable::BitsOf(entry));
        return true;
    }

    // Walks bit by bit until a leaf is made: false when the input ends first or the walk breaks.
    bool WalkToLeaf() {
        for (;;) {
            if (fCount == 0 && !RefillBytes()) return false;
            if (Step<true>()) return true;
            if (fNode == HUFF_NO_NODE) return false;
        }
    }

    // Takes one bit; true when it reached a leaf, which is made when kMake is set.
    template <bool kMake>
    bool Step() {
        const uint16_t child = fTable.Child(fNode, unsigned(fBuffer));
        TakeBits(1);
        if (child < 256) {
            if constexpr (kStore && kMake) fOut[fProduced] = uint8_t(child);
            if constexpr (kMake) ++fProduced;
            fNode = HUFF_ROOT;
            return true;
        }
        fNode = child <= HUFF_ROOT_VALUE ? child - 256 : HUFF_NO_NODE;
        return false;
    }

    // Keeps the count at most 56, as the fast refill needs.
    bool RefillBytes() {
        for (; fCount <= 48 && fNext < fEnd; fCount += 8) fBuffer |= uint64_t(*fNext++) << fCount;
        return fCount > 0;
    }
    void TakeBits(int n) {
        fBuffer >>= n;
        fCount -= n;
    }

    const THuffDecodeTable& fTable;
    const uint8_t* const fBegin;
    const uint8_t* fNext;
    const uint8_t* const fEnd;
    uint8_t* const fOut;
    uint64_t fBuffer = 0;
    int fCount = 0;
    int fNode;
    int64_t fProduced = 0;
};

}  // namespace

THuffDecodeTable::TChildren THuffDecodeTable::ChildrenOf(const THuffTree& tree) {
    TChildren children;
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        const THuffNode* node = NodeAt(tree, i);
        children[2 * i] = ChildOrMissing(node, 0);
        children[2 * i + 1] = ChildOrMissing(node, 1);
    }
    return children;
}

THuffDecodeTable::THuffDecodeTable(const THuffTree& tree) : fChildren(ChildrenOf(tree)) {
    for (unsigned bits = 0; bits < kEntries; ++bits) fEntries[bits] = MakeEntry(bits);
}

bool THuffDecodeTable::Matches(const THuffTree& tree) const {
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        const THuffNode* node = NodeAt(tree, i);
        if (fChildren[2 * i] != ChildOrMissing(node, 0) || fChildren[2 * i + 1] != ChildOrMissing(node, 1))
            return false;
    }
    return true;
}

// The whole code words in the bits, walked from the root; a walk that breaks keeps the leaves
// before the break, so that the look-up after them meets it again.
uint64_t THuffDecodeTable::MakeEntry(unsigned bits) const {
    uint64_t leaves = 0;
    int count = 0, used = 0, node = HUFF_ROOT;
    for (int k = 0; k < kBits && count < kMaxLeaves; ++k) {
        const uint16_t child = Child(node, bits >> k);
        if (child < 256) {
            leaves |= uint64_t(child) << (8 * count++);
            used = k + 1;
            node = HUFF_ROOT;
        } else if (child <= HUFF_ROOT_VALUE) {
            node = child - 256;
        } else {
            node = HUFF_NO_NODE;
            break;
        }
    }
    if (count == 0) return uint64_t(kBits) | uint64_t(node) << 8;
    return uint64_t(used) | leaves << 8 | uint64_t(count) << 56;
}

template <bool kStore>
int64_t THuffDecoder::Run(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed) {
    TBitWalk<kStore> walk(fTable, in, std::max<int64_t>(inLength, 0), out, fNode);
    walk.Run(wanted);
    consumed = walk.Finish(wanted);
    fNode = walk.Node();
    return walk.Produced();
}

int64_t THuffDecoder::Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed) {
    if (wanted <= 0) {
        consumed = 0;
        return 0;
    }
    return out ? Run<true>(in, inLength, out, wanted, consumed) : Run<false>(in, inLength, out, wanted, consumed);
}

int HuffCheckSpan(const THuffDecodeTable& table, const uint8_t* in, int64_t inLength, int compressed, int expanded,
                  uint8_t* out, int64_t* made) {
    int64_t stored = compressed, length = expanded, produced = 0;
    if (length > 0 && stored > 0) {
        int64_t consumed = 0;
        produced = THuffDecoder(table).Decode(in, std::min<int64_t>(inLength, stored), out, length, consumed);
        length -= produced;
        stored -= consumed;
    }
    if (made) *made = produced;
    return length != 0 ? -1 : int(stored);
}

}  // namespace tavok
