/*
 * Keeps one bit per integer, 32 to a word: index i is bit i & 31 of word i >> 5, so 37 is bit 5 of
 * word 1.
 */
#include "core/bit_set.h"

#include <cstddef>

namespace tavok {

void TSet::Init(int n) {
    fSize = n > 0 ? n : 0;
    data.assign((size_t(fSize) + 31) / 32, 0u);
}

void TSet::Add(int i) {
    if (i >= 0 && i < Capacity()) data[size_t(i) >> 5] |= 1u << (i & 31);
}

void TSet::Remove(int i) {
    if (i >= 0 && i < Capacity()) data[size_t(i) >> 5] &= ~(1u << (i & 31));
}

bool TSet::Contains(int i) const { return i >= 0 && i < Capacity() && (data[size_t(i) >> 5] >> (i & 31) & 1u); }

}  // namespace tavok
