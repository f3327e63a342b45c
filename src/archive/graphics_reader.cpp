/*
 * Turns the chunks of a graphics archive into bitmaps, palettes and font sheets, and judges
 * whether a chunk is well formed. The chunk file is loaded whole into memory on first use; head
 * gives the offsets, dict expands the Huffman data and info places the tiles. Pictures and sprites
 * are expanded and their bit planes merged into one byte per pixel, while tiles go in a batch into
 * one strip. After StartKeepingDecodes the checks can store what they decode, and the getters
 * reuse those bytes as long as file data and dictionary are unchanged.
 */
#include "archive/graphics_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <typeinfo>

#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "archive/huffman_decoder.h"
#include "archive/xga_font.h"
#include "core/log.h"
#include "core/palettes.h"
#include "platform/message.h"
#include "platform/notices.h"

namespace tavok {

// GetFile asks this hook first; while it is empty, or when it returns null for a name, the name is
// opened with ReadStream.
std::function<TStreamPtr(const std::string& name)> FileOpenHook;

namespace {

const char* const kUserAborted = "User aborted graphics import.";
// The same refusal where no one could be asked (the command line answers every question No).
const char* const kNotContinued = "Graphics import not continued: the command line answers No";
constexpr uint32_t kSignatureID = 0x21444921;  // "!ID!"
constexpr int64_t kMaxLeavesPerByte = 8;       // a code word has at least one bit
// Limit of 64 MiB on the arena of decoded bytes; a chunk that would pass it is still checked, but
// its bytes are not stored.
constexpr int64_t kMaxKeptBytes = int64_t(64) << 20;

// The shifts work on unsigned values because a top byte of 0x80 or more would not fit a signed
// int; such bytes come back as a negative number. The bytes 10 27 00 00 (hex) give 10000.
int32_t ReadInt32LE(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Only the upper end is capped, which is enough for products of unsigned sizes: 65535 x 65535 x 5
// is far above INT_MAX and becomes 2147483647.
int SaturatedInt(int64_t value) { return int(std::min<int64_t>(value, INT_MAX)); }

std::string Plural(int64_t n) { return n == 1 ? "" : "s"; }

// Bit values of the EGA planes in the order they are stored; the mask comes first.
constexpr int kUnmaskedBits[] = {0, 1, 2, 3};
// The mask plane lands in bit 4, so a pixel with its mask bit and planes 0 and 2 set gets index 16
// + 1 + 4 = 21, or 5 when the mask is dropped.
constexpr int kMaskedBits[] = {4, 0, 1, 2, 3};

// Every plane byte spread over the eight pixels it covers, the top bit first: byte k of an
// entry (in memory order) is 1 when bit 7 - k is set.
const std::array<uint64_t, 256>& PlaneByteSpread() {
    // Built once, on the first call. Going through memcpy makes the order in memory the pixel
    // order whatever the machine's byte order: 0x81 gives the bytes 1 0 0 0 0 0 0 1.
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> spread{};
        for (int byte = 0; byte < 256; ++byte) {
            uint8_t pixels[8];
            for (int k = 0; k < 8; ++k) pixels[k] = (byte >> (7 - k)) & 1;
            std::memcpy(&spread[size_t(byte)], pixels, 8);
        }
        return spread;
    }();
    return table;
}

// The planes' loop with the planes known, so that it unrolls.
template <bool Masked, bool DropMask>
void SpreadPlanes(const uint8_t* planar, size_t widthBytes, size_t height, uint8_t* pixels, size_t stride) {
    constexpr int kPlanes = Masked ? 5 : 4;
    constexpr int kFirstPlane = Masked && DropMask ? 1 : 0;
    const int* bits = Masked ? kMaskedBits : kUnmaskedBits;
    // Planes are stored whole, one after another, so byte j of plane p lies at p * planeBytes + j.
    // That is why j runs on across the rows and is not reset with i.
    const size_t planeBytes = widthBytes * height;
    const std::array<uint64_t, 256>& spread = PlaneByteSpread();
    for (size_t y = 0, j = 0; y < height; ++y) {
        uint8_t* row = pixels + y * stride;
        for (size_t i = 0; i < widthBytes; ++i, ++j) {
            uint64_t eight = 0;
            // Each spread byte is 0 or 1 and the shift is at most 4, so no bit crosses into a
            // neighbouring pixel and eight pixels are merged at once.
            for (int p = kFirstPlane; p < kPlanes; ++p) eight |= spread[planar[size_t(p) * planeBytes + j]] << bits[p];
            std::memcpy(row + 8 * i, &eight, 8);
        }
    }
}

}  // namespace

void TGraphicsReader::SetPalette(const TPalette& newPalette) { palette = newPalette; }

TStreamPtr TGraphicsReader::GetFile(const std::string& name) {
    if (FileOpenHook) {
        if (TStreamPtr stream = FileOpenHook(name)) return stream;
    }
    return ReadStream(name);
}

TEGAGraphReader::TEGAGraphReader() { palette = *DefaultEGAPalette(); }

TEGAGraphReader::~TEGAGraphReader() = default;

// The six sizes are bytes per tile, unmasked before masked, and feed TileChunkLength and
// DescribeTileKind, so they must be set before tiles are read. PutTile divides a tile's width by
// pixelsPerByte, which must not be 0; the value 8 is also a condition for decoding planes in
// place.
void TEGAGraphReader::SetTileSizes(int t8, int t8m, int t16, int t16m, int t32, int t32m, int pixelsPerByte) {
    T8S = t8;
    T8MS = t8m;
    T16S = t16;
    T16MS = t16m;
    T32S = t32;
    T32MS = t32m;
    PPB = pixelsPerByte;
}

std::string TEGAGraphReader::GetGraphLetter() { return "E"; }

// w counts bytes, not pixels: a 320 x 200 picture has w = 40 and needs 40 x 200 x 4 = 32000 bytes,
// or 40000 with a mask plane. The product is formed in 64 bits because two 16-bit sizes can
// already exceed an int.
int64_t TEGAGraphReader::PictureSize(int w, int h, bool masked) const {
    return int64_t(w) * h * (masked ? 5 : 4);
}

int64_t TEGAGraphReader::SpriteSize(int w, int h) const { return int64_t(w) * h * 5; }

// ---- The chunk file in memory

const TBytes& TEGAGraphReader::ChunkFileBytes() {
    // The bytes are cached per stream and read again only when in is another stream, so later
    // changes within the same stream go unseen. A reload makes a new buffer instead of refilling
    // the old one; KeptDecodesValid depends on that, since it tells stale decodes by comparing
    // buffers.
    if (!fData || in != fLoadedFrom) {
        fData = std::make_shared<TBytes>();
        fLoadedFrom = in;
        if (in) {
            // Offsets are 32-bit, so nothing past 2 GiB can belong to a chunk.
            int64_t size = std::min<int64_t>(in->Size(), INT_MAX);
            in->Seek(0);
            fData->resize(size_t(std::max<int64_t>(size, 0)));
            int64_t got = 0;
            // Read may return less than asked, so it is repeated until the size is reached or
            // nothing more comes. The buffer is then cut to what arrived, and later checks take
            // that as the file's size.
            while (got < size) {
                int64_t n = in->Read(fData->data() + got, size - got);
                if (n <= 0) break;
                got += n;
            }
            fData->resize(size_t(got));
        }
    }
    return *fData;
}

int64_t TEGAGraphReader::ChunkFileSize() { return int64_t(ChunkFileBytes().size()); }

std::shared_ptr<TMemoryStream> TEGAGraphReader::ChunkFileAt(int64_t pos) {
    ChunkFileBytes();
    auto stream = CreateReadOnlyMemoryStream(fData);
    stream->Seek(pos);
    return stream;
}

// The last offset only ends the data, so 5 offsets give 4 chunks; the max keeps an empty table
// from giving -1.
int TEGAGraphReader::ChunkTotal() const { return head ? std::max(0, int(head->Offsets.size()) - 1) : 0; }

// A number outside the table gets the same -1 as a chunk marked as not stored, so IsSparse covers
// both with one test.
int64_t TEGAGraphReader::ChunkOffset(int chunk) const {
    if (!head || chunk < 0 || size_t(chunk) >= head->Offsets.size()) return -1;
    return head->Offsets[size_t(chunk)];
}

int64_t TEGAGraphReader::ChunkStoredSize(int chunk) const {
    if (!head || chunk < 0 || size_t(chunk) >= head->Sizes.size()) return 0;
    return head->Sizes[size_t(chunk)];
}

uint8_t TEGAGraphReader::IsSparse(int chunk) { return ChunkOffset(chunk) < 0 ? 1 : 0; }

// Refuses a length before memory is set aside for it. The bound is what the rest of the file could
// yield at one bit per output byte, not the chunk's own stored size: with 10 bytes left after the
// prefix, 80 is accepted and 81 throws. A sparse chunk counts as 0 bytes, so a positive length
// throws.
void TEGAGraphReader::RequireExpandable(int chunk, int64_t length, int64_t prefixBytes) {
    int64_t offset = ChunkOffset(chunk);
    int64_t stored = offset < 0 ? 0 : std::max<int64_t>(0, ChunkFileSize() - offset - prefixBytes);
    if (length > stored * kMaxLeavesPerByte) throw TStreamReadException();
}

// ---- Chunk access

int TEGAGraphReader::ReadNormalChunk(const TUrl& target, int chunk) {
    // A sparse chunk or a missing dictionary leaves the target untouched, and the result is 0
    // either way. The -1 passed below means that the chunk announces its length in its first four
    // bytes, unlike a tile chunk, whose length comes from the layout.
    if (IsSparse(chunk) || !dict) return 0;
    auto source = ChunkFileAt(ChunkOffset(chunk));
    HuffDecompress(*source, target, dict, -1);
    return 0;
}

int64_t TEGAGraphReader::TileChunkLength(uint8_t kind) {
    if (!info) return 0;
    // An 8x8 set lies in one chunk, so its length covers all the tiles: 72 tiles of 32 bytes make
    // 2304. For the larger kinds a chunk is one tile and the count plays no part.
    switch (kind) {
        case TILE_8: return int64_t(T8S) * info->Tile8Count;
        case TILE_8M: return int64_t(T8MS) * info->Tile8MCount;
        case TILE_16: return T16S;
        case TILE_16M: return T16MS;
        case TILE_32: return T32S;
        case TILE_32M: return T32MS;
        default: return 0;
    }
}

// A chunk that starts at or past the end of the file counts as having no data, so the tile readers
// pass over it instead of throwing.
bool TEGAGraphReader::HasTileData(int chunk) {
    return !IsSparse(chunk) && dict && ChunkOffset(chunk) < ChunkFileSize();
}

int TEGAGraphReader::ReadTileChunk(const TUrl& target, int chunk, uint8_t kind) {
    if (!HasTileData(chunk)) return 0;
    auto source = ChunkFileAt(ChunkOffset(chunk));
    HuffDecompress(*source, target, dict, int(TileChunkLength(kind)));
    return 0;
}

// What ReadTileChunk writes, decoded straight from the chunk file; table is null for the
// identity dictionary, whose bytes must all be in the file.
void TEGAGraphReader::AppendTileChunk(int chunk, uint8_t kind, const THuffDecodeTable* table, bool keptValid,
                                      TBytes& out) {
    if (!HasTileData(chunk)) return;
    const TBytes& data = ChunkFileBytes();
    const int64_t offset = ChunkOffset(chunk);
    const int64_t available = int64_t(data.size()) - offset;
    const int64_t length = std::max<int64_t>(TileChunkLength(kind), 0);
    if (!table) {
        if (available < length) throw TStreamReadException();
        out.insert(out.end(), data.begin() + offset, data.begin() + offset + length);
        return;
    }
    // Tiles carry no length prefix, so their content starts right at offset and their decodes are
    // looked up as not announced.
    if (const uint8_t* kept = KeptDecode(chunk, false, offset, length, keptValid)) {
        out.insert(out.end(), kept, kept + length);
        return;
    }
    const size_t start = out.size();
    out.resize(start + size_t(length));
    int64_t consumed = 0;
    int64_t made = THuffDecoder(*table).Decode(data.data() + offset, available, out.data() + start, length, consumed);
    // Drops the part that was not produced when the data ran out; the caller learns from the size
    // of out how much the chunk gave.
    out.resize(start + size_t(made));
}

TBytes TEGAGraphReader::GetRawCompressedChunk(int chunk) {
    if (IsSparse(chunk)) return {};
    const TBytes& data = ChunkFileBytes();
    int64_t begin = std::min<int64_t>(ChunkOffset(chunk), int64_t(data.size()));
    // Falling offsets make the stored size negative; holding end at begin or later then gives an
    // empty result instead of a reversed range.
    int64_t end = std::clamp<int64_t>(begin + ChunkStoredSize(chunk), begin, int64_t(data.size()));
    return TBytes(data.begin() + begin, data.begin() + end);
}

// The Huffman case is decoded straight from the chunk file; a stream that ReadNormalChunk
// would fill beyond its capacity fails the same way.
std::shared_ptr<TMemoryStream> TEGAGraphReader::DecodeNormalChunkInto(int chunk, int64_t capacity) {
    if (!dict || dict->isdummy) {
        auto stream = CreateMemoryStream(capacity);
        ReadNormalChunk(*stream, chunk);
        stream->Seek(0);
        return stream;
    }
    auto bytes = std::make_shared<TBytes>();
    const TBytes& data = ChunkFileBytes();
    const int64_t offset = ChunkOffset(chunk);
    // A chunk without room for its four length bytes gives an empty stream, not an error; whoever
    // reads the stream finds it too short.
    if (offset >= 0 && offset + 4 <= int64_t(data.size())) {
        // One byte beyond the capacity is asked for, enough to notice an overrun without decoding
        // all of it: with capacity 100 and an announced 500, 101 bytes are wanted, and the throw
        // below follows if they all come out. A negative announcement becomes 0.
        const int64_t wanted = std::clamp<int64_t>(ReadInt32LE(data.data() + offset), 0, capacity + 1);
        int64_t produced = wanted;
        if (const uint8_t* kept = KeptDecode(chunk, true, offset + 4, wanted, KeptDecodesValid())) {
            bytes->assign(kept, kept + wanted);
        } else {
            bytes->resize(size_t(wanted));
            produced = HuffDecodeSpan(*dict, data.data() + offset + 4, int64_t(data.size()) - offset - 4,
                                      bytes->data(), wanted).produced;
        }
        if (produced > capacity) throw TStreamWriteException();
        bytes->resize(size_t(produced));
    }
    return CreateReadOnlyMemoryStream(bytes);
}

std::shared_ptr<TDynamicMemoryStream> TEGAGraphReader::DecodeNormalChunk(int chunk) {
    auto stream = std::make_shared<TDynamicMemoryStream>();
    ReadNormalChunk(*stream, chunk);
    stream->Seek(0);
    return stream;
}

// Only the header matters here, so only its 770 bytes are decoded.
uint8_t TEGAGraphReader::IsFontChunk(int chunk) {
    if (IsSparse(chunk) || !dict) return 0;
    const TBytes& data = ChunkFileBytes();
    const int64_t offset = ChunkOffset(chunk);
    if (offset + 4 > int64_t(data.size())) return 0;
    if (ReadInt32LE(data.data() + offset) < FONT_HEADER_SIZE) return 0;
    uint8_t header[FONT_HEADER_SIZE];
    THuffSpanResult decoded = HuffDecodeSpan(*dict, data.data() + offset + 4, int64_t(data.size()) - offset - 4,
                                             header, FONT_HEADER_SIZE);
    if (decoded.produced < FONT_HEADER_SIZE) return 0;
    for (int glyph = 0; glyph < 256; ++glyph) {
        // After two leading bytes the header holds 256 offsets of 16 bits, low byte first: that of
        // glyph 32 is at bytes 66 and 67. The first glyph that has data must start right behind
        // the header, at 770, stored as the bytes 2 and 3. A header with only zero offsets is
        // turned down.
        int glyphOffset = header[2 + 2 * glyph] | header[3 + 2 * glyph] << 8;
        if (glyphOffset != 0) return glyphOffset == FONT_HEADER_SIZE ? 1 : 0;
    }
    return 0;
}

// ---- Chunk checks

int64_t TEGAGraphReader::LeftoverAfterContent(int chunk, int64_t expected) {
    // Needs a dictionary and an offset with more than four bytes of file after it, which
    // CheckChunk makes sure of. The result is the number of stored bytes left after the content,
    // or -1 for a length that cannot be right. An expected of -1 means the chunk announces its
    // length; those four bytes then count neither as content nor as stored size.
    const TBytes& data = ChunkFileBytes();
    int64_t offset = ChunkOffset(chunk);
    int64_t compressed = ChunkStoredSize(chunk);
    const uint8_t* start = data.data() + offset;
    int64_t available = int64_t(data.size()) - offset;
    const bool announced = expected == -1;
    if (announced) {
        expected = ReadInt32LE(start);
        start += 4;
        available -= 4;
        compressed -= 4;
    }
    if (expected > INT_MAX || expected < INT_MIN) return -1;
    // A code word has at least one bit: more bytes than that cannot come out of the data.
    if (expected > kMaxLeavesPerByte * std::max<int64_t>(0, std::min(compressed, available))) return -1;
    const int stored = int(std::clamp<int64_t>(compressed, INT_MIN, INT_MAX));
    if (fCheckTable) return CheckKeepingBytes(chunk, start, available, stored, int(expected), announced);
    return HuffCheckSpan(*dict, start, available, stored, int(expected));
}

// ---- Bytes kept from Init's checks

void TEGAGraphReader::StartKeepingDecodes() {
    // Call this once head, dict and fCheckTable are set and before the chunk checks. It drops
    // earlier decodes and records the file buffer and dictionary contents the new ones belong to.
    // Without a check table or a dictionary nothing will be kept.
    fKept = TKeptDecodes();
    if (!fCheckTable || !dict) return;
    ChunkFileBytes();
    fKept.from = fData;
    const THuffDecodeTable::TChildren children = THuffDecodeTable::ChildrenOf(*dict);
    fKept.children.assign(children.begin(), children.end());
    // A chunk has two slots, 0 for a length given by the caller and 1 for one the chunk announces,
    // because the two contents start four bytes apart.
    fKept.spans.resize(head ? head->Offsets.size() : 0);
    // Nothing decodes to more than eight bytes per stored byte; reserving that (pages are only
    // used when written) spares the arena its copies as it grows.
    fKept.arena.reserve(size_t(std::min(kMaxKeptBytes, kMaxLeavesPerByte * int64_t(fData->size()))));
}

// A length the chunk announces is kept only when all of it was decoded: most chunks that
// announce a length they do not hold are tiles, whose first bytes only look like one.
int TEGAGraphReader::CheckKeepingBytes(int chunk, const uint8_t* start, int64_t available, int stored, int expected,
                                       bool announced) {
    const int64_t begin = start - fData->data();
    const bool inRange = chunk >= 0 && size_t(chunk) < fKept.spans.size();
    TKeptSpan* span = inRange ? &fKept.spans[size_t(chunk)][announced ? 1 : 0] : nullptr;
    // An earlier decode counts only if it began at the same byte; the new one is worth storing if
    // it can yield more than that.
    const int64_t have = span && span->begin == begin ? span->length : 0;
    TBytes& arena = fKept.arena;
    // With nothing to gain or no room left, the chunk is checked without storing. An expected
    // length of 0 or less also ends here, so the resize below gets a positive size.
    if (!span || expected <= have || int64_t(arena.size()) + expected > kMaxKeptBytes)
        return HuffCheckSpan(*fCheckTable, start, available, stored, expected);
    // The start is recorded as an index, not a pointer, because the arena may move its bytes when
    // it grows.
    const size_t at = arena.size();
    arena.resize(at + size_t(expected));
    int64_t made = 0;
    const int result = HuffCheckSpan(*fCheckTable, start, available, stored, expected, arena.data() + at, &made);
    // If a chunk seems to announce 5000 bytes but yields 1200, they are dropped and the arena
    // shrinks back to at. When a longer decode replaces a span, the bytes of the shorter one stay
    // in the arena unused.
    const bool keep = made > have && (!announced || made == expected);
    arena.resize(at + (keep ? size_t(made) : 0));
    if (keep) *span = {begin, at, made};
    return result;
}

// Compares the whole dictionary by content, so a caller with many chunks asks once and hands the
// answer on, as GetTilesetBitmap does. ChunkFileBytes has to run before the comparison: if in was
// replaced, fData changes there and the old decodes no longer match.
bool TEGAGraphReader::KeptDecodesValid() {
    if (fKept.arena.empty() || !dict) return false;
    ChunkFileBytes();
    const THuffDecodeTable::TChildren children = THuffDecodeTable::ChildrenOf(*dict);
    return fKept.from == fData && std::equal(children.begin(), children.end(), fKept.children.begin(),
                                             fKept.children.end());
}

const uint8_t* TEGAGraphReader::KeptDecode(int chunk, bool announced, int64_t begin, int64_t length,
                                           bool valid) const {
    // A longer stored decode serves a shorter request, since the first bytes come out the same
    // whatever length is asked for. The pointer leads into the arena and holds only until the
    // arena next grows or is reset; null tells the caller to decode the chunk itself.
    if (!valid || chunk < 0 || size_t(chunk) >= fKept.spans.size()) return nullptr;
    const TKeptSpan& span = fKept.spans[size_t(chunk)][announced ? 1 : 0];
    return span.begin == begin && span.length >= length ? fKept.arena.data() + span.at : nullptr;
}

// The bytes after the content may be one zero byte and "!ID!" signatures; bytes that are not in
// the file make the chunk irregular.
bool TEGAGraphReader::TrailerIsRegular(int chunk, int64_t n, bool verbose) {
    // n is the count LeftoverAfterContent returned. Five bytes, a zero and one signature, go from
    // 5 to 4 to 0 and are regular. With 6 bytes no zero byte is looked for, as 6 is even, and 6 is
    // no multiple of 4, so the chunk is irregular.
    const TBytes& data = ChunkFileBytes();
    const int64_t fileSize = int64_t(data.size());
    const int64_t end = ChunkOffset(chunk) + ChunkStoredSize(chunk);
    bool missing = false;
    if (verbose) LogLine(std::to_string(n) + " byte" + Plural(n) + " left ... let me investigate this.");
    if (n % 2 != 0) {
        int64_t pos = end - n;
        if (pos >= 0 && pos < fileSize) {
            int d = data[size_t(pos)];
            if (verbose) LogLine("   Data is followed by a " + std::to_string(d) + " byte");
            // Any other byte leaves n odd, and then neither the signature test nor the final n ==
            // 0 can succeed.
            if (d == 0) --n;
        } else {
            missing = true;
        }
    }
    if (!missing && n >= 4 && n % 4 == 0) {
        int64_t p = end - n;
        if (p < 0 || p > fileSize) {
            if (verbose)
                LogLine("   Seek error! New position should be " + std::to_string(p) + ", but seek moved to " +
                        std::to_string(std::clamp<int64_t>(p, 0, fileSize)));
        } else {
            // The test of p against the file size comes before the read, so a signature cut off by
            // the file's end is not read; n then stays above 0.
            while (n > 0 && p + 4 <= fileSize && uint32_t(ReadInt32LE(data.data() + p)) == kSignatureID) {
                n -= 4;
                p += 4;
                if (verbose) LogLine("   Data is followed by !ID! signature");
            }
        }
    }
    if (!missing && n == 0) {
        if (verbose) LogLine("   -> regular chunk");
        return true;
    }
    if (verbose) {
        LogLine("   -> irregular chunk");
        LogLine("");
    }
    return false;
}

// The tests come in an order that lets each build on the ones before: number in range, chunk
// stored, start inside the file, bytes to read a length from, dictionary present. Only after them
// is the content decoded. The result is 1 for a regular chunk and 0 otherwise; verbose changes
// nothing but the log.
uint8_t TEGAGraphReader::CheckChunk(int chunk, int expected, uint8_t verbose) {
    if (verbose) LogText("Checking chunk " + std::to_string(chunk) + " ... ");
    auto verdict = [&](const char* text, uint8_t result) {
        if (verbose) LogLine(text);
        return result;
    };
    if (!head || chunk < 0 || size_t(chunk) >= head->Offsets.size()) return verdict("chunk number out of range", 0);
    int64_t offset = ChunkOffset(chunk);
    int64_t fileSize = ChunkFileSize();
    if (offset < 0) return verdict("empty", 0);
    if (offset >= fileSize) return verdict("past EOF", 0);
    // An empty chunk is its length 0 alone, which may be the file's last 4 bytes.
    if (offset + 4 == fileSize && expected == -1 && ChunkStoredSize(chunk) == 4 &&
        ReadInt32LE(ChunkFileBytes().data() + offset) == 0)
        return verdict("regular chunk", 1);
    // At least one byte must follow the first four; the one kind of chunk that has none was
    // accepted just above.
    if (offset + 4 >= fileSize) return verdict("less than 4 bytes left", 0);
    if (!dict) return verdict("irregular chunk (illegal expanded size)", 0);
    int64_t n = LeftoverAfterContent(chunk, expected);
    if (n == -1) return verdict("irregular chunk (illegal expanded size)", 0);
    if (n == 0) return verdict("regular chunk", 1);
    return TrailerIsRegular(chunk, n, verbose != 0) ? 1 : 0;
}

// Offsets 0, 100, 80, 90 in a file of 200 bytes count as one out of sequence (80 after 100) and
// one bad size (80 - 100 = -20). prev follows down to 80, so 90 is in order again and a single
// drop is counted once. When something was counted the user decides: No throws, Yes returns 0 just
// as a table without trouble does.
int TEGAGraphReader::SanityCheck() {
    const int64_t fileSize = ChunkFileSize();
    int64_t prev = -1;
    int sequence = 0, range = 0, size = 0;
    const int entries = head ? int(head->Offsets.size()) : 0;
    for (int i = 0; i < entries; ++i) {
        int64_t o = head->Offsets[size_t(i)];
        int64_t s = ChunkStoredSize(i);
        // -1 is the regular mark of a chunk that is not stored; other negative offsets go on to be
        // counted as out of range.
        if (o == -1) continue;
        if (o < prev) ++sequence;
        // An offset equal to the file size is accepted, because the end entry has that value.
        if (o > fileSize || o < 0) ++range;
        if (s < 0 || o + s > fileSize) ++size;
        if (o > 0) prev = o;
    }
    const std::string letter = GetGraphLetter();
    if (sequence == 0 && range == 0 && size == 0) {
        LogLine(letter + "GAHEAD sanity check ok.");
        return 0;
    }
    LogLine(letter + "GAHEAD sanity check failed!");
    LogLine("  " + std::to_string(sequence) + " offset(s) out of sequence");
    LogLine("  " + std::to_string(range) + " offset(s) out of range");
    LogLine("  " + std::to_string(size) + " bad chunk size(s)");
    if (!Notices::Confirm("The " + letter +
                              "GAHEAD offsets are problematic!\nTrying to continue will probably cause the "
                              "program to crash.\n\nDo you want to continue anyway?",
                          true))
        throw Message(Notices::Current().AsksAPerson() ? kUserAborted : kNotContinued);
    return 0;
}

// ---- Table entries

std::shared_ptr<TPictureInfo> TEGAGraphReader::ReadPictureInfo(const TUrl& source, uint8_t masked) {
    TStreamPtr stream = ReadStream(source);
    if (!stream) return nullptr;
    // The qualifier is needed: inside the class the plain name means this method, not the free
    // function. That function leaves size at 0, so it is filled in on the next line.
    TPictureInfoPtr entry = tavok::ReadPictureInfo(*stream);
    entry->size = SaturatedInt(PictureSize(entry->Width, entry->Height, masked != 0));
    stream->Close();
    return entry;
}

std::shared_ptr<TSpriteInfo> TEGAGraphReader::ReadSpriteInfo(const TUrl& source) {
    TStreamPtr stream = ReadStream(source);
    if (!stream) return nullptr;
    TSpriteInfoPtr entry = tavok::ReadSpriteInfo(*stream);
    // Sprites are measured with five planes in every case, as they have no unmasked form here.
    entry->size = SaturatedInt(SpriteSize(entry->Width, entry->Height));
    stream->Close();
    return entry;
}

// ---- Planar pixel data

TPalettePtr TEGAGraphReader::GetMaskedPalette(const TPalette& base) {
    // The upper half serves indices with bit 4 set by the mask plane. Entry 16 stays 0 because the
    // second loop starts at 1; entries 17 to 31 are entries 1 to 15 with some bits flipped, so
    // each differs from its partner. The copying has to come first, since the second loop builds
    // on its result.
    auto masked = std::make_shared<TPalette>(32, 0);
    for (size_t i = 0; i < 16 && i < base.size(); ++i) (*masked)[i] = base[i];
    for (size_t i = 1; i < 16; ++i) (*masked)[16 + i] = (*masked)[i] ^ 0x80010101u;
    return masked;
}

TPalettePtr TEGAGraphReader::FirstEntries(const TPalette& palette, size_t count) {
    return std::make_shared<TPalette>(palette.begin(), palette.begin() + std::min(count, palette.size()));
}

TPalettePtr TEGAGraphReader::PlanarPalette(uint8_t flags) {
    // The table has to cover the largest index PlanesToPixels makes with the same flags: 31 when
    // the mask is kept, 15 otherwise.
    if ((flags & PLANES_MASKED) && !(flags & PLANES_DROP_MASK)) return GetMaskedPalette(palette);
    return FirstEntries(palette, 16);
}

// pixels must have room for height rows of stride bytes, with stride at least 8 * widthBytes. A
// larger stride lets PutTile write a tile straight into a wider strip, as the bytes between the
// rows are not touched.
void TEGAGraphReader::PlanesToPixels(const uint8_t* planar, size_t widthBytes, size_t height, uint8_t flags,
                                     uint8_t* pixels, size_t stride) {
    if (!(flags & PLANES_MASKED)) SpreadPlanes<false, false>(planar, widthBytes, height, pixels, stride);
    else if (flags & PLANES_DROP_MASK) SpreadPlanes<true, true>(planar, widthBytes, height, pixels, stride);
    else SpreadPlanes<true, false>(planar, widthBytes, height, pixels, stride);
}

TBitmapPtr TEGAGraphReader::RawToBitmap(TStream* stream, uint8_t flags, int widthBytes, int height,
                                        int64_t offset) {
    // The limit on widthBytes keeps widthBytes * 8 within an int.
    if (!stream || widthBytes < 0 || widthBytes > INT_MAX / 8 || height < 0) return nullptr;
    const int planes = (flags & PLANES_MASKED) ? 5 : 4;
    const size_t planeBytes = size_t(widthBytes) * size_t(height);
    // This comes before the bitmap and plane buffer are allocated, so a size the stream cannot
    // fill throws instead of claiming memory.
    SeekAndRequire(*stream, offset, int64_t(planeBytes) * planes);
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->Init(widthBytes * 8, height);
    bitmap->fColorTable = PlanarPalette(flags);
    std::vector<uint8_t> planar(planeBytes * planes);
    for (int p = 0; p < planes; ++p) stream->ReadBytes(planar.data() + size_t(p) * planeBytes, int64_t(planeBytes));
    PlanesToPixels(planar.data(), size_t(widthBytes), size_t(height), flags, bitmap->fPixels.data(),
                   size_t(widthBytes) * 8);
    return bitmap;
}

void TEGAGraphReader::SeekAndRequire(TStream& stream, int64_t offset, int64_t bytes) {
    // A negative offset means the current position. A stream that reports a negative position is
    // not measured here.
    if (offset >= 0) stream.Seek(offset);
    int64_t pos = stream.Pos();
    if (pos >= 0 && stream.Size() - pos < bytes) throw TStreamReadException();
}

TPixmapPtr TEGAGraphReader::PlanarToPixmap(TStream* stream, uint8_t flags, int widthBytes, int height,
                                           int64_t offset) {
    TBitmapPtr bitmap = RawToBitmap(stream, flags, widthBytes, height, offset);
    return bitmap ? bitmap->ToPixmap(1) : nullptr;
}

// ---- Bitmap getters

TBitmapPtr TEGAGraphReader::GetTableBitmap(int i, int count, int start, const TPictureInfo* entry, bool masked) {
    if (i < 0 || i >= count || !entry) return nullptr;
    return DecodePlanarChunk(start + i, PictureSize(entry->Width, entry->Height, masked), masked ? 3 : 0,
                             entry->Width, entry->Height);
}

TBitmapPtr TEGAGraphReader::DecodePlanarChunk(int chunk, int64_t size, uint8_t flags, int widthBytes,
                                              int height) {
    // An entry of zero width or height ends here. Otherwise size is also the capacity of the
    // decode: a chunk that expands to more throws there, and one that expands to less fails the
    // length check in RawToBitmap. The 4 leaves out the announced length, which yields no pixels.
    if (size <= 0) return nullptr;
    RequireExpandable(chunk, size, 4);
    auto stream = DecodeNormalChunkInto(chunk, size);
    TBitmapPtr bitmap = RawToBitmap(stream.get(), flags, widthBytes, height, 0);
    stream->Close();
    return bitmap;
}

TBitmapPtr TEGAGraphReader::GetUnMaskedBitmap(int i) {
    // The list of entries and the count are separate values, so the index is held against both:
    // the list here, the count in GetTableBitmap.
    if (i < 0 || size_t(i) >= UnmaskInfo.size()) return nullptr;
    return GetTableBitmap(i, UnmaskCount, UnmaskStart, UnmaskInfo[size_t(i)].get(), false);
}

TBitmapPtr TEGAGraphReader::GetMaskedBitmap(int i) {
    if (i < 0 || size_t(i) >= MaskedInfo.size()) return nullptr;
    return GetTableBitmap(i, MaskedCount, MaskedStart, MaskedInfo[size_t(i)].get(), true);
}

TBitmapPtr TEGAGraphReader::GetSpriteBitmap(int i) {
    if (i < 0 || i >= SpriteCount || size_t(i) >= SpriteInfo.size() || !SpriteInfo[size_t(i)]) return nullptr;
    const TSpriteInfo& entry = *SpriteInfo[size_t(i)];
    return DecodePlanarChunk(SpriteStart + i, SpriteSize(entry.Width, entry.Height), 3, entry.Width, entry.Height);
}

TBitmapPtr TEGAGraphReader::GetSpriteBM(uint16_t index) { return GetSpriteBitmap(index); }

TBitmapPtr TEGAGraphReader::GetTileBM() { return GetTilesetBitmap(TILE_16); }

// ---- Tiles

bool TEGAGraphReader::DescribeTileKind(uint8_t kind, TileKindInfo& out) {
    // The arrays below rely on kinds being numbered in their order, with the masked ones odd. The
    // test against TILE_32M keeps the index within their six elements, and out is not filled when
    // the result is false.
    if (!info || kind > TILE_32M) return false;
    const int counts[] = {info->Tile8Count, info->Tile8MCount, info->Tile16Count,
                          info->Tile16MCount, info->Tile32Count, info->Tile32MCount};
    const int starts[] = {info->Tile8Start, info->Tile8MStart, info->Tile16Start,
                          info->Tile16MStart, info->Tile32Start, info->Tile32MStart};
    const int bytes[] = {T8S, T8MS, T16S, T16MS, T32S, T32MS};
    static const int kTileSizes[] = {8, 8, 16, 16, 32, 32};
    out.count = counts[kind];
    out.start = starts[kind];
    out.tileSize = kTileSizes[kind];
    out.bytesPerTile = bytes[kind];
    out.flags = (kind % 2 == 1) ? 3 : 0;
    out.oneChunk = kind <= TILE_8M;
    return true;
}

uint8_t TEGAGraphReader::TileExists(uint8_t kind, int i) {
    TileKindInfo tiles;
    if (i < 0 || !DescribeTileKind(kind, tiles) || i >= tiles.count) return 0;
    // The tiles of an 8x8 set share one chunk, so they exist or are missing together.
    return IsSparse(tiles.oneChunk ? tiles.start : tiles.start + i) ? 0 : 1;
}

// The in-place path goes around RawToBitmap, so it is limited to exactly this class; an object of
// a derived class has its tiles made by RawToBitmap.
bool TEGAGraphReader::DecodesPlanesInPlace() const { return typeid(*this) == typeid(TEGAGraphReader) && PPB == 8; }

void TEGAGraphReader::PutTile(TBitmap& strip, int j, const TileKindInfo& tiles, const TBytesPtr& bytes,
                              int64_t offset, int64_t end, bool& tableTaken) {
    const size_t t = size_t(tiles.tileSize);
    const size_t perRow = size_t(strip.fWidth) / t;
    const size_t stride = size_t(strip.fWidth);
    // With 16-pixel tiles, four to a row, the stride is 64 and tile 5 sits in row 1, column 1: 1 *
    // 16 * 64 + 1 * 16 = 1040.
    uint8_t* slot = strip.fPixels.data() + (size_t(j) / perRow) * t * stride + (size_t(j) % perRow) * t;
    TPalettePtr table;
    if (DecodesPlanesInPlace()) {
        // A 16x16 tile needs 2 * 16 * 4 = 128 bytes, or 160 with a mask plane.
        const int64_t required = int64_t(t / 8 * t) * ((tiles.flags & PLANES_MASKED) ? 5 : 4);
        if (end - offset < required) throw TStreamReadException();
        PlanesToPixels(bytes->data() + offset, t / 8, t, tiles.flags, slot, stride);
        if (!tableTaken) table = PlanarPalette(tiles.flags);
    } else {
        // If the range runs to the end of the buffer, the buffer itself is passed with an offset.
        // Otherwise the tile's bytes are copied out, so that the stream ends where the tile does
        // and a short tile cannot run on into the next one.
        const bool whole = end == int64_t(bytes->size());
        auto stream = CreateReadOnlyMemoryStream(
            whole ? bytes : std::make_shared<TBytes>(bytes->begin() + offset, bytes->begin() + end));
        TBitmapPtr tile =
            RawToBitmap(stream.get(), tiles.flags, tiles.tileSize / PPB, tiles.tileSize, whole ? offset : 0);
        // Such a tile leaves its slot as it was, and tableTaken as well, so a later tile can still
        // supply the colours.
        if (!tile || !tile->HasAllPixels()) return;
        const size_t width = std::min(size_t(tile->fWidth), t);
        for (size_t y = 0; y < std::min(size_t(tile->fHeight), t); ++y)
            std::copy_n(tile->fPixels.begin() + y * size_t(tile->fWidth), width, slot + y * stride);
        table = tile->fColorTable;
    }
    // The first tile drawn gives the whole strip its colour table.
    if (!tableTaken) {
        strip.fColorTable = table;
        tableTaken = true;
    }
}

TBitmapPtr TEGAGraphReader::GetTilesetBitmap(uint8_t kind) { return GetTilesetBitmap(kind, 1); }

TBitmapPtr TEGAGraphReader::GetTilesetBitmap(uint8_t kind, int tilesPerRow) {
    TileKindInfo tiles;
    if (!DescribeTileKind(kind, tiles) || tiles.count == 0) return nullptr;
    const int t = tiles.tileSize;
    // The wished row length is used only if it fills every row: 72 tiles at 8 to a row give 9
    // rows, while 72 at 16 fall back to one tile per row.
    const int perRow = tilesPerRow > 0 && tiles.count % tilesPerRow == 0 ? tilesPerRow : 1;
    auto strip = std::make_shared<TBitmap>();
    strip->Init(t * perRow, t * (tiles.count / perRow));
    // One table lookup for the whole set, not one per tile; every chunk is decoded before the
    // pixels are made, which keeps the table in the cache while it is used.
    const THuffDecodeTable* table = dict && !dict->isdummy ? &dict->DecodeTable() : nullptr;
    const bool keptValid = table && KeptDecodesValid();
    auto bytes = std::make_shared<TBytes>();
    std::vector<int64_t> ends;  // for a chunk per tile: where the bytes of each tile end
    if (tiles.oneChunk) {
        // The prefix is 0 because the chunk starts directly with tile data. A set that needs bytes
        // but whose chunk is not stored throws here.
        RequireExpandable(tiles.start, int64_t(tiles.count) * tiles.bytesPerTile, 0);
        AppendTileChunk(tiles.start, kind, table, keptValid, *bytes);
    } else {
        bytes->reserve(size_t(tiles.count) * size_t(std::max(tiles.bytesPerTile, 0)));
        ends.resize(size_t(tiles.count));
        for (int j = 0; j < tiles.count; ++j) {
            AppendTileChunk(tiles.start + j, kind, table, keptValid, *bytes);
            // A chunk without data appends nothing, so its end equals the one before it; the loop
            // below sees an empty range and leaves that slot undrawn.
            ends[size_t(j)] = int64_t(bytes->size());
        }
    }
    bool tableTaken = false;
    for (int j = 0; j < tiles.count; ++j) {
        if (tiles.oneChunk) {
            PutTile(*strip, j, tiles, bytes, int64_t(j) * tiles.bytesPerTile, int64_t(bytes->size()), tableTaken);
            continue;
        }
        const int64_t begin = j == 0 ? 0 : ends[size_t(j) - 1];
        if (begin < ends[size_t(j)]) PutTile(*strip, j, tiles, bytes, begin, ends[size_t(j)], tableTaken);
    }
    return strip;
}

// ---- Fonts

void TEGAGraphReader::AddNearestColour(uint32_t colour, std::vector<uint32_t>& colours, std::vector<uint8_t>& indices,
                                       std::vector<uint8_t>& masks) {
    auto one = std::make_shared<TPixmap>(1, 1, PixelFormat::RGBA8888);
    one->WritePixel(0, 0, colour);
    TMaskedBitmapPtr converted = PixmapToBitmap(one, palette);
    // The three lists grow together, so one position gives a colour, its index and its mask.
    colours.push_back(colour);
    indices.push_back(converted->fPixels[0]);
    masks.push_back(converted->fMaskPixels[0]);
}

// A glyph sheet holds a handful of colours: each distinct colour is converted once, by the
// general conversion, and its pixels take that answer.
TBitmapPtr TEGAGraphReader::GetFontBitmap(int i) {
    TPixmapPtr sheet = GetFont(i);
    if (!sheet) return nullptr;
    auto bitmap = std::make_shared<TMaskedBitmap>();
    bitmap->fWidth = sheet->Width();
    bitmap->fHeight = sheet->Height();
    bitmap->fColorTable = std::make_shared<TPalette>(palette);
    bitmap->fPixels.resize(size_t(std::max(bitmap->fWidth, 0)) * size_t(std::max(bitmap->fHeight, 0)));
    bitmap->fMaskPixels.resize(bitmap->fPixels.size());
    // Pixels are compared by their stored bytes, so a colour is read only where the bytes change.
    const size_t pixelBytes = size_t(sheet->BytesPerPixel());
    std::vector<uint32_t> colours;
    std::vector<uint8_t> indices, masks;
    const uint8_t* last = nullptr;
    size_t p = 0, known = 0;
    for (int y = 0; y < bitmap->fHeight; ++y) {
        const uint8_t* stored = sheet->PixelPtr(0, y);
        for (int x = 0; x < bitmap->fWidth; ++x, ++p, stored += pixelBytes) {
            // last and known carry over from row to row, so a run of equal pixels needs no new
            // lookup even across a row end.
            if (!last || !std::equal(stored, stored + pixelBytes, last)) {
                const uint32_t colour = sheet->ReadPixel(x, y);
                // For a new colour the search gives the old length of the list, which is the very
                // position AddNearestColour then fills, so known is right in both cases.
                known = size_t(std::find(colours.begin(), colours.end(), colour) - colours.begin());
                if (known == colours.size()) AddNearestColour(colour, colours, indices, masks);
                last = stored;
            }
            bitmap->fPixels[p] = indices[known];
            bitmap->fMaskPixels[p] = masks[known];
        }
    }
    return bitmap;
}

TPixmapPtr TEGAGraphReader::GetFont(int i) {
    if (i < 0 || i >= FontCount) return nullptr;
    // No table gives the expanded size of a font, so it goes into a stream that grows instead of
    // one with a fixed capacity.
    auto stream = DecodeNormalChunk(FontStart + i);
    TxGAFont font;
    font.LoadHeader(*stream);
    return font.GetFont();
}

// ---- Text test

uint8_t IsTextStream(const TUrl& source) {
    TStreamPtr stream = ReadStream(source);
    if (!stream) return 0;
    // Text means no byte below 32 apart from tab, line feed, carriage return and 26; bytes from
    // 128 up pass. An empty stream therefore counts as text, while one that cannot be opened does
    // not.
    uint8_t result = 1;
    uint8_t buffer[4096];
    while (result == 1) {
        // Kept because Read may run up to 4096 bytes ahead: with a block starting at 4096 and the
        // offending byte at index 10, the stream is set back to 4107.
        int64_t start = stream->Pos();
        int64_t n = stream->Read(buffer, sizeof buffer);
        if (n <= 0) break;
        auto bad = std::find_if(buffer, buffer + n, [](uint8_t c) {
            return c < 32 && c != 9 && c != 10 && c != 13 && c != 26;
        });
        if (bad != buffer + n) {
            result = 0;
            // Leave a passed stream just after the byte that ended the test.
            if (start >= 0) stream->Seek(start + (bad - buffer) + 1);
        }
    }
    stream->Close();
    return result;
}

}  // namespace tavok
