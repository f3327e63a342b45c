#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace tavok {

// Eight bytes of coded bits as one word, the first byte lowest, whatever the machine's order.
inline uint64_t LoadBitWord(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline void StoreBitWord(uint8_t* p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

}  // namespace tavok
