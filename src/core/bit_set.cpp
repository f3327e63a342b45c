#include "core/bit_set.h"

#include <cstddef>

namespace tavok {

void TSet::Init(int n) { data.assign(n > 0 ? (size_t(n) + 31) / 32 : 0, 0u); }

void TSet::Add(int i) {
    if (i >= 0 && i < Capacity()) data[size_t(i) >> 5] |= 1u << (i & 31);
}

void TSet::Remove(int i) {
    if (i >= 0 && i < Capacity()) data[size_t(i) >> 5] &= ~(1u << (i & 31));
}

bool TSet::Contains(int i) const { return i >= 0 && i < Capacity() && (data[size_t(i) >> 5] >> (i & 31) & 1u); }

}  // namespace tavok
