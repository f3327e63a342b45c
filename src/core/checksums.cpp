#include "core/checksums.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVOK_CHECKSUMS_X86 1
#endif

namespace tavok {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr uint32_t CRCTableEntry(uint32_t i) {
    for (int k = 0; k < 8; ++k) i = (i & 1) ? (i >> 1) ^ kPolynomial : i >> 1;
    return i;
}

// zlib's functions take the CRC with its start value and final complement; ours carry it bare.
uint32_t ZlibUpdateCRC(uint32_t crc, const uint8_t* bytes, int64_t n) {
    return ~uint32_t(crc32_z(~crc, bytes, size_t(n)));
}

#ifdef TAVOK_CHECKSUMS_X86

// CRC-32 by carry-less multiplication: 64 bytes at a time are folded into four 128-bit lanes,
// which are folded into one and reduced to 32 bits (Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ", with the constants of the reflected polynomial).
#define TAVOK_CLMUL __attribute__((target("pclmul,sse4.1")))

TAVOK_CLMUL __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Carries a lane over the distance whose pair of constants k holds and adds the data there.
TAVOK_CLMUL __m128i Fold(__m128i lane, __m128i data, __m128i k) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), data);
}

TAVOK_CLMUL uint32_t ReduceCRC(__m128i x, __m128i k3k4) {
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // Barrett constant, polynomial
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, k3k4, 0x10));
    x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00));
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10), low32);
    x = _mm_xor_si128(x, _mm_clmulepi64_si128(t, poly, 0x00));
    return uint32_t(_mm_extract_epi32(x, 1));
}

// n is at least 64 and a multiple of 16.
TAVOK_CLMUL uint32_t FoldCRC(uint32_t crc, const uint8_t* p, int64_t n) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    __m128i x1 = _mm_xor_si128(Load128(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = Load128(p + 16), x3 = Load128(p + 32), x4 = Load128(p + 48);
    for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
        x1 = Fold(x1, Load128(p), k1k2);
        x2 = Fold(x2, Load128(p + 16), k1k2);
        x3 = Fold(x3, Load128(p + 32), k1k2);
        x4 = Fold(x4, Load128(p + 48), k1k2);
    }
    x1 = Fold(Fold(Fold(x1, x2, k3k4), x3, k3k4), x4, k3k4);
    for (; n >= 16; p += 16, n -= 16) x1 = Fold(x1, Load128(p), k3k4);
    return ReduceCRC(x1, k3k4);
}

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

constexpr uint32_t kAdlerModulus = 65521;
// The most bytes whose sums stay below 2^32 before a modulo is due (as in zlib).
constexpr int64_t kAdlerRun = 5552;

// Adler-32 over 16-byte blocks (at most kAdlerRun bytes) with SSE2, which every x86-64 has: per
// block, s2 grows by 16 times s1 before it plus the bytes weighted 16 down to 1.
uint32_t AdlerBlocks(uint32_t adler, const uint8_t* p, int64_t blocks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    __m128i sums = zero, sumsBefore = zero, weighted = zero;
    for (int64_t b = 0; b < blocks; ++b, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        sumsBefore = _mm_add_epi32(sumsBefore, sums);
        sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
    }
    alignas(16) uint32_t lanes[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
    const uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const uint64_t added = uint64_t(lanes[0][0]) + lanes[0][2];
    const uint64_t before = uint64_t(lanes[1][0]) + lanes[1][2];
    const uint64_t weights = uint64_t(lanes[2][0]) + lanes[2][1] + lanes[2][2] + lanes[2][3];
    const uint64_t newS2 = (s2 + 16 * uint64_t(blocks) * s1 + 16 * before + weights) % kAdlerModulus;
    return uint32_t(newS2 << 16 | (s1 + added) % kAdlerModulus);
}

#endif

}  // namespace

uint32_t CRCTable[256];

void BuildCRCTable() {
    for (uint32_t i = 0; i < 256; ++i) CRCTable[i] = CRCTableEntry(i);
}

namespace {
// The checksums themselves need no table; the public one is ready before main as well.
[[maybe_unused]] const bool kCRCTableBuilt = (BuildCRCTable(), true);
}  // namespace

uint32_t UpdateCRC(uint32_t crc, const uint8_t* bytes, int64_t n) {
#ifdef TAVOK_CHECKSUMS_X86
    if (n >= 64 && HasCarrylessMultiply()) {
        const int64_t folded = n & ~int64_t(15);
        crc = FoldCRC(crc, bytes, folded);
        bytes += folded;
        n -= folded;
    }
#endif
    return n > 0 ? ZlibUpdateCRC(crc, bytes, n) : crc;
}

uint32_t StreamCRC(TStream& stream, int64_t n) {
    uint8_t buffer[4096];
    uint32_t crc = 0xFFFFFFFFu;
    for (; n > 0;) {
        int64_t k = std::min<int64_t>(n, sizeof buffer);
        stream.ReadBytes(buffer, k);
        crc = UpdateCRC(crc, buffer, k);
        n -= k;
    }
    return ~crc;
}

uint32_t CopyStreamWithCRC(TStream& source, TStream& target, int64_t n, int bufferSize) {
    std::vector<uint8_t> buffer(size_t(std::clamp<int64_t>(n, 1, std::max(bufferSize, 1))));
    uint32_t crc = 0xFFFFFFFFu;
    while (n > 0) {
        int64_t k = std::min<int64_t>(n, int64_t(buffer.size()));
        source.ReadBytes(buffer.data(), k);
        crc = UpdateCRC(crc, buffer.data(), k);
        target.WriteBytes(buffer.data(), k);
        n -= k;
    }
    return ~crc;
}

uint32_t FileCRC(const TUrl& url) {
    TStreamPtr stream = ReadStream(url);
    if (!stream) return 0;
    struct Closer {
        TStream& stream;
        ~Closer() { stream.Close(); }
    } closer{*stream};
    int64_t size = stream->Size();
    if (size < 0) return 0;
    std::vector<uint8_t> buffer(32768);
    uint32_t crc = 0xFFFFFFFFu;
    while (!stream->Eof()) {
        int64_t left = size - stream->Pos();
        int64_t k = left < 0 ? 32768 : std::min<int64_t>(32768, left);
        if (k == 0) break;  // a stream that claims more than its size would never end
        stream->ReadBytes(buffer.data(), k);
        crc = UpdateCRC(crc, buffer.data(), k);
    }
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& bytes) {
    uint32_t adler = 1;
    const uint8_t* p = bytes.data();
    int64_t left = int64_t(bytes.size());
#ifdef TAVOK_CHECKSUMS_X86
    for (int64_t blocks; (blocks = std::min(left, kAdlerRun) / 16) > 0; p += 16 * blocks, left -= 16 * blocks)
        adler = AdlerBlocks(adler, p, blocks);
#endif
    return left > 0 ? uint32_t(adler32_z(adler, p, size_t(left))) : adler;
}

}  // namespace tavok
