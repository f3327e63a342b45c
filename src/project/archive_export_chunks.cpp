// The chunk writer: lays out the document's entries as the chunks of an EGAGRAPH file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "archive/chunk_tables.h"
#include "archive/graphics_info.h"
#include "archive/huffman_stream.h"
#include "archive/xga_font.h"
#include "platform/message.h"
#include "project/archive_export.h"
#include "project/conversions.h"
#include "project/ega_planes.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"

namespace tavok {

namespace {

constexpr int kTile8 = 8;
constexpr int kTile16 = 16;
constexpr int64_t kMax16 = 0xFFFF;

// A layout value, refused when its 16-bit field would wrap.
uint16_t Fit16(int64_t value, const char* name) {
    if (value < 0 || value > kMax16) {
        throw Message("Too many chunks or tiles for the archive layout: " + std::string(name) + " = " +
                      std::to_string(value) + " (at most 65535)");
    }
    return static_cast<uint16_t>(value);
}

void Set16(uint16_t& field, int64_t value, const char* name) { field = Fit16(value, name); }

// The statement of a definition file that declares a kind, and the layout fields it fills.
struct TKindNames {
    const char* statement;
    const char* startField;
    const char* countField;
};

const TKindNames kPicNames = {"PICS", "PicStart", "PicCount"};
const TKindNames kPicMNames = {"PICM", "PicMStart", "PicMCount"};
const TKindNames kSpriteNames = {"SPRITES", "SpriteStart", "SpriteCount"};
const TKindNames kTile8Names = {"TILE8", "Tile8Start", "Tile8Count"};
const TKindNames kTile8MNames = {"TILE8M", "Tile8MStart", "Tile8MCount"};
const TKindNames kTile16Names = {"TILE16", "Tile16Start", "Tile16Count"};
const TKindNames kTile16MNames = {"TILE16M", "Tile16MStart", "Tile16MCount"};

std::string OverlapText(const std::string& what, int64_t start, int64_t firstFree) {
    return "Error in definition file: " + what + " " + std::to_string(start) +
           " lies inside the chunks of the kinds before it; the first free chunk is " + std::to_string(firstFree);
}

std::string BeyondChunksText(const std::string& what, int64_t start, int64_t chunks, int64_t numChunks) {
    return "Error in definition file: " + what + " " + std::to_string(start) + " and the " + std::to_string(chunks) +
           " chunk" + (chunks == 1 ? "" : "s") + " from there do not fit in CHUNKS " + std::to_string(numChunks) +
           "; the first free chunk after them is " + std::to_string(start + chunks);
}

// What a layout places, kind by kind. An 8x8 set is one chunk of its tiles, a 16x16 set one
// chunk per tile; an empty optional is a set that is absent.
struct TLayoutContent {
    int64_t fonts = 0, pics = 0, picMs = 0, sprites = 0, externs = 0;
    std::optional<int64_t> tile8, tile8M, tile16, tile16M;
    std::string externStatement = "EXTERN";  // names the externs in a refusal
};

// Numbers the chunks kind by kind, in archive order, into the layout fields. With a declared
// layout (a definition's) each kind that has chunks starts where that layout puts it, the chunks
// between kinds left unused, and the total is at least the declared one. A kind declared inside
// the chunks of the kinds before it starts after them instead; the strict form (a definition's
// check) refuses it, and a kind that ends beyond the declared total.
class TLayoutNumbering {
public:
    TLayoutNumbering(TGraphicsInfo& info, bool writerForm, const TGraphicsInfo* declared, bool strict)
        : fInfo(info), fWriterForm(writerForm), fDeclared(declared), fStrict(strict && declared) {}

    // The writer's form sets a table's field only when the table is written; the definition
    // form (GetGraphicsInfo) numbers an absent table by what precedes it.
    void Tables(bool pics, bool picms, bool sprites) {
        Table(pics, &TGraphicsInfo::PicInfo, "PicInfo", kPicNames);
        Table(picms, &TGraphicsInfo::PicMInfo, "PicMInfo", kPicMNames);
        Table(sprites, &TGraphicsInfo::SpriteInfo, "SpriteInfo", kSpriteNames);
    }

    void Fonts(int64_t count) {
        const int64_t start = Place(&TGraphicsInfo::FontStart, count, "FONT start");
        Set16(fInfo.FontStart, start, "FontStart");
        fInfo.FontCount = static_cast<int>(count);
        fNext = start + count;
        Set16(fInfo.FontMStart, fNext, "FontMStart");
        fInfo.FontMCount = 0;
    }

    void Kind(uint16_t TGraphicsInfo::*start, uint16_t TGraphicsInfo::*count, int64_t n, const TKindNames& names) {
        PlaceKind(start, count, n, names, std::string(names.statement) + " start");
    }

    // statement: the keyword of the first extern line.
    void Externs(int64_t n, const std::string& statement) {
        PlaceKind(&TGraphicsInfo::ExternStart, &TGraphicsInfo::ExternCount, n,
                  {statement.c_str(), "ExternStart", "ExternCount"}, statement + " chunk");
    }

    // The writer's form leaves the fields of an absent set alone; the definition form sets its
    // start.
    void TileSet(const std::optional<int64_t>& tiles, bool oneChunk, uint16_t TGraphicsInfo::*start,
                 uint16_t TGraphicsInfo::*count, const TKindNames& names) {
        if (!tiles && fWriterForm) return;
        const int64_t chunks = !tiles ? 0 : oneChunk ? 1 : *tiles;
        const int64_t at = Place(start, chunks, std::string(names.statement) + " start");
        Set16(fInfo.*start, at, names.startField);
        Set16(fInfo.*count, tiles.value_or(0), names.countField);
        fNext = at + chunks;
    }

    void Tiles32() {
        Set16(fInfo.Tile32Start, fNext, "Tile32Start");
        Set16(fInfo.Tile32MStart, fNext, "Tile32MStart");
        fInfo.Tile32Count = fInfo.Tile32MCount = 0;
    }

    void Finish() {
        fInfo.NumChunks = Fit16(fDeclared ? std::max<int64_t>(fNext, fDeclared->NumChunks) : fNext, "NumChunks");
    }

private:
    // A kind of one chunk per entry; what names its declared start in a refusal.
    void PlaceKind(uint16_t TGraphicsInfo::*start, uint16_t TGraphicsInfo::*count, int64_t n, const TKindNames& names,
                   const std::string& what) {
        const int64_t at = Place(start, n, what);
        Set16(fInfo.*start, at, names.startField);
        Set16(fInfo.*count, n, names.countField);
        fNext = at + n;
    }

    void Table(bool present, uint16_t TGraphicsInfo::*field, const char* fieldName, const TKindNames& names) {
        if (!present) {
            if (!fWriterForm) Set16(fInfo.*field, fNext, fieldName);
            return;
        }
        const int64_t at = Place(field, 1, std::string(names.statement) + " table chunk");
        Set16(fInfo.*field, at, fieldName);
        fNext = at + 1;
    }

    // Where a kind of that many chunks starts; what names the declaring value in a refusal.
    template <typename TField>
    int64_t Place(TField TGraphicsInfo::*start, int64_t chunks, const std::string& what) const {
        if (!fDeclared || chunks == 0) return fNext;
        const int64_t declared = fDeclared->*start;
        if (declared < fNext && fStrict) throw Message(OverlapText(what, declared, fNext));
        const int64_t at = std::max<int64_t>(declared, fNext);
        if (fStrict && at + chunks > fDeclared->NumChunks)
            throw Message(BeyondChunksText(what, at, chunks, fDeclared->NumChunks));
        return at;
    }

    TGraphicsInfo& fInfo;
    bool fWriterForm;
    const TGraphicsInfo* fDeclared;
    bool fStrict;
    int64_t fNext = 0;
};

void NumberLayout(const TLayoutContent& content, TGraphicsInfo& info, bool writerForm, const TGraphicsInfo* declared,
                  bool strict) {
    TLayoutNumbering number(info, writerForm, declared, strict);
    number.Tables(content.pics > 0, content.picMs > 0, content.sprites > 0);
    number.Fonts(content.fonts);
    number.Kind(&TGraphicsInfo::PicStart, &TGraphicsInfo::PicCount, content.pics, kPicNames);
    number.Kind(&TGraphicsInfo::PicMStart, &TGraphicsInfo::PicMCount, content.picMs, kPicMNames);
    number.Kind(&TGraphicsInfo::SpriteStart, &TGraphicsInfo::SpriteCount, content.sprites, kSpriteNames);
    number.TileSet(content.tile8, true, &TGraphicsInfo::Tile8Start, &TGraphicsInfo::Tile8Count, kTile8Names);
    number.TileSet(content.tile8M, true, &TGraphicsInfo::Tile8MStart, &TGraphicsInfo::Tile8MCount, kTile8MNames);
    number.TileSet(content.tile16, false, &TGraphicsInfo::Tile16Start, &TGraphicsInfo::Tile16Count, kTile16Names);
    number.TileSet(content.tile16M, false, &TGraphicsInfo::Tile16MStart, &TGraphicsInfo::Tile16MCount,
                   kTile16MNames);
    number.Tiles32();
    number.Externs(content.externs, content.externStatement);
    number.Finish();
}

// A present 8x8 set counts the declared tiles when it holds fewer
// (TGrabbedGraphics::Tile8DeclaredCount).
std::optional<int64_t> DocumentTiles(const TBitmap* set, int side, int declared = 0) {
    if (!set) return std::nullopt;
    return std::max<int64_t>(TileCount(*set, side), declared);
}

TLayoutContent DocumentContent(const TGrabbedGraphics& doc) {
    TLayoutContent content;
    content.fonts = int64_t(doc.Fonts.size());
    content.pics = int64_t(doc.Pics.size());
    content.picMs = int64_t(doc.PicMs.size());
    content.sprites = int64_t(doc.Sprites.size());
    content.tile8 = DocumentTiles(doc.Tile8.get(), kTile8, doc.Tile8DeclaredCount);
    content.tile8M = DocumentTiles(doc.Tile8M.get(), kTile8, doc.Tile8MDeclaredCount);
    content.tile16 = DocumentTiles(doc.Tile16.get(), kTile16);
    content.tile16M = DocumentTiles(doc.Tile16M.get(), kTile16);
    content.externs = int64_t(doc.Externs.size());
    return content;
}

void FillLayout(const TGrabbedGraphics& doc, TGraphicsInfo& info, bool writerForm) {
    NumberLayout(DocumentContent(doc), info, writerForm, doc.DeclaredLayout.get(), false);
}

std::optional<int64_t> DeclaredTiles(uint16_t count) {
    return count > 0 ? std::optional<int64_t>(count) : std::nullopt;
}

void PutShort(TBytes& out, int64_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

TPlanes ImagePlanes(bool masked) { return masked ? TPlanes::MaskAndColors : TPlanes::Colors; }

void AppendTile(TBytes& out, const TBitmap& set, int x, int y, int side, bool masked) {
    AppendPlanes(out, set, x, y, side, side, ImagePlanes(masked));
}

// Refuses a picture or sprite image that its table entry could not describe.
void CheckTableImage(const TBitmap* bm, const char* what, size_t index) {
    if (!bm) return;
    const auto name = [&] { return std::string(what) + " " + std::to_string(index); };
    if (bm->fWidth % 8 != 0) {
        throw Message(name() + " is " + std::to_string(bm->fWidth) + " pixels wide; the width must be a multiple of 8");
    }
    const std::string refusal = TableEntryRefusal(bm->fWidth, bm->fHeight);
    if (!refusal.empty()) {
        throw Message(name() + " is too large for the archive (" + std::to_string(bm->fWidth) + " x " +
                      std::to_string(bm->fHeight) + " pixels): " + refusal);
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

    // The chunks up to the given one, which the layout leaves unused, are not stored.
    void SkipTo(int64_t chunk) {
        while (Number() < chunk) SkipChunk();
    }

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
// The rows are taken 8 pixels to a word (side is a multiple of 8).
bool IsBlankTile(const TBitmap& set, int x, int y, int side) {
    uint64_t any = 0;
    for (int row = y; row < y + side; ++row) {
        const uint8_t* line = set.fPixels.data() + size_t(row) * set.fWidth + x;
        for (int k = 0; k < side; k += 8) {
            uint64_t word;
            std::memcpy(&word, line + k, 8);
            any |= word;
        }
    }
    return any == 0;
}

// Writes the document's chunks in archive order, each kind at the start the layout gives it,
// reusing one scratch buffer.
class TDocumentChunkWriter {
public:
    TDocumentChunkWriter(const TGrabbedGraphics& doc, const TCheckedChunks& checked, const TGraphicsInfo& layout,
                         TChunkWriter& writer)
        : fDoc(doc), fChecked(checked), fLayout(layout), fWriter(writer) {}

    void WriteAll() {
        WriteTables();
        if (!fChecked.fonts.empty()) fWriter.SkipTo(fLayout.FontStart);
        for (const TBytes& font : fChecked.fonts) fWriter.WriteNormal(font);
        if (!fDoc.Pics.empty()) fWriter.SkipTo(fLayout.PicStart);
        for (auto& pic : fDoc.Pics) WriteImage(pic.get(), false);
        if (!fDoc.PicMs.empty()) fWriter.SkipTo(fLayout.PicMStart);
        for (auto& pic : fDoc.PicMs) WriteImage(pic.get(), true);
        if (!fDoc.Sprites.empty()) fWriter.SkipTo(fLayout.SpriteStart);
        for (auto& sprite : fDoc.Sprites) WriteImage(sprite ? sprite->bm.get() : nullptr, true);
        WriteTile8Set(fDoc.Tile8.get(), fLayout.Tile8Start, false);
        WriteTile8Set(fDoc.Tile8M.get(), fLayout.Tile8MStart, true);
        WriteTile16Set(fDoc.Tile16.get(), fLayout.Tile16Start, fDoc.UsedTile16.get(), false);
        WriteTile16Set(fDoc.Tile16M.get(), fLayout.Tile16MStart, fDoc.UsedTile16M.get(), true);
        if (!fDoc.Externs.empty()) fWriter.SkipTo(fLayout.ExternStart);
        for (auto& ext : fDoc.Externs) WriteExtern(ext.get());
        fWriter.SkipTo(fLayout.NumChunks);
    }

private:
    TBytes& Fresh() {
        fBytes.clear();
        return fBytes;
    }

    void WriteTables() {
        WriteTable(!fDoc.Pics.empty(), fLayout.PicInfo, fChecked.picTable);
        WriteTable(!fDoc.PicMs.empty(), fLayout.PicMInfo, fChecked.picMTable);
        WriteTable(!fDoc.Sprites.empty(), fLayout.SpriteInfo, fChecked.spriteTable);
    }

    void WriteTable(bool present, int64_t chunk, const TBytes& table) {
        if (!present) return;
        fWriter.SkipTo(chunk);
        fWriter.WriteNormal(table);
    }

    void WriteImage(const TBitmap* bm, bool masked) {
        Fresh();
        if (bm) AppendPlanes(fBytes, *bm, 0, 0, bm->fWidth, bm->fHeight, ImagePlanes(masked));
        fWriter.WriteNormal(fBytes);
    }

    void WriteTile8Set(const TBitmap* set, int64_t start, bool masked) {
        if (!set) return;
        fWriter.SkipTo(start);
        Fresh();
        for (int y = 0; y + kTile8 <= set->fHeight; y += kTile8) {
            for (int x = 0; x + kTile8 <= set->fWidth; x += kTile8) AppendTile(fBytes, *set, x, y, kTile8, masked);
        }
        fWriter.WriteTile(fBytes);
    }

    void WriteTile16Set(const TBitmap* set, int64_t start, const TSet* used, bool masked) {
        if (!set) return;
        fWriter.SkipTo(start);
        int64_t index = 0;
        for (int y = 0; y + kTile16 <= set->fHeight; y += kTile16) {
            for (int x = 0; x + kTile16 <= set->fWidth; x += kTile16, ++index) {
                if (!IsTileStored(used, index) && IsBlankTile(*set, x, y, kTile16)) {
                    fWriter.SkipChunk();
                    continue;
                }
                AppendTile(Fresh(), *set, x, y, kTile16, masked);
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
    const TGraphicsInfo& fLayout;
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
    AppendPlanes(bytes, bitmap, 0, 0, bitmap.fWidth, bitmap.fHeight, TPlanes::Mask);
    stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
}

void TGrabbedGraphics::WriteColorPlanes(TStream& stream, const TBitmap& bitmap) {
    TBytes bytes;
    AppendPlanes(bytes, bitmap, 0, 0, bitmap.fWidth, bitmap.fHeight, TPlanes::Colors);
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
    TDocumentChunkWriter(*this, checked, *info, writer).WriteAll();
    std::vector<int32_t> offsets = writer.Finish();
    out->Close();
    return offsets;
}

std::shared_ptr<TGraphicsInfo> TGrabbedGraphics::GetGraphicsInfo() {
    auto info = std::make_shared<TGraphicsInfo>();
    FillLayout(*this, *info, false);
    return info;
}

void CheckDeclaredLayout(const TGraphicsInfo& declared, const std::string& externStatement) {
    TLayoutContent content;
    content.fonts = declared.FontCount;
    content.pics = declared.PicCount;
    content.picMs = declared.PicMCount;
    content.sprites = declared.SpriteCount;
    content.tile8 = DeclaredTiles(declared.Tile8Count);
    content.tile8M = DeclaredTiles(declared.Tile8MCount);
    content.tile16 = DeclaredTiles(declared.Tile16Count);
    content.tile16M = DeclaredTiles(declared.Tile16MCount);
    content.externs = declared.ExternCount;
    content.externStatement = externStatement;
    TGraphicsInfo placed;
    NumberLayout(content, placed, true, &declared, true);
}

}  // namespace tavok
