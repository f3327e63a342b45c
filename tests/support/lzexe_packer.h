/*
 * Packing runs in three stages. ParsePlainExe splits the executable into a TPlainExe and accepts
 * it only if MakePlainExe rebuilds the same bytes. TLZEXECompressor turns the load image into
 * tokens, which TLZEXEDataWriter lays out as control bits mixed with data bytes. AssembleLZEXE
 * then places header, packed data, information block, stub and relocation table, and fills in the
 * header last because it records the final file size. Input that the format cannot express raises
 * std::invalid_argument.
 */
#pragma once
// A small LZEXE packer for test fixtures: it turns a plain MZ executable into the file that
// LZEXE 0.90, 0.91 or 1.00 would have written, with options that reach every feature of the
// format (literals, short and long matches, segment steps, both relocation tables, the
// allocation correction).
#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "archive/lzexe.h"

namespace tavok::testing {

using TExeBytes = std::vector<uint8_t>;
using TExeReloc = std::pair<uint16_t, uint16_t>;  // offset, segment

// Bytes that compress into every kind of token: random runs, byte runs, and copies from
// near (up to 256 back) and far (up to 8192 back) of various lengths.
inline TExeBytes MakeLZEXETestImage(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    // Both ends are included: pick(0, 3) takes the remainder by 4 and gives 0 to 3.
    auto pick = [&](int low, int high) { return int(random() % unsigned(high - low + 1)) + low; };
    TExeBytes image;
    while (image.size() < size) {
        int kind = pick(0, 3);
        // The first 300 bytes come from random runs, whatever kind was drawn, so the copies below
        // have something to copy from.
        if (kind == 0 || image.size() < 300) {
            for (int n = pick(1, 40); n > 0; n--) image.push_back(uint8_t(random()));
        } else if (kind == 1) {
            // A run can exceed 256 bytes, the longest match, and then needs more than one token.
            image.insert(image.end(), size_t(pick(2, 300)), uint8_t(random()));
        } else {
            int distance = kind == 2 ? pick(1, 256) : pick(257, 8192);
            // Early in the image a far distance may reach before its start; with 300 bytes
            // present, a drawn 5000 becomes 300.
            distance = std::min<int>(distance, int(image.size()));
            // Copying one byte at a time lets the source overlap the bytes being added: distance 1
            // repeats the last byte.
            for (int n = pick(2, kind == 2 ? 12 : 270); n > 0; n--) image.push_back(image[image.size() - size_t(distance)]);
        }
    }
    // The last run may overshoot the requested size.
    image.resize(size);
    return image;
}

// A plain executable in the shape the unpacker rebuilds: relocations at 0x1C, the header
// padded with zeros to a multiple of 512 bytes, no overlay.
struct TPlainExe {
    TExeBytes image;
    // Order matters when packing: the 0.90 table needs ascending segments that are multiples of
    // 0x1000, the 0.91 table strictly rising addresses with offsets below 16.
    std::vector<TExeReloc> relocs;
    uint16_t signature = MZ_SIGNATURE_MZ;
    uint16_t minAlloc = 0x0010;
    // 0 and 0xFFFF are special: AssembleLZEXE copies them unchanged, while other values are raised
    // by PackedAllocation.
    uint16_t maxAlloc = 0xFFFF;
    uint16_t ss = 0, sp = 0x0200, checksum = 0, ip = 0, cs = 0;
};

// The first three options steer the compressor; the other four are read only when the file is
// assembled.
struct TLZEXEPackOptions {
    bool matches = true;               // false: every byte becomes a literal
    bool extendedLongMatches = false;  // long matches of 3..9 bytes in the three-byte form too
    int64_t segmentStepEvery = 0;      // a segment step after each this many image bytes; 0: none
    uint16_t extraParagraphs = 0;      // the allocation correction of the information block
    uint16_t extraBytes = 0;
    uint16_t leadingParagraphs = 0;    // zero paragraphs between the header and the packed data
    bool shortReloc91End = false;      // end the 0.91 table with the file's last two bytes 00 01
};

namespace lzexe_packer_detail {

// Writes little-endian and grows the buffer with zeros when needed, so passing the current size as
// the position appends a word.
inline void PutWord(TExeBytes& bytes, size_t at, uint16_t value) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

inline uint16_t GetWord(const TExeBytes& bytes, size_t at) {
    if (bytes.size() < at + 2) throw std::invalid_argument("executable too short");
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The header holds the size as 512-byte pages plus the bytes used in the last one: 1000 bytes give
// 2 pages and 488, 1024 bytes give 2 pages and 0, where 0 stands for a full last page.
inline void PutPageCount(TExeBytes& bytes, int64_t total) {
    PutWord(bytes, 2 * MZ_LAST_PAGE_BYTES, uint16_t(total % 512));
    PutWord(bytes, 2 * MZ_PAGES, uint16_t((total + 511) / 512));
}

inline void Require(bool condition, const char* what) {
    if (!condition) throw std::invalid_argument(what);
}

}  // namespace lzexe_packer_detail

inline TExeBytes MakePlainExe(const TPlainExe& exe) {
    using namespace lzexe_packer_detail;
    // 28 fixed bytes plus 4 per relocation, rounded up: 121 relocations just fill 512 bytes, 122
    // need 1024.
    size_t headerBytes = (28 + 4 * exe.relocs.size() + 511) / 512 * 512;
    // Header words not set below, such as the overlay number, stay zero, as ParsePlainExe demands.
    TExeBytes bytes(headerBytes, 0);
    PutWord(bytes, 2 * MZ_SIGNATURE, exe.signature);
    PutPageCount(bytes, int64_t(headerBytes + exe.image.size()));
    PutWord(bytes, 2 * MZ_RELOC_COUNT, uint16_t(exe.relocs.size()));
    PutWord(bytes, 2 * MZ_HEADER_PARAGRAPHS, uint16_t(headerBytes / 16));
    PutWord(bytes, 2 * MZ_MIN_ALLOC, exe.minAlloc);
    PutWord(bytes, 2 * MZ_MAX_ALLOC, exe.maxAlloc);
    PutWord(bytes, 2 * MZ_SS, exe.ss);
    PutWord(bytes, 2 * MZ_SP, exe.sp);
    PutWord(bytes, 2 * MZ_CHECKSUM, exe.checksum);
    PutWord(bytes, 2 * MZ_IP, exe.ip);
    PutWord(bytes, 2 * MZ_CS, exe.cs);
    PutWord(bytes, 2 * MZ_RELOC_OFFSET, MZ_RELOC_TABLE_START);
    for (size_t i = 0; i < exe.relocs.size(); i++) {
        PutWord(bytes, 28 + 4 * i, exe.relocs[i].first);
        PutWord(bytes, 30 + 4 * i, exe.relocs[i].second);
    }
    bytes.insert(bytes.end(), exe.image.begin(), exe.image.end());
    return bytes;
}

// The reverse of MakePlainExe; throws std::invalid_argument for an executable of another shape,
// which could not come back byte for byte from a packed file.
inline TPlainExe ParsePlainExe(const TExeBytes& bytes) {
    using namespace lzexe_packer_detail;
    TPlainExe exe;
    exe.signature = GetWord(bytes, 2 * MZ_SIGNATURE);
    exe.minAlloc = GetWord(bytes, 2 * MZ_MIN_ALLOC);
    exe.maxAlloc = GetWord(bytes, 2 * MZ_MAX_ALLOC);
    exe.ss = GetWord(bytes, 2 * MZ_SS);
    exe.sp = GetWord(bytes, 2 * MZ_SP);
    exe.checksum = GetWord(bytes, 2 * MZ_CHECKSUM);
    exe.ip = GetWord(bytes, 2 * MZ_IP);
    exe.cs = GetWord(bytes, 2 * MZ_CS);
    Require(GetWord(bytes, 2 * MZ_RELOC_OFFSET) == MZ_RELOC_TABLE_START, "relocations not at 0x1C");
    Require(GetWord(bytes, 2 * MZ_OVERLAY) == 0, "overlay");
    size_t count = GetWord(bytes, 2 * MZ_RELOC_COUNT);
    // GetWord checks each read, so a relocation count that runs past the end of the file throws.
    for (size_t i = 0; i < count; i++) exe.relocs.emplace_back(GetWord(bytes, 28 + 4 * i), GetWord(bytes, 30 + 4 * i));
    size_t headerBytes = size_t(GetWord(bytes, 2 * MZ_HEADER_PARAGRAPHS)) * 16;
    // The clamp keeps the start inside the file when the header claims to be longer than the file;
    // the comparison below then rejects it.
    exe.image.assign(bytes.begin() + std::min(headerBytes, bytes.size()), bytes.end());
    // Rebuilding catches whatever TPlainExe does not carry: a differing page count, another header
    // size, or nonzero padding.
    Require(MakePlainExe(exe) == bytes, "not in the shape of an unpacked executable");
    return exe;
}

// Writes the packed data: control bits in little-endian words placed where the unpacker loads
// them, as soon as the previous word's last bit is taken, and the data bytes between them.
class TLZEXEDataWriter {
public:
    TLZEXEDataWriter() { StartWord(); }

    void Literal(uint8_t b) {
        PutBit(1);
        fBytes.push_back(b);
    }
    // length 2..5, distance 1..256
    void ShortMatch(int distance, int length) {
        // Two zero bits select this form, then length - 2 follows with its high bit first: length
        // 4 gives 1, 0. The data byte is the low byte of the negative distance, so distance 1 is
        // FF and 256 is 00.
        PutBit(0);
        PutBit(0);
        PutBit((length - 2) >> 1);
        PutBit((length - 2) & 1);
        fBytes.push_back(uint8_t(256 - distance));
    }
    // length 3..256 (3..9 in two bytes unless extended), distance 1..8192
    void LongMatch(int distance, int length, bool extended = false) {
        int far = 8192 - distance;
        bool twoBytes = length <= 9 && !extended;
        // The 13-bit negative distance is split into a low byte and five bits above the length
        // field. Distance 300 with length 5 gives far = 0x1ED4, bytes D4 F3. A length field of 0
        // announces a third byte.
        LongCode(uint8_t(far), uint8_t((far >> 8) << 3 | (twoBytes ? length - 2 : 0)));
        // Lengths from 3 up give 2..255 here, which leaves 0 and 1 free for End and SegmentStep.
        if (!twoBytes) fBytes.push_back(uint8_t(length - 1));
    }
    void SegmentStep() {
        LongCode(0, 0);
        fBytes.push_back(1);
    }
    void End() {
        LongCode(0, 0);
        fBytes.push_back(0);
    }
    const TExeBytes& Bytes() const { return fBytes; }

private:
    void LongCode(uint8_t low, uint8_t high) {
        PutBit(0);
        PutBit(1);
        fBytes.push_back(low);
        fBytes.push_back(high);
    }
    void PutBit(int bit) {
        // Bits fill the word from its lowest bit: bit 9 is mask 2 in the second byte.
        if (bit) fBytes[fWord + fBits / 8] |= uint8_t(1 << (fBits % 8));
        // The next word is reserved the moment the sixteenth bit is used, before that token's data
        // byte. After sixteen literals, the second word therefore stands in front of the sixteenth
        // literal's byte.
        if (++fBits == 16) StartWord();
    }
    void StartWord() {
        // An index, not a pointer, since the vector may move its storage as it grows.
        fWord = fBytes.size();
        fBytes.push_back(0);
        fBytes.push_back(0);
        fBits = 0;
    }

    TExeBytes fBytes;
    size_t fWord = 0;
    int fBits = 0;
};

// Greedy LZ77 over the load image with hash chains on two-byte prefixes.
class TLZEXECompressor {
public:
    // Image and options are held by reference and must outlive the compressor. A value of -1 ends
    // a chain.
    TLZEXECompressor(const TExeBytes& image, const TLZEXEPackOptions& options)
        : fImage(image), fOptions(options), fHeads(65536, -1), fPrev(image.size(), -1) {}

    // Writer and chains keep their contents afterwards, so an object serves for one call.
    TExeBytes Compress() {
        int64_t nextStep = fOptions.segmentStepEvery;
        size_t i = 0;
        while (i < fImage.size()) {
            size_t length = EmitAt(i);
            // Positions enter the chains only once coded, so a search finds earlier ones alone;
            // entering each covered byte lets later matches start inside this one.
            for (size_t k = 0; k < length; k++) Insert(i + k);
            i += length;
            // A step falls between tokens, at most one after each: with a step every 100 bytes, a
            // token ending at 130 is followed by one, and the next is due at 200.
            if (nextStep > 0 && int64_t(i) >= nextStep) {
                fWriter.SegmentStep();
                nextStep += fOptions.segmentStepEvery;
            }
        }
        // Even an empty image gets the end code, giving the bytes 02 00 00 00 00.
        fWriter.End();
        return fWriter.Bytes();
    }

private:
    // Limits the search time on repetitive data. Stopping early can cost a longer match but never
    // a correct one.
    static constexpr int kMaxChain = 256;

    size_t EmitAt(size_t i) {
        auto [distance, length] = fOptions.matches ? BestMatch(i) : std::pair<int, int>{0, 0};
        if (length == 0) {
            fWriter.Literal(fImage[i]);
            return 1;
        }
        // BestMatch returns length 2 only for distances up to 256, so LongMatch receives at least
        // 3 bytes.
        if (length <= 5 && distance <= 256)
            fWriter.ShortMatch(distance, length);
        else
            fWriter.LongMatch(distance, length, fOptions.extendedLongMatches);
        return size_t(length);
    }

    std::pair<int, int> BestMatch(size_t i) const {
        std::pair<int, int> best{0, 0};
        if (i + 2 > fImage.size()) return best;
        size_t limit = std::min<size_t>(256, fImage.size() - i);
        int chain = 0;
        // Chains run from the newest position to older ones, so the first candidate beyond 8192
        // ends the search, and the nearest of equally long matches wins.
        for (int64_t j = fHeads[Hash(i)]; j >= 0 && i - size_t(j) <= 8192 && chain < kMaxChain; j = fPrev[j], chain++) {
            // The comparison may run past i into the bytes being coded; a run of equal bytes thus
            // matches itself at distance 1.
            size_t n = 0;
            while (n < limit && fImage[size_t(j) + n] == fImage[i + n]) n++;
            int distance = int(i - size_t(j));
            // A 2-byte match exists only in the short form: as a long match its length field would
            // be 0, which announces a third byte.
            bool usable = n >= 3 || (n == 2 && distance <= 256);
            if (usable && int(n) > best.second) best = {distance, int(n)};
            if (n == limit) break;
        }
        return best;
    }

    void Insert(size_t i) {
        if (i + 2 > fImage.size()) return;
        size_t h = Hash(i);
        fPrev[i] = fHeads[h];
        fHeads[h] = int64_t(i);
    }

    // The two bytes themselves are the index, so every candidate in a chain already matches in at
    // least two bytes.
    size_t Hash(size_t i) const { return size_t(fImage[i]) << 8 | fImage[i + 1]; }

    const TExeBytes& fImage;
    const TLZEXEPackOptions& fOptions;
    std::vector<int64_t> fHeads, fPrev;
    TLZEXEDataWriter fWriter;
};

inline TExeBytes CompressLZEXEData(const TExeBytes& image, const TLZEXEPackOptions& options = {}) {
    return TLZEXECompressor(image, options).Compress();
}

inline TExeBytes MakeReloc90Table(const std::vector<TExeReloc>& relocs) {
    using namespace lzexe_packer_detail;
    TExeBytes table;
    size_t next = 0;
    // Each of the 16 segments gets a count word followed by its offsets, even when the count is 0.
    // Relocations 0000:0005 and 1000:0007 give the words 1, 5, 1, 7 and fourteen zeros.
    for (int block = 0; block < 16; block++) {
        size_t countAt = table.size();
        table.resize(countAt + 2);
        uint16_t count = 0;
        for (; next < relocs.size() && relocs[next].second == block * 0x1000; next++, count++)
            PutWord(table, table.size(), relocs[next].first);
        PutWord(table, countAt, count);
    }
    // The cursor only moves forward, so a relocation with another segment or out of order stops it
    // and is left over here.
    Require(next == relocs.size(), "0.90 relocations must have segments n * 0x1000 in order");
    return table;
}

inline TExeBytes MakeReloc91Table(const std::vector<TExeReloc>& relocs, bool shortEnd) {
    using namespace lzexe_packer_detail;
    TExeBytes table;
    int64_t offset = 0, segment = 0;
    for (auto [targetOffset, targetSegment] : relocs) {
        Require(targetOffset < 16, "0.91 relocation offsets must be below 16");
        int64_t diff = (int64_t(targetSegment) * 16 + targetOffset) - (segment * 16 + offset);
        // A zero byte introduces the longer forms, so a difference of 0 cannot be written; this
        // rules out duplicates and a relocation at address 0.
        Require(diff > 0, "0.91 relocations must rise");
        // Each 00 00 00 moves on by 0xFFF0 bytes until offset + diff fits in 16 bits. For
        // 1234:0005 as the first entry, diff 0x12345 becomes 0x2355 after one skip and is written
        // as 00 55 23; the position then normalizes to segment 0x1234, offset 5.
        for (; diff > 0xFFFF - offset; diff -= 0xFFF0, segment += 0x0FFF) table.insert(table.end(), {0, 0, 0});
        if (diff < 256) {
            table.push_back(uint8_t(diff));
        } else {
            table.push_back(0);
            PutWord(table, table.size(), uint16_t(diff));
        }
        offset += diff;
        segment += offset >> 4;
        offset &= 0x0F;
    }
    // A zero byte and the word 1 end the table. Real differences in word form are at least 256, so
    // they cannot be mistaken for this or for a skip.
    table.insert(table.end(), {0, 1});
    if (!shortEnd) table.push_back(0);
    return table;
}

inline uint16_t PackedAllocation(uint16_t plain, const TLZEXEPackOptions& options) {
    // Rounds the extra bytes up to paragraphs: 0 adds none, 1 adds one. With default options a
    // plain value of 0x10 becomes 0x19.
    uint16_t bytes = uint16_t(options.extraBytes + 15);
    return uint16_t(plain + uint16_t(options.extraParagraphs + bytes / 16 + 9));
}

// The packed file around already compressed data (see CompressLZEXEData).
inline TExeBytes AssembleLZEXE(const TPlainExe& plain, const TExeBytes& packedData, int version,
                               const TLZEXEPackOptions& options = {}) {
    using namespace lzexe_packer_detail;
    constexpr uint16_t kHeaderParagraphs = 2, kEntry = 0x0E;
    Require((packedData.size() + 15) / 16 + options.leadingParagraphs <= 0xFFFF, "packed data too large");
    uint16_t dataParagraphs = uint16_t((packedData.size() + 15) / 16);
    uint16_t cs = uint16_t(options.leadingParagraphs + dataParagraphs);
    // S is the file offset of the segment cs, where the information block starts. 100 packed bytes
    // without leading paragraphs take 7 paragraphs, so cs is 7 and S is 144.
    size_t S = (size_t(kHeaderParagraphs) + cs) * 16;
    TExeBytes file(S, 0);
    std::copy(packedData.begin(), packedData.end(), file.begin() + (kHeaderParagraphs + options.leadingParagraphs) * 16);
    // These seven words fill 14 bytes, so the stub follows directly at kEntry. The paragraph count
    // leaves out the leading zero paragraphs, which only cs includes.
    const uint16_t info[] = {plain.ip, plain.cs, plain.sp, plain.ss, dataParagraphs, options.extraParagraphs,
                             options.extraBytes};
    for (size_t i = 0; i < std::size(info); i++) PutWord(file, S + 2 * i, info[i]);
    file.resize(S + kEntry, 0);
    // Any version other than 90 or 91 gets the 1.00 stub, and with it the 0.91 table format.
    const TLZEXEStub& stub = version == 90 ? LZEXEStub90 : version == 91 ? LZEXEStub91 : LZEXEStub100;
    file.insert(file.end(), stub.begin(), stub.end());
    bool old = version == 90;
    file.resize(S + size_t(old ? LZEXE_RELOC90_OFFSET : LZEXE_RELOC91_OFFSET), 0);
    TExeBytes table = old ? MakeReloc90Table(plain.relocs) : MakeReloc91Table(plain.relocs, options.shortReloc91End);
    file.insert(file.end(), table.begin(), table.end());

    PutWord(file, 2 * MZ_SIGNATURE, plain.signature);
    // Must come after the last append, since it records the finished size. The relocation count
    // stays 0, because the relocations now live in the packed table.
    PutPageCount(file, int64_t(file.size()));
    PutWord(file, 2 * MZ_HEADER_PARAGRAPHS, kHeaderParagraphs);
    bool loadHigh = plain.maxAlloc == 0, allMemory = plain.maxAlloc == 0xFFFF;
    PutWord(file, 2 * MZ_MIN_ALLOC, loadHigh ? plain.minAlloc : PackedAllocation(plain.minAlloc, options));
    uint16_t maxAlloc = loadHigh || allMemory ? plain.maxAlloc : PackedAllocation(plain.maxAlloc, options);
    // An adjusted maximum must not land on a special value: with default options 0xFFF6 would
    // become 0xFFFF and 0xFFF7 would become 0.
    Require(loadHigh || allMemory || (maxAlloc != 0 && maxAlloc != 0xFFFF), "maximum allocation wraps");
    PutWord(file, 2 * MZ_MAX_ALLOC, maxAlloc);
    // The packed file starts with its stack in the stub's own segment; the program's ss and sp are
    // kept in the information block.
    PutWord(file, 2 * MZ_SS, cs);
    PutWord(file, 2 * MZ_SP, 0x0200);
    PutWord(file, 2 * MZ_CHECKSUM, plain.checksum);
    PutWord(file, 2 * MZ_IP, kEntry);
    PutWord(file, 2 * MZ_CS, cs);
    PutWord(file, 2 * MZ_RELOC_OFFSET, MZ_RELOC_TABLE_START);
    return file;
}

// The file LZEXE (version 90, 91 or 100) would make of the plain executable plainExe, which
// must be in the shape MakePlainExe writes.
inline TExeBytes PackLZEXE(const TExeBytes& plainExe, int version, const TLZEXEPackOptions& options = {}) {
    TPlainExe plain = ParsePlainExe(plainExe);
    return AssembleLZEXE(plain, CompressLZEXEData(plain.image, options), version, options);
}

}  // namespace tavok::testing
