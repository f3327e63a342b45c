/*
 * Converts between bytes and Huffman codes one bit at a time, lowest bit of a byte first. Decoding
 * follows child links from HUFF_ROOT, and a child below 256 is an output byte that sends the walk
 * back to the root. Encoding packs code words with no gap between them.
 */
#include "archive/huffman_reference.h"

#include <algorithm>

namespace tavok {

std::vector<uint8_t> HuffDecodeBitByBitReference(const THuffTree& tree, const uint8_t* in, int64_t inLength,
                                                 int64_t expanded) {
    std::vector<uint8_t> out;
    // A code word takes at least one bit, so 10 input bytes yield at most 80; the clamp keeps a
    // huge or negative expanded from sizing the reservation.
    out.reserve(size_t(std::clamp<int64_t>(expanded, 0, 8 * std::max<int64_t>(inLength, 0))));
    int node = HUFF_ROOT;
    for (int64_t i = 0; i < inLength && int64_t(out.size()) < expanded; ++i) {
        for (int mask = 1; mask < 256 && int64_t(out.size()) < expanded; mask <<= 1) {
            const THuffNode* current = size_t(node) < tree.Nodes.size() ? tree.Nodes[node].get() : nullptr;
            if (!current) return out;
            uint16_t child = (in[i] & mask) ? current->Bit1 : current->Bit0;
            if (child > HUFF_ROOT_VALUE) return out;
            if (child < 256) {
                out.push_back(uint8_t(child));
                node = HUFF_ROOT;
            } else {
                node = child - 256;
            }
        }
    }
    return out;
}

std::vector<uint8_t> HuffEncodeBitByBitReference(THuffTree& tree, const uint8_t* in, int64_t inLength) {
    if (tree.codewords.size() != 256) tree.GenerateCodewords();
    std::vector<uint8_t> out;
    uint8_t buffer = 0;
    int mask = 1;
    for (int64_t i = 0; i < inLength; ++i) {
        THuffCode& code = *tree.codewords[in[i]];
        // The read position belongs to the tree's shared code object, so it is rewound for every
        // input byte.
        for (code.InitRead(); !code.ReadDone();) {
            if (code.GetBit()) buffer = uint8_t(buffer | mask);
            if (mask == 128) {
                out.push_back(buffer);
                buffer = 0;
                mask = 1;
            } else {
                mask <<= 1;
            }
        }
    }
    if (mask != 1) out.push_back(buffer);
    return out;
}

}  // namespace tavok
