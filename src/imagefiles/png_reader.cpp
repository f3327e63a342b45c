/*
 * Decodes PNG files into bitmaps of one byte per pixel. The reader walks the chunks in file order:
 * the header creates the bitmap, palette and transparency chunks fill its colour table, and the
 * first run of IDAT chunks is joined, inflated, unfiltered row by row and unpacked into pixels.
 * Because that run ends only when a different chunk has been read, this chunk is held back for the
 * main loop. Departures from the format go through one damage report, whose mode decides whether
 * reading goes on; some leave no picture in either mode.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include <zlib.h>

#include "imagefiles/image_io.h"
#include "imagefiles/png_file.h"

namespace tavok {

namespace {

constexpr uint32_t kIHDR = PNGChunkType("IHDR");
constexpr uint32_t kPLTE = PNGChunkType("PLTE");
constexpr uint32_t kTRNS = PNGChunkType("tRNS");
constexpr uint32_t kIDAT = PNGChunkType("IDAT");
constexpr uint32_t kIEND = PNGChunkType("IEND");

constexpr int kIHDRSize = 13;
constexpr uint8_t kColourGrey = 0;
constexpr uint8_t kColourIndexed = 3;
constexpr uint8_t kInterlaceNone = 0;
constexpr uint8_t kInterlaceAdam7 = 1;
constexpr uint8_t kLastFilterType = 4;  // Paeth

struct TChunk {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// The caller makes sure that at + 3 is inside the vector; ReadHeader does so by checking the
// header's size first.
uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}


// A reduced image of every dx-th column from x0 and every dy-th row from y0.
struct TPass {
    int x0, y0, dx, dy;
};

constexpr TPass kWholeImage = {0, 0, 1, 1};
// In the order in which the file stores them. Together the seven passes cover each pixel of an 8 x
// 8 block exactly once.
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Rounds up, since a step that is only begun still holds a pixel: size 5, start 4, step 8 gives (5
// - 4 + 7) / 8 = 1. A size of 4 does not reach that start and gives 0.
int64_t PassCount(int64_t size, int start, int step) { return size > start ? (size - start + step - 1) / step : 0; }

// What the image data inflated to: how many bytes, and whether the zlib stream ended with the
// right checksum.
struct TInflation {
    int64_t produced = 0;
    bool ended = false;
};

// Inflates into out; the bytes the data does not give stay 0. What the stream gives beyond out
// is inflated only to find the stream's end, and at most as much again as out holds.
TInflation Inflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    constexpr size_t kBlock = 65536;
    TInflation result;
    z_stream z{};
    // zlib counts its input in a uInt, so longer data is not started at all and counts as nothing
    // produced and not ended.
    if (data.size() > std::numeric_limits<uInt>::max() || inflateInit(&z) != Z_OK) return result;
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    const int64_t wanted = static_cast<int64_t>(out.size());
    std::vector<uint8_t> beyond;
    int rc = Z_OK;
    // Leaves on the end of the stream, on an error, or when the input is used up: inflate then
    // makes no progress and returns Z_BUF_ERROR.
    while (rc == Z_OK) {
        if (result.produced < wanted) {
            z.next_out = out.data() + result.produced;
            z.avail_out = static_cast<uInt>(wanted - result.produced);
        } else {
            // Bounds the work on a stream that goes on far beyond the image. rc is still Z_OK at
            // this point, so the stream counts as not ended.
            if (result.produced - wanted > wanted) break;
            beyond.resize(kBlock);
            z.next_out = beyond.data();
            z.avail_out = static_cast<uInt>(kBlock);
        }
        const uInt room = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        // Bytes that went to the spare block count too, so produced may exceed out.size().
        result.produced += room - z.avail_out;
    }
    result.ended = rc == Z_STREAM_END;
    inflateEnd(&z);
    return result;
}

class TPNGReader {
public:
    TPNGReader(TStream& stream, TImageDamage damage) : fStream(stream), fDamage(damage) {}

    // Null for a file of a kind this reader does not take; a damaged file goes through
    // ReportDamage, and gives null or what was read.
    TBitmapPtr Read() {
        bool ended = false;
        // The held-back chunk may be the last in the file, so the end of the stream alone must not
        // stop the loop.
        while (!ended && (fPending || !fStream.Eof())) {
            TChunk chunk = NextChunk();
            if (chunk.type == kIEND) {
                ended = true;
            } else if (!(chunk.type == kIDAT && !fImageRead ? ReadImageData(chunk) : ReadOtherChunk(chunk))) {
                return nullptr;
            }
        }
        if (!fBitmap) return nullptr;
        if (!fImageRead) ReportDamage(fDamage, "the file has no image data");
        if (!ended) ReportDamage(fDamage, "the file has no IEND chunk");
        return fBitmap;
    }

private:
    TChunk NextChunk() {
        if (!fPending) return ReadChunk();
        TChunk chunk = std::move(*fPending);
        fPending.reset();
        return chunk;
    }

    TChunk ReadChunk() {
        TChunk chunk;
        // Unsigned first, then 64 bits wide: a length with the top bit set stays positive, and
        // adding 4 for the CRC cannot overflow.
        const int64_t length = static_cast<uint32_t>(fStream.ReadIntBE());
        chunk.type = static_cast<uint32_t>(fStream.ReadIntBE());
        // The data and the CRC must be there; a file that ends inside a chunk is a failed read.
        if (length + 4 > BytesLeft(fStream)) throw TStreamReadException();
        // Comes after the check against the bytes left, so a false length cannot allocate more
        // than the file holds.
        chunk.data.resize(static_cast<size_t>(length));
        fStream.ReadBytes(chunk.data.data(), length);
        if (static_cast<uint32_t>(fStream.ReadIntBE()) != PNGChunkCRC(chunk.type, chunk.data.data(), chunk.data.size()))
            ReportDamage(fDamage, "the CRC of a " + PNGChunkTypeText(chunk.type) + " chunk is wrong");
        return chunk;
    }

    // Handles every chunk but the first run of IDATs; false when the file is not readable.
    bool ReadOtherChunk(const TChunk& chunk) {
        if (chunk.type == kIHDR) return ReadHeader(chunk.data);
        if (chunk.type != kPLTE && chunk.type != kTRNS) return true;
        if (!fBitmap) return Unreadable("a PLTE or tRNS chunk comes before the header");
        if (chunk.type == kPLTE) ReadPalette(chunk.data); else ReadTransparency(chunk.data);
        return true;
    }

    // A damaged file that gives no picture even when damage is kept.
    bool Unreadable(const std::string& what) {
        ReportDamage(fDamage, what);
        return false;
    }

    // False for a colour type or depth this reader does not take, and for a damaged header.
    bool ReadHeader(const std::vector<uint8_t>& data) {
        fBitmap = nullptr;
        // The fixed offsets below reach up to byte 12, so nothing may be read from a shorter
        // header.
        if (data.size() < kIHDRSize) return Unreadable("the header is too short");
        fWidth = BigEndianAt(data, 0);
        fHeight = BigEndianAt(data, 4);
        fDepth = data[8];
        fColourType = data[9];
        fInterlace = data[12];
        // A plain false, without a damage report: the file may be sound, just of a kind not
        // handled here.
        if (fColourType != kColourIndexed && fColourType != kColourGrey) return false;
        if (fDepth != 1 && fDepth != 2 && fDepth != 4 && fDepth != 8) return false;
        // The order matters. Sides can be close to 2^32, and the products in ScanlineBytes stay
        // within 64 bits only once the pixel limit has been passed. The last test then bounds the
        // memory by what the rest of the file could inflate to.
        if (fWidth == 0 || fHeight == 0 || !FitsPixelLimit(fWidth, fHeight) ||
            ScanlineBytes() > kMaxInflateRatio * BytesLeft(fStream))
            return Unreadable("the image is larger than the file could hold");
        fBitmap = std::make_shared<TBitmap>();
        fBitmap->Init(static_cast<int>(fWidth), static_cast<int>(fHeight));
        if (fColourType == kColourGrey) SetGreyLevels(*fBitmap->fColorTable);
        return true;
    }

    // The 2^depth grey levels of the samples, from black to white, so that the picture shows and
    // converts as the grey it is; the other entries stay 0.
    void SetGreyLevels(TPalette& table) const {
        const uint32_t levels = 1u << fDepth;
        for (uint32_t i = 0; i < levels; ++i) {
            // Spreads the samples over 0 to 255: depth 2 has 4 levels and gives 0, 85, 170 and
            // 255. The depth is at least 1, so the divisor is never 0.
            const uint32_t grey = i * 255 / (levels - 1);
            table[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }

    void ReadPalette(const std::vector<uint8_t>& data) {
        // Bytes left over after the last full triple are ignored, as is everything beyond 256
        // entries.
        const size_t entries = std::min<size_t>(data.size() / 3, 256);
        auto table = std::make_shared<TPalette>(entries);
        for (size_t i = 0; i < entries; ++i)
            (*table)[i] = 0xFF000000u | uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
        // The new table is exactly as long as the PLTE, which is what lets IndicesWithinTable find
        // indices beyond it. It also replaces the alphas of the old table, so a tRNS has to come
        // after the PLTE to count.
        fBitmap->fColorTable = table;
        fHasPalette = true;
    }

    void ReadTransparency(const std::vector<uint8_t>& data) {
        TPalette& table = *fBitmap->fColorTable;
        // Entries beyond the chunk's data keep the alpha they had, which is opaque after
        // ReadPalette.
        for (size_t i = 0; i < data.size() && i < table.size(); ++i)
            table[i] = (table[i] & 0x00FFFFFF) | uint32_t(data[i]) << 24;
    }

    // Gathers this IDAT and the ones right after it, then decodes the image.
    // Takes the first chunk's data over.
    bool ReadImageData(TChunk& first) {
        if (!fBitmap) return Unreadable("image data comes before the header");
        if (fColourType == kColourIndexed && !fHasPalette) ReportDamage(fDamage, "a palette picture without PLTE");
        std::vector<uint8_t> data = std::move(first.data);
        while (!fStream.Eof()) {
            TChunk chunk = ReadChunk();
            if (chunk.type != kIDAT) {
                // The stream has already moved past this chunk, so it would be lost if Read did
                // not get it from here.
                fPending = std::move(chunk);
                break;
            }
            data.insert(data.end(), chunk.data.begin(), chunk.data.end());
        }
        fImageRead = true;
        // Zeros matter here: a row the data never reaches has filter type 0 and samples 0, so it
        // decodes to pixels of 0.
        std::vector<uint8_t> scanlines(static_cast<size_t>(ScanlineBytes()), 0);
        const TInflation inflation = Inflate(data, scanlines);
        // Both conditions are needed: a stream can end properly and still be too short, or fill
        // every row and then fail its checksum.
        const bool inflated = inflation.produced >= static_cast<int64_t>(scanlines.size()) && inflation.ended;
        if (!inflated) ReportDamage(fDamage, "the image data breaks off, or its zlib stream does not end or fails its checksum");
        if (!Decode(scanlines)) ReportDamage(fDamage, "an unknown interlace method");
        if (!IndicesWithinTable()) ReportDamage(fDamage, "a pixel index lies beyond the PLTE");
        return true;
    }

    bool IndicesWithinTable() const {
        // Grey samples were given one table entry for each possible value, so they need no check.
        if (fColourType != kColourIndexed) return true;
        return HighestValue(fBitmap->fPixels) < fBitmap->fColorTable->size();
    }

    // Rows start on a byte boundary: 5 columns of 4 bits are 20 bits and take 3 bytes.
    int64_t RowBytes(int64_t columns) const { return (columns * fDepth + 7) / 8; }

    int64_t PassBytes(const TPass& pass) const {
        const int64_t columns = PassCount(fWidth, pass.x0, pass.dx), rows = PassCount(fHeight, pass.y0, pass.dy);
        // Each row has one filter byte in front. A pass without columns has no rows in the file
        // either, so even its filter bytes must not be counted.
        return columns == 0 ? 0 : rows * (1 + RowBytes(columns));
    }

    // Has to agree with the way Decode walks the buffer. At 8 bits, an 8 x 8 image takes 8 * 9 =
    // 72 bytes plain, but 2 + 2 + 3 + 6 + 10 + 20 + 36 = 79 with Adam7. An unknown method is
    // counted as plain.
    int64_t ScanlineBytes() const {
        if (fInterlace != kInterlaceAdam7) return PassBytes(kWholeImage);
        int64_t total = 0;
        for (const TPass& pass : kAdam7) total += PassBytes(pass);
        return total;
    }

    // False for an interlace method this reader does not know, which leaves every pixel 0.
    bool Decode(std::vector<uint8_t>& scanlines) {
        if (fInterlace == kInterlaceNone) {
            DecodePass(kWholeImage, scanlines.data());
        } else if (fInterlace == kInterlaceAdam7) {
            uint8_t* at = scanlines.data();
            for (const TPass& pass : kAdam7) {
                DecodePass(pass, at);
                at += PassBytes(pass);
            }
        } else {
            return false;
        }
        return true;
    }

    void DecodePass(const TPass& pass, uint8_t* data) {
        const int64_t columns = PassCount(fWidth, pass.x0, pass.dx), rows = PassCount(fHeight, pass.y0, pass.dy);
        if (columns == 0 || rows == 0) return;
        const int64_t rowBytes = RowBytes(columns);
        // Starts as null for each pass, because the filters of a pass's first row see zeros above
        // it and not the last row of the pass before.
        const uint8_t* previous = nullptr;
        for (int64_t r = 0; r < rows; ++r) {
            uint8_t* row = data + r * (1 + rowBytes);
            if (row[0] > kLastFilterType) ReportDamage(fDamage, "a row has an unknown filter type");
            Unfilter(row[0], row + 1, previous, rowBytes);
            StorePixels(row + 1, columns, (pass.y0 + r * pass.dy) * int64_t(fWidth), pass);
            // Points at bytes already unfiltered, which is what the next row's filter refers to.
            previous = row + 1;
        }
    }

    // Works in place from left to right, so row[i - 1] already has its final value. With at most 8
    // bits per pixel, the left neighbour in the filter's sense is simply the byte before.
    static void Unfilter(uint8_t filterType, uint8_t* row, const uint8_t* previous, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            const uint8_t left = i > 0 ? row[i - 1] : 0;
            const uint8_t up = previous ? previous[i] : 0;
            const uint8_t upperLeft = previous && i > 0 ? previous[i - 1] : 0;
            // The sum wraps modulo 256, as PNG filters require: 200 + 100 gives 44.
            row[i] = static_cast<uint8_t>(row[i] + PNGFilterPredict(filterType, left, up, upperLeft));
        }
    }

    void StorePixels(const uint8_t* row, int64_t columns, int64_t rowStart, const TPass& pass) {
        const int mask = (1 << fDepth) - 1;
        for (int64_t j = 0; j < columns; ++j) {
            const int64_t bit = j * fDepth;
            // The leftmost pixel sits in the highest bits. At depth 2, pixel 1 starts at bit 2 and
            // is shifted right by 8 - 2 - 2 = 4.
            const int value = (row[bit / 8] >> (8 - fDepth - bit % 8)) & mask;
            // With a width of 8 and the pass {2, 0, 4, 4}, row 1 starts at 4 * 8 = 32 and its
            // pixel 1 lands at 32 + 2 + 4 = 38. The sample is stored unscaled, as an index into
            // the colour table.
            fBitmap->fPixels[static_cast<size_t>(rowStart + pass.x0 + j * pass.dx)] = static_cast<uint8_t>(value);
        }
    }

    TStream& fStream;
    const TImageDamage fDamage;
    std::optional<TChunk> fPending;  // read after the IDATs, not handled yet
    TBitmapPtr fBitmap;
    int64_t fWidth = 0, fHeight = 0;
    int fDepth = 8;
    uint8_t fColourType = kColourGrey;
    uint8_t fInterlace = kInterlaceNone;
    bool fHasPalette = false;
    bool fImageRead = false;
};

}  // namespace

std::string PNGChunkTypeText(uint32_t type) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(type >> (24 - 8 * i));
    return text;
}

// Moves the stream past the signature. A failed read throws from here; IsPNG turns that into
// false, and LoadPNG checks the length beforehand.
bool IsPNGStream(TStream* stream) {
    if (!stream) return false;
    uint8_t bytes[8];
    stream->ReadBytes(bytes, 8);
    return std::equal(PNGSignature.begin(), PNGSignature.end(), bytes);
}

bool IsPNG(const TUrl& url) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return false;
    bool result = false;
    try {
        result = IsPNGStream(stream.get());
    } catch (const TStreamException&) {
        result = false;
    }
    stream->Close();
    return result;
}

uint8_t PNGFilterPredict(uint8_t filterType, uint8_t left, uint8_t up, uint8_t upperLeft) {
    switch (filterType) {
        case 1: return left;
        case 2: return up;
        // The sum is an int and does not wrap: 200 and 100 give 150.
        case 3: return static_cast<uint8_t>((left + up) >> 1);
        case 4: {
            // Takes the neighbour closest to left + up - upperLeft, with ties going to left, then
            // up. For 10, 20 and 15 the estimate is 15, the distances are 5, 5 and 0, and
            // upperLeft wins.
            const int p = left + up - upperLeft;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
            if (pa <= pb && pa <= pc) return left;
            return pb <= pc ? up : upperLeft;
        }
        default: return 0;
    }
}

TBitmapPtr LoadPNG(const TUrl& url, TImageDamage damage) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return nullptr;
    TBitmapPtr bitmap;
    // The length test comes first so that a file shorter than the signature gives null instead of
    // a failed read. After the match the stream stands at the first chunk, where the reader
    // expects it.
    if (BytesLeft(*stream, PNGSignature.size()) >= int64_t(PNGSignature.size()) && IsPNGStream(stream.get()))
        bitmap = ReadRecognisedFile(damage, [&] { return TPNGReader(*stream, damage).Read(); });
    stream->Close();
    return bitmap;
}

TBitmapPtr TPngLoader::LoadBitmap(TStream& stream) { return LoadPNG(TUrl(stream), TImageDamage::Refuse); }

}  // namespace tavok
