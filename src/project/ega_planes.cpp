// EGA plane bytes of a bitmap region, the form of every image chunk of an archive.
#include "project/ega_planes.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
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
template <typename TBits>
void PutBits(uint8_t* at, TBits bits) {
    std::memcpy(at, &bits, sizeof bits);
}

void PutRun16(const uint8_t* pixels, uint8_t* at, size_t planeSize, TPlanes planes) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);  // words 3 2 1 0 of each half
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // and the bytes of each word
    if (planes != TPlanes::Colors) {
        // A pixel above 15 reaches 0x80 when 0x70 is added (saturating).
        PutBits(at, uint16_t(_mm_movemask_epi8(_mm_adds_epu8(v, _mm_set1_epi8(0x70)))));
        at += planeSize;
    }
    if (planes == TPlanes::Mask) return;
    PutBits(at, uint16_t(_mm_movemask_epi8(_mm_slli_epi16(v, 7))));
    PutBits(at + planeSize, uint16_t(_mm_movemask_epi8(_mm_slli_epi16(v, 6))));
    PutBits(at + 2 * planeSize, uint16_t(_mm_movemask_epi8(_mm_slli_epi16(v, 5))));
    PutBits(at + 3 * planeSize, uint16_t(_mm_movemask_epi8(_mm_slli_epi16(v, 4))));
}

// Thirty-two pixels at a time where the processor has AVX2, in the same way: 32 pixels of a row,
// or two rows of 16, whose plane bytes lie side by side.
#define TAVOK_AVX2 __attribute__((target("avx2")))

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

TAVOK_AVX2 void PutRun32(__m256i v, uint8_t* at, size_t planeSize, TPlanes planes) {
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    v = _mm256_shuffle_epi8(v, reverse);
    if (planes != TPlanes::Colors) {
        PutBits(at, uint32_t(_mm256_movemask_epi8(_mm256_adds_epu8(v, _mm256_set1_epi8(0x70)))));
        at += planeSize;
    }
    if (planes == TPlanes::Mask) return;
    PutBits(at, uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 7))));
    PutBits(at + planeSize, uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 6))));
    PutBits(at + 2 * planeSize, uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 5))));
    PutBits(at + 3 * planeSize, uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 4))));
}

TAVOK_AVX2 __m256i LoadRowPair(const uint8_t* row, size_t stride) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

#endif

// From pixel x (a multiple of 8) on.
void PutRow(const uint8_t* row, int x, int width, uint8_t* at, size_t planeSize, TPlanes planes) {
#ifdef TAVOK_PLANES_X86
    for (; x + 16 <= width; x += 16, at += 2) PutRun16(row + x, at, planeSize, planes);
#endif
    for (; x < width; x += 8, ++at) PutRun8(LoadRun(row, x, width), at, planeSize, planes);
}

// Where a region's rows are read and written. Passed by value, so that the compiler keeps it
// apart from the bytes stored.
struct TRegionRows {
    const uint8_t* pixels;
    size_t stride;
    int width, height;
    uint8_t* out;
    size_t rowBytes, planeSize;
    TPlanes planes;

    const uint8_t* Row(int y) const { return pixels + size_t(y) * stride; }
    uint8_t* At(int y) const { return out + size_t(y) * rowBytes; }
};

#ifdef TAVOK_PLANES_X86

// The number of rows written, from the first: all but the last of a region 16 pixels wide and
// of odd height.
TAVOK_AVX2 int PutRowsAvx2(const TRegionRows r) {
    int y = 0;
    if (r.width == 16) {
        for (; y + 2 <= r.height; y += 2) PutRun32(LoadRowPair(r.Row(y), r.stride), r.At(y), r.planeSize, r.planes);
        return y;
    }
    for (; y < r.height; ++y) {
        const uint8_t* row = r.Row(y);
        uint8_t* at = r.At(y);
        int x = 0;
        for (; x + 32 <= r.width; x += 32, at += 4)
            PutRun32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), at, r.planeSize, r.planes);
        PutRow(row, x, r.width, at, r.planeSize, r.planes);
    }
    return y;
}

#endif

}  // namespace

void AppendPlanes(TBytes& out, const TBitmap& bm, int left, int top, int width, int height, TPlanes planes) {
    const size_t rowBytes = size_t(width + 7) / 8;
    const size_t planeSize = rowBytes * size_t(height);
    const size_t base = out.size();
    out.resize(base + planeSize * (planes == TPlanes::Mask ? 1 : planes == TPlanes::Colors ? 4 : 5));
    const TRegionRows rows{bm.fPixels.data() + size_t(top) * bm.fWidth + left, size_t(bm.fWidth), width, height,
                           out.data() + base, rowBytes, planeSize, planes};
    int y = 0;
#ifdef TAVOK_PLANES_X86
    if (HasAvx2()) y = PutRowsAvx2(rows);
#endif
    for (; y < height; ++y) PutRow(rows.Row(y), 0, width, rows.At(y), planeSize, planes);
}

}  // namespace tavok
