#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "archive/lzexe.h"
#include "core/bit_set.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "core/string_util.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/conversions.h"
#include "project/drovak_graphics_info.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/parser.h"
#include "project/sprite.h"

namespace tavok {

std::string CountLine(const char* kind, int declared, int found) {
    return "\n  " + std::string(kind) + ": " + std::to_string(declared) + " declared, " + std::to_string(found) +
           " found";
}

std::string HoldsMoreText(const std::string& path, const std::string& lines) {
    return lines.empty() ? std::string() : Quoted(path) + " holds more than the definition declares:" + lines;
}

namespace {

constexpr int64_t kUnpackBufferSize = 1048576;
constexpr int kTilesPerRow = 18;

std::string CannotOpenText(const std::string& path) { return "Cannot open " + Quoted(path); }
std::string DamagedFileText(const std::string& path) {
    return Quoted(path) + " is truncated or damaged.";
}
std::string DamagedChunkText(int chunk, const std::string& graphPath) {
    return "Chunk " + std::to_string(chunk) + " of " + Quoted(graphPath) + " is truncated or damaged.";
}
std::string DamagedTilesText(int first, int count, const std::string& graphPath) {
    return "Tile chunks " + std::to_string(first) + " to " + std::to_string(first + count - 1) + " of " +
           Quoted(graphPath) + " are truncated or damaged.";
}
std::string ExeSizeMismatchText(const std::string& path) {
    return "executable doesn't match expected size: " + Quoted(path);
}
std::string ExeTooLargeText(const std::string& path) {
    return "executable is too large to unpack (more than 1 MiB): " + Quoted(path);
}
std::string ExeHeaderUnreadableText(const std::string& path) {
    return "cannot read the MZ header of the executable " + Quoted(path);
}
std::string ExeHeaderDamagedText(const std::string& path) {
    return "the MZ header of the executable " + Quoted(path) + " is damaged";
}
std::string ExeMissingText(const std::string& path) {
    return "Cannot open the executable " + Quoted(path) + " named by EXEINFO";
}
std::string ExeTooShortText(const std::string& path, int64_t start, int64_t length) {
    return "executable is too short for " + std::to_string(length) + " bytes at offset " +
           std::to_string(start) + ": " + Quoted(path);
}

// Where a tile set lies in the archive and how many tiles it holds.
struct TTileSetPlace {
    int count = 0, start = 0;
};

// How many entries of each kind a layout declares or an import found, and where the tile sets are.
struct TEntryCounts {
    int fonts = 0, pictures = 0, maskedPictures = 0, sprites = 0, externs = 0;
    TTileSetPlace tile8, tile8M, tile16, tile16M;
};

TEntryCounts DeclaredCounts(const TGraphicsInfo& info) {
    return {info.FontCount,
            info.PicCount,
            info.PicMCount,
            info.SpriteCount,
            info.ExternCount,
            {info.Tile8Count, info.Tile8Start},
            {info.Tile8MCount, info.Tile8MStart},
            {info.Tile16Count, info.Tile16Start},
            {info.Tile16MCount, info.Tile16MStart}};
}

template <class TEntry>
int CountPresent(const std::vector<std::shared_ptr<TEntry>>& entries) {
    return int(std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry != nullptr; }));
}

// A sprite counts when the import found its image.
int CountDrawnSprites(const std::vector<TSpritePtr>& sprites) {
    return int(std::count_if(sprites.begin(), sprites.end(),
                             [](const TSpritePtr& sprite) { return sprite && sprite->bm; }));
}

// layout: the tile sets as the import read them (each bitmap holds the tiles its count gives).
TEntryCounts FoundCounts(const TGrabbedGraphics& content, const TGraphicsInfo& layout) {
    TEntryCounts found = DeclaredCounts(layout);
    found.fonts = CountPresent(content.Fonts);
    found.pictures = CountPresent(content.Pics);
    found.maskedPictures = CountPresent(content.PicMs);
    found.sprites = CountDrawnSprites(content.Sprites);
    found.externs = int(content.Externs.size());
    return found;
}

// "16x16 tiles: 18 declared at chunk 9, 12 found at chunk 21": where a set lies is given when
// it holds tiles, where it was found only when that is elsewhere.
std::string TileCountLine(const char* kind, const TTileSetPlace& declared, const TTileSetPlace& found) {
    const bool elsewhere = found.count > 0 && (declared.count == 0 || found.start != declared.start);
    return "\n  " + std::string(kind) + ": " + std::to_string(declared.count) + " declared" +
           (declared.count > 0 ? " at chunk " + std::to_string(declared.start) : "") + ", " +
           std::to_string(found.count) + " found" + (elsewhere ? " at chunk " + std::to_string(found.start) : "");
}

// A tile set falls short when it is not where the layout puts it, or holds fewer tiles. An 8 x 8
// set is one chunk and holds what that chunk holds, which may be fewer than declared (Keen
// Dreams' chunks hold 40 and 30 of the 72 and 36 tiles its header declares): only a chunk that
// holds none falls short.
std::string TileSetLine(const char* kind, const TTileSetPlace& declared, const TTileSetPlace& found, bool oneChunk) {
    if (declared.count == 0) return "";
    const bool moved = found.count > 0 && found.start != declared.start;
    const bool fewer = oneChunk ? found.count == 0 : found.count < declared.count;
    return moved || fewer ? TileCountLine(kind, declared, found) : "";
}

// A tile set exceeds the layout when it was found where none is declared, or where one is
// declared with more tiles. (A set found elsewhere is listed among the shortfalls.)
std::string TileExcessLine(const char* kind, const TTileSetPlace& declared, const TTileSetPlace& found) {
    const bool more = found.count > 0 && (declared.count == 0 ||
                                          (found.start == declared.start && found.count > declared.count));
    return more ? TileCountLine(kind, declared, found) : "";
}

// The kinds both lists name, in the order of their lines.
const std::pair<const char*, int TEntryCounts::*> kEntryKinds[] = {
    {"fonts", &TEntryCounts::fonts},
    {"pictures", &TEntryCounts::pictures},
    {"masked pictures", &TEntryCounts::maskedPictures},
    {"sprites", &TEntryCounts::sprites}};
const std::tuple<const char*, TTileSetPlace TEntryCounts::*, bool> kTileSets[] = {
    {"8x8 tiles", &TEntryCounts::tile8, true},
    {"masked 8x8 tiles", &TEntryCounts::tile8M, true},
    {"16x16 tiles", &TEntryCounts::tile16, false},
    {"masked 16x16 tiles", &TEntryCounts::tile16M, false}};

// One line per kind of which fewer were found than declared, or whose tile set was found
// elsewhere, under a heading that names the chunk file; "" when nothing is missing.
std::string ShortfallText(const std::string& graphPath, const TEntryCounts& declared, const TEntryCounts& found) {
    std::string lines;
    for (const auto& [kind, count] : kEntryKinds)
        if (found.*count < declared.*count) lines += CountLine(kind, declared.*count, found.*count);
    for (const auto& [kind, place, oneChunk] : kTileSets)
        lines += TileSetLine(kind, declared.*place, found.*place, oneChunk);
    if (found.externs < declared.externs) lines += CountLine("externs", declared.externs, found.externs);
    return lines.empty() ? std::string() : Quoted(graphPath) + " holds fewer entries than declared:" + lines;
}

// The stored chunks that neither the declared layout nor what the import found gives a kind.
struct TUndeclaredChunks {
    int count = 0, first = 0, last = 0;
};

TUndeclaredChunks UndeclaredChunks(const std::vector<int32_t>& offsets, int chunks, const TGraphicsInfo& declared,
                                   const TGraphicsInfo& found) {
    std::vector<bool> covered(size_t(std::max(chunks, 0)), false);
    for (const TGraphicsInfo* layout : {&declared, &found}) {
        for (const TChunkRange& range : LayoutChunks(*layout)) {
            const int64_t end = std::min<int64_t>(range.first + range.count, chunks);
            for (int64_t c = std::max<int64_t>(range.first, 0); c < end; ++c) covered[size_t(c)] = true;
        }
    }
    TUndeclaredChunks undeclared;
    for (int c = 0; c < chunks && size_t(c) < offsets.size(); ++c) {
        if (covered[size_t(c)] || offsets[size_t(c)] == -1) continue;
        if (undeclared.count++ == 0) undeclared.first = c;
        undeclared.last = c;
    }
    return undeclared;
}

std::string UndeclaredLine(const TUndeclaredChunks& chunks) {
    if (chunks.count == 0) return "";
    return "\n  chunks outside the declared kinds: " + std::to_string(chunks.count) + " stored, " +
           (chunks.count == 1 ? "chunk " + std::to_string(chunks.first)
                              : "from chunk " + std::to_string(chunks.first) + " to " + std::to_string(chunks.last));
}

// One line per kind of which more were found than the definition declares (a tile set it does
// not declare has none declared), and one for the stored chunks that belong to no kind, under a
// heading that names the chunk file; "" when the definition declares all the archive holds.
std::string ExcessText(const std::string& graphPath, const TEntryCounts& declared, const TEntryCounts& found,
                       const TUndeclaredChunks& undeclared) {
    std::string lines;
    for (const auto& [kind, count] : kEntryKinds)
        if (found.*count > declared.*count) lines += CountLine(kind, declared.*count, found.*count);
    for (const auto& [kind, place, oneChunk] : kTileSets) lines += TileExcessLine(kind, declared.*place, found.*place);
    lines += UndeclaredLine(undeclared);
    return HoldsMoreText(graphPath, lines);
}

std::string Paragraphs(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return first + second;
    return first + "\n\n" + second;
}

// An archive in which nothing was found: its import would replace a game by an empty document.
bool HoldsNoEntry(const TGrabbedGraphics& content) {
    return CountPresent(content.Fonts) == 0 && CountPresent(content.Pics) == 0 && CountPresent(content.PicMs) == 0 &&
           CountDrawnSprites(content.Sprites) == 0 && !content.Tile8 && !content.Tile8M && !content.Tile16 &&
           !content.Tile16M && content.Externs.empty();
}

std::string NothingFoundText(const std::string& graphPath) {
    return Quoted(graphPath) + " holds nothing to import: no font, picture, sprite, tile or extern was found.";
}

// Runs fn, turning a stream failure (data that ends early or does not fit where it must go)
// into a message that names what was being read.
template <class Fn>
auto ReadingOrDamaged(const std::string& damagedText, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const TStreamException&) {
        throw Message(damagedText);
    }
}

// dir joined with a relative path whose folders and name may differ from the files in case
// and may be separated by "\" as in DOS.
std::string FindInFolder(const std::string& dir, const std::string& relative) {
    std::string path = dir;
    std::string part;
    auto descend = [&] {
        if (!part.empty()) path = FindFileCaseInsensitive(JoinPath(path, part));
        part.clear();
    };
    for (char ch : relative) {
        if (ch == '/' || ch == '\\') descend();
        else part += ch;
    }
    descend();
    return path;
}

bool IsFile(const std::string& path) { return GetFileType(path) == FILETYPE_FILE; }

// The executable, unpacked into memory when it is LZEXE-packed; null when it cannot be opened.
TStreamPtr OpenExecutable(const std::string& path) {
    std::shared_ptr<TMemoryStream> unpacked = CreateMemoryStream(kUnpackBufferSize);
    if (UnLZEXE(path, *unpacked) == LZEXE_OK) {
        unpacked->Seek(0);
        return unpacked;
    }
    // The unpacker fills the buffer only when the executable does not fit into it.
    if (unpacked->Size() >= kUnpackBufferSize) throw Message(ExeTooLargeText(path));
    unpacked->Close();
    return ReadStream(path);
}

struct TMZLayout {
    bool hasSignature = false;  // starts "MZ" or "ZM"
    int lastPageBytes = 0;
    int64_t fileBytes = 0;  // what the header says the file holds, header and image
    int64_t headerBytes = 0;
    int64_t imageSize = 0;

    // The fixed part of the header (28 bytes) takes at least two paragraphs, and a last page
    // holds fewer than 512 bytes.
    bool Consistent() const {
        return hasSignature && lastPageBytes < 512 && headerBytes >= 32 && headerBytes <= fileBytes;
    }
};

TMZLayout ReadMZLayout(TStream& source) {
    source.Seek(0);
    uint16_t signature = source.ReadShort();
    TMZLayout layout;
    layout.hasSignature = signature == MZ_SIGNATURE_MZ || signature == MZ_SIGNATURE_ZM;
    layout.lastPageBytes = source.ReadShort();
    int pages = source.ReadShort();
    source.ReadShort();  // relocation count
    layout.headerBytes = int64_t(source.ReadShort()) * 16;
    layout.fileBytes = int64_t(pages) * 512;
    if (layout.lastPageBytes != 0) layout.fileBytes -= 512 - layout.lastPageBytes;
    layout.imageSize = layout.fileBytes - layout.headerBytes;
    return layout;
}

}  // namespace

std::shared_ptr<TMemoryStream> ReadExeChunk(const std::string& exePath, int expectedImageSize,
                                            int expectedHeaderSize, int64_t offset, int64_t length) {
    TStreamPtr source = OpenExecutable(exePath);
    if (!source) return nullptr;
    struct TCloser {
        TStream& stream;
        ~TCloser() { stream.Close(); }
    } closer{*source};

    TMZLayout layout = ReadingOrDamaged(ExeHeaderUnreadableText(exePath), [&] { return ReadMZLayout(*source); });
    if (!layout.Consistent()) throw Message(ExeHeaderDamagedText(exePath));
    if (layout.imageSize != expectedImageSize) throw Message(ExeSizeMismatchText(exePath));
    if (layout.headerBytes != expectedHeaderSize)
        LogLine("WARNING: expected header size " + std::to_string(expectedHeaderSize) +
                " but encountered " + std::to_string(layout.headerBytes));
    if (length <= 0) return nullptr;
    int64_t start = offset + layout.headerBytes;
    if (start < 0 || start + length > source->Size())
        throw Message(ExeTooShortText(exePath, start, length));
    return ReadingOrDamaged(ExeTooShortText(exePath, start, length),
                            [&] { return ReadRangeToDynamicStream(*source, start, length); });
}

namespace {

// One import of an archive into a fresh content, built aside from the document.
class TArchiveImport {
public:
    TArchiveImport(const TGrabbedGraphics& document, const std::string& dir, const std::string& ext,
                   TGraphicsInfoPtr info)
        : fDir(dir), fExt(ext), fInfo(std::move(info)),
          fDefinition(std::dynamic_pointer_cast<TDrovakGraphicsInfo>(fInfo)),
          fPalette(document.DefaultPalette) {
        staged.LastGrstartsValue = document.LastGrstartsValue;
    }

    void Run() {
        ChooseFileNames();
        // The refusals the bitmap-folder import with the same definition makes as well.
        if (fDefinition) CheckDefinition(*fDefinition);
        fReader = std::make_shared<TEGAGraphReader>();
        LoadDictionary();
        OpenChunkFile();
        uint8_t widthMode = ChooseOffsetWidth();
        LoadHeader(widthMode);
        LoadLayout();
        RequireDictionaryAndHeader();
        // Taken before Init, which corrects the layout to what it detects.
        const TGraphicsInfo given = fReader->info ? *fReader->info : TGraphicsInfo();
        const TEntryCounts declared = DeclaredCounts(given);
        ReadingOrDamaged(DamagedFileText(fGraphName), [&] { fReader->Init(0, 1, 2); });
        staged.hufftree = fReader->dict;
        ReadFonts();
        ReadPictures();
        ReadSprites();
        ReadTileSets();
        MarkUsedTiles();
        ReadExterns();
        if (HoldsNoEntry(staged)) throw Message(NothingFoundText(fGraphName));
        const TEntryCounts found = FoundCounts(staged, *fReader->info);
        staged.ImportShortfall = ShortfallText(fGraphName, declared, found);
        // A definition is what a bitmap folder of the archive is imported with: what it leaves
        // out would be lost there.
        if (fDefinition)
            staged.ImportShortfall = Paragraphs(staged.ImportShortfall, ExcessText(fGraphName, declared, found,
                                                                                   StoredChunksOutside(given)));
        staged.lastext = fExt;
    }

    TGrabbedGraphics staged;

private:
    std::string InDir(const std::string& name) const { return FindInFolder(fDir, name); }

    void ChooseFileNames() {
        std::string prefix = "EGA";
        if (fDefinition && !fDefinition->grtype.empty()) prefix = fDefinition->grtype;
        fDictName = InDir(WithExtension(prefix + "DICT", fExt));
        fHeadName = InDir(WithExtension(prefix + "HEAD", fExt));
        fGraphName = InDir(WithExtension(prefix + "GRAPH", fExt));
        if (!fDefinition) return;
        if (!fDefinition->grfile.empty()) fGraphName = InDir(fDefinition->grfile);
        if (!fDefinition->grtype.empty() && Upper(fDefinition->grtype) != "EGA")
            throw Message("Unsupported graphics type: " + EchoedToken(fDefinition->grtype));
        if (!fDefinition->exefile.empty()) fExeName = InDir(fDefinition->exefile);
    }

    static std::string Upper(std::string text) {
        for (char& ch : text)
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
        return text;
    }

    // The table from the executable, when the definition names one; null otherwise.
    std::shared_ptr<TMemoryStream> FromExecutable(int offset, int64_t length) const {
        if (fExeName.empty()) return nullptr;
        auto table = ReadExeChunk(fExeName, fDefinition->exeImageSize, fDefinition->exeHeaderSize, offset, length);
        if (!table) throw Message(ExeMissingText(fExeName));
        return table;
    }

    void LoadDictionary() {
        std::string source = fDictName;
        if (IsFile(fDictName)) {
            fReader->dict = ReadingOrDamaged(DamagedFileText(fDictName), [&] { return LoadHuffTree(fDictName); });
        } else if (auto stream = FromExecutable(fDefinition ? fDefinition->exeGrDictOff : 0, HUFF_DICT_SIZE)) {
            source = fExeName;
            fReader->dict = ReadingOrDamaged(DamagedFileText(fExeName), [&] { return LoadHuffTree(*stream); });
            stream->Close();
        }
        // A dictionary that fails its own test would decode chunks into garbage or nothing.
        if (fReader->dict && !fReader->dict->IsOk()) throw Message(DamagedFileText(source));
    }

    void OpenChunkFile() {
        if (IsFile(fGraphName)) fReader->in = ReadStream(fGraphName);
        if (!fReader->in) throw Message("cannot open " + fGraphName);
        fGraphSize = fReader->in->Size();
    }

    uint8_t ChooseOffsetWidth() {
        if (!fDefinition) return EGAHEAD_DETECT;
        staged.LastGrstartsValue = fDefinition->grstarts;  // 3 or 4: CheckDefinition refuses others
        return fDefinition->grstarts == 3 ? EGAHEAD_3BYTE : EGAHEAD_4BYTE;
    }

    // A definition's CHUNKS says how many chunks there are: the table is read that far and no
    // further, and a table file that ends before is refused. Without it, as far as a layout can
    // reach. (The table in an executable is cut to CHUNKS + 1 entries, or refused, when read.)
    bool DefinitionCountsChunks() const { return fDefinition && fDefinition->NumChunks > 0; }

    void LoadHeader(uint8_t widthMode) {
        int* widthOut = &staged.LastGrstartsValue;
        const int64_t entries = DefinitionCountsChunks() ? int64_t(fDefinition->NumChunks) + 1 : kMaxEGAHEADEntries;
        if (IsFile(fHeadName)) {
            fReader->head = ReadingOrDamaged(DamagedFileText(fHeadName), [&] {
                return LoadEGAHEAD(fHeadName, widthMode, fGraphSize, widthOut, entries);
            });
            if (DefinitionCountsChunks() && fReader->head && fReader->head->EntryCount < entries)
                throw Message(DamagedFileText(fHeadName));
        } else if (fDefinition) {
            const int64_t length = (int64_t(fDefinition->NumChunks) + 1) * fDefinition->grstarts;
            if (auto stream = FromExecutable(fDefinition->exeGrHeadOff, length)) {
                fReader->head = ReadingOrDamaged(DamagedFileText(fExeName), [&] {
                    return LoadEGAHEAD(*stream, widthMode, fGraphSize, widthOut, entries);
                });
                stream->Close();
            }
        }
    }

    void LoadLayout() {
        if (fInfo) {
            fReader->info = fInfo;
            return;
        }
        std::string layoutName = InDir(WithExtension("GFXINFOE", fExt));
        fReader->info = ReadingOrDamaged(DamagedFileText(layoutName), [&] { return LoadGraphicsInfo(layoutName); });
    }

    void RequireDictionaryAndHeader() const {
        if (!fReader->dict) throw Message(CannotOpenText(fDictName));
        if (!fReader->head) throw Message(CannotOpenText(fHeadName));
    }

    // Runs fn, which decodes the chunk, naming the chunk when it turns out damaged.
    template <class Fn>
    auto ReadChunk(int chunk, Fn&& fn) -> decltype(fn()) {
        return ReadingOrDamaged(DamagedChunkText(chunk, fGraphName), std::forward<Fn>(fn));
    }

    TBitmapPtr WithPalette(TBitmapPtr bitmap) const {
        if (bitmap) bitmap->fColorTable = fPalette;
        return bitmap;
    }

    void ReadFonts() {
        TEGAGraphReader& reader = *fReader;
        for (int i = 0; i < reader.FontCount; ++i)
            staged.Fonts.push_back(
                ReadChunk(reader.FontStart + i, [&] { return BitmapToFont(reader.GetFontBitmap(i)); }));
    }

    void ReadPictures() {
        TEGAGraphReader& reader = *fReader;
        for (int i = 0; i < reader.UnmaskCount; ++i)
            staged.Pics.push_back(
                WithPalette(ReadChunk(reader.UnmaskStart + i, [&] { return reader.GetUnMaskedBitmap(i); })));
        for (int i = 0; i < reader.MaskedCount; ++i)
            staged.PicMs.push_back(
                WithPalette(ReadChunk(reader.MaskedStart + i, [&] { return reader.GetMaskedBitmap(i); })));
    }

    void ReadSprites() {
        TEGAGraphReader& reader = *fReader;
        for (int i = 0; i < reader.SpriteCount; ++i) {
            auto sprite = std::make_shared<TSprite>();
            sprite->bm = WithPalette(ReadChunk(reader.SpriteStart + i, [&] { return reader.GetSpriteBitmap(i); }));
            if (size_t(i) < reader.SpriteInfo.size() && reader.SpriteInfo[i]) {
                const TSpriteInfo& entry = *reader.SpriteInfo[i];
                sprite->xoff = ToShort(entry.XOff);
                sprite->yoff = ToShort(entry.YOff);
                sprite->xl = ToShort(entry.ClipLeft);
                sprite->yl = ToShort(entry.ClipTop);
                sprite->xh = ToShort(entry.ClipRight);
                sprite->yh = ToShort(entry.ClipBottom);
                sprite->shifts = ToShort(entry.Shifts);
            }
            staged.Sprites.push_back(sprite);
        }
    }

    // 16 x 16 tiles are shown in rows of 18 when they fill whole rows.
    TBitmapPtr ReadTileSet(uint8_t kind, const std::string& damaged) {
        const int perRow = kind == TILE_16 || kind == TILE_16M ? kTilesPerRow : 1;
        return WithPalette(ReadingOrDamaged(damaged, [&] { return fReader->GetTilesetBitmap(kind, perRow); }));
    }

    void ReadTileSets() {
        const TGraphicsInfo& info = *fReader->info;
        staged.Tile8 = ReadTileSet(TILE_8, DamagedChunkText(info.Tile8Start, fGraphName));
        staged.Tile8M = ReadTileSet(TILE_8M, DamagedChunkText(info.Tile8MStart, fGraphName));
        staged.Tile16 = ReadTileSet(TILE_16, DamagedTilesText(info.Tile16Start, info.Tile16Count, fGraphName));
        staged.Tile16M = ReadTileSet(TILE_16M, DamagedTilesText(info.Tile16MStart, info.Tile16MCount, fGraphName));
    }

    // The tiles of a 16 x 16 set that the archive stores; null when the set is absent.
    std::shared_ptr<TSet> StoredTiles(const TBitmapPtr& tiles, int count, int start) const {
        if (!tiles) return nullptr;
        const std::vector<int32_t>& offsets = fReader->head->Offsets;
        auto used = std::make_shared<TSet>();
        used->Init(count);
        for (int t = 0; t < count; ++t) {
            size_t chunk = size_t(start) + t;
            if (chunk < offsets.size() && offsets[chunk] != -1) used->Add(t);
        }
        return used;
    }

    // The layout of what was read: the kinds the reader found, the tile sets and tables as the
    // detection left them, the externs read.
    TGraphicsInfo FoundLayout() const {
        const TEGAGraphReader& r = *fReader;
        TGraphicsInfo found = *r.info;
        found.FontStart = uint16_t(r.FontStart);
        found.FontCount = r.FontCount;
        found.PicStart = uint16_t(r.UnmaskStart);
        found.PicCount = uint16_t(r.UnmaskCount);
        found.PicMStart = uint16_t(r.MaskedStart);
        found.PicMCount = uint16_t(r.MaskedCount);
        found.SpriteStart = uint16_t(r.SpriteStart);
        found.SpriteCount = uint16_t(r.SpriteCount);
        found.ExternCount = uint16_t(staged.Externs.size());
        return found;
    }

    TUndeclaredChunks StoredChunksOutside(const TGraphicsInfo& given) const {
        return UndeclaredChunks(fReader->head->Offsets, fReader->ChunkTotal(), given, FoundLayout());
    }

    void MarkUsedTiles() {
        const TGraphicsInfo& info = *fReader->info;
        staged.UsedTile16 = StoredTiles(staged.Tile16, info.Tile16Count, info.Tile16Start);
        staged.UsedTile16M = StoredTiles(staged.Tile16M, info.Tile16MCount, info.Tile16MStart);
    }

    void ReadExterns() {
        const TGraphicsInfo& info = *fReader->info;
        auto scratch = std::make_shared<TDynamicMemoryStream>();
        // A chunk past the end of the offset table is not in the archive: no extern is made up.
        const int count = std::clamp(fReader->ChunkTotal() - info.ExternStart, 0, int(info.ExternCount));
        for (int i = 0; i < count; ++i) {
            int chunk = info.ExternStart + i;
            auto entry = std::make_shared<TExtern>();
            scratch->Clear();
            ReadChunk(chunk, [&] { fReader->ReadNormalChunk(*scratch, chunk); });
            entry->data = scratch->ToBytes();
            NameExtern(*entry, i, *scratch);
            staged.Externs.push_back(entry);
        }
        scratch->Close();
    }

    void NameExtern(TExtern& entry, int i, TStream& decoded) const {
        if (fDefinition && size_t(i) < fDefinition->Externs.size() && fDefinition->Externs[i]) {
            entry.kind = fDefinition->Externs[i]->kind;
            entry.defname = fDefinition->Externs[i]->defname;
            return;
        }
        decoded.Seek(0);
        entry.kind = IsTextStream(decoded) ? EXTERN_TEXT : EXTERN_MISC;
        entry.defname = std::to_string(i);
    }

    std::string fDir, fExt;
    TGraphicsInfoPtr fInfo;
    std::shared_ptr<TDrovakGraphicsInfo> fDefinition;
    TPalettePtr fPalette;
    std::string fDictName, fHeadName, fGraphName, fExeName;
    std::shared_ptr<TEGAGraphReader> fReader;
    int64_t fGraphSize = 0;
};

}  // namespace

void TGrabbedGraphics::ImportGraphics(const std::string& dir, const std::string& ext,
                                      std::shared_ptr<TGraphicsInfo> info) {
    TArchiveImport import(*this, dir, ext, std::move(info));
    import.Run();
    TakeContent(import.staged);
}

}  // namespace tavok
