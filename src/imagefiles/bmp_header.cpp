/*
 * Fills a TBMPHeader from a stream that is read forward in file order. ReadBMPFileHeader starts
 * right after the two signature bytes; the caller then checks the size it found with
 * IsKnownBMPHeaderSize before ReadBMPInfoHeader uses it to choose between the 12-byte and the
 * longer layout. Dimensions, depth and offsets are stored without being judged, which is the
 * callers' task.
 */
#include "imagefiles/bmp_header.h"

namespace tavok {

namespace {

constexpr int32_t kOS2HeaderSize = 64;
constexpr int32_t kHeaderWithAlphaMask = 56;

void ReadCoreHeader(TStream& s, TBMPHeader& h) {
    h.width = s.ReadShort();
    h.height = s.ReadShort();
    h.planes = s.ReadShort();
    h.bits = s.ReadShort();
}

void ReadMasks(TStream& s, TBMPHeader& h, bool withAlpha) {
    h.redMask = static_cast<uint32_t>(s.ReadInt());
    h.greenMask = static_cast<uint32_t>(s.ReadInt());
    h.blueMask = static_cast<uint32_t>(s.ReadInt());
    if (withAlpha) h.alphaMask = static_cast<uint32_t>(s.ReadInt());
}

void ReadInfoHeader(TStream& s, TBMPHeader& h) {
    h.width = s.ReadInt();
    // Held in 64 bits because -2147483648 has no positive counterpart in 32. A height of -5
    // becomes 5 rows with topDown set.
    const int64_t height = s.ReadInt();
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.planes = s.ReadShort();
    h.bits = s.ReadShort();
    h.compression = static_cast<uint32_t>(s.ReadInt());
    s.SkipBytes(12);  // image size, resolutions
    h.coloursUsed = static_cast<uint32_t>(s.ReadInt());
    s.SkipBytes(4);  // important colours
}

}  // namespace

void ReadBMPFileHeader(TStream& s, TBMPHeader& h) {
    s.SkipBytes(8);  // file size, reserved
    h.dataOffset = static_cast<uint32_t>(s.ReadInt());
    h.headerSize = s.ReadInt();
}

bool IsKnownBMPHeaderSize(int32_t size) {
    return size == kBMPCoreHeaderSize || size == kBMPInfoHeaderSize || size == 52 || size == kHeaderWithAlphaMask ||
           size == kOS2HeaderSize || size == 108 || size == 124;
}

void ReadBMPInfoHeader(TStream& s, int64_t start, TBMPHeader& h) {
    if (h.headerSize == kBMPCoreHeaderSize) {
        ReadCoreHeader(s, h);
    } else {
        ReadInfoHeader(s, h);
        if (h.headerSize == kOS2HeaderSize && h.compression == kBMPCompressionBitFields)
            h.compression = kBMPCompressionOS2Huffman;
        const bool withAlpha = h.compression == kBMPCompressionAlphaBitFields || h.headerSize >= kHeaderWithAlphaMask;
        // Longer headers hold the masks themselves; the 40-byte one is followed by them.
        if (h.HasBitFields()) ReadMasks(s, h, withAlpha);
        // Skips the fields not read above; 14 is the size of the file header, "BM" included.
        if (h.headerSize > kBMPInfoHeaderSize) s.Seek(start + 14 + h.headerSize);
    }
    // For a 40-byte header this is 54, or 66 after three masks and 70 after four.
    h.tableOffset = s.Pos() - start;
}

}  // namespace tavok
