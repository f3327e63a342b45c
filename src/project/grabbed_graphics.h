#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/bit_set.h"
#include "core/memory_stream.h"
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
    virtual ~TGrabbedGraphics();

    TPalettePtr DefaultPalette;
    std::vector<std::shared_ptr<TFont>> Fonts;
    std::vector<TBitmapPtr> Pics;
    std::vector<TBitmapPtr> PicMs;
    std::vector<std::shared_ptr<TSprite>> Sprites;
    TBitmapPtr Tile8, Tile8M, Tile16, Tile16M;
    std::vector<std::shared_ptr<TExtern>> Externs;
    int numchunks = 0;
    std::shared_ptr<THuffTree> hufftree;
    std::shared_ptr<TSet> UsedTile16, UsedTile16M;
    std::string lastext;
    int LastGrstartsValue = 0;

    // Bitmap folder (bitmap_folder.cpp)
    virtual void LoadDefaultPalette(const TUrl& url);
    virtual TBitmapPtr GetBitmap(const std::string& basePath);
    virtual void GrabFromFolder(const std::string& dir, const std::string& ext,
                                std::shared_ptr<TGraphicsInfo> info);
    virtual void DrovakExport(const std::string& dir, const std::string& ext);

    // Archive import (archive_import.cpp)
    virtual int CountChunks();
    virtual void ImportGraphics(const std::string& dir, const std::string& ext,
                                std::shared_ptr<TGraphicsInfo> info);

    // Archive export (archive_export.cpp)
    virtual void WriteMaskPlane(TStream& stream, const TBitmap& bitmap);
    virtual void WriteColorPlanes(TStream& stream, const TBitmap& bitmap);
    virtual std::vector<int32_t> WriteChunks(const TUrl& url, TStream& huffmanStream,
                                             std::shared_ptr<TGraphicsInfo> info);
    virtual std::shared_ptr<TGraphicsInfo> GetGraphicsInfo();
    virtual void Export(const std::string& dir, const std::string& ext, bool writeDef,
                        bool fourByteOffsets);
    virtual void GetOptimalHuffTree();

    // Definition file (definition_file.cpp)
    virtual std::shared_ptr<TDrovakGraphicsInfo> ParseDrovakDefinition(const std::string& path);
    virtual void DrovakImport(const std::string& definitionPath, const std::string& folder);
    virtual void WriteDrovakDefinition(const TUrl& url, const std::string& ext,
                                       std::shared_ptr<TGraphicsInfo> info);

protected:
    // Replaces every content field (not DefaultPalette) by staged's: how an import that built
    // its result aside commits it.
    void TakeContent(TGrabbedGraphics& staged);
};

// Reads length bytes at offset of the load image of a (possibly LZEXE-packed) game executable.
std::shared_ptr<TMemoryStream> ReadExeChunk(const std::string& exePath, int expectedImageSize,
                                            int expectedHeaderSize, int offset, int length);

}  // namespace tavok
