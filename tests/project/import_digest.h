/*
 * Turns a document into plain text: DocumentDigest walks its lists in order and reduces bitmaps
 * and tile sets to short strings. A TDigestWriter collects these, one entry after another. Swapped
 * entries therefore give a different text, while pixels are compared only through a hash.
 */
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
    // The hash sees only the pixel bytes, so the size goes in front to tell 8x16 from 16x8 with
    // the same bytes.
    return std::to_string(bm->fWidth) + "x" + std::to_string(bm->fHeight) + "#" + std::to_string(hash);
}

inline std::string SetDigest(const std::shared_ptr<TSet>& set) {
    if (!set) return "null";
    std::string text;
    // Capacity 4 holding 0 and 2 gives 1010, so sets of unequal capacity differ even with the same
    // members.
    for (int i = 0; i < set->Capacity(); ++i) text += set->Contains(i) ? '1' : '0';
    return text;
}

// One line per entry: its kind, then its parts separated by blanks.
class TDigestWriter {
public:
    template <class... Parts>
    void Line(const std::string& kind, const Parts&... parts) {
        fText.append(kind);
        (Part(parts), ...);
        fText.push_back('\n');
    }
    const std::string& Text() const { return fText; }

private:
    void Part(const std::string& part) {
        fText.push_back(' ');
        fText.append(part);
    }
    void Part(int value) { Part(std::to_string(value)); }
    std::string fText;
};

inline std::string DocumentDigest(const TGrabbedGraphics& doc) {
    TDigestWriter out;
    for (const TFontPtr& font : doc.Fonts) {
        std::string glyphs;
        for (const TBitmapPtr& glyph : font ? font->glyphs : TFont().glyphs) glyphs.append(BitmapDigest(glyph)).push_back(',');
        out.Line("font", glyphs);
    }
    for (const TBitmapPtr& pic : doc.Pics) out.Line("pic", BitmapDigest(pic));
    for (const TBitmapPtr& pic : doc.PicMs) out.Line("picm", BitmapDigest(pic));
    for (const TSpritePtr& s : doc.Sprites)
        out.Line("sprite", BitmapDigest(s->bm), s->xoff, s->yoff, s->xl, s->yl, s->xh, s->yh, s->shifts, s->protected_);
    // All four lines have the same kind; only their order tells the sets apart.
    for (const TBitmapPtr& tiles : {doc.Tile8, doc.Tile8M, doc.Tile16, doc.Tile16M}) out.Line("tiles", BitmapDigest(tiles));
    // The data goes in raw, so an extern with line breaks spans several lines.
    for (const TExternPtr& e : doc.Externs)
        out.Line("extern", int(e->kind), e->defname, std::string(e->data.begin(), e->data.end()));
    out.Line("used", SetDigest(doc.UsedTile16), SetDigest(doc.UsedTile16M));
    // Only the presence of a dictionary is recorded, not its codes.
    out.Line("dict", std::string(doc.hufftree ? "yes" : "no"), doc.lastext, doc.LastGrstartsValue);
    out.Line("shortfall", doc.ImportShortfall);
    return out.Text();
}

}  // namespace tavok::testing
