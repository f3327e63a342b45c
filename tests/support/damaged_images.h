#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

// Image files spoiled in their pixel data only, as a cut download or a bad disk spoils them:
// everything around it stays valid, so a test sees that damage and no other.
namespace tavok::testing {

using TFileBytes = std::vector<uint8_t>;

inline uint32_t BigEndianAt(const TFileBytes& bytes, size_t at) {
    return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 |
           bytes.at(at + 3);
}

// Where the first chunk of a type starts (its length field) in a PNG, and where the next one does.
struct TPNGChunkPlace {
    size_t start = 0, end = 0;
};

inline TPNGChunkPlace FindPNGChunk(const TFileBytes& png, const char (&type)[5]) {
    for (size_t at = 8; at + 8 <= png.size();) {
        const size_t end = at + 12 + BigEndianAt(png, at);
        if (std::equal(type, type + 4, png.begin() + at + 4)) return {at, end};
        at = end;
    }
    throw std::runtime_error(std::string("no ") + type + " chunk");
}

inline TFileBytes PNGChunkData(const TFileBytes& png, const char (&type)[5]) {
    const TPNGChunkPlace chunk = FindPNGChunk(png, type);
    return TFileBytes(png.begin() + chunk.start + 8, png.begin() + chunk.end - 4);
}

// The PNG with the first chunk of a type holding other data, its length and CRC made to fit.
inline TFileBytes WithPNGChunkData(const TFileBytes& png, const char (&type)[5], const TFileBytes& data) {
    const TPNGChunkPlace chunk = FindPNGChunk(png, type);
    TFileBytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    TFileBytes out(png.begin(), png.begin() + chunk.start);
    auto putBE = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
    };
    putBE(uint32_t(data.size()));
    out.insert(out.end(), body.begin(), body.end());
    putBE(uint32_t(crc32(0, body.data(), uInt(body.size()))));
    out.insert(out.end(), png.begin() + chunk.end, png.end());
    return out;
}

inline TFileBytes WithoutPNGChunk(const TFileBytes& png, const char (&type)[5]) {
    const TPNGChunkPlace chunk = FindPNGChunk(png, type);
    TFileBytes out(png.begin(), png.begin() + chunk.start);
    out.insert(out.end(), png.begin() + chunk.end, png.end());
    return out;
}

// Where a GIF's first image starts (its 0x2C), where its code stream's first data sub-block
// starts (the length byte after the minimum code size), and where the next block starts.
struct TGIFImagePlace {
    size_t introducer = 0, data = 0, end = 0;
};

inline size_t SkipGIFSubBlocks(const TFileBytes& gif, size_t at) {
    while (gif.at(at) != 0) at += 1 + gif[at];
    return at + 1;
}

inline size_t GIFTableBytes(uint8_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; }

inline TGIFImagePlace FindGIFImage(const TFileBytes& gif) {
    size_t at = 13 + GIFTableBytes(gif.at(10));
    while (gif.at(at) == 0x21) at = SkipGIFSubBlocks(gif, at + 2);
    if (gif[at] != 0x2C) throw std::runtime_error("no image in the GIF");
    TGIFImagePlace image;
    image.introducer = at;
    image.data = at + 10 + GIFTableBytes(gif.at(at + 9)) + 1;
    image.end = SkipGIFSubBlocks(gif, image.data);
    return image;
}

// The GIF with its first image's code stream, from its second byte on, turned into bits of all
// ones: codes beyond every table entry.
inline TFileBytes GIFWithCodesSpoiled(TFileBytes gif) {
    const TGIFImagePlace image = FindGIFImage(gif);
    const size_t blockEnd = image.data + 1 + gif.at(image.data);
    std::fill(gif.begin() + image.data + 2, gif.begin() + blockEnd, 0xFF);
    return gif;
}

// The GIF with its first image's code stream cut after `keep` bytes and ended properly, so
// the data runs out before the image is full.
inline TFileBytes GIFWithCodesCut(const TFileBytes& gif, uint8_t keep) {
    const TGIFImagePlace image = FindGIFImage(gif);
    TFileBytes out(gif.begin(), gif.begin() + image.data);
    out.push_back(keep);
    out.insert(out.end(), gif.begin() + image.data + 1, gif.begin() + image.data + 1 + keep);
    out.push_back(0);
    out.insert(out.end(), gif.begin() + image.end, gif.end());
    return out;
}

}  // namespace tavok::testing
