#pragma once
#include <string>

namespace tavok::testing {

// The Keen Dreams layout of the game's own graphics header, as a definition file, with the
// given 8 x 8 tile counts.
inline std::string KeenDreamsDefinition(int tile8Count, int tile8MCount) {
    return "GALAXY\n"
           "\tGAMEEXT KDR\n"
           "\tGRSTARTS 4\n"
           "\tCHUNKS 3016\n"
           "\t\tFONT 1 3\n"
           "\t\tFONTM 0 4\n"
           "\t\tPICS 65 4 0\n"
           "\t\tPICM 2 69 1\n"
           "\t\tSPRITES 297 71 2\n"
           "\t\tTILE8 " + std::to_string(tile8Count) + " 368\n"
           "\t\tTILE8M " + std::to_string(tile8MCount) + " 369\n"
           "\t\tTILE16 1440 370\n"
           "\t\tTILE16M 1206 1810\n"
           "\t\tTILE32 0 3016\n"
           "\t\tTILE32M 0 3016\n";
}

// The header counts 72 and 36 8 x 8 tiles, but chunks 368 and 369 expand to 40 and 30 tiles
// only: an imported document, and so a bitmap folder made from it, holds those.
constexpr int kKeenStoredTile8 = 40, kKeenStoredTile8M = 30;

}  // namespace tavok::testing
