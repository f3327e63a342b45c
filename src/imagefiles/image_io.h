#pragma once
#include <cstdint>

#include <string>
#include <vector>

#include "imagefiles/bitmap_loader.h"
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// No reader makes a bitmap of more pixels than this.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// How many pixels one byte of compressed image data (RLE, LZW) may stand for. The formats allow
// more with their end-of-image codes, but no real file comes near it; a header promising more
// is taken for a damaged or hostile file before anything is allocated.
constexpr int64_t kMaxPixelsPerCompressedByte = 4096;

// deflate expands one byte to at most 1032.
constexpr int64_t kMaxInflateRatio = 1032;

inline bool FitsPixelLimit(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && (width == 0 || height <= kMaxImagePixels / width);
}

inline bool FitsCompressedData(int64_t pixels, int64_t dataBytes) {
    return pixels <= kMaxPixelsPerCompressedByte * (dataBytes + 1);
}

// The highest of the values, 0 for none: a loop the compiler turns into vector code.
inline uint8_t HighestValue(const std::vector<uint8_t>& values) {
    uint8_t highest = 0;
    for (uint8_t v : values) highest = v > highest ? v : highest;
    return highest;
}

// The url opened for reading, or null when it does not open.
TStreamPtr OpenImageSource(const TUrl& url);

// A file of the reader's format is damaged: with TImageDamage::Refuse throws TDamagedImage,
// with Keep does nothing (the reader goes on with what it has).
void ReportDamage(TImageDamage damage, const std::string& what);

// Runs a reader on a file whose signature it has recognised. With TImageDamage::Refuse a file
// that ends early is damaged: the stream's read exception becomes TDamagedImage.
template <typename TRead>
auto ReadRecognisedFile(TImageDamage damage, TRead&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const TStreamReadException&) {
        ReportDamage(damage, "the file ends early");
        throw;
    }
}

}  // namespace tavok
