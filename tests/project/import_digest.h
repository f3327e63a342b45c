#pragma once
// A text that names everything an import put into a document, for comparing two imports.
#include <string>

#include "core/bit_set.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"

namespace tavok::testing {

inline std::string BitmapDigest(const TBitmapPtr& bm) {
    if (!bm) return "null";
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t pixel : bm->fPixels) hash = (hash ^ pixel) * 1099511628211ull;
    return std::to_string(bm->fWidth) + "x" + std::to_string(bm->fHeight) + "#" + std::to_string(hash);
}

inline std::string SetDigest(const std::shared_ptr<TSet>& set) {
    if (!set) return "null";
    std::string text;
    for (int i = 0; i < set->Capacity(); ++i) text += set->Contains(i) ? '1' : '0';
    return text;
}

inline std::string DocumentDigest(const TGrabbedGraphics& doc) {
    std::string text;
    for (const TFontPtr& font : doc.Fonts) {
        text += "font";
        for (const TBitmapPtr& glyph : font ? font->glyphs : TFont().glyphs) text += " " + BitmapDigest(glyph);
        text += "\n";
    }
    for (const TBitmapPtr& pic : doc.Pics) text += "pic " + BitmapDigest(pic) + "\n";
    for (const TBitmapPtr& pic : doc.PicMs) text += "picm " + BitmapDigest(pic) + "\n";
    for (const TSpritePtr& s : doc.Sprites) {
        text += "sprite " + BitmapDigest(s->bm);
        for (int v : {s->xoff, s->yoff, s->xl, s->yl, s->xh, s->yh, s->shifts, s->protected_})
            text += " " + std::to_string(v);
        text += "\n";
    }
    for (const TBitmapPtr& tiles : {doc.Tile8, doc.Tile8M, doc.Tile16, doc.Tile16M})
        text += "tiles " + BitmapDigest(tiles) + "\n";
    for (const TExternPtr& e : doc.Externs)
        text += "extern " + std::to_string(e->kind) + " " + e->defname + " " +
                std::string(e->data.begin(), e->data.end()) + "\n";
    text += "used " + SetDigest(doc.UsedTile16) + " " + SetDigest(doc.UsedTile16M) + "\n";
    text += "dict " + std::string(doc.hufftree ? "yes" : "no") + " ext " + doc.lastext + " offsets " +
            std::to_string(doc.LastGrstartsValue) + "\n";
    return text;
}

}  // namespace tavok::testing
