// The chunk writer: lays out the document's entries as the chunks of an EGAGRAPH file.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "archive/chunk_tables.h"
#include "archive/graphics_info.h"
#include "archive/huffman_stream.h"
#include "archive/xga_font.h"
#include "platform/message.h"
#include "project/archive_export.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"

namespace tavok {

namespace {

constexpr int kTile8 = 8;
constexpr int kTile16 = 16;
constexpr int64_t kMax16 = 0xFFFF;

int64_t TileCount(const TBitmap* set, int side) {
    return set ? int64_t(set->fWidth / side) * (set->fHeight / side) : 0;
}

// A layout value, refused when its 16-bit field would wrap.
uint16_t Fit16(int64_t value, const char* name) {
    if (value < 0 || value > kMax16) {
        throw Message("Too many chunks or tiles for the archive layout: " + std::string(name) + " = " +
                      std::to_string(value) + " (at most 65535)");
    }
    return static_cast<uint16_t>(value);
}

void Set16(uint16_t& field, int64_t value, const char* name) { field = Fit16(value, name); }

// Numbers the chunks kind by kind, in archive order, into the layout fields.
class TLayoutNumbering {
public:
    TLayoutNumbering(TGraphicsInfo& info, bool writerForm) : fInfo(info), fWriterForm(writerForm) {}

    // The writer's form sets a table's field only when the table is written; the definition
    // form (GetGraphicsInfo) numbers the tables by what precedes them.
    void Tables(bool pics, bool picms, bool sprites) {
        if (fWriterForm) {
            if (pics) fInfo.PicInfo = 0;
            if (picms) fInfo.PicMInfo = uint16_t(pics);
            if (sprites) fInfo.SpriteInfo = uint16_t(pics + picms);
        } else {
            fInfo.PicMInfo = uint16_t(pics);
            fInfo.SpriteInfo = uint16_t(pics + picms);
        }
        fNext = pics + picms + sprites;
    }

    void Fonts(size_t count) {
        Set16(fInfo.FontStart, fNext, "FontStart");
        fInfo.FontCount = static_cast<int>(count);
        fNext += int64_t(count);
        Set16(fInfo.FontMStart, fNext, "FontMStart");
        fInfo.FontMCount = 0;
    }

    void Kind(uint16_t& start, uint16_t& count, size_t n, const char* startName, const char* countName) {
        Set16(start, fNext, startName);
        Set16(count, int64_t(n), countName);
        fNext += int64_t(n);
    }

    // The writer's form leaves the fields of an absent set alone; the definition form sets its
    // start. An 8x8 set is one chunk, a 16x16 set one chunk per tile. A present set counts
    // declared tiles when it holds fewer (TGrabbedGraphics::Tile8DeclaredCount).
    void TileSet(const TBitmap* set, int side, uint16_t& start, uint16_t& count, const char* startName,
                 const char* countName, int declared = 0) {
        const int64_t tiles = set ? std::max<int64_t>(TileCount(set, side), declared) : 0;
        if (set || !fWriterForm) {
            Set16(start, fNext, startName);
            Set16(count, tiles, countName);
        }
        if (set) fNext += side == kTile8 ? 1 : tiles;
    }

    void Tiles32() {
        Set16(fInfo.Tile32Start, fNext, "Tile32Start");
        Set16(fInfo.Tile32MStart, fNext, "Tile32MStart");
        fInfo.Tile32Count = fInfo.Tile32MCount = 0;
    }

    void Finish() { fInfo.NumChunks = Fit16(fNext, "NumChunks"); }

private:
    TGraphicsInfo& fInfo;
    bool fWriterForm;
    int64_t fNext = 0;
};

void FillLayout(const TGrabbedGraphics& doc, TGraphicsInfo& info, bool writerForm) {
    TLayoutNumbering number(info, writerForm);
    number.Tables(!doc.Pics.empty(), !doc.PicMs.empty(), !doc.Sprites.empty());
    number.Fonts(doc.Fonts.size());
    number.Kind(info.PicStart, info.PicCount, doc.Pics.size(), "PicStart", "PicCount");
    number.Kind(info.PicMStart, info.PicMCount, doc.PicMs.size(), "PicMStart", "PicMCount");
    number.Kind(info.SpriteStart, info.SpriteCount, doc.Sprites.size(), "SpriteStart", "SpriteCount");
    number.TileSet(doc.Tile8.get(), kTile8, info.Tile8Start, info.Tile8Count, "Tile8Start", "Tile8Count",
                   doc.Tile8DeclaredCount);
    number.TileSet(doc.Tile8M.get(), kTile8, info.Tile8MStart, info.Tile8MCount, "Tile8MStart", "Tile8MCount",
                   doc.Tile8MDeclaredCount);
    number.TileSet(doc.Tile16.get(), kTile16, info.Tile16Start, info.Tile16Count, "Tile16Start", "Tile16Count");
    number.TileSet(doc.Tile16M.get(), kTile16, info.Tile16MStart, info.Tile16MCount, "Tile16MStart",
                   "Tile16MCount");
    number.Tiles32();
    number.Kind(info.ExternStart, info.ExternCount, doc.Externs.size(), "ExternStart", "ExternCount");
    number.Finish();
}

void PutShort(TBytes& out, int64_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Eight pixels at a time: pixel k of a run is byte k of a little-endian 64-bit word, and a plane
// byte takes bit 0 of each byte, pixel 0 going to bit 7.
constexpr uint64_t kLowBits = 0x0101010101010101ull;
constexpr uint64_t kGather = 0x8040201008040201ull;

uint8_t GatherLowBits(uint64_t bits) { return uint8_t((bits * kGather) >> 56); }

// Loads the run of up to 8 pixels at row[x]; pixels beyond width read as 0.
uint64_t LoadRun(const uint8_t* row, int x, int width) {
    uint64_t run = 0;
    if (std::endian::native == std::endian::little && x + 8 <= width) {
        std::memcpy(&run, row + x, 8);
    } else {
        for (int k = 0; k < 8 && x + k < width; ++k) run |= uint64_t(row[x + k]) << (8 * k);
    }
    return run;
}

// A 1 bit per pixel above 15 (transparent).
uint8_t MaskByte(uint64_t run) {
    uint64_t high = run & 0xF0F0F0F0F0F0F0F0ull;
    high |= high >> 2;
    high |= high >> 1;
    return GatherLowBits((high >> 4) & kLowBits);
}

// The planes of the width x height region at (left, top); a row of a plane takes
// (width + 7) / 8 bytes, bit 7 the leftmost pixel.
void AppendMaskPlane(TBytes& out, const TBitmap& bm, int left, int top, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bm.fPixels.data() + size_t(top + y) * bm.fWidth + left;
        for (int x = 0; x < width; x += 8) out.push_back(MaskByte(LoadRun(row, x, width)));
    }
}

void AppendColorPlanes(TBytes& out, const TBitmap& bm, int left, int top, int width, int height) {
    const size_t planeSize = size_t((width + 7) / 8) * height;
    const size_t base = out.size();
    out.resize(base + 4 * planeSize);
    uint8_t* plane = out.data() + base;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bm.fPixels.data() + size_t(top + y) * bm.fWidth + left;
        for (int x = 0; x < width; x += 8, ++plane) {
            const uint64_t run = LoadRun(row, x, width);
            for (int p = 0; p < 4; ++p) plane[p * planeSize] = GatherLowBits((run >> p) & kLowBits);
        }
    }
}

void AppendPlanes(TBytes& out, const TBitmap& bm, int left, int top, int side, bool masked) {
    if (masked) AppendMaskPlane(out, bm, left, top, side, side);
    AppendColorPlanes(out, bm, left, top, side, side);
}

// Refuses a picture or sprite image that its table entry could not describe.
void CheckTableImage(const TBitmap* bm, const char* what, size_t index) {
    if (!bm) return;
    const std::string name = std::string(what) + " " + std::to_string(index);
    if (bm->fWidth % 8 != 0) {
        throw Message(name + " is " + std::to_string(bm->fWidth) + " pixels wide; the width must be a multiple of 8");
    }
    if (!TableEntryRefusal(bm->fWidth, bm->fHeight).empty()) {
        throw Message(name + " is too large for the archive (" + std::to_string(bm->fWidth) + " x " +
                      std::to_string(bm->fHeight) + ")");
    }
}

void AppendTableSize(TBytes& out, const TBitmap* bm) {
    PutShort(out, bm ? bm->fWidth / 8 : 0);
    PutShort(out, bm ? bm->fHeight : 0);
}

void AppendPictureTable(TBytes& out, const std::vector<TBitmapPtr>& pics, const char* what) {
    for (size_t i = 0; i < pics.size(); ++i) {
        CheckTableImage(pics[i].get(), what, i);
        AppendTableSize(out, pics[i].get());
    }
}

void AppendSpriteTable(TBytes& out, const std::vector<TSpritePtr>& sprites) {
    static const TSprite kNoSprite;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const TSprite& s = sprites[i] ? *sprites[i] : kNoSprite;
        CheckTableImage(s.bm.get(), "Sprite", i);
        if (const std::string refusal = s.TableRefusal(); !refusal.empty())
            throw Message("Sprite " + std::to_string(i) + ": " + refusal);
        AppendTableSize(out, s.bm.get());
        for (int value : {s.xoff, s.yoff, s.xl, s.yl, s.xh, s.yh, s.shifts}) PutShort(out, value);
    }
}

// One glyph image: height rows of (width + 7) / 8 bytes, a 1 bit for pixel value 15. Rows below
// a glyph shorter than the font stay 0.
void AppendGlyph(TBytes& out, const TBitmap& glyph, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < glyph.fWidth; x += 8) {
            uint8_t bits = 0;
            for (int k = 0; k < 8 && x + k < glyph.fWidth && y < glyph.fHeight; ++k) {
                if (glyph.At(x + k, y) == 15) bits |= uint8_t(0x80 >> k);
            }
            out.push_back(bits);
        }
    }
}

void SetGlyphOffset(TBytes& header, int glyph, size_t offset) {
    header[2 + 2 * glyph] = uint8_t(offset);
    header[3 + 2 * glyph] = uint8_t(offset >> 8);
}

void AppendFont(TBytes& out, const TFont& font, size_t index) {
    const std::string refusal = font.ChunkRefusal();
    if (!refusal.empty()) throw Message("Font " + std::to_string(index) + ": " + refusal);
    const int height = font.Height();
    out.assign(FONT_HEADER_SIZE, 0);
    out[0] = uint8_t(height);
    out[1] = uint8_t(height >> 8);
    for (int i = 0; i < TFont::kGlyphCount; ++i) {
        const TBitmap* glyph = font.glyphs[i].get();
        if (!glyph || glyph->fWidth <= 0) continue;
        SetGlyphOffset(out, i, out.size());
        out[2 + 2 * TFont::kGlyphCount + i] = uint8_t(glyph->fWidth);
        AppendGlyph(out, *glyph, height);
    }
    // The import knows a font chunk by a first glyph offset of 770; a font without glyph images
    // (also a null font) points glyph 0 there, so that it stays a font and keeps the numbering.
    if (out.size() == size_t(FONT_HEADER_SIZE)) SetGlyphOffset(out, 0, FONT_HEADER_SIZE);
}

// The chunks whose contents can refuse the document: the three tables (images their entries
// cannot describe) and the fonts (glyphs a font chunk cannot hold). Built, like the layout,
// before the target is opened, so a refused document leaves no file behind.
struct TCheckedChunks {
    TBytes picTable, picMTable, spriteTable;
    std::vector<TBytes> fonts;
};

TCheckedChunks BuildCheckedChunks(const TGrabbedGraphics& doc) {
    static const TFont kNoFont;
    TCheckedChunks chunks;
    AppendPictureTable(chunks.picTable, doc.Pics, "Picture");
    AppendPictureTable(chunks.picMTable, doc.PicMs, "Masked picture");
    AppendSpriteTable(chunks.spriteTable, doc.Sprites);
    chunks.fonts.resize(doc.Fonts.size());
    for (size_t i = 0; i < doc.Fonts.size(); ++i) {
        AppendFont(chunks.fonts[i], doc.Fonts[i] ? *doc.Fonts[i] : kNoFont, i);
    }
    return chunks;
}

// Numbers the chunks, writes each one's length (normal chunks) and coded bytes, and keeps the
// offset of every chunk: -1 for one that is not stored.
class TChunkWriter {
public:
    TChunkWriter(TStream& out, THuffmanStream& huff, int chunkCount) : fOut(out), fHuff(huff) {
        fOffsets.reserve(size_t(std::max(chunkCount, 0)) + 1);
    }

    int Number() const { return static_cast<int>(fOffsets.size()); }

    void WriteNormal(const TBytes& bytes) {
        Begin();
        if (bytes.size() > size_t(std::numeric_limits<int32_t>::max())) {
            throw Message("Chunk " + std::to_string(Number() - 1) + " is too large (" + std::to_string(bytes.size()) +
                          " bytes)");
        }
        fOut.WriteInt(static_cast<int32_t>(bytes.size()));
        Code(bytes);
    }

    void WriteTile(const TBytes& bytes) {
        Begin();
        Code(bytes);
    }

    void SkipChunk() { fOffsets.push_back(-1); }

    std::vector<int32_t> Finish() {
        Begin();
        return std::move(fOffsets);
    }

private:
    void Begin() {
        const int64_t pos = fOut.Pos();
        if (pos > std::numeric_limits<int32_t>::max()) throw Message(OffsetTooLargeText(Number(), pos, 4));
        fOffsets.push_back(static_cast<int32_t>(pos));
    }

    void Code(const TBytes& bytes) {
        if (!bytes.empty()) fHuff.WriteBytes(bytes.data(), int64_t(bytes.size()));
        fHuff.FlushWrite();
    }

    TStream& fOut;
    THuffmanStream& fHuff;
    std::vector<int32_t> fOffsets;
};

// A 16x16 tile stays out of the archive only when a used-tile set covers its index and lacks
// it; tiles beyond what the set covers were added after the import and are written.
bool IsTileStored(const TSet* used, int64_t index) {
    return !used || index >= used->Size() || used->Contains(static_cast<int>(index));
}

// A tile that the imported archive did not store comes out of the import all 0. One that is no
// longer all 0 was drawn since, and is written: skipping it would lose the user's tile.
bool IsBlankTile(const TBitmap& set, int x, int y, int side) {
    for (int row = y; row < y + side; ++row) {
        const uint8_t* line = set.fPixels.data() + size_t(row) * set.fWidth + x;
        if (std::any_of(line, line + side, [](uint8_t p) { return p != 0; })) return false;
    }
    return true;
}

// Writes the document's chunks in archive order, reusing one scratch buffer.
class TDocumentChunkWriter {
public:
    TDocumentChunkWriter(const TGrabbedGraphics& doc, const TCheckedChunks& checked, TChunkWriter& writer)
        : fDoc(doc), fChecked(checked), fWriter(writer) {}

    void WriteAll() {
        WriteTables();
        for (const TBytes& font : fChecked.fonts) fWriter.WriteNormal(font);
        for (auto& pic : fDoc.Pics) WriteImage(pic.get(), false);
        for (auto& pic : fDoc.PicMs) WriteImage(pic.get(), true);
        for (auto& sprite : fDoc.Sprites) WriteImage(sprite ? sprite->bm.get() : nullptr, true);
        WriteTile8Set(fDoc.Tile8.get(), false);
        WriteTile8Set(fDoc.Tile8M.get(), true);
        WriteTile16Set(fDoc.Tile16.get(), fDoc.UsedTile16.get(), false);
        WriteTile16Set(fDoc.Tile16M.get(), fDoc.UsedTile16M.get(), true);
        for (auto& ext : fDoc.Externs) WriteExtern(ext.get());
    }

private:
    TBytes& Fresh() {
        fBytes.clear();
        return fBytes;
    }

    void WriteTables() {
        if (!fDoc.Pics.empty()) fWriter.WriteNormal(fChecked.picTable);
        if (!fDoc.PicMs.empty()) fWriter.WriteNormal(fChecked.picMTable);
        if (!fDoc.Sprites.empty()) fWriter.WriteNormal(fChecked.spriteTable);
    }

    void WriteImage(const TBitmap* bm, bool masked) {
        Fresh();
        if (bm) {
            if (masked) AppendMaskPlane(fBytes, *bm, 0, 0, bm->fWidth, bm->fHeight);
            AppendColorPlanes(fBytes, *bm, 0, 0, bm->fWidth, bm->fHeight);
        }
        fWriter.WriteNormal(fBytes);
    }

    void WriteTile8Set(const TBitmap* set, bool masked) {
        if (!set) return;
        Fresh();
        for (int y = 0; y + kTile8 <= set->fHeight; y += kTile8) {
            for (int x = 0; x + kTile8 <= set->fWidth; x += kTile8) AppendPlanes(fBytes, *set, x, y, kTile8, masked);
        }
        fWriter.WriteTile(fBytes);
    }

    void WriteTile16Set(const TBitmap* set, const TSet* used, bool masked) {
        if (!set) return;
        int64_t index = 0;
        for (int y = 0; y + kTile16 <= set->fHeight; y += kTile16) {
            for (int x = 0; x + kTile16 <= set->fWidth; x += kTile16, ++index) {
                if (!IsTileStored(used, index) && IsBlankTile(*set, x, y, kTile16)) {
                    fWriter.SkipChunk();
                    continue;
                }
                AppendPlanes(Fresh(), *set, x, y, kTile16, masked);
                fWriter.WriteTile(fBytes);
            }
        }
    }

    void WriteExtern(const TExtern* ext) {
        Fresh();
        if (ext) fBytes = ext->data;
        fWriter.WriteNormal(fBytes);
    }

    const TGrabbedGraphics& fDoc;
    const TCheckedChunks& fChecked;
    TChunkWriter& fWriter;
    TBytes fBytes;
};

}  // namespace

std::string OffsetTooLargeText(int entry, int64_t offset, int width) {
    return "Chunk offset " + std::to_string(offset) + " of EGAHEAD entry " + std::to_string(entry) +
           " does not fit in " + std::to_string(width) + " bytes" +
           (width == 3 ? "; export with 4-byte offsets" : "");
}

void TGrabbedGraphics::WriteMaskPlane(TStream& stream, const TBitmap& bitmap) {
    TBytes bytes;
    AppendMaskPlane(bytes, bitmap, 0, 0, bitmap.fWidth, bitmap.fHeight);
    stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
}

void TGrabbedGraphics::WriteColorPlanes(TStream& stream, const TBitmap& bitmap) {
    TBytes bytes;
    AppendColorPlanes(bytes, bitmap, 0, 0, bitmap.fWidth, bitmap.fHeight);
    stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
}

std::vector<int32_t> TGrabbedGraphics::WriteChunks(const TUrl& url, THuffmanStream& huff,
                                                   std::shared_ptr<TGraphicsInfo> info) {
    if (!info) info = std::make_shared<TGraphicsInfo>();
    // Everything that can refuse the document is settled before the target is opened.
    TGraphicsInfo layout = *info;
    FillLayout(*this, layout, true);
    const TCheckedChunks checked = BuildCheckedChunks(*this);
    TStreamPtr out = WriteStream(url);
    if (!out) return {};
    static_cast<TGraphicsInfo&>(*info) = layout;
    numchunks = info->NumChunks;

    huff.InitWrite(out, huff.hufftree);
    TChunkWriter writer(*out, huff, info->NumChunks);
    TDocumentChunkWriter(*this, checked, writer).WriteAll();
    std::vector<int32_t> offsets = writer.Finish();
    out->Close();
    return offsets;
}

std::shared_ptr<TGraphicsInfo> TGrabbedGraphics::GetGraphicsInfo() {
    auto info = std::make_shared<TGraphicsInfo>();
    FillLayout(*this, *info, false);
    return info;
}

}  // namespace tavok
