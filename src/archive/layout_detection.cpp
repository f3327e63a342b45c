// Finding the layout of an archive: tile runs, tile values, externs, fonts and the tables.
#include <algorithm>
#include <climits>
#include <iterator>
#include <type_traits>
#include <vector>

#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "archive/huffman_decoder.h"
#include "core/log.h"
#include "core/string_util.h"
#include "platform/notices.h"

namespace tavok {

namespace {

const char* const kDetectionNotice =
    "The graphics info was missing or incorrect.\n\nThe program will now try to detect the layout of the\n"
    "graphics file. This may take a few seconds.";

constexpr int64_t kMaxTileCount = 65536;
constexpr uint32_t kSignatureID = 0x21444921;  // "!ID!"

std::string Str(int64_t value) { return std::to_string(value); }

uint32_t WordAt(const TBytes& data, int64_t pos) {
    const uint8_t* p = data.data() + pos;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void LogTileValues(const TGraphicsInfo& info) {
    static const std::pair<const char*, uint16_t TGraphicsInfo::*> kValues[] = {
        {"  tile_8_count = ", &TGraphicsInfo::Tile8Count},     {"  tile_8_start = ", &TGraphicsInfo::Tile8Start},
        {"  tile_8M_count = ", &TGraphicsInfo::Tile8MCount},   {"  tile_8M_start = ", &TGraphicsInfo::Tile8MStart},
        {"  tile_16_count = ", &TGraphicsInfo::Tile16Count},   {"  tile_16_start = ", &TGraphicsInfo::Tile16Start},
        {"  tile_16M_count = ", &TGraphicsInfo::Tile16MCount}, {"  tile_16M_start = ", &TGraphicsInfo::Tile16MStart},
        {"  tile_32_count = ", &TGraphicsInfo::Tile32Count},   {"  tile_32_start = ", &TGraphicsInfo::Tile32Start},
        {"  tile_32M_count = ", &TGraphicsInfo::Tile32MCount}, {"  tile_32M_start = ", &TGraphicsInfo::Tile32MStart}};
    for (const auto& [label, field] : kValues) LogLine(label + Str(info.*field));
}

// Keeps chunk checks, and the dictionary's decode table they use, for the duration of Init.
template <class TChecks>
class TCheckCacheScope {
public:
    TCheckCacheScope(bool& caching, TChecks& cache, size_t chunks, const THuffDecodeTable*& table,
                     const THuffTree& dict)
        : fCaching(caching), fCache(cache), fTable(table) {
        fCache.assign(chunks, {});
        fCaching = true;
        fTable = dict.isdummy ? nullptr : &dict.DecodeTable();
    }
    ~TCheckCacheScope() {
        fCaching = false;
        fCache.clear();
        fTable = nullptr;
    }

private:
    bool& fCaching;
    TChecks& fCache;
    const THuffDecodeTable*& fTable;
};

}  // namespace

uint8_t TEGAGraphReader::CheckChunkCached(int chunk, int64_t expected) {
    if (expected > INT_MAX || expected < -1) return 0;
    if (!fCaching || chunk < 0 || size_t(chunk) >= fCheckCache.size()) return CheckChunk(chunk, int(expected), 0);
    TChunkChecks& checks = fCheckCache[size_t(chunk)];
    for (int k = 0; k < checks.count; ++k)
        if (checks.expected[size_t(k)] == expected) return checks.result[size_t(k)];
    uint8_t result = CheckChunk(chunk, int(expected), 0);
    if (checks.count < checks.expected.size()) {
        checks.expected[checks.count] = int(expected);
        checks.result[checks.count++] = result;
    }
    return result;
}

// The answer of "for k = 0, 1, ...: is the chunk a tile of size tileSize * k?" from one decoding
// pass. A size s leaves n = stored - B(s) bytes, B(s) being the byte in which leaf s ends, and
// only a few n pass the trailer test (0, or a zero byte and "!ID!" signatures at the chunk's
// end). For each such n, the sizes with B(s) = stored - n are (L[b-1], L[b]], L[b] being the
// number of leaves in the first b bytes, so the smallest multiple of tileSize in that range
// is the answer.
int TEGAGraphReader::FindTileCount(int chunk, int tileSize) {
    const int64_t stored = ChunkStoredSize(chunk);
    const int64_t limit = tileSize > 0 ? std::min<int64_t>(kMaxTileCount, stored * 8 / tileSize) : 0;
    if (limit <= 0) return -1;
    if (CheckChunkCached(chunk, 0)) return 0;
    const TBytes& data = ChunkFileBytes();
    const int64_t offset = ChunkOffset(chunk);
    const int64_t end = offset + stored;
    if (offset < 0 || end > int64_t(data.size()) || offset + 4 >= int64_t(data.size()) || !dict) return -1;

    // Leftover counts that the trailer test accepts, largest first (smallest B first).
    int64_t signatures = 0;
    while (4 * (signatures + 1) <= stored && WordAt(data, end - 4 * (signatures + 1)) == kSignatureID) ++signatures;
    std::vector<int64_t> ends;  // byte counts b = stored - n, ascending
    for (int64_t m = signatures; m >= 0; --m) {
        int64_t odd = 4 * m + 1;
        if (odd < stored && data[size_t(end - odd)] == 0) ends.push_back(stored - odd);
        if (4 * m < stored) ends.push_back(stored - 4 * m);
    }

    THuffDecoder decoder(dict->DecodeTable());
    const uint8_t* coded = data.data() + offset;
    int64_t pos = 0, leaves = 0;
    auto advanceTo = [&](int64_t target) {
        while (pos < target && !decoder.Broken()) {
            int64_t consumed = 0;
            leaves += decoder.Decode(coded + pos, target - pos, nullptr, INT64_MAX, consumed);
            if (consumed <= 0) break;
            pos += consumed;
        }
        pos = std::max(pos, target);
    };
    for (int64_t b : ends) {
        if (b < 1) continue;
        advanceTo(b - 1);
        const int64_t before = leaves;
        advanceTo(b);
        const int64_t k = before / tileSize + 1;
        if (k < limit && k * tileSize <= leaves) return int(k);
    }
    return -1;
}

// The steps of Init, one function each.
class TLayoutDetection {
public:
    explicit TLayoutDetection(TEGAGraphReader& reader) : r(reader) {}

    uint8_t Run(int picTable, int picmTable, int spriteTable) {
        N = r.ChunkTotal();
        if (r.info) fGiven = LayoutChunks(*r.info);
        LogHeading();
        r.SanityCheck();
        FindTileRuns();
        uint8_t confirmed = ConfirmTileValues();
        if (!confirmed) DetectTileValues();
        PlaceExterns();
        FindFonts();
        if (FindTableRegion()) ReadTables(picTable, picmTable, spriteTable);
        return confirmed;
    }

private:
    TEGAGraphReader& r;
    TGraphicsInfo* info = nullptr;
    int N = 0;
    int first = -1, last = -1, span = 0;
    // The tables are candidates among the chunks 0 .. fTablesEnd - 1; the first picture follows
    // at fEntriesStart.
    int fTablesEnd = 0, fEntriesStart = 0;
    // The chunks of the layout the caller gave, before detection corrects it; empty without one.
    std::vector<TChunkRange> fGiven;

    bool IsRegular(int chunk) { return r.IsRegular(chunk); }
    bool IsTile(int chunk, int64_t size) { return r.IsTileOfSize(chunk, size); }

    void LogHeading() {
        LogBlankLine();
        LogLine("Graphics Reader initialization:");
        LogLine("===============================");
        LogBlankLine();
        LogLine("Chunks total: " + Str(N) + " (" + Str(r.head->EntryCount) + " entries in " + r.GetGraphLetter() +
                "GAHEAD)");
    }

    // Runs of chunks without a length prefix; sparse chunks inside a run belong to it.
    void FindTileRuns() {
        int i = 0;
        while (i < N) {
            if (IsRegular(i) || (r.IsSparse(i) && first != 0)) {
                ++i;
                continue;
            }
            last = i;
            if (first == -1) first = i;
            int j = i + 1;
            while (j < N && !IsRegular(j)) last = j++;
            span = last + 1 - first;
            LogLine("Chunks " + Str(i) + " (0x" + HexString(i, 4) + ") to " + Str(last) + " (0x" + HexString(last, 4) +
                    ") appear to be tile chunks (no explicit length value in compressed data)");
            i = j + 1;
        }
        if (first == -1) first = 0;
        LogBlankLine();
    }

    // An 8x8 chunk whose count is wrong gets the count the chunk holds; false when none fits.
    bool ConfirmTile8(uint16_t& count, uint16_t start, int tileBytes, const std::string& label,
                      const std::string& field) {
        if (count == 0 || IsTile(start, int64_t(tileBytes) * count)) return true;
        int k = r.FindTileCount(start, tileBytes);
        if (k >= 0) {
            count = uint16_t(k);
            LogLine(label + " count was incorrect (correct value is " + Str(k) + ")");
            return true;
        }
        LogLine(label + " start and/or count appear to be incorrect.");
        LogLine("  tile_" + field + "_count = " + Str(count));
        LogLine("  tile_" + field + "_start = " + Str(start));
        return false;
    }

    // Every stored chunk of a one-chunk-per-tile set must be a tile of its size.
    bool ConfirmTileSet(uint16_t count, uint16_t start, int tileBytes, const std::string& label,
                        const std::string& field) {
        const int entries = int(r.head->Offsets.size());
        for (int c = start; c < int(start) + count; ++c) {
            bool fits = c < entries && (r.IsSparse(c) || IsTile(c, tileBytes));
            if (fits) continue;
            LogLine(label + " start and/or count appear to be incorrect.");
            LogLine("  (chunk " + Str(c) + " has the wrong size)");
            LogLine("  tile_" + field + "_count = " + Str(count));
            LogLine("  tile_" + field + "_start = " + Str(start));
            return false;
        }
        return true;
    }

    // The layout must account for the first tile run: its first tile set starts there, and a
    // layout without tile sets fits only an archive without tile runs. The start of a set of
    // no tiles says nothing (a layout writer may leave it 0).
    bool DeclaredTilesStartAtFirstRun() const {
        const std::pair<uint16_t, uint16_t> sets[] = {
            {info->Tile8Count, info->Tile8Start},   {info->Tile8MCount, info->Tile8MStart},
            {info->Tile16Count, info->Tile16Start}, {info->Tile16MCount, info->Tile16MStart},
            {info->Tile32Count, info->Tile32Start}, {info->Tile32MCount, info->Tile32MStart}};
        for (const auto& [count, start] : sets)
            if (count != 0) return start == first;
        return span == 0;
    }

    uint8_t ConfirmTileValues() {
        if (!r.info) {
            r.info = std::make_shared<TGraphicsInfo>();
            info = r.info.get();
            return 0;
        }
        info = r.info.get();
        if (!DeclaredTilesStartAtFirstRun()) return 0;
        bool ok = ConfirmTile8(info->Tile8Count, info->Tile8Start, r.T8S, "Tile8", "8");
        ok = ConfirmTile8(info->Tile8MCount, info->Tile8MStart, r.T8MS, "Tile8M", "8M") && ok;
        ok = ConfirmTileSet(info->Tile16Count, info->Tile16Start, r.T16S, "Tile16", "16") && ok;
        ok = ConfirmTileSet(info->Tile16MCount, info->Tile16MStart, r.T16MS, "Tile16M", "16M") && ok;
        ok = ConfirmTileSet(info->Tile32Count, info->Tile32Start, r.T32S, "Tile32", "32") && ok;
        ok = ConfirmTileSet(info->Tile32MCount, info->Tile32MStart, r.T32MS, "Tile32M", "32M") && ok;
        if (!ok) return 0;
        LogLine("Tile values from GFXINFO appear to be correct:");
        LogTileValues(*info);
        LogBlankLine();
        return 1;
    }

    struct Stage {
        int tileBytes;
        const char* label;
        uint16_t* start;
        uint16_t* count;
    };

    struct FirstTile {
        int chunk = 0;
        int tileBytes = 0;
        std::string label;
    };

    void DetectTileValues() {
        Notices::Notify(kDetectionNotice, false);
        FirstTile firstTile = FindOneChunkTileSets();
        FindTile8Chunks(firstTile);
        AlignTile16Rows();
        LogLine("Now using the following Tile values:");
        LogTileValues(*info);
        LogBlankLine();
        info->ExternStart = uint16_t(last + 1);
        info->ExternCount = uint16_t(N - info->ExternStart);
    }

    // The 16x16, masked 16x16, 32x32 and masked 32x32 sets follow one another in the tile runs.
    FirstTile FindOneChunkTileSets() {
        const Stage stages[] = {{r.T16S, "16", &info->Tile16Start, &info->Tile16Count},
                                {r.T16MS, "16M", &info->Tile16MStart, &info->Tile16MCount},
                                {r.T32S, "32", &info->Tile32Start, &info->Tile32Count},
                                {r.T32MS, "32M", &info->Tile32MStart, &info->Tile32MCount}};
        FirstTile firstTile;
        const Stage* pending = nullptr;
        int c = first;
        for (const Stage& stage : stages) {
            while (c <= last && !IsTile(c, stage.tileBytes)) ++c;
            if (!IsTile(c, stage.tileBytes)) continue;
            LogLine(std::string("First possible \"used\" Tile") + stage.label + " is stored in chunk " + Str(c));
            if (firstTile.chunk == 0) firstTile = {c, stage.tileBytes, stage.label};
            *stage.start = uint16_t(c);
            if (pending) *pending->count = uint16_t(c - *pending->start);
            pending = &stage;
        }
        if (pending) *pending->count = uint16_t(last + 1 - *pending->start);
        return firstTile;
    }

    void FindTile8Chunks(const FirstTile& firstTile) {
        if (firstTile.chunk != 0 && firstTile.chunk == first) {
            ShareFirstTileChunk(firstTile);
            return;
        }
        const int h = firstTile.chunk != 0 ? firstTile.chunk : last;
        int unmasked = SearchTile8Chunk(h, r.T8S, -1, info->Tile8Start, info->Tile8Count);
        // One chunk cannot hold both sets: a chunk of 8x8 tiles whose count is a multiple of 5
        // would otherwise be taken for the masked chunk as well.
        SearchTile8Chunk(h, r.T8MS, unmasked, info->Tile8MStart, info->Tile8MCount);
    }

    // The first tile chunk could hold the 8x8 tiles as well; it is used as both.
    void ShareFirstTileChunk(const FirstTile& firstTile) {
        std::string label;
        int count = 0;
        if (firstTile.tileBytes % r.T8S == 0) {
            label = "8";
            count = firstTile.tileBytes / r.T8S;
            info->Tile8Start = uint16_t(firstTile.chunk);
            info->Tile8Count = uint16_t(count);
        } else if (firstTile.tileBytes % r.T8MS == 0) {
            label = "8M";
            count = firstTile.tileBytes / r.T8MS;
            info->Tile8MStart = uint16_t(firstTile.chunk);
            info->Tile8MCount = uint16_t(count);
        }
        if (count == 0) return;
        LogLine("WARNING: Chunk " + Str(firstTile.chunk) + " could be a Tile" + firstTile.label + " chunk or the Tile" +
                label + " chunk with " + Str(count) + "tiles.");
        LogLine("  It will now be used as the Tile" + label + " AND as the first Tile" + firstTile.label);
    }

    // The first chunk from first to h (skip excluded) that holds whole tiles; -1 when none.
    int SearchTile8Chunk(int h, int tileBytes, int skip, uint16_t& start, uint16_t& count) {
        for (int j = first; j <= h; ++j) {
            if (j == skip) continue;
            int k = r.FindTileCount(j, tileBytes);
            if (k < 0) continue;
            count = uint16_t(k);
            start = uint16_t(j);
            return j;
        }
        return -1;
    }

    // Tile pages show rows of 18 tiles: move the boundary between the two 16x16 sets onto a row
    // when their sum allows it, and let the masked set take in following tiles up to a row.
    void AlignTile16Rows() {
        if (info->Tile16MCount % 18 == 0 && info->Tile16Count % 18 == 0) return;
        if ((info->Tile16Count + info->Tile16MCount) % 18 == 0) {
            int l = info->Tile16Count % 18;
            info->Tile16Count = uint16_t(info->Tile16Count - l);
            info->Tile16MStart = uint16_t(info->Tile16MStart - l);
            info->Tile16MCount = uint16_t(info->Tile16MCount + l);
        }
        while (info->Tile16MCount % 18 != 0) {
            int next = info->Tile16MStart + info->Tile16MCount;
            if (!IsTile(next, r.T16MS) && !r.IsSparse(next)) break;
            info->Tile16MCount = uint16_t(info->Tile16MCount + 1);
        }
    }

    void PlaceExterns() {
        if (span > 0 && info->ExternStart <= last) {
            info->ExternStart = uint16_t(last + 1);
            info->ExternCount = uint16_t(std::max(0, N - info->ExternStart));
        }
    }

    // Where a kind declared to start at declared begins when the chunks before it end at start:
    // chunks that are not stored up to the declared start are a gap the layout leaves.
    int AfterGap(int start, int declared) {
        for (int c = start; c < declared; ++c)
            if (c >= N || !r.IsSparse(c)) return start;
        return std::max(start, declared);
    }

    // A chunk that is not stored where the given layout puts no kind: a gap the layout leaves,
    // which the search for fonts and tables passes over.
    bool IsGap(int chunk) {
        if (fGiven.empty() || chunk >= N || !r.IsSparse(chunk)) return false;
        return std::none_of(fGiven.begin(), fGiven.end(), [&](const TChunkRange& range) {
            return chunk >= range.first && chunk < range.first + range.count;
        });
    }

    int SkipGaps(int chunk) {
        while (IsGap(chunk)) ++chunk;
        return chunk;
    }

    // The fonts are the first run of font chunks among the regular chunks before the tiles.
    void FindFonts() {
        for (int i = 0; i < N; ++i) {
            if (first != 0 && i >= first) break;
            if (IsGap(i)) continue;
            if (!IsRegular(i)) break;
            if (!r.IsFontChunk(i)) continue;
            r.FontStart = i;
            int j = i + 1;
            while (r.IsFontChunk(j)) ++j;
            r.FontCount = j - r.FontStart;
            LogLine("Fonts appear to start at chunk " + Str(r.FontStart) + " (" + Str(r.FontCount) + " font" +
                    (r.FontCount == 1 ? "" : "s") + " total)");
            break;
        }
        LogBlankLine();
    }

    // ---- Tables

    enum class TableKind { Pictures, MaskedPictures, Sprites };
    static constexpr TableKind kTableKinds[] = {TableKind::Pictures, TableKind::MaskedPictures, TableKind::Sprites};

    // The tables stand before the fonts, and the pictures follow the fonts. An archive without
    // fonts has its pictures right after the tables (and the gaps after them), so there the
    // region is the one that the leading chunks fill as tables of the chunks after them. False
    // when there are no tables.
    bool FindTableRegion() {
        if (r.FontCount > 0) {
            fTablesEnd = r.FontStart;
            fEntriesStart = r.FontStart + r.FontCount;
            return fTablesEnd > 0;
        }
        const int limit = first != 0 ? first : N;
        for (int end = std::min<int>(std::size(kTableKinds), limit - 1); end > 0; --end) {
            const int entries = SkipGaps(end);
            if (!TablesFill(0, end, 0, entries)) continue;
            fTablesEnd = end;
            fEntriesStart = entries;
            LogLine("No fonts found; the tables appear to be chunks 0 to " + Str(end - 1));
            LogBlankLine();
            return true;
        }
        return false;
    }

    // Whether the chunks from table to end - 1 are tables of the kinds from kTableKinds[kind] on,
    // one kind each and in that order, whose entries are the chunks from entries on (each kind's
    // after the gaps that follow the kind before it).
    bool TablesFill(int table, int end, size_t kind, int64_t entries) {
        if (table == end) return true;
        for (size_t k = kind; k < std::size(kTableKinds); ++k) {
            const int64_t count = TableCount(table, kTableKinds[k]);
            if (count <= 0 || entries + count > N) continue;
            if (TableMatches(table, int(entries), int(count), kTableKinds[k]) &&
                TablesFill(table + 1, end, k + 1, SkipGaps(int(entries + count))))
                return true;
        }
        return false;
    }

    std::shared_ptr<TDynamicMemoryStream> fTable = std::make_shared<TDynamicMemoryStream>();

    void DecodeTable(int chunk) {
        fTable->Clear();
        r.ReadNormalChunk(*fTable, chunk);
        fTable->Seek(0);
    }

    int64_t EntrySize(TableKind kind) const { return kind == TableKind::Sprites ? SPRITE_INFO_SIZE : PICTURE_INFO_SIZE; }

    // The expanded length a chunk announces in its first 4 bytes; -1 when it cannot be read.
    int64_t AnnouncedLength(int chunk) {
        const TBytes& data = r.ChunkFileBytes();
        int64_t offset = r.ChunkOffset(chunk);
        if (offset < 0 || chunk >= N || offset + 4 > int64_t(data.size())) return -1;
        return int32_t(WordAt(data, offset));
    }

    int64_t TableCount(int chunk, TableKind kind) {
        int64_t length = AnnouncedLength(chunk);
        return length < 0 ? -1 : length / EntrySize(kind);
    }

    int64_t ReadEntrySize(TableKind kind) {
        switch (kind) {
            case TableKind::Pictures: {
                auto entry = r.ReadPictureInfo(*fTable, 0);
                return r.PictureSize(entry->Width, entry->Height, false);
            }
            case TableKind::MaskedPictures: {
                auto entry = r.ReadPictureInfo(*fTable, 1);
                return r.PictureSize(entry->Width, entry->Height, true);
            }
            case TableKind::Sprites: {
                auto entry = r.ReadSpriteInfo(*fTable);
                return r.SpriteSize(entry->Width, entry->Height);
            }
        }
        return -1;
    }

    // Whether table chunk T describes the n chunks from F: every chunk announces its entry's size.
    bool TableMatches(int T, int F, int n, TableKind kind) {
        DecodeTable(T);
        if (fTable->Size() < int64_t(n) * EntrySize(kind)) return false;  // its data ends early
        for (int m = 0; m < n; ++m) {
            int64_t size = ReadEntrySize(kind);
            int64_t length = AnnouncedLength(F + m);
            if (length < 0 || length != size) return false;
        }
        return true;
    }

    // What differs between the three tables: the fields of info and of the reader, and the texts.
    struct TableFields {
        TableKind kind;
        const char* name;  // "Pic", "PicM", "Sprite"
        uint16_t *infoTable, *infoCount, *infoStart;
        int *readerStart, *readerCount;
        const char *countLabel, *startLabel, *tableLabel;
    };

    // The table of the chunks from start: the one info names when it fits, else the first chunk
    // from searchFrom (skip excluded) that works as one. Fills the reader's start and count, and
    // info's table chunk.
    bool FindTable(const TableFields& fields, int start, int searchFrom, int skip, int& table) {
        std::string heading = std::string("These ") + fields.name + " values appear to be correct:";
        if (*fields.infoTable < fTablesEnd && *fields.infoCount != 0 && *fields.infoStart == start &&
            TableCount(*fields.infoTable, fields.kind) == *fields.infoCount &&
            TableMatches(*fields.infoTable, *fields.infoStart, *fields.infoCount, fields.kind)) {
            table = *fields.infoTable;
            heading = std::string(fields.name) + " values from GFXINFO appear to be correct:";
        } else {
            int T = SearchTable(searchFrom, skip, *fields.infoStart, *fields.infoCount, start, fields.kind);
            if (T < 0) return false;
            table = T;
            *fields.infoTable = uint16_t(T);
        }
        *fields.readerStart = *fields.infoStart;
        *fields.readerCount = *fields.infoCount;
        LogLine(heading);
        LogLine(fields.countLabel + Str(*fields.readerCount));
        LogLine(fields.startLabel + Str(*fields.readerStart));
        LogLine(fields.tableLabel + Str(table));
        return true;
    }

    // The first chunk from `from` that works as the table of the chunks from `start`; -1 when none.
    int SearchTable(int from, int skip, uint16_t& startField, uint16_t& countField, int start, TableKind kind) {
        for (int T = std::max(from, 0); T < fTablesEnd; ++T) {
            if (T == skip) continue;
            int64_t count = TableCount(T, kind);
            if (count < 0) continue;
            startField = uint16_t(start);
            countField = uint16_t(count);
            if (TableMatches(T, startField, countField, kind)) return T;
        }
        return -1;
    }

    template <typename Entry>
    void ReadEntries(const TableFields& fields, int table, std::vector<std::shared_ptr<Entry>>& entries) {
        LogLine(std::string("Reading ") + fields.name + " info from chunk " + Str(table));
        LogBlankLine();
        DecodeTable(table);
        entries.clear();
        for (int m = 0; m < *fields.readerCount; ++m) {
            if constexpr (std::is_same_v<Entry, TSpriteInfo>)
                entries.push_back(r.ReadSpriteInfo(*fTable));
            else
                entries.push_back(r.ReadPictureInfo(*fTable, fields.kind == TableKind::MaskedPictures ? 1 : 0));
        }
    }

    // Pictures follow the fonts, masked pictures the pictures, sprites the masked pictures; a
    // kind that is absent takes no chunks, so the next kind starts where it would have.
    void ReadTables(int picTable, int picmTable, int spriteTable) {
        const TableFields pics{TableKind::Pictures, "Pic", &info->PicInfo, &info->PicCount, &info->PicStart,
                             &r.UnmaskStart, &r.UnmaskCount, "  numpics   = ", "  offpic    = ", "  offpicstr = "};
        const TableFields picms{TableKind::MaskedPictures, "PicM", &info->PicMInfo, &info->PicMCount, &info->PicMStart,
                              &r.MaskedStart, &r.MaskedCount, "  numpicm    = ", "  offpicm    = ", "  offpicmstr = "};
        const TableFields sprites{TableKind::Sprites, "Sprite", &info->SpriteInfo, &info->SpriteCount,
                                &info->SpriteStart, &r.SpriteStart, &r.SpriteCount, "  numsprites = ",
                                "  offsprites = ", "  offsprstr  = "};
        const int picStart = AfterGap(fEntriesStart, info->PicStart);
        const bool picsFound = FindTable(pics, picStart, 0, -1, picTable);
        if (picsFound) ReadEntries(pics, picTable, r.UnmaskInfo);
        const int picmStart = AfterGap(picStart + r.UnmaskCount, info->PicMStart);
        const bool picmsFound = FindTable(picms, picmStart, picTable, -1, picmTable);
        if (picmsFound) ReadEntries(picms, picmTable, r.MaskedInfo);
        // Without a masked table the sprite table follows the picture table; without either it
        // may be the first table of all, so its search starts where the masked one did.
        const int spriteFrom = picmsFound ? picmTable : picsFound ? picTable + 1 : picTable;
        if (FindTable(sprites, AfterGap(picmStart + r.MaskedCount, info->SpriteStart), spriteFrom,
                      r.MaskedCount != 0 ? picmTable : -1, spriteTable))
            ReadEntries(sprites, spriteTable, r.SpriteInfo);
    }
};

uint8_t TEGAGraphReader::Init(int picTable, int picmTable, int spriteTable) {
    if (!head || !dict) return 0;
    TCheckCacheScope<decltype(fCheckCache)> cache(fCaching, fCheckCache, head->Offsets.size(), fCheckTable, *dict);
    StartKeepingDecodes();
    return TLayoutDetection(*this).Run(picTable, picmTable, spriteTable);
}

}  // namespace tavok
