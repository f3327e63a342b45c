#include <algorithm>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "imagefiles/image_io.h"
#include "platform/write_target.h"

namespace tavok {

namespace {

constexpr int64_t kHeadersSize = 54;

int64_t CountColours(const TBitmap& bitmap, int bits) {
    return std::min<int64_t>(int64_t(1) << bits, static_cast<int64_t>(bitmap.fColorTable ? bitmap.fColorTable->size() : 0));
}

bool HasPixelFrom(const TBitmap& bitmap, int64_t value) {
    return std::any_of(bitmap.fPixels.begin(), bitmap.fPixels.end(), [value](uint8_t p) { return p >= value; });
}

// The table's colours of the depth, and black ones up to the highest value written (readers
// refuse a pixel beyond the table); at least one, since a count of 0 would tell readers that
// a full table of 2^bits entries follows.
int64_t WrittenColours(const TBitmap& bitmap, int bits) {
    const int mask = (1 << bits) - 1;
    int highest = 0;
    for (uint8_t p : bitmap.fPixels) highest = std::max(highest, p & mask);
    return std::max<int64_t>(CountColours(bitmap, bits), highest + 1);
}

int64_t RowBytes(int width, int bits) { return (int64_t(std::max(width, 0)) * bits + 31) / 32 * 4; }

// One row packed from the most significant bit down, padded with zeros to 4 bytes.
std::vector<uint8_t> PackRow(const TBitmap& bitmap, int y, int bits) {
    std::vector<uint8_t> row(static_cast<size_t>(RowBytes(bitmap.fWidth, bits)), 0);
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int x = 0; x < bitmap.fWidth; ++x) {
        int shift = 8 - bits * (1 + x % perByte);
        row[static_cast<size_t>(x / perByte)] |= static_cast<uint8_t>((bitmap.At(x, y) & mask) << shift);
    }
    return row;
}

void WriteHeaders(TStream& s, const TBitmap& bitmap, int bits, int64_t colours, bool topDown) {
    const int64_t fileSize = kHeadersSize + 4 * colours + RowBytes(bitmap.fWidth, bits) * std::max(bitmap.fHeight, 0);
    s.WriteString("BM");
    s.WriteInt(static_cast<int32_t>(fileSize));
    s.WriteInt(0);
    s.WriteInt(static_cast<int32_t>(kHeadersSize + 4 * colours));
    s.WriteInt(40);
    s.WriteInt(bitmap.fWidth);
    s.WriteInt(topDown ? -bitmap.fHeight : bitmap.fHeight);
    s.WriteShort(1);
    s.WriteShort(bits);
    for (int i = 0; i < 4; ++i) s.WriteInt(0);  // compression, image size, resolutions
    s.WriteInt(static_cast<int32_t>(colours));
    s.WriteInt(0);
}

void WriteColourTable(TStream& s, const TBitmap& bitmap, int64_t colours) {
    for (int64_t i = 0; i < colours; ++i) s.WriteInt(static_cast<int32_t>(bitmap.ColorOf(static_cast<int>(i)) & 0x00FFFFFF));
}

}  // namespace

void SaveBMP(const TBitmapPtr& bitmap, const TUrl& url, int bits, bool widenIfNeeded, bool topDown) {
    if (!bitmap) return;
    if (bits != 1 && bits != 4 && bits != 8) {
        bits = 1;
        widenIfNeeded = true;
    }
    if (widenIfNeeded && bits < 8 && HasPixelFrom(*bitmap, CountColours(*bitmap, bits))) bits = 8;
    const int64_t colours = WrittenColours(*bitmap, bits);

    TStreamPtr stream = OpenWriteTarget(url);
    WriteHeaders(*stream, *bitmap, bits, colours, topDown);
    WriteColourTable(*stream, *bitmap, colours);
    for (int r = 0; r < bitmap->fHeight; ++r) {
        const std::vector<uint8_t> row = PackRow(*bitmap, topDown ? r : bitmap->fHeight - 1 - r, bits);
        stream->WriteBytes(row.data(), static_cast<int64_t>(row.size()));
    }
    CloseWriteTarget(*stream);
}

}  // namespace tavok
