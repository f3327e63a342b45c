#include <algorithm>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "imagefiles/bmp_header.h"
#include "imagefiles/image_io.h"
#include "platform/message.h"
#include "platform/notices.h"

namespace tavok {

namespace {

const char kNotABitmap[] = "Not a bitmap!";
const char kWrongHeaderSize[] = "BMP ERROR: Wrong header size!";
const char kRLEDelta[] =
    "An error occured while reading RLE-compressed bitmap:\n\n"
    "The pixel position needs to be changed, but I don't know how!";

int BMPErrorCode = BMP_OK;

// Sets BMPErrorCode and answers false for a header this reader does not take.
bool Refuse(int code) {
    BMPErrorCode = code;
    return false;
}

bool IsRunLength(const TBMPHeader& h) {
    return (h.compression == kBMPCompressionRLE8 && h.bits == 8) || (h.compression == kBMPCompressionRLE4 && h.bits == 4);
}

bool ReadHeaders(TStream& s, int64_t start, TBMPHeader& h) {
    ReadBMPFileHeader(s, h);
    if (!IsKnownBMPHeaderSize(h.headerSize)) {
        Notices::Notify(kWrongHeaderSize, false);
        return Refuse(BMP_FAILED);
    }
    ReadBMPInfoHeader(s, start, h);
    // A damaged file of any depth: no other reader may take it for a picture either.
    if (h.planes != 1 || !BMPDataFollowsTable(h)) return Refuse(BMP_FAILED);
    if (h.bits != 1 && h.bits != 4 && h.bits != 8) return Refuse(BMP_UNSUPPORTED_BITS);
    // Any other compression of an indexed picture (bit fields, RLE of another depth, JPEG, PNG,
    // or a value no format defines) is nothing this file could be read as.
    if (h.compression != kBMPCompressionNone && !IsRunLength(h)) return Refuse(BMP_FAILED);
    return true;
}

// Colours used, or 2^bits when that is 0; a bitmap's colour table holds at most 256.
int ColourCount(const TBMPHeader& h) {
    if (h.headerSize == kBMPCoreHeaderSize || h.coloursUsed == 0) return 1 << h.bits;
    return static_cast<int>(std::min<uint32_t>(h.coloursUsed, 256));
}

// Refuses sizes no valid file holds, and uncompressed rows that do not fill the file's data:
// a width, height or depth other than the file's.
bool FitsFile(const TBMPHeader& h, int64_t dataBytes) {
    if (h.width <= 0 || h.height <= 0 || !FitsPixelLimit(h.width, h.height)) return false;
    if (h.compression == kBMPCompressionNone) return BMPRowsFillData(h, dataBytes);
    return FitsCompressedData(h.width * h.height, dataBytes);
}

TPalettePtr ReadColourTable(TStream& s, const TBMPHeader& h) {
    auto table = std::make_shared<TPalette>(ColourCount(h));
    uint8_t entry[4] = {};
    for (uint32_t& colour : *table) {
        s.ReadBytes(entry, h.PaletteEntrySize());
        colour = 0xFF000000u | uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }
    return table;
}

// The bitmap row that file row r fills.
int64_t TargetRow(const TBMPHeader& h, int64_t r) { return h.topDown ? r : h.height - 1 - r; }

// One row's pixels from its bytes, packed from the most significant bit down: a loop per depth.
void UnpackRow(const uint8_t* in, int bits, int64_t width, uint8_t* out) {
    int64_t x = 0;
    switch (bits) {
        case 8: std::copy_n(in, width, out); return;
        case 4:
            for (; x + 2 <= width; x += 2, ++in) {
                out[x] = *in >> 4;
                out[x + 1] = *in & 15;
            }
            if (x < width) out[x] = *in >> 4;
            return;
        default:
            for (; x + 8 <= width; x += 8, ++in)
                for (int bit = 0; bit < 8; ++bit) out[x + bit] = (*in >> (7 - bit)) & 1;
            for (int bit = 0; x < width; ++x, ++bit) out[x] = (*in >> (7 - bit)) & 1;
            return;
    }
}

void ReadUncompressedRows(TStream& s, const TBMPHeader& h, TBitmap& bitmap) {
    std::vector<uint8_t> row(static_cast<size_t>(BMPRowBytes(h.width, h.bits)));
    for (int64_t r = 0; r < h.height; ++r) {
        s.ReadBytes(row.data(), static_cast<int64_t>(row.size()));
        UnpackRow(row.data(), h.bits, h.width, &bitmap.fPixels[static_cast<size_t>(TargetRow(h, r) * h.width)]);
    }
}

// Decodes RLE8 or RLE4 items. A run ends at its row's last pixel: writers pad rows with pixels
// beyond the width (ImageMagick codes the row's padding bytes), and those are dropped.
class TRunLengthDecoder {
public:
    TRunLengthDecoder(TStream& s, const TBMPHeader& h, TBitmap& bitmap)
        : fStream(s), fHeader(h), fPixels(bitmap.fPixels), fFourBit(h.bits == 4) {}

    // False when the data asks for a position change, which this reader does not do.
    bool Decode() {
        for (int64_t r = 0; r < fHeader.height; ++r) {
            fRow = &fPixels[static_cast<size_t>(TargetRow(fHeader, r) * fHeader.width)];
            fColumn = 0;
            switch (DecodeRow()) {
                case RowEnd::Line: break;
                case RowEnd::Bitmap: return true;
                case RowEnd::Delta: return false;
            }
        }
        return true;
    }

private:
    enum class RowEnd { Line, Bitmap, Delta };

    RowEnd DecodeRow() {
        for (;;) {
            uint8_t count = fStream.ReadByte();
            uint8_t value = fStream.ReadByte();
            if (count > 0) {
                PutRun(count, value);
            } else if (value == 0) {
                return RowEnd::Line;
            } else if (value == 1) {
                return RowEnd::Bitmap;
            } else if (value == 2) {
                return RowEnd::Delta;
            } else {
                PutAbsolute(value);
            }
        }
    }

    void Put(uint8_t value) {
        if (fColumn < fHeader.width) fRow[fColumn++] = value;
    }

    void PutRun(int count, uint8_t value) {
        for (int i = 0; i < count; ++i) Put(fFourBit ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
    }

    void PutAbsolute(int count) {
        const int bytes = fFourBit ? (count + 1) / 2 : count;
        uint8_t data[256];
        fStream.ReadBytes(data, bytes);
        for (int i = 0; i < count; ++i) Put(fFourBit ? (i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 15) : data[i]);
        if (bytes % 2 != 0) fStream.SkipBytes(1);
    }

    TStream& fStream;
    const TBMPHeader& fHeader;
    std::vector<uint8_t>& fPixels;
    bool fFourBit;
    uint8_t* fRow = nullptr;
    int64_t fColumn = 0;
};

// Run-length data ends with its last row, or with an end of bitmap after it, and the few bytes
// some writers pad the file with: more means rows the header does not count.
bool OnlyTheEndIsLeft(TStream& s) {
    constexpr int64_t kPadding = 4;
    int64_t left = BytesLeft(s);
    if (left >= 2 && s.ReadByte() == 0 && s.ReadByte() == 1) left -= 2;
    return left < kPadding;
}

bool IndicesWithinTable(const TBitmap& bitmap) { return HighestValue(bitmap.fPixels) < bitmap.fColorTable->size(); }

TBitmapPtr Failed() {
    Refuse(BMP_FAILED);
    return nullptr;
}

// False when the file is damaged (after a notice for a position change, which is not read).
bool ReadPixels(TStream& s, const TBMPHeader& h, TBitmap& bitmap) {
    if (h.compression == kBMPCompressionNone) {
        ReadUncompressedRows(s, h, bitmap);
        return true;
    }
    if (!TRunLengthDecoder(s, h, bitmap).Decode()) {
        Notices::Notify(kRLEDelta, true);
        return false;
    }
    return OnlyTheEndIsLeft(s);
}

TBitmapPtr ReadBMP(TStream& s) {
    const int64_t start = s.Pos();
    if (BytesLeft(s, 2) < 2 || s.ReadString(2) != "BM") {
        Refuse(BMP_FAILED);
        throw Message(kNotABitmap);
    }
    TBMPHeader h;
    if (!ReadHeaders(s, start, h)) return nullptr;
    const int64_t dataBytes = std::max<int64_t>(s.Size() - (start + h.dataOffset), 0);
    if (!FitsFile(h, dataBytes)) return Failed();
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->fWidth = static_cast<int>(h.width);
    bitmap->fHeight = static_cast<int>(h.height);
    bitmap->fPixels.assign(static_cast<size_t>(h.width * h.height), 0);
    bitmap->fColorTable = ReadColourTable(s, h);
    s.Seek(start + h.dataOffset);
    if (!ReadPixels(s, h, *bitmap) || !IndicesWithinTable(*bitmap)) return Failed();
    return bitmap;
}

}  // namespace

TBitmapPtr LoadBMP(const TUrl& url) {
    BMPErrorCode = BMP_OK;
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) {
        Refuse(BMP_FAILED);
        return nullptr;
    }
    TBitmapPtr bitmap = ReadBMP(*stream);
    stream->Close();
    return bitmap;
}

bool IsBMP(const TUrl& url) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return false;
    bool result = false;
    try {
        if (stream->ReadString(2) == "BM") {
            stream->SkipBytes(4);
            int32_t reserved = stream->ReadInt();
            int64_t dataOffset = static_cast<uint32_t>(stream->ReadInt());
            int32_t headerSize = stream->ReadInt();
            result = reserved == 0 && dataOffset < stream->Size() && IsKnownBMPHeaderSize(headerSize);
        }
    } catch (const TStreamException&) {
        result = false;
    }
    stream->Close();
    return result;
}

int BMPLastError() { return BMPErrorCode; }

TBitmapPtr TBmpLoader::LoadBitmap(TStream& stream) {
    TBitmapPtr bitmap = ReadRecognisedFile(TImageDamage::Refuse, [&] { return LoadBMP(TUrl(stream)); });
    // The other refusal, an unsupported depth, leaves the file to the pixmap loaders.
    if (!bitmap && BMPLastError() == BMP_FAILED) throw TDamagedImage("a damaged BMP file");
    return bitmap;
}

}  // namespace tavok
