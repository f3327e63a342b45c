#include "archive/chunk_tables.h"

namespace tavok {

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
