#include "archive/huffman_decoder.h"

#include <algorithm>
#include <cstring>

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

// A byte's step is the steps of its two nibbles, low nibble first, so the 8-bit walks are
// made from 4-bit walks instead of walking every (node, byte) bit by bit.
THuffDecodeTable::THuffDecodeTable(const THuffTree& tree)
    : fChildren(ChildrenOf(tree)), fSteps(size_t(HUFF_NO_NODE + 1) * 256), fLeaves(fSteps.size()) {
    std::vector<TNibbleStep> nibbles(size_t(HUFF_NO_NODE + 1) * 16);
    for (int node = 0; node < HUFF_NODE_COUNT; ++node)
        for (int nibble = 0; nibble < 16; ++nibble) nibbles[size_t(node) * 16 + nibble] = WalkNibble(node, nibble);
    for (int nibble = 0; nibble < 16; ++nibble) nibbles[size_t(HUFF_NO_NODE) * 16 + nibble] = {HUFF_NO_NODE, 0, 0};
    for (int node = 0; node <= HUFF_NO_NODE; ++node)
        for (int byte = 0; byte < 256; ++byte) {
            const TNibbleStep& low = nibbles[size_t(node) * 16 + (byte & 15)];
            const TNibbleStep& high = nibbles[size_t(low.next) * 16 + (byte >> 4)];
            fSteps[Index(node, uint8_t(byte))] = {high.next, uint8_t(low.count + high.count)};
            fLeaves[Index(node, uint8_t(byte))] = low.leaves | uint64_t(high.leaves) << (8 * low.count);
        }
}

bool THuffDecodeTable::Matches(const THuffTree& tree) const {
    for (int i = 0; i < HUFF_NODE_COUNT; ++i) {
        const THuffNode* node = NodeAt(tree, i);
        if (fChildren[2 * i] != ChildOrMissing(node, 0) || fChildren[2 * i + 1] != ChildOrMissing(node, 1))
            return false;
    }
    return true;
}

THuffDecodeTable::TNibbleStep THuffDecodeTable::WalkNibble(int node, int nibble) const {
    TNibbleStep step{0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        uint16_t child = fChildren[2 * node + ((nibble >> k) & 1)];
        if (child < 256) {
            step.leaves |= uint32_t(child) << (8 * step.count++);
            node = HUFF_ROOT;
        } else if (child <= HUFF_ROOT_VALUE) {
            node = child - 256;
        } else {
            step.next = HUFF_NO_NODE;
            return step;
        }
    }
    step.next = uint8_t(node);
    return step;
}

// Each step makes at most eight bytes, so the first (wanted - made) / 8 input bytes can be
// walked without looking at the count.
int64_t THuffDecoder::Count(const uint8_t* in, int64_t inLength, int64_t wanted, int64_t& consumed) {
    const THuffDecodeStep* steps = fTable.Steps();
    int node = fNode;
    int64_t produced = 0, i = 0;
    for (int64_t safe; (safe = std::min(inLength - i, (wanted - produced) / 8)) > 0;) {
        for (int64_t end = i + safe; i < end; ++i) {
            THuffDecodeStep step = steps[THuffDecodeTable::Index(node, in[i])];
            produced += step.count;
            node = step.next;
        }
    }
    while (i < inLength && produced < wanted) {
        THuffDecodeStep step = steps[THuffDecodeTable::Index(node, in[i++])];
        produced += step.count;
        node = step.next;
    }
    fNode = node;
    consumed = i;
    return std::min(produced, wanted);
}

// The walk's node lives in a local: the stores into out (bytes, which may alias anything) would
// otherwise make the compiler reload and store the member at every input byte.
int64_t THuffDecoder::Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed) {
    if (!out) return Count(in, inLength, wanted, consumed);
    const THuffDecodeStep* steps = fTable.Steps();
    const uint64_t* leaves = fTable.Leaves();
    int node = fNode;
    int64_t produced = 0, i = 0;
    // While eight bytes fit, store all of a step's leaves and keep the ones it made.
    for (int64_t safe; (safe = std::min(inLength - i, (wanted - produced) / 8)) > 0;) {
        for (int64_t end = i + safe; i < end; ++i) {
            size_t at = THuffDecodeTable::Index(node, in[i]);
            THuffDecodeStep step = steps[at];
            uint64_t made = leaves[at];
            std::memcpy(out + produced, &made, 8);
            produced += step.count;
            node = step.next;
        }
    }
    while (i < inLength && produced < wanted) {
        size_t at = THuffDecodeTable::Index(node, in[i++]);
        THuffDecodeStep step = steps[at];
        int64_t take = std::min<int64_t>(step.count, wanted - produced);
        CopyLeaves(leaves[at], take, out + produced);
        produced += take;
        node = step.next;
    }
    fNode = node;
    consumed = i;
    return produced;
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
