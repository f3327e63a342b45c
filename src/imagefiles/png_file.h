#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "imagefiles/bitmap_loader.h"
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

constexpr std::array<uint8_t, 8> PNGSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// Chunk types as stored: the first character in the most significant byte.
constexpr uint32_t PNGChunkType(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}
std::string PNGChunkTypeText(uint32_t type);

// Reads 8 bytes and compares them with the signature; false for a null stream.
bool IsPNGStream(TStream* stream);
bool IsPNG(const TUrl& url);
// The predictor of a PNG filter type (0 for unknown types).
uint8_t PNGFilterPredict(uint8_t filterType, uint8_t left, uint8_t up, uint8_t upperLeft);

// An indexed (colour type 3) or greyscale (colour type 0) PNG of 1, 2, 4 or 8 bits, plain or
// Adam7-interlaced; null for any other file and for an image larger than the file could hold.
// A file that ends inside a chunk throws TStreamReadException. A damaged file is read as far
// as it goes: image data that inflates to fewer bytes than the header declares (or is missing,
// or uses an unknown interlace method) leaves the pixels it does not give 0; a wrong chunk CRC,
// a zlib stream without its end or with a wrong Adler-32, an unknown filter type (read as
// none), a palette picture without PLTE (256 zero colours), an index beyond the PLTE and a
// missing IEND pass. With TImageDamage::Refuse each of these throws TDamagedImage instead (so
// does a file that ends inside a chunk).
TBitmapPtr LoadPNG(const TUrl& url, TImageDamage damage = TImageDamage::Keep);

// Writes an 8-bit indexed PNG (with a tRNS chunk of the alphas when asked).
// Throws Message("cannot open " + path) when the target cannot be created.
void SavePNG(const TBitmapPtr& bitmap, const TUrl& url, bool writeTransparency);

// The CRC-32 of a chunk: of its type's four bytes, then its data.
uint32_t PNGChunkCRC(uint32_t type, const uint8_t* data, size_t size);

// Frames one chunk at a time: BeginPNGChunk, append the data, EndPNGChunk writes length,
// type, data and CRC-32 to the stream.
class TPNGChunkWriter {
public:
    explicit TPNGChunkWriter(TStream& stream) : PNGOutStream(stream) {}
    void BeginPNGChunk(uint32_t type);
    void EndPNGChunk();
    std::vector<uint8_t>& Data() { return fData; }

private:
    TStream& PNGOutStream;
    uint32_t fType = 0;
    std::vector<uint8_t> fData;
};

class TPngLoader : public TBitmapLoader {
public:
    TBitmapPtr LoadBitmap(TStream& stream) override;
};

}  // namespace tavok
