// EGA plane bytes of a bitmap region, the form of every image chunk of an archive.
#include "project/ega_planes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define TAVOK_PLANES_X86 1
#endif

namespace tavok {

namespace {

// Eight pixels at a time: pixel k of a run is byte k of a little-endian 64-bit word, and a plane
// byte takes bit 0 of each byte, pixel 0 going to bit 7.
constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kGather = 0x8040201008040201ull;

uint8_t GatherLowBits(uint64_t bits) { return uint8_t((bits * kGather) >> 56); }

// Loads the run of up to 8 pixels at row[x]; pixels beyond width read as 0.
uint64_t LoadRun(const uint8_t* row, int x, int width) {
    uint64_t run = 0;
    if (std::endian::native == std::endian::little && x + 8 <= width) {
        std::memcpy(&run, row + x, 8);
    } else {
        for (int k = 0; k < 8 && x + k < width; ++k) run |= uint64_t(row[x + k]) << (8 * k);
    }
    return run;
}

// A 1 bit per pixel above 15.
uint8_t MaskByte(uint64_t run) {
    uint64_t high = run & 0xF0F0F0F0F0F0F0F0ull;
    high |= high >> 2;
    high |= high >> 1;
    return GatherLowBits((high >> 4) & kLowBits);
}

// The plane bytes of a run go to at, in the first plane written, and to the same place in each
// plane after it, planeSize bytes apart.
void PutRun8(uint64_t run, uint8_t* at, size_t planeSize, TPlanes planes) {
    if (planes != TPlanes::Colors) {
        *at = MaskByte(run);
        at += planeSize;
    }
    if (planes == TPlanes::Mask) return;
    for (int p = 0; p < 4; ++p) at[p * planeSize] = GatherLowBits((run >> p) & kLowBits);
}

#ifdef TAVOK_PLANES_X86

// Sixteen pixels at a time: with the pixels of each 8-pixel half in reverse order, the top bits
// of the 16 bytes (movemask) are the two plane bytes of the top bit, pixel 0 at bit 7.
// x86 is little-endian: the low byte, pixels 0 to 7, goes first.
void Put16(uint8_t* at, int bits) {
    const auto pair = static_cast<uint16_t>(bits);
    std::memcpy(at, &pair, 2);
}

void PutRun16(const uint8_t* pixels, uint8_t* at, size_t planeSize, TPlanes planes) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);  // words 3 2 1 0 of each half
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // and the bytes of each word
    if (planes != TPlanes::Colors) {
        // A pixel above 15 reaches 0x80 when 0x70 is added (saturating).
        Put16(at, _mm_movemask_epi8(_mm_adds_epu8(v, _mm_set1_epi8(0x70))));
        at += planeSize;
    }
    if (planes == TPlanes::Mask) return;
    Put16(at, _mm_movemask_epi8(_mm_slli_epi16(v, 7)));
    Put16(at + planeSize, _mm_movemask_epi8(_mm_slli_epi16(v, 6)));
    Put16(at + 2 * planeSize, _mm_movemask_epi8(_mm_slli_epi16(v, 5)));
    Put16(at + 3 * planeSize, _mm_movemask_epi8(_mm_slli_epi16(v, 4)));
}

#endif

void PutRow(const uint8_t* row, int width, uint8_t* at, size_t planeSize, TPlanes planes) {
    int x = 0;
#ifdef TAVOK_PLANES_X86
    for (; x + 16 <= width; x += 16, at += 2) PutRun16(row + x, at, planeSize, planes);
#endif
    for (; x < width; x += 8, ++at) PutRun8(LoadRun(row, x, width), at, planeSize, planes);
}

}  // namespace

void AppendPlanes(TBytes& out, const TBitmap& bm, int left, int top, int width, int height, TPlanes planes) {
    const size_t rowBytes = size_t(width + 7) / 8;
    const size_t planeSize = rowBytes * size_t(height);
    const size_t base = out.size();
    out.resize(base + planeSize * (planes == TPlanes::Mask ? 1 : planes == TPlanes::Colors ? 4 : 5));
    // Held apart from bm, which the byte stores could otherwise change as far as the compiler knows.
    const size_t stride = size_t(bm.fWidth);
    const uint8_t* row = bm.fPixels.data() + size_t(top) * stride + left;
    uint8_t* at = out.data() + base;
    for (int y = 0; y < height; ++y, row += stride, at += rowBytes) PutRow(row, width, at, planeSize, planes);
}

}  // namespace tavok
