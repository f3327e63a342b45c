#pragma once
#include <cstdint>

#include "platform/stream.h"

namespace tavok {

constexpr int32_t kBMPCoreHeaderSize = 12;  // the OS/2 form: 16-bit sizes, 3-byte colours
constexpr int32_t kBMPInfoHeaderSize = 40;
constexpr uint32_t kBMPCompressionNone = 0;
constexpr uint32_t kBMPCompressionRLE8 = 1;
constexpr uint32_t kBMPCompressionRLE4 = 2;
constexpr uint32_t kBMPCompressionBitFields = 3;
constexpr uint32_t kBMPCompressionAlphaBitFields = 6;
// What compression 3 means in a 64-byte OS/2 header: Huffman coding, which no reader here takes.
constexpr uint32_t kBMPCompressionOS2Huffman = 0x10003;

// The fields of a BMP file's headers that the readers use.
struct TBMPHeader {
    int64_t dataOffset = 0;
    int32_t headerSize = 0;
    int64_t tableOffset = 0;  // from the "BM": after the header and the masks that follow a 40-byte one
    int64_t width = 0;
    int64_t height = 0;  // number of rows, never negative
    bool topDown = false;
    int planes = 0;
    int bits = 0;
    uint32_t compression = kBMPCompressionNone;
    uint32_t coloursUsed = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;  // bit fields only

    int PaletteEntrySize() const { return headerSize == kBMPCoreHeaderSize ? 3 : 4; }
    bool HasBitFields() const {
        return compression == kBMPCompressionBitFields || compression == kBMPCompressionAlphaBitFields;
    }
    // The colour table's entries as declared: colours used, or 2^bits when that is 0 (the 12-byte
    // form always holds 2^bits). Deeper pictures take their colours from the pixels, and the
    // table some writers add for them is read by no reader here: none is counted.
    int64_t ColourTableEntries() const {
        if (bits < 1 || bits > 8) return 0;
        return headerSize == kBMPCoreHeaderSize || coloursUsed == 0 ? int64_t(1) << bits : int64_t(coloursUsed);
    }
};

// Reads the data offset and the header size that follow the "BM" signature.
void ReadBMPFileHeader(TStream& s, TBMPHeader& h);
// The 12-byte form and the 40-byte one with its longer successors (52, 56, 64, 108, 124).
bool IsKnownBMPHeaderSize(int32_t size);
// Reads the header after its size field, and the bit-field masks that follow a 40-byte one;
// leaves the stream at the colour table. The header size must be a known one.
void ReadBMPInfoHeader(TStream& s, int64_t start, TBMPHeader& h);
// Whether the pixel data starts after the headers and the whole colour table they declare. A
// file whose data offset points into them is damaged: its pixels would be read from its own
// header or colours, or its colours from its pixels.
inline bool BMPDataFollowsTable(const TBMPHeader& h) {
    return h.dataOffset >= h.tableOffset + h.ColourTableEntries() * h.PaletteEntrySize();
}

// Bytes of one row of pixels, padded to 4 bytes.
inline int64_t BMPRowBytes(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// Whether the uncompressed rows a header declares fill the pixel data of a file: all of them
// there, and less than one row left over. A width, height or depth other than the file's
// leaves more, or too little. The size must be within the pixel limit.
inline bool BMPRowsFillData(const TBMPHeader& h, int64_t dataBytes) {
    const int64_t rowBytes = BMPRowBytes(h.width, h.bits), rows = h.height * rowBytes;
    return rows <= dataBytes && dataBytes - rows < rowBytes;
}

}  // namespace tavok
