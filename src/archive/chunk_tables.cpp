/*
 * Reads and writes single table entries as 16-bit values with no padding, and says why a picture
 * is too large for one. The readers return a fresh entry and move the stream just past it.
 */
#include "archive/chunk_tables.h"

namespace tavok {

// Width is tested first and in pixels: 524280 (8 x 65535) passes and 524281 is refused.
std::string TableEntryRefusal(int64_t width, int64_t height) {
    if (width > kMaxTableWidth)
        return "a table entry holds at most " + std::to_string(kMaxTableWidth) + " pixels (" +
               std::to_string(kMaxTableWidth / 8) + " bytes) across";
    if (height > kMaxTableHeight) return "a table entry holds at most " + std::to_string(kMaxTableHeight) + " rows";
    return "";
}

TPictureInfoPtr ReadPictureInfo(TStream& stream) {
    auto info = std::make_shared<TPictureInfo>();
    info->Width = stream.ReadShort();
    info->Height = stream.ReadShort();
    return info;
}

void WritePictureInfo(TStream& stream, const TPictureInfo& info) {
    stream.WriteShort(info.Width);
    stream.WriteShort(info.Height);
}

TSpriteInfoPtr ReadSpriteInfo(TStream& stream) {
    auto info = std::make_shared<TSpriteInfo>();
    // This list sets the file order, not the class, which declares Shifts earlier; WriteSpriteInfo
    // must use the same order.
    for (uint16_t* field : {&info->Width, &info->Height, &info->XOff, &info->YOff, &info->ClipLeft, &info->ClipTop,
                            &info->ClipRight, &info->ClipBottom, &info->Shifts})
        *field = stream.ReadShort();
    return info;
}

void WriteSpriteInfo(TStream& stream, const TSpriteInfo& info) {
    for (uint16_t field : {info.Width, info.Height, info.XOff, info.YOff, info.ClipLeft, info.ClipTop, info.ClipRight,
                           info.ClipBottom, info.Shifts})
        stream.WriteShort(field);
}

}  // namespace tavok
