#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/url.h"

namespace tavok {

// The archive layout: where each kind of chunk starts and how many there are. The first 23
// fields, in this order, are the values of a GFXINFO file.
class TGraphicsInfo {
public:
    virtual ~TGraphicsInfo() = default;

    uint16_t Tile8Count = 0;
    uint16_t Tile8MCount = 0;
    uint16_t Tile16Count = 0;
    uint16_t Tile16MCount = 0;
    uint16_t Tile32Count = 0;
    uint16_t Tile32MCount = 0;
    uint16_t Tile8Start = 0;
    uint16_t Tile8MStart = 0;
    uint16_t Tile16Start = 0;
    uint16_t Tile16MStart = 0;
    uint16_t Tile32Start = 0;
    uint16_t Tile32MStart = 0;
    uint16_t PicCount = 0;
    uint16_t PicMCount = 0;
    uint16_t SpriteCount = 0;
    uint16_t PicStart = 0;
    uint16_t PicMStart = 0;
    uint16_t SpriteStart = 0;
    uint16_t PicInfo = 0;
    uint16_t PicMInfo = 0;
    uint16_t SpriteInfo = 0;
    uint16_t ExternCount = 0;
    uint16_t ExternStart = 0;

    // Not part of the GFXINFO file: set by the definition-file reader and the export.
    uint16_t FontStart = 0;
    int FontCount = 0;
    uint16_t FontMStart = 0;
    int FontMCount = 0;
    int NumChunks = 0;

    // Writes the 23 values as a GFXINFO file (46 bytes); throws "cannot open " + path.
    virtual void SaveToFile(const TUrl& target) const;
};
using TGraphicsInfoPtr = std::shared_ptr<TGraphicsInfo>;

constexpr int GFXINFO_VALUE_COUNT = 23;
constexpr int GFXINFO_SIZE = 2 * GFXINFO_VALUE_COUNT;

// Chunks first to first + count - 1 of an archive.
struct TChunkRange {
    int64_t first = 0, count = 0;
};

// The chunks a layout gives its kinds: the table of each kind of table with entries, the fonts,
// pictures, masked pictures and sprites, each 8x8 set with tiles (one chunk), the tiles of the
// 16x16 and 32x32 sets and the externs.
std::vector<TChunkRange> LayoutChunks(const TGraphicsInfo& layout);

// Reads a GFXINFO file from the source's position; null when the source cannot be opened;
// a file shorter than 46 bytes throws TStreamReadException.
TGraphicsInfoPtr LoadGraphicsInfo(const TUrl& source);

}  // namespace tavok
