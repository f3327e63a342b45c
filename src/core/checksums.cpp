#include "core/checksums.h"

#include <algorithm>
#include <array>

namespace tavok {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr uint32_t CRCTableEntry(uint32_t i) {
    for (int k = 0; k < 8; ++k) i = (i & 1) ? (i >> 1) ^ kPolynomial : i >> 1;
    return i;
}

// Tables for sixteen bytes at a time: kSliced[k][b] is the CRC of byte b followed by k zero
// bytes, so sixteen independent table look-ups replace sixteen dependent steps.
constexpr int kSlices = 16;
using TSlicedTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr TSlicedTables MakeSlicedTables() {
    TSlicedTables tables{};
    for (uint32_t b = 0; b < 256; ++b) tables[0][b] = CRCTableEntry(b);
    for (int k = 1; k < kSlices; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
    return tables;
}

constexpr TSlicedTables kSliced = MakeSlicedTables();

uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t kAdlerModulus = 65521;
// The most bytes whose sums stay below 2^32 before a modulo is due (as in zlib).
constexpr int64_t kAdlerRun = 5552;

}  // namespace

uint32_t CRCTable[256];

void BuildCRCTable() {
    for (uint32_t i = 0; i < 256; ++i) CRCTable[i] = CRCTableEntry(i);
}

namespace {
// The checksums themselves use kSliced; the public table is ready before main as well.
[[maybe_unused]] const bool kCRCTableBuilt = (BuildCRCTable(), true);
}  // namespace

void InitChecksumFile() {
    static bool done = false;
    if (done) return;
    done = true;
    BuildCRCTable();
}

// The four bytes of word w (the w-th of a 16-byte block) through their tables.
inline uint32_t SliceWord(uint32_t word, int w) {
    const int k = kSlices - 1 - 4 * w;
    return kSliced[k][word & 0xFF] ^ kSliced[k - 1][(word >> 8) & 0xFF] ^ kSliced[k - 2][(word >> 16) & 0xFF] ^
           kSliced[k - 3][word >> 24];
}

uint32_t UpdateCRC(uint32_t crc, const uint8_t* bytes, int64_t n) {
    for (; n >= kSlices; n -= kSlices, bytes += kSlices)
        crc = SliceWord(Load32(bytes) ^ crc, 0) ^ SliceWord(Load32(bytes + 4), 1) ^ SliceWord(Load32(bytes + 8), 2) ^
              SliceWord(Load32(bytes + 12), 3);
    for (; n > 0; --n, ++bytes) crc = kSliced[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return crc;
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
    uint32_t s1 = 1, s2 = 0;
    const uint8_t* p = bytes.data();
    for (int64_t left = int64_t(bytes.size()); left > 0;) {
        int64_t run = std::min(left, kAdlerRun);
        for (int64_t i = 0; i < run; ++i) {
            s1 += p[i];
            s2 += s1;
        }
        s1 %= kAdlerModulus;
        s2 %= kAdlerModulus;
        p += run;
        left -= run;
    }
    return s2 << 16 | s1;
}

}  // namespace tavok
