#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// Results of the unpacker and its steps.
constexpr uint8_t LZEXE_OK = 0;
constexpr uint8_t LZEXE_FAILED = 1;

// Indices of the words of an MZ header (16 little-endian words at file offset 0).
enum : int {
    MZ_SIGNATURE = 0,
    MZ_LAST_PAGE_BYTES = 1,
    MZ_PAGES = 2,
    MZ_RELOC_COUNT = 3,
    MZ_HEADER_PARAGRAPHS = 4,
    MZ_MIN_ALLOC = 5,
    MZ_MAX_ALLOC = 6,
    MZ_SS = 7,
    MZ_SP = 8,
    MZ_CHECKSUM = 9,
    MZ_IP = 10,
    MZ_CS = 11,
    MZ_RELOC_OFFSET = 12,
    MZ_OVERLAY = 13,
    MZ_HEADER_WORDS = 16,
    MZ_WRITTEN_WORDS = 14,  // the 28 bytes of a rebuilt header
};

constexpr uint16_t MZ_SIGNATURE_MZ = 0x5A4D;
constexpr uint16_t MZ_SIGNATURE_ZM = 0x4D5A;
constexpr uint16_t MZ_RELOC_TABLE_START = 0x1C;
// The largest file an MZ header can describe: 0xFFFF pages of 512 bytes.
constexpr int64_t MZ_MAX_FILE_SIZE = int64_t(0xFFFF) * 512;
constexpr int MZ_MAX_RELOCS = 0xFFFF;

// Indices of the words of the packer's information block at the start of the decompressor segment.
enum : int {
    LZINFO_IP = 0,
    LZINFO_CS = 1,
    LZINFO_SP = 2,
    LZINFO_SS = 3,
    LZINFO_DATA_PARAGRAPHS = 4,  // from the start of the packed data to the decompressor segment
    LZINFO_EXTRA_PARAGRAPHS = 5,  // with the next word, what the packer added to the allocation
    LZINFO_EXTRA_BYTES = 6,
    LZINFO_WORDS = 8,
};

// Positions of the relocation tables, counted from the start of the decompressor segment.
constexpr int64_t LZEXE_RELOC90_OFFSET = 0x19D;
constexpr int64_t LZEXE_RELOC91_OFFSET = 0x158;

// The packed load image is rebuilt in a window of this size, flushed in blocks once it holds more
// than LZEXE_FLUSH_THRESHOLD bytes; what stays behind covers the longest distance.
constexpr int LZEXE_WINDOW_SIZE = 0x4500;
constexpr int LZEXE_FLUSH_THRESHOLD = 0x4000;
constexpr int LZEXE_FLUSH_BLOCK = 0x2000;
constexpr int LZEXE_MAX_DISTANCE = 8192;

// The first bytes of the decompressor that LZEXE 0.90, 0.91 and 1.00 put at the entry point.
constexpr int LZEXE_STUB_SIZE = 232;
using TLZEXEStub = std::array<uint8_t, LZEXE_STUB_SIZE>;
extern const TLZEXEStub LZEXEStub90;
extern const TLZEXEStub LZEXEStub91;
extern const TLZEXEStub LZEXEStub100;

// Reads the packed data: control bits, least significant first, in little-endian words that lie
// between the data bytes, each word loaded as soon as the last bit of the previous one is taken.
// The data bytes come through the same object, which reads its input in blocks; the end of the
// input throws TStreamReadException.
class TBitstream {
public:
    explicit TBitstream(TStream& in) : fp(&in) {}

    uint8_t GetBit() {
        uint8_t bit = buf & 1;
        if (--count == 0) {
            buf = ReadWord();
            count = 16;
        } else {
            buf >>= 1;
        }
        return bit;
    }
    uint8_t ReadByte() {
        if (fNext == fEnd) FillBlock();
        return fBlock[fNext++];
    }
    uint16_t ReadWord() {
        uint16_t low = ReadByte();
        return static_cast<uint16_t>(low | ReadByte() << 8);
    }

    TStream* fp;
    uint16_t buf = 0;
    uint8_t count = 0;

private:
    void FillBlock();
    std::vector<uint8_t> fBlock;
    size_t fNext = 0;
    size_t fEnd = 0;
};

// A bit reader on in with its first control word loaded.
TBitstream CreateBitstream(TStream& in);

// The state of one unpacking run and its steps; each step answers LZEXE_OK or LZEXE_FAILED and
// may throw the platform's stream exceptions, which UnLZEXE turns into LZEXE_FAILED.
class TLZEXEUnpacker {
public:
    std::array<uint16_t, MZ_HEADER_WORDS> LZEXEInHeader{};
    std::array<uint16_t, MZ_HEADER_WORDS> LZEXEOutHeader{};
    std::array<uint16_t, LZINFO_WORDS> LZEXEInfo{};
    int64_t LZEXELoadSize = 0;

    // version becomes 90, 91 or 100 when in holds a packed executable.
    uint8_t ReadLZEXEHeader(TStream& in, int& version);
    uint8_t MakeRelocTable(TStream& in, TStream& out, int version);
    uint8_t ReadReloc90(TStream& in, TStream& out, int64_t S);
    uint8_t ReadReloc91(TStream& in, TStream& out, int64_t S);
    uint8_t UnpackLZEXEData(TStream& in, TStream& out);
    uint8_t WriteLZEXEHeader(TStream& out);

    // File offset of the decompressor segment of the packed file.
    int64_t DecompressorSegment() const;

private:
    bool HasPackedHeaderShape() const;
    void TakeEntryFromInfo();
    uint8_t PadHeader(TStream& out);
    void CorrectAllocation();
};

// Turns the LZEXE-packed executable in into the plain MZ executable it was made from and writes
// that to out: LZEXE_OK on success, LZEXE_FAILED when in is not packed or is damaged. No stream
// exception leaves it. Paths are opened and closed here, streams passed in stay open. A path
// given as out is replaced only when the whole executable was written; a stream given as out
// may hold part of it after a failure.
uint8_t UnLZEXE(const TUrl& in, const TUrl& out);

}  // namespace tavok
