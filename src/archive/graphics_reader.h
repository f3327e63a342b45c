#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap.h"
#include "core/memory_stream.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

class THuffTree;
class THuffDecodeTable;
class TGraphicsInfo;
class TEGAHEAD;
class TPictureInfo;
class TSpriteInfo;

// Consulted by TGraphicsReader::GetFile before a name is opened as a file; empty by default.
extern std::function<TStreamPtr(const std::string& name)> FileOpenHook;

// Writes a bitmap as a PNG file, with or without the transparency of its masked pixels, as
// SavePNG of the image files does: the archive dump is handed the writer by its caller.
using TPNGWriter = std::function<void(const TBitmapPtr& bitmap, const std::string& path, bool transparency)>;

// What every archive reader offers: a palette and the bitmaps of an archive.
class TGraphicsReader {
public:
    TGraphicsReader() = default;
    virtual ~TGraphicsReader() = default;

    TPalette palette;

    virtual void SetPalette(const TPalette& newPalette);
    virtual TPalettePtr GetMaskedPalette(const TPalette& base) = 0;
    // A stream from FileOpenHook when it gives one, else the named file opened for reading.
    virtual TStreamPtr GetFile(const std::string& name);
    virtual TBitmapPtr GetTileBM() = 0;
    virtual TBitmapPtr GetSpriteBM(uint16_t index) = 0;
    // Dumps the whole archive into the folder, its pictures as PNG files through savePNG.
    virtual int ExportAll(const std::string& folder, const TPNGWriter& savePNG) = 0;
};

// Bits of the flags argument of RawToBitmap.
constexpr uint8_t PLANES_MASKED = 1;
constexpr uint8_t PLANES_DROP_MASK = 4;

// Tile kinds of the tile operations.
constexpr uint8_t TILE_8 = 0, TILE_8M = 1, TILE_16 = 2, TILE_16M = 3, TILE_32 = 4, TILE_32M = 5;

// The reader of EGA archives: chunk access, chunk checks, layout detection and the decoding of
// planar pixel data. The import sets head, dict, info and in, then calls Init once.
class TEGAGraphReader : public TGraphicsReader {
public:
    TEGAGraphReader();
    ~TEGAGraphReader() override;

    std::shared_ptr<TEGAHEAD> head;
    std::shared_ptr<THuffTree> dict;
    std::shared_ptr<TGraphicsInfo> info;
    int UnmaskCount = 0;
    int UnmaskStart = 0;
    std::vector<std::shared_ptr<TPictureInfo>> UnmaskInfo;
    int MaskedCount = 0;
    int MaskedStart = 0;
    std::vector<std::shared_ptr<TPictureInfo>> MaskedInfo;
    int SpriteCount = 0;
    int SpriteStart = 0;
    std::vector<std::shared_ptr<TSpriteInfo>> SpriteInfo;
    int FontCount = 0;
    int FontStart = 0;
    // The chunk file. Its bytes are read into memory once, on the first chunk access after it
    // is set; every chunk operation then works on a view of that copy.
    TStreamPtr in;
    int T8S = 32, T8MS = 40, T16S = 128, T16MS = 160, T32S = 512, T32MS = 640;
    int PPB = 8;

    TPalettePtr GetMaskedPalette(const TPalette& base) override;
    TBitmapPtr GetTileBM() override;
    TBitmapPtr GetSpriteBM(uint16_t index) override;
    int ExportAll(const std::string& folder, const TPNGWriter& savePNG) override;

    virtual std::string GetGraphLetter();
    // stream may be null (the result is then null). A negative offset reads from the current
    // position.
    virtual TPixmapPtr PlanarToPixmap(TStream* stream, uint8_t flags, int widthBytes, int height,
                                      int64_t offset);
    virtual TBitmapPtr RawToBitmap(TStream* stream, uint8_t flags, int widthBytes, int height,
                                   int64_t offset);
    // One table entry from the source's position; null when the source does not open.
    virtual std::shared_ptr<TPictureInfo> ReadPictureInfo(const TUrl& source, uint8_t masked);
    virtual std::shared_ptr<TSpriteInfo> ReadSpriteInfo(const TUrl& source);
    virtual TBytes GetRawCompressedChunk(int chunk);
    virtual int ReadNormalChunk(const TUrl& target, int chunk);
    virtual int ReadTileChunk(const TUrl& target, int chunk, uint8_t kind);
    virtual uint8_t IsFontChunk(int chunk);
    virtual uint8_t IsSparse(int chunk);
    // 1 when the chunk's stored bytes expand to exactly expected bytes (-1: the length its
    // first 4 bytes give), allowing a zero byte and "!ID!" signatures after the content.
    virtual uint8_t CheckChunk(int chunk, int expected, uint8_t verbose);
    // Throws "User aborted graphics import." when the offsets look wrong and the user declines.
    virtual int SanityCheck();
    // Finds the layout of the archive, correcting info in place (layout_detection.cpp).
    virtual uint8_t Init(int picTable, int picmTable, int spriteTable);
    virtual TBitmapPtr GetUnMaskedBitmap(int i);
    virtual TBitmapPtr GetMaskedBitmap(int i);
    virtual TBitmapPtr GetSpriteBitmap(int i);
    virtual uint8_t TileExists(uint8_t kind, int i);
    // All tiles of one kind as a vertical strip; null for an empty or unknown kind.
    virtual TBitmapPtr GetTilesetBitmap(uint8_t kind);
    // The same in rows of tilesPerRow tiles, left to right, when the tiles fill whole rows;
    // else as the strip.
    TBitmapPtr GetTilesetBitmap(uint8_t kind, int tilesPerRow);
    virtual TBitmapPtr GetFontBitmap(int i);
    // Pixmap forms of the getters (archive_dump.cpp).
    virtual TPixmapPtr GetUnMasked(int i);
    virtual TPixmapPtr GetMasked(int i);
    virtual TPixmapPtr GetSprite(int i);
    virtual TPixmapPtr GetTileset(uint8_t kind);
    virtual TPixmapPtr GetFont(int i);

    // Number of chunks in the offset table (one less than its offsets; 0 without a table).
    int ChunkTotal() const;
    // Size of the chunk file (0 without one).
    int64_t ChunkFileSize();
    // Expanded bytes of a picture or sprite of w bytes per row and h rows, in 64 bits.
    virtual int64_t PictureSize(int w, int h, bool masked) const;
    virtual int64_t SpriteSize(int w, int h) const;

protected:
    struct TileKindInfo {
        int count = 0, start = 0, tileSize = 0, bytesPerTile = 0;
        uint8_t flags = 0;
        bool oneChunk = false;
    };
    // Whether the kind is known; fills what GetTilesetBitmap needs from info.
    bool DescribeTileKind(uint8_t kind, TileKindInfo& out);
    int64_t TileChunkLength(uint8_t kind);
    // Whether ReadTileChunk finds anything to decode for the chunk.
    bool HasTileData(int chunk);
    // Appends the bytes ReadTileChunk would write, decoded from memory with table (null for
    // the identity dictionary); nothing when there is nothing to decode.
    void AppendTileChunk(int chunk, uint8_t kind, const THuffDecodeTable* table, bool keptValid, TBytes& out);
    // Puts tile j, stored in bytes[offset, end), into its place in the strip; the first tile
    // put gives the strip its colour table.
    void PutTile(TBitmap& strip, int j, const TileKindInfo& tiles, const TBytesPtr& bytes, int64_t offset,
                 int64_t end, bool& tableTaken);
    // Whether tiles may be decoded straight into the strip: true for this reader's own planes
    // only, since a reader that reads pixels differently replaces RawToBitmap.
    bool DecodesPlanesInPlace() const;
    // The colour table of planar pixels read with these flags.
    TPalettePtr PlanarPalette(uint8_t flags);
    // Writes the pixels of height rows of widthBytes bytes per plane (the planes one after the
    // other in planar), eight pixels per byte, over what the pixels held; stride is the
    // distance between rows in pixels.
    static void PlanesToPixels(const uint8_t* planar, size_t widthBytes, size_t height, uint8_t flags,
                               uint8_t* pixels, size_t stride);
    // A read-only view of the chunk file positioned at pos (null without a chunk file).
    std::shared_ptr<TMemoryStream> ChunkFileAt(int64_t pos);
    const TBytes& ChunkFileBytes();
    int64_t ChunkOffset(int chunk) const;
    int64_t ChunkStoredSize(int chunk) const;
    // Throws TStreamReadException when chunk could not expand to length bytes.
    void RequireExpandable(int chunk, int64_t length, int64_t prefixBytes);
    TBitmapPtr GetTableBitmap(int i, int count, int start, const TPictureInfo* entry, bool masked);
    // Decodes a normal chunk of size expanded bytes into a bitmap of planar data.
    TBitmapPtr DecodePlanarChunk(int chunk, int64_t size, uint8_t flags, int widthBytes, int height);
    // Seeks (a negative offset keeps the position) and throws TStreamReadException when fewer
    // than bytes are left, so that nothing is allocated for data that is not there.
    static void SeekAndRequire(TStream& stream, int64_t offset, int64_t bytes);
    void SetTileSizes(int t8, int t8m, int t16, int t16m, int t32, int t32m, int pixelsPerByte);
    // A new table of the first count entries (fewer when the palette is shorter).
    static TPalettePtr FirstEntries(const TPalette& palette, size_t count);
    // The chunk's content in a new stream, rewound.
    std::shared_ptr<TDynamicMemoryStream> DecodeNormalChunk(int chunk);
    // Appends a colour with the pixel value and mask bit that PixmapToBitmap gives it.
    void AddNearestColour(uint32_t colour, std::vector<uint32_t>& colours, std::vector<uint8_t>& indices,
                          std::vector<uint8_t>& masks);
    // What ReadNormalChunk writes into a stream of capacity bytes (capacity above 0), rewound;
    // throws TStreamWriteException when the chunk holds more.
    std::shared_ptr<TMemoryStream> DecodeNormalChunkInto(int chunk, int64_t capacity);
    void ExportTileSets(const std::string& folder, const TPNGWriter& savePNG);
    void ExportExterns(const std::string& folder);

    // Chunk checks, kept for the duration of Init (layout_detection.cpp).
    uint8_t CheckChunkCached(int chunk, int64_t expected);
    bool IsTileOfSize(int chunk, int64_t size) { return CheckChunkCached(chunk, size) == 1; }
    bool IsRegular(int chunk) { return CheckChunkCached(chunk, -1) == 1; }
    // The first k below min(65536, 8 * stored size / tileSize) for which the chunk is a tile of
    // size tileSize * k, or -1.
    int FindTileCount(int chunk, int tileSize);
    // The number of leftover bytes n that CheckChunk would judge for the chunk and expected size.
    int64_t LeftoverAfterContent(int chunk, int64_t expected);
    bool TrailerIsRegular(int chunk, int64_t n, bool verbose);

private:
    friend class TLayoutDetection;
    TStreamPtr fLoadedFrom;  // the stream fData was read from (kept, so it is never a new one)
    TBytesPtr fData;
    bool fCaching = false;
    // Up to four CheckChunk results of each chunk: a chunk is checked against a few sizes only.
    struct TChunkChecks {
        std::array<int, 4> expected{};
        std::array<uint8_t, 4> result{};
        uint8_t count = 0;
    };
    std::vector<TChunkChecks> fCheckCache;
    const THuffDecodeTable* fCheckTable = nullptr;  // the dictionary's table during Init

    // What Init's checks decoded, so that the chunks need not be decoded again: per chunk, the
    // bytes decoded from its start (a tile) and from after its length (announced). The first n
    // bytes decoded from a position are the same whatever follows, so they stay right while the
    // chunk file and the dictionary's nodes are the ones they were decoded with.
    struct TKeptSpan {
        int64_t begin = -1;  // position in the chunk file where decoding began
        size_t at = 0;       // where the bytes are in the arena
        int64_t length = 0;
    };
    struct TKeptDecodes {
        TBytesPtr from;
        std::vector<uint16_t> children;
        std::vector<std::array<TKeptSpan, 2>> spans;  // per chunk: [announced]
        TBytes arena;
    };
    TKeptDecodes fKept;
    // Starts keeping anew, for the chunk file and dictionary of now.
    void StartKeepingDecodes();
    // A check that keeps what it decodes (during Init, within a bound on the bytes kept).
    // announced: expected is the length the chunk gives in front of its data at start.
    int CheckKeepingBytes(int chunk, const uint8_t* start, int64_t available, int stored, int expected,
                          bool announced);
    // Whether the kept bytes still belong to the chunk file and the dictionary.
    bool KeptDecodesValid();
    // The kept bytes of the chunk decoded from begin when they are valid and at least length;
    // else null.
    const uint8_t* KeptDecode(int chunk, bool announced, int64_t begin, int64_t length, bool valid) const;
};

// 1 when every byte from the source's position to its end is 9, 10, 13, 26 or at least 32.
uint8_t IsTextStream(const TUrl& source);

}  // namespace tavok
