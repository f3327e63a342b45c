#include "archive/graphics_info.h"

#include "platform/write_target.h"

namespace tavok {

namespace {

// The GFXINFO values in file order.
constexpr uint16_t TGraphicsInfo::*kFileOrder[GFXINFO_VALUE_COUNT] = {
    &TGraphicsInfo::Tile8Count,   &TGraphicsInfo::Tile8MCount,  &TGraphicsInfo::Tile16Count,
    &TGraphicsInfo::Tile16MCount, &TGraphicsInfo::Tile32Count,  &TGraphicsInfo::Tile32MCount,
    &TGraphicsInfo::Tile8Start,   &TGraphicsInfo::Tile8MStart,  &TGraphicsInfo::Tile16Start,
    &TGraphicsInfo::Tile16MStart, &TGraphicsInfo::Tile32Start,  &TGraphicsInfo::Tile32MStart,
    &TGraphicsInfo::PicCount,     &TGraphicsInfo::PicMCount,    &TGraphicsInfo::SpriteCount,
    &TGraphicsInfo::PicStart,     &TGraphicsInfo::PicMStart,    &TGraphicsInfo::SpriteStart,
    &TGraphicsInfo::PicInfo,      &TGraphicsInfo::PicMInfo,     &TGraphicsInfo::SpriteInfo,
    &TGraphicsInfo::ExternCount,  &TGraphicsInfo::ExternStart,
};

}  // namespace

void TGraphicsInfo::SaveToFile(const TUrl& target) const {
    TStreamPtr output = OpenWriteTarget(target);
    uint8_t bytes[GFXINFO_SIZE];
    for (int k = 0; k < GFXINFO_VALUE_COUNT; ++k) {
        uint16_t value = this->*kFileOrder[k];
        bytes[2 * k] = uint8_t(value);
        bytes[2 * k + 1] = uint8_t(value >> 8);
    }
    output->WriteBytes(bytes, GFXINFO_SIZE);
    CloseWriteTarget(*output);
}

TGraphicsInfoPtr LoadGraphicsInfo(const TUrl& source) {
    TStreamPtr input = ReadStream(source);
    if (!input) return nullptr;
    auto info = std::make_shared<TGraphicsInfo>();
    for (auto field : kFileOrder) (*info).*field = input->ReadShort();
    input->Close();
    return info;
}

}  // namespace tavok
