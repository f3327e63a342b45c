#include <algorithm>
#include <cstdlib>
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

struct TChunkHeader {
    int64_t length = 0;
    uint32_t type = 0;
};

// A reduced image of every dx-th column from x0 and every dy-th row from y0.
struct TPass {
    int x0, y0, dx, dy;
};

constexpr TPass kWholeImage = {0, 0, 1, 1};
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

int64_t PassCount(int64_t size, int start, int step) { return size > start ? (size - start + step - 1) / step : 0; }

class TPNGReader {
public:
    TPNGReader(TStream& stream, TPartialImage partial)
        : fStream(stream), fRefusePartial(partial == TPartialImage::Refuse) {}

    TBitmapPtr Read() {
        while (fPending || !fStream.Eof()) {
            const TChunkHeader chunk = NextChunk();
            if (chunk.type == kIEND) break;
            const bool readable = chunk.type == kIDAT && !fImageRead ? ReadImageData(chunk) : ReadChunk(chunk);
            if (!readable) return nullptr;
        }
        if (fRefusePartial && !fImageWhole) return nullptr;
        return fBitmap;
    }

private:
    TChunkHeader NextChunk() {
        if (!fPending) return ReadChunkHeader();
        TChunkHeader chunk = *fPending;
        fPending.reset();
        return chunk;
    }

    TChunkHeader ReadChunkHeader() {
        TChunkHeader chunk;
        chunk.length = static_cast<uint32_t>(fStream.ReadIntBE());
        chunk.type = static_cast<uint32_t>(fStream.ReadIntBE());
        // The data and the CRC must be there; a file that ends inside a chunk is a failed read.
        if (chunk.length + 4 > BytesLeft(fStream)) throw TStreamReadException();
        return chunk;
    }

    // Handles every chunk but the first run of IDATs; false when the file is not readable.
    bool ReadChunk(const TChunkHeader& chunk) {
        if (chunk.type == kIHDR) {
            if (!ReadHeader(chunk)) return false;
        } else if (chunk.type == kPLTE || chunk.type == kTRNS) {
            if (!fBitmap) return false;
            if (chunk.type == kPLTE) ReadPalette(chunk); else ReadTransparency(chunk);
        } else {
            fStream.SkipBytes(chunk.length);
        }
        fStream.SkipBytes(4);  // CRC
        return true;
    }

    bool ReadHeader(const TChunkHeader& chunk) {
        if (chunk.length < kIHDRSize) return false;
        fWidth = static_cast<uint32_t>(fStream.ReadIntBE());
        fHeight = static_cast<uint32_t>(fStream.ReadIntBE());
        fDepth = fStream.ReadByte();
        const uint8_t colourType = fStream.ReadByte();
        fStream.SkipBytes(2);  // compression and filter method
        fInterlace = fStream.ReadByte();
        fStream.SkipBytes(chunk.length - kIHDRSize);
        fBitmap = nullptr;
        fImageWhole = false;
        if (colourType != kColourIndexed && colourType != kColourGrey) return true;
        if (fDepth != 1 && fDepth != 2 && fDepth != 4 && fDepth != 8) return false;
        if (fWidth == 0 || fHeight == 0 || !FitsPixelLimit(fWidth, fHeight)) return false;
        if (ScanlineBytes() > kMaxInflateRatio * BytesLeft(fStream)) return false;
        fBitmap = std::make_shared<TBitmap>();
        fBitmap->Init(static_cast<int>(fWidth), static_cast<int>(fHeight));
        if (colourType == kColourGrey) SetGreyLevels(*fBitmap->fColorTable);
        return true;
    }

    // The 2^depth grey levels of the samples, from black to white, so that the picture shows and
    // converts as the grey it is; the other entries stay 0.
    void SetGreyLevels(TPalette& table) const {
        const uint32_t levels = 1u << fDepth;
        for (uint32_t i = 0; i < levels; ++i) {
            const uint32_t grey = i * 255 / (levels - 1);
            table[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }

    void ReadPalette(const TChunkHeader& chunk) {
        const int64_t entries = std::min<int64_t>(chunk.length / 3, 256);
        auto table = std::make_shared<TPalette>(static_cast<size_t>(entries));
        uint8_t rgb[3];
        for (uint32_t& colour : *table) {
            fStream.ReadBytes(rgb, 3);
            colour = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        }
        fStream.SkipBytes(chunk.length - 3 * entries);
        fBitmap->fColorTable = table;
    }

    void ReadTransparency(const TChunkHeader& chunk) {
        TPalette& table = *fBitmap->fColorTable;
        for (int64_t i = 0; i < chunk.length; ++i) {
            const uint32_t alpha = fStream.ReadByte();
            if (i < static_cast<int64_t>(table.size())) table[i] = (table[i] & 0x00FFFFFF) | alpha << 24;
        }
    }

    // Gathers this IDAT and the ones right after it, then decodes the image.
    bool ReadImageData(TChunkHeader chunk) {
        if (!fBitmap) return false;
        std::vector<uint8_t> data;
        for (;;) {
            const size_t at = data.size();
            data.resize(at + static_cast<size_t>(chunk.length));
            fStream.ReadBytes(data.data() + at, chunk.length);
            fStream.SkipBytes(4);  // CRC
            if (fStream.Eof()) break;
            chunk = ReadChunkHeader();
            if (chunk.type != kIDAT) {
                fPending = chunk;
                break;
            }
        }
        std::vector<uint8_t> scanlines(static_cast<size_t>(ScanlineBytes()), 0);
        const bool inflated = Inflate(data, scanlines);
        fImageWhole = Decode(scanlines) && inflated;
        fImageRead = true;
        return fImageWhole || !fRefusePartial;
    }

    int64_t RowBytes(int64_t columns) const { return (columns * fDepth + 7) / 8; }

    int64_t PassBytes(const TPass& pass) const {
        const int64_t columns = PassCount(fWidth, pass.x0, pass.dx), rows = PassCount(fHeight, pass.y0, pass.dy);
        return columns == 0 ? 0 : rows * (1 + RowBytes(columns));
    }

    int64_t ScanlineBytes() const {
        if (fInterlace != kInterlaceAdam7) return PassBytes(kWholeImage);
        int64_t total = 0;
        for (const TPass& pass : kAdam7) total += PassBytes(pass);
        return total;
    }

    // False when the data gives fewer bytes than out holds; the bytes it does not give stay 0.
    // Data beyond the scanlines is not looked at.
    static bool Inflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
        uLongf outLength = static_cast<uLongf>(out.size());
        uncompress(out.data(), &outLength, data.data(), static_cast<uLong>(data.size()));
        return outLength == out.size();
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
        const uint8_t* previous = nullptr;
        for (int64_t r = 0; r < rows; ++r) {
            uint8_t* row = data + r * (1 + rowBytes);
            Unfilter(row[0], row + 1, previous, rowBytes);
            StorePixels(row + 1, columns, (pass.y0 + r * pass.dy) * int64_t(fWidth), pass);
            previous = row + 1;
        }
    }

    static void Unfilter(uint8_t filterType, uint8_t* row, const uint8_t* previous, int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            const uint8_t left = i > 0 ? row[i - 1] : 0;
            const uint8_t up = previous ? previous[i] : 0;
            const uint8_t upperLeft = previous && i > 0 ? previous[i - 1] : 0;
            row[i] = static_cast<uint8_t>(row[i] + PNGFilterPredict(filterType, left, up, upperLeft));
        }
    }

    void StorePixels(const uint8_t* row, int64_t columns, int64_t rowStart, const TPass& pass) {
        const int mask = (1 << fDepth) - 1;
        for (int64_t j = 0; j < columns; ++j) {
            const int64_t bit = j * fDepth;
            const int value = (row[bit / 8] >> (8 - fDepth - bit % 8)) & mask;
            fBitmap->fPixels[static_cast<size_t>(rowStart + pass.x0 + j * pass.dx)] = static_cast<uint8_t>(value);
        }
    }

    TStream& fStream;
    const bool fRefusePartial;
    std::optional<TChunkHeader> fPending;  // read after the IDATs, not handled yet
    TBitmapPtr fBitmap;
    int64_t fWidth = 0, fHeight = 0;
    int fDepth = 8;
    uint8_t fInterlace = kInterlaceNone;
    bool fImageRead = false;
    bool fImageWhole = false;  // every scanline inflated and decoded
};

}  // namespace

std::string PNGChunkTypeText(uint32_t type) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(type >> (24 - 8 * i));
    return text;
}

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
        case 3: return static_cast<uint8_t>((left + up) >> 1);
        case 4: {
            const int p = left + up - upperLeft;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
            if (pa <= pb && pa <= pc) return left;
            return pb <= pc ? up : upperLeft;
        }
        default: return 0;
    }
}

TBitmapPtr LoadPNG(const TUrl& url, TPartialImage partial) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return nullptr;
    TBitmapPtr bitmap;
    if (IsPNGStream(stream.get())) bitmap = TPNGReader(*stream, partial).Read();
    stream->Close();
    return bitmap;
}

TBitmapPtr TPngLoader::LoadBitmap(TStream& stream) { return LoadPNG(TUrl(stream), TPartialImage::Refuse); }

void InitPNGFile() {
    static bool done = false;
    if (done) return;
    done = true;
    InitBitmapFile();
    AddBitmapLoader(std::make_shared<TPngLoader>());
}

}  // namespace tavok
