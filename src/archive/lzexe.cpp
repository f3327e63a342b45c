/*
 * Turns an executable packed by LZEXE back into a plain MZ executable. UnLZEXE recognises the
 * packer by its decompressor code, opens the target and hands over to Unpack, which runs the
 * TLZEXEUnpacker steps in a fixed order: relocation table, load image, header. The steps share the
 * unpacker's header arrays, information block and load size, and later steps rely on what earlier
 * ones stored there. The header is written last because its counts and sizes are known only then,
 * so its 28 bytes are skipped at first. Failures travel up as LZEXE_FAILED or as stream
 * exceptions, and the target then drops its temporary file.
 */
#include "archive/lzexe.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file_stream.h"

namespace tavok {

namespace {

// TBitstream reads ahead by up to this many bytes, so once unpacking has begun the input's own
// position no longer tells how far decoding has got.
constexpr size_t kInputBlockSize = 65536;
constexpr int kEntryBytes = 4;  // offset, segment
constexpr int kPageSize = 512;
constexpr int kParagraph = 16;
constexpr uint16_t kSegmentEscapeStep = 0x0FFF;
constexpr int kReloc90Blocks = 16;
constexpr uint16_t kReloc90BlockStep = 0x1000;

// count may be at most MZ_HEADER_WORDS, which sizes the local buffer. Words are put together from
// single bytes, so the result does not depend on the byte order of the host.
void ReadWords(TStream& in, uint16_t* words, int count) {
    uint8_t bytes[2 * MZ_HEADER_WORDS];
    in.ReadBytes(bytes, 2 * count);
    for (int i = 0; i < count; i++) words[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

void WriteWords(TStream& out, const uint16_t* words, int count) {
    uint8_t bytes[2 * MZ_HEADER_WORDS];
    for (int i = 0; i < count; i++) {
        bytes[2 * i] = static_cast<uint8_t>(words[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    out.WriteBytes(bytes, 2 * count);
}

// Offsets computed from header words can be negative in a damaged file; they are refused here
// before the stream sees them. A seek that lands anywhere else also counts as failure.
bool SeekTo(TStream& stream, int64_t pos) { return pos >= 0 && stream.Seek(pos) == pos; }

// All 232 bytes have to match, so a decompressor changed in a single byte gives 0, which
// ReadLZEXEHeader treats as not packed.
int StubVersion(const TLZEXEStub& code) {
    if (code == LZEXEStub90) return 90;
    if (code == LZEXEStub91) return 91;
    if (code == LZEXEStub100) return 100;
    return 0;
}

// Collects the rebuilt relocation entries and writes them in one piece.
class TRelocWriter {
public:
    bool Add(uint16_t offset, uint16_t segment) {
        // The count has to fit the 16-bit MZ_RELOC_COUNT word: 65535 entries are accepted and the
        // next one fails the run. This also keeps the cast in Write lossless.
        if (fCount == MZ_MAX_RELOCS) return false;
        const uint8_t entry[kEntryBytes] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(segment),
                                            uint8_t(segment >> 8)};
        fBytes.insert(fBytes.end(), entry, entry + kEntryBytes);
        fCount++;
        return true;
    }
    uint16_t Write(TStream& out) {
        out.WriteBytes(fBytes.data(), static_cast<int64_t>(fBytes.size()));
        return static_cast<uint16_t>(fCount);
    }

private:
    std::vector<uint8_t> fBytes;
    int fCount = 0;
};

// The escape word after a zero delta byte of the 0.91 table; the file may end after a single
// byte, which then has to be the end code 1. -1 when it is not.
int ReadEscapeWord(TStream& in) {
    uint8_t low = in.ReadByte();
    uint8_t high;
    // A file that ends after the low byte is accepted only for the end code. The result is an int
    // so that the word 0xFFFF stays distinct from -1.
    if (in.Read(&high, 1) != 1) return low == 1 ? 1 : -1;
    return low | high << 8;
}

// The last bytes of the load image being rebuilt. Older bytes go to the output in blocks; a
// match may only reach bytes that are still here, and the whole image may not grow past what an
// MZ header can describe.
class TLZEXEWindow {
public:
    TLZEXEWindow(TStream& out, int64_t limit) : fOut(out), fLimit(limit) {}

    // There is no bounds check: MakeRoom has to run before each token. It leaves at most 0x4000
    // bytes in the buffer, and the longest token adds 256, which stays below the window's 0x4500.
    void Literal(uint8_t b) { fBuffer[fLength++] = b; }

    // A match may overlap the bytes it produces: those are copied byte by byte.
    bool Match(int distance, int length) {
        // A flush leaves at least 0x4001 - 0x2000 = 8193 bytes, more than the longest distance of
        // 8192, so this refuses only matches that reach back before the start of the image.
        if (distance > fLength) return false;
        uint8_t* to = fBuffer + fLength;
        const uint8_t* from = to - distance;
        // Source and target do not overlap here, as memcpy requires. In the last branch they do,
        // and the forward order matters: after "AB", distance 2 and length 5 append "ABABA",
        // reading bytes written moments before.
        if (distance >= length)
            std::memcpy(to, from, static_cast<size_t>(length));
        else if (distance == 1)
            std::memset(to, *from, static_cast<size_t>(length));
        else
            for (int i = 0; i < length; i++) to[i] = from[i];
        fLength += length;
        return true;
    }

    bool MakeRoom() {
        if (fLength <= LZEXE_FLUSH_THRESHOLD) return true;
        // The limit is tested before writing, so an endless run of matches in damaged data cannot
        // make the output grow past it.
        if (!WithinLimit()) return false;
        fOut.WriteBytes(fBuffer, LZEXE_FLUSH_BLOCK);
        fWritten += LZEXE_FLUSH_BLOCK;
        fLength -= LZEXE_FLUSH_BLOCK;
        std::memmove(fBuffer, fBuffer + LZEXE_FLUSH_BLOCK, static_cast<size_t>(fLength));
        return true;
    }

    // Writes what MakeRoom has kept back. Without this call after the end token, the last part of
    // the image would be missing from the output.
    bool Finish() {
        if (!WithinLimit()) return false;
        fOut.WriteBytes(fBuffer, fLength);
        fWritten += fLength;
        fLength = 0;
        return true;
    }

private:
    bool WithinLimit() const { return fWritten + fLength <= fLimit; }

    TStream& fOut;
    int64_t fLimit;
    int64_t fWritten = 0;
    int fLength = 0;
    uint8_t fBuffer[LZEXE_WINDOW_SIZE];
};

enum class TLZToken { Match, Literal, SegmentStep, End };

// Reads one token of the packed data; a literal goes to the window at once.
TLZToken ReadToken(TBitstream& bits, TLZEXEWindow& window, int& distance, int& length) {
    // A first bit of 1 means a literal, 00 a short match and 01 a long one. Bits and data bytes
    // share one input, and GetBit may load a new control word from it, so the order of these reads
    // is part of the format and each needs its own statement.
    if (bits.GetBit()) {
        window.Literal(bits.ReadByte());
        return TLZToken::Literal;
    }
    if (!bits.GetBit()) {
        int high = bits.GetBit();
        int low = bits.GetBit();
        // Lengths run from 2 to 5 and distances from 1 to 256: bits 1 and 0 followed by the byte
        // 0xF0 give length 4 and distance 16.
        length = 2 + 2 * high + low;
        distance = 256 - bits.ReadByte();
        return TLZToken::Match;
    }
    int low = bits.ReadByte();
    int high = bits.ReadByte();
    // The upper five bits of high extend low to 13 bits, giving distances from 1 to 8192. With low
    // 0x34 and high 0xFA the sum is 52 + 256 * 31 = 7988, so the distance is 204, and the lower
    // three bits give length 2 + 2 = 4.
    distance = LZEXE_MAX_DISTANCE - (low + 256 * (high >> 3));
    if (high & 7) {
        length = (high & 7) + 2;
        return TLZToken::Match;
    }
    // Three zero length bits announce one more byte. 0 and 1 are codes without a match, so real
    // lengths start at 2 + 1 = 3 and end at 255 + 1 = 256.
    int extra = bits.ReadByte();
    if (extra == 0) return TLZToken::End;
    if (extra == 1) return TLZToken::SegmentStep;
    length = extra + 1;
    return TLZToken::Match;
}

// Leaves the loop at the end token, at a refused match or at the size limit; data that stops
// without an end token ends in the exception thrown by FillBlock.
uint8_t DecodeTokens(TBitstream& bits, TLZEXEWindow& window) {
    for (;;) {
        if (!window.MakeRoom()) return LZEXE_FAILED;
        int distance = 0, length = 0;
        switch (ReadToken(bits, window, distance, length)) {
            case TLZToken::End: return LZEXE_OK;
            case TLZToken::Match:
                if (!window.Match(distance, length)) return LZEXE_FAILED;
                break;
            case TLZToken::Literal:
            // A segment step produces no bytes, and the window addresses its data without
            // segments, so there is nothing to do.
            case TLZToken::SegmentStep: break;
        }
    }
}

// Where UnLZEXE writes. A path is written under a temporary name and put in place only once the
// whole executable is there, so a failed run leaves an existing file as it was, and an output
// that names the input does not destroy it while it is being read.
class TUnpackTarget {
public:
    explicit TUnpackTarget(const TUrl& url) {
        // For a stream or object fFile stays null, which tells Commit and Discard that there is no
        // temporary file to rename or remove.
        if (url.Stream() || url.Object()) {
            fStream = OpenStream(url, false, true);
            return;
        }
        fPath = url.Path();
        fTempPath = fPath + ".tmp";
        fFile = TFileStream::OpenWrite(fTempPath);
        fStream = fFile;
    }
    ~TUnpackTarget() { Discard(); }

    TStream* Stream() const { return fStream.get(); }

    // Call it once, after the last write: it gives up fStream. fFile still refers to the same file
    // object, so Failed() can be asked after closing and before the rename replaces an existing
    // file.
    bool Commit() {
        fStream->Close();
        fStream.reset();
        if (!fFile) return true;
        std::error_code error;
        if (!fFile->Failed()) std::filesystem::rename(fTempPath, fPath, error);
        bool done = !fFile->Failed() && !error;
        // An empty name tells the destructor that nothing is left to remove. After a failure the
        // name stays, and Discard deletes the file.
        if (done) fTempPath.clear();
        return done;
    }

private:
    void Discard() {
        if (fStream) fStream->Close();
        if (fFile && !fTempPath.empty()) {
            std::error_code error;
            std::filesystem::remove(fTempPath, error);
        }
    }

    TStreamPtr fStream;
    std::shared_ptr<TFileStream> fFile;
    std::string fPath, fTempPath;
};

class TCloseOnExit {
public:
    explicit TCloseOnExit(TStreamPtr stream) : fStream(std::move(stream)) {}
    ~TCloseOnExit() { Close(); }
    // May be called repeatedly: the pointer is dropped after the first close, so the destructor
    // does nothing after an early call.
    void Close() {
        if (fStream) fStream->Close();
        fStream.reset();
    }

private:
    TStreamPtr fStream;
};

uint8_t Unpack(TLZEXEUnpacker& unpacker, TStream& in, TCloseOnExit& inCloser, TUnpackTarget& target,
               int version) {
    TStream& out = *target.Stream();
    if (unpacker.MakeRelocTable(in, out, version) != LZEXE_OK) return LZEXE_FAILED;
    if (unpacker.UnpackLZEXEData(in, out) != LZEXE_OK) return LZEXE_FAILED;
    // The header step needs only values in memory. Closing the input now matters when both paths
    // name the same file, since Windows may refuse to replace a file that is still open.
    inCloser.Close();
    if (unpacker.WriteLZEXEHeader(out) != LZEXE_OK) return LZEXE_FAILED;
    return target.Commit() ? LZEXE_OK : LZEXE_FAILED;
}

}  // namespace

void TBitstream::FillBlock() {
    fBlock.resize(kInputBlockSize);
    int64_t got = fp->Read(fBlock.data(), static_cast<int64_t>(fBlock.size()));
    if (got <= 0) throw TStreamReadException();
    fNext = 0;
    // A read may return fewer bytes than asked for; fEnd marks the valid part so that ReadByte
    // does not hand out leftovers of the previous block.
    fEnd = static_cast<size_t>(got);
}

TBitstream CreateBitstream(TStream& in) {
    TBitstream bits(in);
    // GetBit expects a loaded word. With count still 0, its decrement would wrap to 255 and it
    // would deliver bits of an empty buf.
    bits.buf = bits.ReadWord();
    bits.count = 16;
    return bits;
}

int64_t TLZEXEUnpacker::DecompressorSegment() const {
    // Both words count paragraphs of 16 bytes: a header of 2 and a CS of 0x100 give 0x102 * 16 =
    // 0x1020. The sum is made in 64 bits, so large words do not wrap.
    return (int64_t(LZEXEInHeader[MZ_HEADER_PARAGRAPHS]) + LZEXEInHeader[MZ_CS]) * kParagraph;
}

bool TLZEXEUnpacker::HasPackedHeaderShape() const {
    uint16_t signature = LZEXEInHeader[MZ_SIGNATURE];
    return (signature == MZ_SIGNATURE_MZ || signature == MZ_SIGNATURE_ZM) && LZEXEInHeader[MZ_OVERLAY] == 0 &&
           LZEXEInHeader[MZ_RELOC_OFFSET] == MZ_RELOC_TABLE_START;
}

uint8_t TLZEXEUnpacker::ReadLZEXEHeader(TStream& in, int& version) {
    if (!SeekTo(in, 0)) return LZEXE_FAILED;
    ReadWords(in, LZEXEInHeader.data(), MZ_HEADER_WORDS);
    // Words that no later step sets, such as the signature and checksum, reach the output through
    // this copy. CorrectAllocation also starts from the copied allocation words.
    LZEXEOutHeader = LZEXEInHeader;
    if (!HasPackedHeaderShape()) return LZEXE_FAILED;
    int64_t entry = DecompressorSegment() + LZEXEInHeader[MZ_IP];
    if (!SeekTo(in, entry) || in.Eof() || entry > in.Size()) return LZEXE_FAILED;
    TLZEXEStub code;
    in.ReadBytes(code.data(), LZEXE_STUB_SIZE);
    version = StubVersion(code);
    return version != 0 ? LZEXE_OK : LZEXE_FAILED;
}

// The packed header's registers start the decompressor; the program's own are kept in the
// information block.
void TLZEXEUnpacker::TakeEntryFromInfo() {
    LZEXEOutHeader[MZ_IP] = LZEXEInfo[LZINFO_IP];
    LZEXEOutHeader[MZ_CS] = LZEXEInfo[LZINFO_CS];
    LZEXEOutHeader[MZ_SP] = LZEXEInfo[LZINFO_SP];
    LZEXEOutHeader[MZ_SS] = LZEXEInfo[LZINFO_SS];
    LZEXEOutHeader[MZ_RELOC_OFFSET] = MZ_RELOC_TABLE_START;
}

uint8_t TLZEXEUnpacker::MakeRelocTable(TStream& in, TStream& out, int version) {
    int64_t S = DecompressorSegment();
    if (!SeekTo(in, S)) return LZEXE_FAILED;
    ReadWords(in, LZEXEInfo.data(), LZINFO_WORDS);
    TakeEntryFromInfo();
    // Leaves room for the 14 header words, so the relocation table starts at 28 = 0x1C, the offset
    // TakeEntryFromInfo stores.
    if (!SeekTo(out, 2 * MZ_WRITTEN_WORDS)) return LZEXE_FAILED;
    uint8_t result = LZEXE_FAILED;
    if (version == 90) result = ReadReloc90(in, out, S);
    if (version == 91 || version == 100) result = ReadReloc91(in, out, S);
    return result == LZEXE_OK ? PadHeader(out) : LZEXE_FAILED;
}

uint8_t TLZEXEUnpacker::PadHeader(TStream& out) {
    int64_t p = out.Pos();
    if (p < 0) return LZEXE_FAILED;
    // The outer remainder turns a full page of padding into none when p is already aligned. With
    // 10 entries p is 28 + 40 = 68, so 444 zeros follow and the header takes 512 / 16 = 32
    // paragraphs.
    int64_t padding = (kPageSize - p % kPageSize) % kPageSize;
    const std::vector<uint8_t> zeros(static_cast<size_t>(padding), 0);
    out.WriteBytes(zeros.data(), padding);
    int64_t paragraphs = (p + padding) / kParagraph;
    if (paragraphs > 0xFFFF) return LZEXE_FAILED;
    LZEXEOutHeader[MZ_HEADER_PARAGRAPHS] = static_cast<uint16_t>(paragraphs);
    return LZEXE_OK;
}

uint8_t TLZEXEUnpacker::ReadReloc90(TStream& in, TStream& out, int64_t S) {
    if (!SeekTo(in, S + LZEXE_RELOC90_OFFSET)) return LZEXE_FAILED;
    TRelocWriter relocs;
    // The table has a block for each step of 0x1000 paragraphs (64 KB): a count, then that many
    // offsets. Block 3 belongs to segment 0x3000; a count of 0 adds nothing, but its word is still
    // read.
    for (int block = 0; block < kReloc90Blocks; block++) {
        uint16_t segment = static_cast<uint16_t>(block * kReloc90BlockStep);
        for (int n = in.ReadShort(); n > 0; n--)
            if (!relocs.Add(in.ReadShort(), segment)) return LZEXE_FAILED;
    }
    LZEXEOutHeader[MZ_RELOC_COUNT] = relocs.Write(out);
    return LZEXE_OK;
}

uint8_t TLZEXEUnpacker::ReadReloc91(TStream& in, TStream& out, int64_t S) {
    if (!SeekTo(in, S + LZEXE_RELOC91_OFFSET)) return LZEXE_FAILED;
    TRelocWriter relocs;
    uint16_t offset = 0, segment = 0;
    for (;;) {
        int delta = in.ReadByte();
        if (delta == 0) {
            delta = ReadEscapeWord(in);
            if (delta < 0) return LZEXE_FAILED;
            if (delta == 1) break;
            if (delta == 0) {
                // Moves the segment on without making an entry; offset keeps its value for the
                // next delta.
                segment = static_cast<uint16_t>(segment + kSegmentEscapeStep);
                continue;
            }
        }
        // Each delta is the distance from the previous entry. Whole paragraphs move into segment,
        // so offset stays below 16: offset 5 plus delta 0x2C is 0x31, which adds 3 to segment and
        // leaves offset 1.
        offset = static_cast<uint16_t>(offset + delta);
        segment = static_cast<uint16_t>(segment + (offset >> 4));
        offset &= 0x0F;
        if (!relocs.Add(offset, segment)) return LZEXE_FAILED;
    }
    LZEXEOutHeader[MZ_RELOC_COUNT] = relocs.Write(out);
    return LZEXE_OK;
}

uint8_t TLZEXEUnpacker::UnpackLZEXEData(TStream& in, TStream& out) {
    // Counts back from the decompressor segment: CS 0x100, 0xF0 data paragraphs and a 2-paragraph
    // header give 0x12 * 16 = 0x120. A block that claims too many paragraphs gives a negative
    // offset, which SeekTo refuses.
    int64_t dataStart = (int64_t(LZEXEInHeader[MZ_CS]) - LZEXEInfo[LZINFO_DATA_PARAGRAPHS] +
                         LZEXEInHeader[MZ_HEADER_PARAGRAPHS]) * kParagraph;
    // Needs the paragraph count that PadHeader stored, so MakeRelocTable has to run first.
    int64_t imageStart = int64_t(LZEXEOutHeader[MZ_HEADER_PARAGRAPHS]) * kParagraph;
    if (!SeekTo(in, dataStart) || !SeekTo(out, imageStart)) return LZEXE_FAILED;
    TLZEXEWindow window(out, MZ_MAX_FILE_SIZE - imageStart);
    TBitstream bits = CreateBitstream(in);
    if (DecodeTokens(bits, window) != LZEXE_OK || !window.Finish()) return LZEXE_FAILED;
    LZEXELoadSize = out.Pos() - imageStart;
    return LZEXELoadSize >= 0 ? LZEXE_OK : LZEXE_FAILED;
}

// The packer raised the allocation by what its decompressor needs; a maximum of 0 (load high)
// was left alone, and 0xFFFF (all memory) stays as it is.
void TLZEXEUnpacker::CorrectAllocation() {
    uint16_t packedMax = LZEXEInHeader[MZ_MAX_ALLOC];
    if (packedMax == 0) return;
    // Adding 15 makes the division below round up to whole paragraphs: 100 extra bytes become 115
    // / 16 = 7, and with 32 extra paragraphs added is 32 + 7 + 9 = 48.
    uint16_t bytes = static_cast<uint16_t>(LZEXEInfo[LZINFO_EXTRA_BYTES] + 15);
    uint16_t added = static_cast<uint16_t>(LZEXEInfo[LZINFO_EXTRA_PARAGRAPHS] + bytes / kParagraph + 9);
    LZEXEOutHeader[MZ_MIN_ALLOC] = static_cast<uint16_t>(LZEXEOutHeader[MZ_MIN_ALLOC] - added);
    if (packedMax != 0xFFFF) LZEXEOutHeader[MZ_MAX_ALLOC] = static_cast<uint16_t>(LZEXEOutHeader[MZ_MAX_ALLOC] - added);
}

uint8_t TLZEXEUnpacker::WriteLZEXEHeader(TStream& out) {
    // Subtracts from the output header in place, so this step must run only once for each
    // unpacking.
    CorrectAllocation();
    int64_t total = LZEXELoadSize + int64_t(LZEXEOutHeader[MZ_HEADER_PARAGRAPHS]) * kParagraph;
    if (total > MZ_MAX_FILE_SIZE) return LZEXE_FAILED;
    // A total of 1300 gives 3 pages with 276 bytes in the last. For an exact multiple of 512 the
    // remainder is 0, which in an MZ header means that the last page is full.
    LZEXEOutHeader[MZ_LAST_PAGE_BYTES] = static_cast<uint16_t>(total % kPageSize);
    LZEXEOutHeader[MZ_PAGES] = static_cast<uint16_t>((total + kPageSize - 1) / kPageSize);
    if (!SeekTo(out, 0)) return LZEXE_FAILED;
    WriteWords(out, LZEXEOutHeader.data(), MZ_WRITTEN_WORDS);
    return LZEXE_OK;
}

uint8_t UnLZEXE(const TUrl& in, const TUrl& out) {
    TStreamPtr input = ReadStream(in);
    if (!input) return LZEXE_FAILED;
    TCloseOnExit inCloser(input);
    try {
        TLZEXEUnpacker unpacker;
        int version = 0;
        // Checked before the target is opened, so an input that is not packed leaves no trace at
        // the output path.
        if (unpacker.ReadLZEXEHeader(*input, version) != LZEXE_OK) return LZEXE_FAILED;
        TUnpackTarget target(out);
        if (!target.Stream()) return LZEXE_FAILED;
        return Unpack(unpacker, *input, inCloser, target, version);
    } catch (const TStreamException&) {
        return LZEXE_FAILED;
    }
}

}  // namespace tavok
