/*
 * Exercises the LZEXE unpacker from both ends: executables built in memory must come back byte for
 * byte, and damaged ones must be refused. Inputs come either from PackLZEXE, which packs a whole
 * plain executable, or from AssembleLZEXE, which wraps token data supplied by a test. UnpackBytes
 * runs one such input through in-memory streams, while the path tests go through a temporary
 * directory. The stream classes stand in for files so that capacity, closing and the sequence of
 * writes can be checked.
 */
#include "archive/lzexe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/memory_stream.h"
#include "support/lzexe_packer.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

using testing::AssembleLZEXE;
using testing::CompressLZEXEData;
using testing::MakeLZEXETestImage;
using testing::MakePlainExe;
using testing::PackLZEXE;
using testing::TExeBytes;
using testing::TLZEXEDataWriter;
using testing::TLZEXEPackOptions;
using testing::TPlainExe;

// A byte stream over a vector with an optional capacity, which remembers whether it was closed
// and the size of every write.
class TTestStream : public TStream {
public:
    explicit TTestStream(TExeBytes bytes = {}, int64_t capacity = INT64_MAX)
        : fBytes(std::move(bytes)), fCapacity(capacity) {}

    int64_t Pos() override { return fPos; }
    int64_t Size() override { return int64_t(fBytes.size()); }
    // Seeking is bounded by the capacity and not by the size, so the position may lie past the
    // end. A write from there makes resize fill the gap with zeros, which leaves room for a header
    // that is written last.
    int64_t Seek(int64_t pos) override { return fPos = std::clamp<int64_t>(pos, 0, fCapacity); }
    void Close() override { fClosed = true; }
    int64_t Read(void* buffer, int64_t count) override {
        int64_t n = std::clamp<int64_t>(Size() - fPos, 0, count);
        if (n > 0) std::memcpy(buffer, fBytes.data() + fPos, size_t(n));
        fPos += n;
        return n;
    }
    int64_t Write(const void* buffer, int64_t count) override {
        // Near the capacity a write is cut short and returns what fitted: with capacity 10 and
        // position 8, writing 5 bytes stores 2. The caller has to notice the short count.
        int64_t n = std::clamp<int64_t>(fCapacity - fPos, 0, count);
        if (fPos + n > Size()) fBytes.resize(size_t(fPos + n));
        if (n > 0) std::memcpy(fBytes.data() + fPos, buffer, size_t(n));
        fPos += n;
        fWrites.push_back(n);
        return n;
    }

    TExeBytes fBytes;
    int64_t fCapacity;
    int64_t fPos = 0;
    bool fClosed = false;
    std::vector<int64_t> fWrites;
};

// An output that only counts, for images too large to keep.
class TCountingStream : public TStream {
public:
    int64_t Pos() override { return fPos; }
    int64_t Size() override { return fSize; }
    int64_t Seek(int64_t pos) override { return fPos = std::max<int64_t>(pos, 0); }
    // Accepts all bytes without a limit, so an unpacker writing to it has to stop by its own
    // check.
    int64_t Write(const void*, int64_t count) override {
        fPos += count;
        fSize = std::max(fSize, fPos);
        return count;
    }
    int64_t fPos = 0, fSize = 0;
};

// Gives the header fields distinct values, so that a field lost or swapped in packing or unpacking
// changes the compared bytes. Tests that need another allocation limit overwrite it afterwards.
TPlainExe MakeExe(size_t imageSize, std::vector<testing::TExeReloc> relocs, unsigned seed = 1) {
    TPlainExe exe;
    exe.image = MakeLZEXETestImage(imageSize, seed);
    exe.relocs = std::move(relocs);
    exe.ss = 0x1234;
    exe.sp = 0x0800;
    exe.ip = 0x0100;
    exe.cs = 0x0042;
    exe.checksum = 0xBEEF;
    exe.minAlloc = 0x0300;
    exe.maxAlloc = 0x8000;
    return exe;
}

const std::vector<testing::TExeReloc> kRelocs90 = {{0x0004, 0x0000}, {0x1FFE, 0x0000}, {0x0010, 0x2000},
                                                   {0xFFF0, 0x2000}, {0x0002, 0xF000}};
// Rising addresses with gaps far above 0xFFFF, so the table needs the segment escape.
const std::vector<testing::TExeReloc> kRelocs91 = {{0x0001, 0x0000}, {0x0002, 0x0000}, {0x000F, 0x0010},
                                                   {0x0003, 0x1234}, {0x0008, 0x5000}, {0x0000, 0x9FFF}};

// On failure plain receives whatever had been written by then, so it means something only after
// LZEXE_OK.
uint8_t UnpackBytes(const TExeBytes& packed, TExeBytes& plain) {
    TTestStream in(packed), out;
    uint8_t result = UnLZEXE(in, out);
    plain = out.fBytes;
    return result;
}

// The name becomes the suffix of the generated test name, so it has to be unique and made of
// letters, digits and underscores.
struct TRoundTrip {
    const char* name;
    int version;
    TPlainExe exe;
    TLZEXEPackOptions options;
};

std::vector<TRoundTrip> RoundTrips() {
    std::vector<TRoundTrip> cases;
    cases.push_back({"v090_small", 90, MakeExe(1000, kRelocs90), {}});
    cases.push_back({"v091_over_two_flushes", 91, MakeExe(0x9000, kRelocs91, 2), {.segmentStepEvery = 0x3000}});
    cases.push_back({"v100_extended_long_matches", 100, MakeExe(0x6123, kRelocs91, 3), {.extendedLongMatches = true}});
    cases.push_back({"v091_literals_only", 91, MakeExe(0x4801, {}, 4), {.matches = false}});
    cases.push_back({"v090_no_relocations", 90, MakeExe(0x5000, {}, 5), {.segmentStepEvery = 0x1000}});
    cases.push_back({"v100_empty_image", 100, MakeExe(0, {}), {}});
    cases.push_back({"v091_short_table_end", 91, MakeExe(700, kRelocs91, 6), {.shortReloc91End = true}});
    cases.push_back({"v100_data_after_gap", 100, MakeExe(3000, kRelocs91, 7),
                     {.extraParagraphs = 0x20, .extraBytes = 0x1F1, .leadingParagraphs = 3}});
    TRoundTrip loadHigh{"v091_max_alloc_0", 91, MakeExe(2000, kRelocs91, 8), {.extraParagraphs = 5}};
    // Set afterwards because MakeExe always uses 0x8000. With a maximum of 0 the packer leaves
    // both allocation fields alone, so there is nothing to undo.
    loadHigh.exe.maxAlloc = 0;
    cases.push_back(loadHigh);
    TRoundTrip allMemory{"v090_max_alloc_ffff_zm", 90, MakeExe(2000, kRelocs90, 9), {.extraBytes = 0x300}};
    allMemory.exe.maxAlloc = 0xFFFF;
    allMemory.exe.signature = MZ_SIGNATURE_ZM;
    cases.push_back(allMemory);
    TRoundTrip wrapping{"v100_allocation_wraps", 100, MakeExe(100, {}, 10), {.extraParagraphs = 0x40}};
    // The raise runs past 16 bits: 0xFFF0 + 0x40 alone leaves 0x0030. Taking it off again has to
    // wrap the same way to get 0xFFF0 back.
    wrapping.exe.minAlloc = 0xFFF0;
    wrapping.exe.maxAlloc = 0x0002;
    cases.push_back(wrapping);
    return cases;
}

void PrintTo(const TRoundTrip& c, std::ostream* os) { *os << c.name; }

class LZEXERoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(LZEXERoundTrip, GivesThePlainExecutableBack) {
    const TRoundTrip& c = GetParam();
    TExeBytes plain = MakePlainExe(c.exe);
    TExeBytes packed = PackLZEXE(plain, c.version, c.options);
    TExeBytes unpacked;
    ASSERT_EQ(UnpackBytes(packed, unpacked), LZEXE_OK);
    EXPECT_TRUE(unpacked == plain) << "sizes " << unpacked.size() << " and " << plain.size();
}

TEST_P(LZEXERoundTrip, ReportsItsVersion) {
    const TRoundTrip& c = GetParam();
    TTestStream in(PackLZEXE(MakePlainExe(c.exe), c.version, c.options));
    TLZEXEUnpacker unpacker;
    int version = 0;
    ASSERT_EQ(unpacker.ReadLZEXEHeader(in, version), LZEXE_OK);
    EXPECT_EQ(version, c.version);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LZEXERoundTrip, ::testing::ValuesIn(RoundTrips()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LZEXE, CorrectsOnlyTheAllocationThePackerRaised) {
    struct {
        // The packer adds 0x0A paragraphs, 0x2F1 bytes rounded up to 0x30 paragraphs, and 9 more,
        // 0x43 in all: 0x0300 becomes 0x0343 and 0x8000 becomes 0x8043. A maximum of 0xFFFF stays
        // as it is while the minimum still rises; with 0 neither changes, so the unpacker must not
        // subtract.
        uint16_t maxAlloc, packedMin, packedMax;
    } cases[] = {{0x8000, 0x0300 + 0x0A + 0x30 + 9, 0x8000 + 0x0A + 0x30 + 9},
                 {0xFFFF, 0x0300 + 0x0A + 0x30 + 9, 0xFFFF},
                 {0x0000, 0x0300, 0x0000}};
    for (auto c : cases) {
        TPlainExe exe = MakeExe(64, {});
        exe.maxAlloc = c.maxAlloc;
        TExeBytes packed = PackLZEXE(MakePlainExe(exe), 91, {.extraParagraphs = 0x0A, .extraBytes = 0x2F1});
        // The MZ_ constants are word numbers, so twice their value is the byte offset, low byte
        // first. Checking the packed header before unpacking shows what the unpacker starts from.
        EXPECT_EQ(packed[2 * MZ_MIN_ALLOC] | packed[2 * MZ_MIN_ALLOC + 1] << 8, c.packedMin);
        EXPECT_EQ(packed[2 * MZ_MAX_ALLOC] | packed[2 * MZ_MAX_ALLOC + 1] << 8, c.packedMax);
        TExeBytes unpacked;
        ASSERT_EQ(UnpackBytes(packed, unpacked), LZEXE_OK);
        EXPECT_TRUE(unpacked == MakePlainExe(exe)) << "maximum " << c.maxAlloc;
    }
}

// Packed data written out by hand, so the bit order and the places of the control words are
// checked against the format rather than against the test packer.
TEST(LZEXE, DecodesHandWrittenData) {
    // Control bits are taken lowest first: 0xA3 is 1010 0011, read as 1 1 0 0 0 1 0 1. The last
    // two bits of a short match hold its length less 2, so 01 means 3, and the distance byte 0xFE
    // is -2. In the third case 1 literal and matches of 7 and 4 make the 12 letters.
    struct {
        const char* name;
        TExeBytes data;
        std::string image;
    } cases[] = {
        // bits 1 1 | 0 0 0 1 | 0 1: two literals, a short match of 3 from 2 back, the end code
        {"short_match", {0xA3, 0x00, 'A', 'B', 0xFE, 0x00, 0x00, 0x00}, "ABABA"},
        // 16 literals: the next word is loaded before the 16th literal byte
        {"word_boundary",
         {0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 0x02, 0x00, 'p', 0, 0, 0},
         "abcdefghijklmnop"},
        // bits 1 | 0 1: literal, a long match of 7 (hi & 7 = 5) from 1 back; | 0 1: a segment
        // step (extra byte 1); | 0 1: a long match of c + 1 = 4 from 1 back; | 0 1 end
        {"long_matches_and_segment_step",
         {0x55, 0x01, 'x', 0xFF, 0xFD, 0x00, 0x00, 0x01, 0xFF, 0xF8, 0x03, 0x00, 0x00, 0x00},
         "xxxxxxxxxxxx"},
    };
    for (const auto& c : cases) {
        TPlainExe exe;
        exe.image.assign(c.image.begin(), c.image.end());
        TExeBytes unpacked;
        ASSERT_EQ(UnpackBytes(AssembleLZEXE(exe, c.data, 100), unpacked), LZEXE_OK) << c.name;
        EXPECT_TRUE(unpacked == MakePlainExe(exe)) << c.name;
    }
}

TEST(LZEXE, DecodesEveryTokenFormAtItsLimits) {
    TExeBytes image = MakeLZEXETestImage(9000, 11);
    TLZEXEDataWriter writer;
    for (size_t i = 0; i < 8200; i++) writer.Literal(image[i]);
    auto copy = [&](int distance, int length) {
        // Copying byte by byte lets the source overlap the bytes being added: distance 1 repeats
        // the last byte.
        for (int i = 0; i < length; i++) image.push_back(image[image.size() - size_t(distance)]);
    };
    // Drops the part of the image that was not written as literals. This has to come before the
    // first copy, or the distances would count from the wrong end.
    image.resize(8200);
    writer.ShortMatch(256, 2), copy(256, 2);
    writer.ShortMatch(1, 5), copy(1, 5);
    // Three length bits plus 2 reach 9 at most. Longer matches take an extra byte c and copy c +
    // 1, up to 256; as c = 0 ends the data and c = 1 is a segment step, that form starts at 3.
    writer.LongMatch(8192, 9), copy(8192, 9);
    writer.LongMatch(8192, 3, true), copy(8192, 3);
    writer.LongMatch(1, 256), copy(1, 256);
    writer.SegmentStep();
    // A segment step adds no output, so this match must still reach 4000 bytes back across it.
    writer.LongMatch(4000, 100), copy(4000, 100);
    writer.End();
    TPlainExe exe;
    exe.image = image;
    TExeBytes unpacked;
    ASSERT_EQ(UnpackBytes(AssembleLZEXE(exe, writer.Bytes(), 91), unpacked), LZEXE_OK);
    EXPECT_TRUE(unpacked == MakePlainExe(exe));
}

TEST(LZEXE, WritesTheImageInBlocksAndTheHeaderLast) {
    TPlainExe exe = MakeExe(0x5000, {});
    TTestStream in(PackLZEXE(MakePlainExe(exe), 90)), out;
    ASSERT_EQ(UnLZEXE(in, out), LZEXE_OK);
    // no relocations: an empty table, 484 bytes of padding, the image, the header
    std::vector<int64_t> expected = {484, 0x2000, 0x3000, 28};
    // 28 bytes of header and 484 of padding make the 512 in front of the image, and 0x2000 +
    // 0x3000 = 0x5000 is the image itself. The header comes last although it lies first, so the
    // output has to be seekable.
    EXPECT_EQ(out.fWrites, expected);
    EXPECT_EQ(out.fBytes.size(), 512u + 0x5000);
}

TEST(LZEXE, LeavesStreamsPassedInOpen) {
    TTestStream in(PackLZEXE(MakePlainExe(MakeExe(500, kRelocs91)), 91)), out;
    ASSERT_EQ(UnLZEXE(in, out), LZEXE_OK);
    EXPECT_FALSE(in.fClosed);
    EXPECT_FALSE(out.fClosed);
}

TExeBytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return TExeBytes(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const TExeBytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Unpacking onto the input itself must not destroy it while it is being read.
TEST(LZEXE, UnpacksBetweenPaths) {
    for (const char* target : {"PLAIN.EXE", "GAME.EXE"}) {
        testing::TempDir dir;
        TExeBytes plain = MakePlainExe(MakeExe(0x4400, kRelocs90));
        WriteFile(dir.File("GAME.EXE"), PackLZEXE(plain, 90));
        ASSERT_EQ(UnLZEXE(dir.File("GAME.EXE"), dir.File(target)), LZEXE_OK) << target;
        EXPECT_TRUE(ReadFile(dir.File(target)) == plain) << target;
        // One file is left when the input is its own target, two otherwise; a leftover temporary
        // file would raise the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), std::string(target) == "GAME.EXE" ? 1 : 2);
    }
}

TEST(LZEXE, APlainExecutableIsNotPacked) {
    TExeBytes plain = MakePlainExe(MakeExe(3000, kRelocs91));
    TTestStream in(plain), out;
    EXPECT_EQ(UnLZEXE(in, out), LZEXE_FAILED);
    EXPECT_TRUE(out.fWrites.empty());

    testing::TempDir dir;
    WriteFile(dir.File("PLAIN.EXE"), plain);
    EXPECT_EQ(UnLZEXE(dir.File("PLAIN.EXE"), dir.File("OUT.EXE")), LZEXE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.EXE")));
    EXPECT_EQ(UnLZEXE(dir.File("MISSING.EXE"), dir.File("OUT.EXE")), LZEXE_FAILED);
}

// As the executable reader uses it: a path in, a memory stream of 1 MiB out.
TEST(LZEXE, FillsAFixedMemoryStream) {
    testing::TempDir dir;
    TExeBytes plain = MakePlainExe(MakeExe(0x7000, kRelocs91));
    WriteFile(dir.File("GAME.EXE"), PackLZEXE(plain, 91));
    auto out = CreateMemoryStream(1048576);
    ASSERT_EQ(UnLZEXE(dir.File("GAME.EXE"), *out), LZEXE_OK);
    EXPECT_TRUE(TExeBytes(out->FBuffer->begin(), out->FBuffer->begin() + out->Size()) == plain);

    TLZEXEDataWriter huge;
    huge.Literal(0);
    // One literal and 4096 matches of 256 make 1048577 bytes, one more than the stream can hold
    // even without a header.
    for (int n = 0; n < 1048576 / 256; n++) huge.LongMatch(1, 256);
    huge.End();
    WriteFile(dir.File("HUGE.EXE"), AssembleLZEXE({}, huge.Bytes(), 100));
    out = CreateMemoryStream(1048576);
    EXPECT_EQ(UnLZEXE(dir.File("HUGE.EXE"), *out), LZEXE_FAILED);
}

// ---- damaged files ----

TExeBytes PackedFixture(int version) {
    return PackLZEXE(MakePlainExe(MakeExe(0x4300, version == 90 ? kRelocs90 : kRelocs91, 12)), version);
}

TEST(LZEXEDamaged, EveryCutFails) {
    for (int version : {90, 91, 100}) {
        TExeBytes packed = PackedFixture(version);
        // Steps of 7 cover the body of the file, then single steps cover roughly the last 40
        // bytes, where the relocation table ends.
        for (size_t cut = 0; cut < packed.size(); cut += (cut + 40 < packed.size() ? 7 : 1)) {
            // the 0.91 table's end code 00 01 00 cut by its last byte is the short end code
            bool stillWhole = version != 90 && cut == packed.size() - 1;
            TExeBytes unpacked;
            EXPECT_EQ(UnpackBytes(TExeBytes(packed.begin(), packed.begin() + ptrdiff_t(cut)), unpacked),
                      stillWhole ? LZEXE_OK : LZEXE_FAILED)
                << "version " << version << " cut at " << cut << " of " << packed.size();
        }
    }
}

void PutWord(TExeBytes& bytes, size_t at, uint16_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

TEST(LZEXEDamaged, ABrokenHeaderOrStubFails) {
    const TExeBytes packed = PackedFixture(91);
    // CS counts paragraphs from the end of the header, so adding the header's paragraphs and
    // multiplying by 16 gives the file offset of the stub's segment. One byte is enough for the
    // header size while it stays below 256 paragraphs.
    const size_t S = (size_t(packed[2 * MZ_HEADER_PARAGRAPHS]) + (packed[2 * MZ_CS] | packed[2 * MZ_CS + 1] << 8)) * 16;
    const size_t entry = S + packed[2 * MZ_IP];
    struct {
        const char* name;
        std::function<void(TExeBytes&)> damage;
    } cases[] = {
        {"signature", [](TExeBytes& f) { PutWord(f, 2 * MZ_SIGNATURE, 0x5A5A); }},
        {"overlay", [](TExeBytes& f) { PutWord(f, 2 * MZ_OVERLAY, 1); }},
        {"relocation table offset", [](TExeBytes& f) { PutWord(f, 2 * MZ_RELOC_OFFSET, 0x40); }},
        {"entry past the end", [](TExeBytes& f) { PutWord(f, 2 * MZ_IP, 0xFFF0); }},
        {"entry at the end", [&](TExeBytes& f) { PutWord(f, 2 * MZ_IP, uint16_t(f.size() - S)); }},
        {"first stub byte", [&](TExeBytes& f) { f[entry] ^= 0x01; }},
        {"last stub byte", [&](TExeBytes& f) { f[entry + LZEXE_STUB_SIZE - 1] ^= 0x80; }},
        {"stub cut short", [&](TExeBytes& f) { f.resize(entry + LZEXE_STUB_SIZE - 1); }},
        {"data before the file's start", [&](TExeBytes& f) { PutWord(f, S + 2 * LZINFO_DATA_PARAGRAPHS, 0xFFFF); }},
    };
    for (const auto& c : cases) {
        TExeBytes damaged = packed;
        c.damage(damaged);
        TExeBytes unpacked;
        EXPECT_EQ(UnpackBytes(damaged, unpacked), LZEXE_FAILED) << c.name;
    }
}

TExeBytes PackTokens(const TLZEXEDataWriter& writer, int version = 91, std::vector<testing::TExeReloc> relocs = {}) {
    TPlainExe exe;
    exe.relocs = std::move(relocs);
    return AssembleLZEXE(exe, writer.Bytes(), version);
}

TEST(LZEXEDamaged, AMatchBeforeTheStartOfTheImageFails) {
    TLZEXEDataWriter shortMatch, longMatch, farMatch;
    // Each writer asks for a byte exactly one before the image: 2 back after 1 literal, 1 back
    // after none, 101 back after 100.
    shortMatch.Literal('a'), shortMatch.ShortMatch(2, 2), shortMatch.End();
    longMatch.LongMatch(1, 3), longMatch.End();
    for (int i = 0; i < 100; i++) farMatch.Literal(uint8_t(i));
    farMatch.LongMatch(101, 50), farMatch.End();
    for (const auto* writer : {&shortMatch, &longMatch, &farMatch}) {
        TExeBytes unpacked;
        EXPECT_EQ(UnpackBytes(PackTokens(*writer), unpacked), LZEXE_FAILED);
    }
}

TEST(LZEXEDamaged, DataWithoutEndCodeFails) {
    // the literals run on into the decompressor and its table until the file ends
    TLZEXEDataWriter writer;
    for (int i = 0; i < 40; i++) writer.Literal('z');
    TExeBytes unpacked;
    EXPECT_EQ(UnpackBytes(PackTokens(writer), unpacked), LZEXE_FAILED);
}

TEST(LZEXEDamaged, ABadRelocationTableFails) {
    TLZEXEDataWriter empty;
    empty.End();
    TExeBytes valid = PackTokens(empty);
    TExeBytes unpacked;
    ASSERT_EQ(UnpackBytes(valid, unpacked), LZEXE_OK);

    TExeBytes shortEndNotOne = valid;
    // Without its last byte the end code 00 01 00 becomes the short form 00 01, which is valid;
    // changing that 01 to 2 is what breaks it.
    shortEndNotOne.pop_back();
    shortEndNotOne[shortEndNotOne.size() - 1] = 2;
    EXPECT_EQ(UnpackBytes(shortEndNotOne, unpacked), LZEXE_FAILED);

    TExeBytes tooMany(valid.begin(), valid.end() - 3);
    tooMany.insert(tooMany.end(), MZ_MAX_RELOCS + 1, 1);
    tooMany.insert(tooMany.end(), {0, 1, 0});
    EXPECT_EQ(UnpackBytes(tooMany, unpacked), LZEXE_FAILED);
    tooMany.erase(tooMany.end() - 4);  // exactly the most a header can count
    EXPECT_EQ(UnpackBytes(tooMany, unpacked), LZEXE_OK);
    // 28 header bytes and 4 per relocation, rounded up to a multiple of 512; the image is empty.
    EXPECT_EQ(unpacked.size(), (28 + 4 * size_t(MZ_MAX_RELOCS) + 511) / 512 * 512);

    TExeBytes old = PackTokens(empty, 90);
    PutWord(old, old.size() - 2, 5);  // the last block claims five offsets that are not there
    EXPECT_EQ(UnpackBytes(old, unpacked), LZEXE_FAILED);
}

TEST(LZEXEDamaged, AnOutputLargerThanItsTargetFails) {
    TExeBytes plain = MakePlainExe(MakeExe(0x5000, kRelocs91));
    // One byte too few for the image's last block, so its write comes back short and must be
    // treated as a failure.
    TTestStream in(PackLZEXE(plain, 91)), out({}, int64_t(plain.size()) - 1);
    EXPECT_EQ(UnLZEXE(in, out), LZEXE_FAILED);
}

TEST(LZEXEDamaged, AnImageTooLargeForAnMZHeaderFails) {
    TLZEXEDataWriter writer;
    writer.Literal(0);
    // The loop ends once the image alone exceeds MZ_MAX_FILE_SIZE. The count starts at 1 for the
    // literal, which gives the first match something to copy.
    for (int64_t made = 1; made <= MZ_MAX_FILE_SIZE; made += 256) writer.LongMatch(1, 256);
    writer.End();
    TTestStream in(PackTokens(writer));
    TCountingStream out;
    EXPECT_EQ(UnLZEXE(in, out), LZEXE_FAILED);
    EXPECT_LE(out.fSize, MZ_MAX_FILE_SIZE);
}

TEST(LZEXEDamaged, AFailedRunLeavesAnExistingOutputFileAlone) {
    testing::TempDir dir;
    TExeBytes packed = PackedFixture(100);
    WriteFile(dir.File("GAME.EXE"), TExeBytes(packed.begin(), packed.end() - 10));
    WriteFile(dir.File("OUT.EXE"), {'k', 'e', 'e', 'p'});
    EXPECT_EQ(UnLZEXE(dir.File("GAME.EXE"), dir.File("OUT.EXE")), LZEXE_FAILED);
    // The old content must survive, so the target may be replaced only after the run has
    // succeeded.
    EXPECT_TRUE(ReadFile(dir.File("OUT.EXE")) == TExeBytes({'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("OUT.EXE.tmp")));
}

}  // namespace
}  // namespace tavok
