/*
 * Creates the document with its default palette, exchanges its content with one built aside, and
 * refreshes the chunk count from the current layout.
 */
#include "project/grabbed_graphics.h"

#include <utility>

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "core/palettes.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/sprite.h"

namespace tavok {

TGrabbedGraphics::TGrabbedGraphics()
    : DefaultPalette(MakeMaskedPalette(*DefaultEGAPalette(), 0xFFFFFF, 1)) {}

TGrabbedGraphics::~TGrabbedGraphics() = default;

// Swapping moves only handles and numbers, so nothing is copied or allocated halfway, and staged
// leaves with the old content. A content field added to the class must be added here too, or an
// import would drop its new value.
void TGrabbedGraphics::TakeContent(TGrabbedGraphics& staged) {
    std::swap(Fonts, staged.Fonts);
    std::swap(Pics, staged.Pics);
    std::swap(PicMs, staged.PicMs);
    std::swap(Sprites, staged.Sprites);
    std::swap(Tile8, staged.Tile8);
    std::swap(Tile8M, staged.Tile8M);
    std::swap(Tile16, staged.Tile16);
    std::swap(Tile16M, staged.Tile16M);
    std::swap(Tile8DeclaredCount, staged.Tile8DeclaredCount);
    std::swap(Tile8MDeclaredCount, staged.Tile8MDeclaredCount);
    std::swap(Externs, staged.Externs);
    std::swap(DeclaredLayout, staged.DeclaredLayout);
    std::swap(hufftree, staged.hufftree);
    std::swap(UsedTile16, staged.UsedTile16);
    std::swap(UsedTile16M, staged.UsedTile16M);
    std::swap(lastext, staged.lastext);
    std::swap(LastGrstartsValue, staged.LastGrstartsValue);
    std::swap(ImportShortfall, staged.ImportShortfall);
}

int TGrabbedGraphics::CountChunks() {
    // numchunks is a snapshot: it goes stale when the content changes, until the next call.
    numchunks = GetGraphicsInfo()->NumChunks;
    return 0;
}

}  // namespace tavok
