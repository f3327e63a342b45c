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
    : fChildren(ChildrenOf(tree)), fSteps(size_t(HUFF_NO_NODE + 1) * 256), fLeaves(fSteps.size()) {
    for (int node = 0; node < HUFF_NODE_COUNT; ++node)
        for (int byte = 0; byte < 256; ++byte) WalkByte(node, uint8_t(byte));
    for (int byte = 0; byte < 256; ++byte) fSteps[Index(HUFF_NO_NODE, uint8_t(byte))] = {HUFF_NO_NODE, 0};
}

bool THuffDecodeTable::Matches(const THuffTree& tree) const { return ChildrenOf(tree) == fChildren; }

void THuffDecodeTable::WalkByte(int node, uint8_t byte) {
    THuffDecodeStep& step = fSteps[Index(node, byte)];
    uint64_t& leaves = fLeaves[Index(node, byte)];
    for (int k = 0; k < 8; ++k) {
        uint16_t child = fChildren[2 * node + ((byte >> k) & 1)];
        if (child < 256) {
            leaves |= uint64_t(child) << (8 * step.count++);
            node = HUFF_ROOT;
        } else if (child <= HUFF_ROOT_VALUE) {
            node = child - 256;
        } else {
            step.next = HUFF_NO_NODE;
            return;
        }
    }
    step.next = uint8_t(node);
}

// Each step makes at most eight bytes, so the first (wanted - made) / 8 input bytes can be
// walked without looking at the count.
int64_t THuffDecoder::Count(const uint8_t* in, int64_t inLength, int64_t wanted, int64_t& consumed) {
    const THuffDecodeStep* steps = fTable.Steps();
    int64_t produced = 0, i = 0;
    for (int64_t safe; (safe = std::min(inLength - i, (wanted - produced) / 8)) > 0;) {
        for (int64_t end = i + safe; i < end; ++i) {
            THuffDecodeStep step = steps[THuffDecodeTable::Index(fNode, in[i])];
            produced += step.count;
            fNode = step.next;
        }
    }
    while (i < inLength && produced < wanted) {
        THuffDecodeStep step = steps[THuffDecodeTable::Index(fNode, in[i++])];
        produced += step.count;
        fNode = step.next;
    }
    consumed = i;
    return std::min(produced, wanted);
}

int64_t THuffDecoder::Decode(const uint8_t* in, int64_t inLength, uint8_t* out, int64_t wanted, int64_t& consumed) {
    if (!out) return Count(in, inLength, wanted, consumed);
    const THuffDecodeStep* steps = fTable.Steps();
    const uint64_t* leaves = fTable.Leaves();
    int64_t produced = 0, i = 0;
    // While eight bytes fit, store all of a step's leaves and keep the ones it made.
    for (int64_t safe; (safe = std::min(inLength - i, (wanted - produced) / 8)) > 0;) {
        for (int64_t end = i + safe; i < end; ++i) {
            size_t at = THuffDecodeTable::Index(fNode, in[i]);
            THuffDecodeStep step = steps[at];
            uint64_t made = leaves[at];
            std::memcpy(out + produced, &made, 8);
            produced += step.count;
            fNode = step.next;
        }
    }
    while (i < inLength && produced < wanted) {
        size_t at = THuffDecodeTable::Index(fNode, in[i++]);
        THuffDecodeStep step = steps[at];
        int64_t take = std::min<int64_t>(step.count, wanted - produced);
        CopyLeaves(leaves[at], take, out + produced);
        produced += take;
        fNode = step.next;
    }
    consumed = i;
    return produced;
}

}  // namespace tavok
