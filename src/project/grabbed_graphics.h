#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/bit_set.h"
#include "core/memory_stream.h"
#include "imagefiles/picture_colours.h"
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

class TFont;
class TSprite;
class TExtern;
class THuffTree;
class THuffmanStream;
class TGraphicsInfo;
class TDrovakGraphicsInfo;

// The document: every entry of a game's graphics between an import and an export.
// Each operation reports failure only by throwing a Message; an import that fails leaves the
// document as it was.
class TGrabbedGraphics {
public:
    TGrabbedGraphics();
    ~TGrabbedGraphics();

    TPalettePtr DefaultPalette;
    std::vector<std::shared_ptr<TFont>> Fonts;
    std::vector<TBitmapPtr> Pics;
    std::vector<TBitmapPtr> PicMs;
    std::vector<std::shared_ptr<TSprite>> Sprites;
    TBitmapPtr Tile8, Tile8M, Tile16, Tile16M;
    // The tile count a definition declares for an 8 x 8 set whose bitmap holds fewer tiles (Keen
    // Dreams' header declares 72 and 36, its chunks hold 40 and 30); the layout an export writes
    // keeps it. 0: the layout counts the set's own tiles, as it always does when they are more.
    int Tile8DeclaredCount = 0, Tile8MDeclaredCount = 0;
    std::vector<std::shared_ptr<TExtern>> Externs;
    // The layout of the definition that the last bitmap-folder import read: an export writes each
    // kind at the chunk it declares (the chunks between kinds as not stored) and at least as many
    // chunks as it declares, so that a game finds every chunk where its definition says. A kind
    // that has grown into the next one's chunks since pushes it back. Null: the kinds follow one
    // another from chunk 0.
    std::shared_ptr<TGraphicsInfo> DeclaredLayout;
    int numchunks = 0;
    std::shared_ptr<THuffTree> hufftree;
    std::shared_ptr<TSet> UsedTile16, UsedTile16M;
    std::string lastext;
    int LastGrstartsValue = 0;
    // What the last archive import found fewer of than its layout (definition or GFXINFOE)
    // declared: a heading naming the chunk file and one line per kind ("  pictures: 65
    // declared, 0 found"); then, with a definition, what it found more of than the definition
    // declares and the stored chunks it declares no kind for, under a heading of their own;
    // "" when archive and layout agree. The import keeps what it found, so whoever asked for it
    // shows this as a serious notice or refuses to go on.
    std::string ImportShortfall;

    // Bitmap folder (bitmap_folder.cpp)
    void LoadDefaultPalette(const TUrl& url);
    // The picture of the first of basePath + ".bmp", ".png", ".gif" that loads, in the values
    // asked for; null when none loads, and at a damaged one.
    TBitmapPtr GetBitmap(const std::string& basePath, TPixelValues values = TPixelValues::GameColours);
    void GrabFromFolder(const std::string& dir, const std::string& ext,
                                std::shared_ptr<TGraphicsInfo> info);
    // Writes the bitmap folder. Gives what its notice must say of the sprites whose hitbox or
    // offset values the sprite file holds rounded to whole pixels (how many and which), or "".
    std::string DrovakExport(const std::string& dir, const std::string& ext);

    // Sets numchunks to the number of chunks an export of the content would write (the layout of
    // GetGraphicsInfo); returns 0.
    int CountChunks();
    // Imports the archive dir/EGAGRAPH.ext (with EGAHEAD.ext and EGADICT.ext, or the names and
    // executable a definition info gives). info is null, a layout or a TDrovakGraphicsInfo.
    // The new content is built aside: on failure (a thrown Message) the document is unchanged.
    void ImportGraphics(const std::string& dir, const std::string& ext,
                        std::shared_ptr<TGraphicsInfo> info);

    // Archive export (archive_export.cpp)
    void WriteMaskPlane(TStream& stream, const TBitmap& bitmap);
    void WriteColorPlanes(TStream& stream, const TBitmap& bitmap);
    std::vector<int32_t> WriteChunks(const TUrl& url, THuffmanStream& huffmanStream,
                                             std::shared_ptr<TGraphicsInfo> info);
    std::shared_ptr<TGraphicsInfo> GetGraphicsInfo();
    void Export(const std::string& dir, const std::string& ext, bool writeDef,
                        bool fourByteOffsets);
    void GetOptimalHuffTree();

    // Definition file (definition_file.cpp)
    std::shared_ptr<TDrovakGraphicsInfo> ParseDrovakDefinition(const std::string& path);
    void DrovakImport(const std::string& definitionPath, const std::string& folder);
    // The same with a definition already parsed, so that its file is read once.
    void DrovakImport(const std::shared_ptr<TDrovakGraphicsInfo>& info, const std::string& folder);
    void WriteDrovakDefinition(const TUrl& url, const std::string& ext,
                                       std::shared_ptr<TGraphicsInfo> info);

protected:
    // Exchanges every content field with staged's: the entry arrays, tile sets (with the 8 x 8
    // sets' declared counts), declared layout, dictionary, used-tile sets, lastext,
    // LastGrstartsValue and ImportShortfall; not DefaultPalette and not numchunks (which
    // CountChunks derives). How an import that built its result aside commits it.
    void TakeContent(TGrabbedGraphics& staged);
};

// The lines of an import's lists of entries: "\n  kind: N declared, M found".
std::string CountLine(const char* kind, int declared, int found);
// The list of what a chunk file or a bitmap folder holds beyond its definition, under its
// heading; "" for no lines.
std::string HoldsMoreText(const std::string& path, const std::string& lines);

// Reads length bytes at offset of the load image of a (possibly LZEXE-packed) game executable.
// Null when the executable cannot be opened; throws a Message when its load-image size differs
// from the expected one or it is damaged, too large to unpack or too short for the range. A
// header size other than the expected one is only logged.
std::shared_ptr<TMemoryStream> ReadExeChunk(const std::string& exePath, int expectedImageSize,
                                            int expectedHeaderSize, int64_t offset, int64_t length);

}  // namespace tavok
