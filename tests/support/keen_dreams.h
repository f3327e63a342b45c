#pragma once
#include <initializer_list>
#include <memory>
#include <string>

#include "archive/graphics_info.h"

namespace tavok::testing {

constexpr int kKeenChunks = 3016;

// The layout of Keen Dreams as the game's own graphics header gives it, as the values of a
// GFXINFO file: 72 and 36 8 x 8 tiles, no 32 x 32 tiles and no externs.
inline TGraphicsInfoPtr KeenDreamsLayout() {
    auto info = std::make_shared<TGraphicsInfo>();
    info->PicInfo = 0;
    info->PicMInfo = 1;
    info->SpriteInfo = 2;
    info->PicStart = 4;
    info->PicCount = 65;
    info->PicMStart = 69;
    info->PicMCount = 2;
    info->SpriteStart = 71;
    info->SpriteCount = 297;
    info->Tile8Start = 368;
    info->Tile8Count = 72;
    info->Tile8MStart = 369;
    info->Tile8MCount = 36;
    info->Tile16Start = 370;
    info->Tile16Count = 1440;
    info->Tile16MStart = 1810;
    info->Tile16MCount = 1206;
    info->Tile32Start = info->Tile32MStart = info->ExternStart = kKeenChunks;
    return info;
}

// The same layout as a definition file, with one font at chunk 3 and the given 8 x 8 tile counts.
inline std::string KeenDreamsDefinition(int tile8Count, int tile8MCount) {
    const TGraphicsInfoPtr layout = KeenDreamsLayout();
    const TGraphicsInfo& g = *layout;
    auto line = [](const std::string& kind, std::initializer_list<int> values) {
        // Built by appending: GCC 12 warns (-Wrestrict) of a literal + a string here.
        std::string text = "\t\t";
        text += kind;
        for (int value : values) (text += ' ') += std::to_string(value);
        return text + "\n";
    };
    return "GALAXY\n\tGAMEEXT KDR\n\tGRSTARTS 4\n\tCHUNKS " + std::to_string(kKeenChunks) + "\n" +
           line("FONT", {1, 3}) + line("FONTM", {0, 4}) + line("PICS", {g.PicCount, g.PicStart, g.PicInfo}) +
           line("PICM", {g.PicMCount, g.PicMStart, g.PicMInfo}) +
           line("SPRITES", {g.SpriteCount, g.SpriteStart, g.SpriteInfo}) + line("TILE8", {tile8Count, g.Tile8Start}) +
           line("TILE8M", {tile8MCount, g.Tile8MStart}) + line("TILE16", {g.Tile16Count, g.Tile16Start}) +
           line("TILE16M", {g.Tile16MCount, g.Tile16MStart}) + line("TILE32", {g.Tile32Count, g.Tile32Start}) +
           line("TILE32M", {g.Tile32MCount, g.Tile32MStart});
}

// The header counts 72 and 36 8 x 8 tiles, but chunks 368 and 369 expand to 40 and 30 tiles
// only: an imported document, and so a bitmap folder made from it, holds those.
constexpr int kKeenStoredTile8 = 40, kKeenStoredTile8M = 30;

// The expanded size of a tile chunk of the game's archive; -1 for a chunk that starts with its
// own length.
inline int KeenDreamsTileChunkSize(int chunk) {
    if (chunk == 368) return kKeenStoredTile8 * 32;
    if (chunk == 369) return kKeenStoredTile8M * 40;
    if (chunk >= 370 && chunk < 1810) return 128;
    if (chunk >= 1810 && chunk < kKeenChunks) return 160;
    return -1;
}

}  // namespace tavok::testing
