#pragma once
#include <cstdint>
#include <vector>

#include "archive/huffman.h"

namespace tavok {

// The straightforward bit-at-a-time codec: the measure against which the table decoder and the
// 64-bit encoder are checked and timed. Not used by the program itself.

// Walks one bit at a time from the root; stops after expanded bytes, at the end of the input,
// or at a child that names no node.
std::vector<uint8_t> HuffDecodeBitByBitReference(const THuffTree& tree, const uint8_t* in, int64_t inLength,
                                                 int64_t expanded);
// Takes each byte's code word bit by bit (THuffCode.GetBit); a partial last byte is written.
std::vector<uint8_t> HuffEncodeBitByBitReference(THuffTree& tree, const uint8_t* in, int64_t inLength);

}  // namespace tavok
