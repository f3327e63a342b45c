/*
 * Loads and saves an archive layout as a row of 16-bit values, low byte first when written, and
 * lists the chunk ranges it describes. Loading and saving both walk kFileOrder, so one change
 * there alters both directions together; the order is the file format.
 */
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
    // Value k takes bytes 2k and 2k + 1, so the last one, k = 22, fills bytes 44 and 45 of the 46.
    for (int k = 0; k < GFXINFO_VALUE_COUNT; ++k) {
        uint16_t value = this->*kFileOrder[k];
        bytes[2 * k] = uint8_t(value);
        bytes[2 * k + 1] = uint8_t(value >> 8);
    }
    output->WriteBytes(bytes, GFXINFO_SIZE);
    CloseWriteTarget(*output);
}

// Comparisons such as Tile8Count > 0 turn into a count of 1 or 0, because those kinds fill one
// chunk however many entries they have: 72 tiles of 8x8 give a count of 1, 72 tiles of 16x16 give
// 72. Kinds that are absent stay in the list with count 0.
std::vector<TChunkRange> LayoutChunks(const TGraphicsInfo& g) {
    return {{g.PicInfo, g.PicCount > 0},
            {g.PicMInfo, g.PicMCount > 0},
            {g.SpriteInfo, g.SpriteCount > 0},
            {g.FontStart, g.FontCount},
            {g.PicStart, g.PicCount},
            {g.PicMStart, g.PicMCount},
            {g.SpriteStart, g.SpriteCount},
            {g.Tile8Start, g.Tile8Count > 0},
            {g.Tile8MStart, g.Tile8MCount > 0},
            {g.Tile16Start, g.Tile16Count},
            {g.Tile16MStart, g.Tile16MCount},
            {g.Tile32Start, g.Tile32Count},
            {g.Tile32MStart, g.Tile32MCount},
            {g.ExternStart, g.ExternCount}};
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
