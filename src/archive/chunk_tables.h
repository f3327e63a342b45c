#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace tavok {

// One entry of a picture table chunk (4 bytes: Width, Height).
class TPictureInfo {
public:
    uint16_t Width = 0;   // bytes of one plane row (8 pixels each for EGA)
    uint16_t Height = 0;  // rows
    int size = 0;         // the expanded length the picture's chunk must announce
};
using TPictureInfoPtr = std::shared_ptr<TPictureInfo>;

// One entry of the sprite table chunk (18 bytes; in the file Shifts comes last).
class TSpriteInfo {
public:
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t XOff = 0;
    uint16_t YOff = 0;
    uint16_t Shifts = 0;
    uint16_t ClipLeft = 0;
    uint16_t ClipTop = 0;
    uint16_t ClipRight = 0;
    uint16_t ClipBottom = 0;
    int size = 0;
};
using TSpriteInfoPtr = std::shared_ptr<TSpriteInfo>;

// The largest picture an entry of either table describes: its Width counts bytes of 8 pixels and
// its Height rows, 16 bits each.
constexpr int64_t kMaxTableWidth = 8 * int64_t(UINT16_MAX);
constexpr int64_t kMaxTableHeight = UINT16_MAX;
// Why a table entry cannot describe a picture of width x height pixels ("a table entry holds at
// most 65535 rows"), or "" when it can.
std::string TableEntryRefusal(int64_t width, int64_t height);

constexpr int PICTURE_INFO_SIZE = 4;
constexpr int SPRITE_INFO_SIZE = 18;

// Read or write one entry at the stream's position; size is left 0 (it depends on the graphics
// type, which the reader knows). A short stream throws TStreamReadException.
TPictureInfoPtr ReadPictureInfo(TStream& stream);
void WritePictureInfo(TStream& stream, const TPictureInfo& info);
TSpriteInfoPtr ReadSpriteInfo(TStream& stream);
void WriteSpriteInfo(TStream& stream, const TSpriteInfo& info);

}  // namespace tavok
