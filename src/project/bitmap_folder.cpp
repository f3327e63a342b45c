// The bitmap folder: one numbered bitmap per font, picture, masked picture and sprite, one
// bitmap per tile set, one file per extern and the sprite definition file.
#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>
#include <vector>

#include "core/log.h"
#include "core/memory_stream.h"
#include "core/string_util.h"
#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/image_size.h"
#include "imagefiles/picture_colours.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/conversions.h"
#include "project/drovak_graphics_info.h"
#include "project/extern.h"
#include "project/file_transaction.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/parser.h"
#include "project/sprite.h"
#include "project/sprite_text_file.h"

namespace tavok {

namespace {

const char* const kImageExtensions[] = {".bmp", ".png", ".gif"};

std::string NumberedName(const std::string& ext, const std::string& kind, int index) {
    return ext + "_" + kind + "_" + PadInt(index, 4, true);
}

std::string SpriteTextName(const std::string& ext) { return ext + "_sprites.txt"; }

struct TTileSetName {
    const char* suffix;  // file name after the extension
    const char* label;   // the set's name in messages
    int side;
};

const TTileSetName kTile8 = {"_tile8", "TILE8", 8};
const TTileSetName kTile8M = {"_tile8m", "TILE8M", 8};
const TTileSetName kTile16 = {"_tile16", "TILE16", 16};
const TTileSetName kTile16M = {"_tile16m", "TILE16M", 16};

// Tiles per row of a 16 x 16 set in the folder, when its count allows.
constexpr int kTile16PerRow = 18;

// ---- Export ----

TBytes BMPBytes(const TBitmapPtr& bitmap, int bits, bool widen) {
    return WrittenBytes([&](TStream& stream) { SaveBMP(bitmap, TUrl(stream), bits, widen); });
}

class TFolderWriter {
public:
    TFolderWriter(std::string dir, std::string ext) : fDir(std::move(dir)), fExt(std::move(ext)) {}

    void AddBitmap(const std::string& base, const TBitmapPtr& bitmap, int bits, bool widen) {
        if (bitmap) AddFile(base + ".bmp", BMPBytes(bitmap, bits, widen));
    }
    void AddFile(const std::string& name, TBytes bytes) {
        fFiles.push_back({JoinPath(fDir, name), std::move(bytes)});
    }
    // Gives the indices of the sprites whose values the file holds rounded.
    std::vector<int> AddSpriteText(const std::vector<TSpritePtr>& sprites);
    void AddTileSet(const TTileSetName& name, const TBitmapPtr& tiles, int bits, bool widen) {
        AddBitmap(fExt + name.suffix, tiles, bits, widen);
    }
    void AddExtern(const TExtern& entry);
    // Every file is made in memory before the first is written, so a refused entry leaves the
    // folder alone; then they are written all or nothing.
    void WriteAll() const { WriteAllOrNothing(fFiles); }

private:
    std::string fDir, fExt;
    std::vector<TFileContents> fFiles;
};

std::vector<int> TFolderWriter::AddSpriteText(const std::vector<TSpritePtr>& sprites) {
    std::vector<int> rounded;
    AddFile(SpriteTextName(fExt), WrittenBytes([&](TStream& stream) { rounded = WriteSpriteText(stream, sprites); }));
    return rounded;
}

// "1, 5-7, 9": the indices (in order), a run of consecutive ones as its first and last.
std::string IndexRuns(const std::vector<int>& indices) {
    std::string text;
    for (size_t first = 0; first < indices.size();) {
        size_t last = first;
        while (last + 1 < indices.size() && indices[last + 1] == indices[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(indices[first]);
        if (last > first) {
            text += '-';  // appended apart: GCC 12 warns of an overlap (-Wrestrict) in "-" + string
            text += std::to_string(indices[last]);
        }
        first = last + 1;
    }
    return text;
}

// What the export's notice says of the sprites whose values the sprite file holds rounded.
std::string RoundedSpritesNote(const std::vector<int>& rounded, const std::string& ext) {
    if (rounded.empty()) return "";
    return "The hitbox or offset values of " + std::to_string(rounded.size()) +
           (rounded.size() == 1 ? " sprite (" : " sprites (") + IndexRuns(rounded) + ") are not multiples of 16: " +
           SpriteTextName(ext) + " holds them rounded toward zero to whole pixels.";
}

void TFolderWriter::AddExtern(const TExtern& entry) {
    std::string name = entry.GetFileName(fExt);
    if (entry.kind == EXTERN_TERMINATOR) {
        auto terminator = std::make_shared<TExtern>(entry);
        AddBitmap(StripExt(name), TerminatorToBitmap(terminator), 1, false);
    } else {
        AddFile(name, entry.data);
    }
}

// Puts a tile set into its folder shape: 8 x 8 sets in one column, 16 x 16 sets in rows of 18.
void ArrangeForFolder(const TBitmapPtr& tiles, int side) {
    if (!tiles) return;
    int perRow = side == 8 ? 1 : kTile16PerRow;
    if (tiles->fWidth != side * perRow) tiles->RearrangeTiles(side, side, perRow);
}

// ---- Import ----

// Why no picture of that base name loads when its file's header tells: a size beyond the
// readers' limit. "" when it does not.
std::string TooLargeText(const std::string& base) {
    for (const char* extension : kImageExtensions) {
        const std::string path = FindFileCaseInsensitive(base + extension);
        if (GetFileType(path) != FILETYPE_FILE) continue;
        const std::optional<TImageSize> size = ReadDeclaredImageSize(path);
        const std::string text = size ? PixelLimitText(StripDir(path), *size) : "";
        if (!text.empty()) return text;
    }
    return "";
}

std::string FontSidesText(const TBitmap& bitmap) {
    return "The bitmap is " + std::to_string(bitmap.fWidth) + " x " + std::to_string(bitmap.fHeight) +
           " pixels; a font bitmap holds 16 x 16 glyph cells, so both its sides must be multiples of 16.";
}

// The message leads with what could not be loaded; the reason follows when it is known.
std::string WithReason(const std::string& lead, const std::string& reason) {
    return reason.empty() ? lead : lead + " " + reason;
}

[[noreturn]] void ThrowCannotLoad(const std::string& label, const std::string& base, std::string reason = "") {
    if (reason.empty()) reason = TooLargeText(base);
    throw Message(WithReason("Cannot load " + label + " from \"" + base + "\"!", reason));
}

void CheckWidth(const std::string& label, int index, const TBitmapPtr& bitmap) {
    if (bitmap->fWidth % 8 != 0) {
        throw Message("Bad bitmap width for " + label + " " + std::to_string(index) + ": " +
                      std::to_string(bitmap->fWidth) + " pixels");
    }
}

}  // namespace

void TGrabbedGraphics::LoadDefaultPalette(const TUrl& url) {
    TBitmapPtr bitmap = LoadBitmapFile(url);
    if (bitmap && bitmap->fColorTable && !bitmap->fColorTable->empty()) {
        DefaultPalette = std::make_shared<TPalette>(*bitmap->fColorTable);
    }
}

namespace {

std::string ConvertedByColourLine(const std::string& path, size_t colours) {
    return path + ": its own table of " + std::to_string(colours) +
           " colours is not the palette's; each pixel is converted to its nearest palette colour.";
}

// A picture read by the program's own readers, in the palette's colours; a conversion is logged.
TBitmapPtr InPaletteColours(const TBitmapPtr& bitmap, const TPalette& palette, const std::string& path) {
    const size_t colours = bitmap->fColorTable ? bitmap->fColorTable->size() : 0;
    const TGamePicture picture = InGameColours(bitmap, palette);
    if (picture.converted) LogLine(ConvertedByColourLine(path, colours));
    return picture.bitmap;
}

}  // namespace

TBitmapPtr TGrabbedGraphics::GetBitmap(const std::string& basePath, TPixelValues values) {
    const bool byIndex = values == TPixelValues::ByIndex;
    for (const char* extension : kImageExtensions) {
        std::string path = basePath + extension;
        // Read once: the loader chain and then the pixmap loaders look at the same bytes.
        const TStreamPtr stream =
            OpenCaseInsensitive(path, [](const std::string& name) { return ReadStreamInMemory(name); });
        if (!stream) continue;
        const TPictureFile picture = ReadPictureFile(*stream);
        if (picture.file.damaged) return nullptr;
        if (const TBitmapPtr& bitmap = picture.file.bitmap)
            return byIndex ? bitmap : InPaletteColours(bitmap, *DefaultPalette, path);
        if (const TPixmapPtr& pixmap = picture.pixmap)
            return byIndex ? PixmapToBitmap(pixmap, *DefaultPalette) : PixmapToGameBitmap(pixmap, *DefaultPalette);
    }
    return nullptr;
}

namespace {

// A tile set as read from the folder. An 8 x 8 set (one chunk) may hold fewer tiles than the
// definition declares, as Keen Dreams' chunks do (72 and 36 declared, 40 and 30 stored): it is
// taken with the tiles it holds, and declared keeps the definition's count for the layout.
struct TFolderTileSet {
    TBitmapPtr tiles;
    int64_t found = 0;
    int declared = 0;  // 0 unless the set holds fewer tiles than declared
};

std::string ShortTileSetLine(const std::string& label, int declared, int64_t found) {
    return label + ": the bitmap holds " + std::to_string(found) + " tiles, fewer than the " +
           std::to_string(declared) + " the definition declares; the chunk is written with the " +
           std::to_string(found) + " it holds and the layout keeps " + std::to_string(declared) + ".";
}

void LogShortTileSet(const TTileSetName& name, const TFolderTileSet& set) {
    if (set.declared != 0) LogLine(ShortTileSetLine(name.label, set.declared, set.found));
}

// Reads a bitmap folder into new entries; the document takes them only when all are read.
class TFolderReader {
public:
    TFolderReader(TGrabbedGraphics& document, std::string dir, std::string ext)
        : fDocument(document), fDir(std::move(dir)), fExt(std::move(ext)) {}

    std::vector<TFontPtr> ReadFonts(int count);
    std::vector<TBitmapPtr> ReadPictures(int count, const std::string& kind, const std::string& label);
    std::vector<TSpritePtr> ReadSprites(int count);
    void ReadSpriteValues(const std::vector<TSpritePtr>& sprites);
    TFolderTileSet ReadTileSet(const TTileSetName& name, int count);
    std::vector<std::vector<uint8_t>> ReadExternData(const std::vector<TExternPtr>& externs);
    // Refuses a folder that holds pictures its definition does not declare: numbered files
    // after the declared ones, or the file of a tile set it leaves out. An import would leave
    // them out of the archive.
    void RefuseUndeclaredFiles(const TGraphicsInfo& layout) const;

private:
    bool HasImage(const std::string& base) const;
    std::string Base(const std::string& kind, int index) const { return JoinPath(fDir, NumberedName(fExt, kind, index)); }
    std::vector<uint8_t> ReadExtern(const TExtern& entry);

    TGrabbedGraphics& fDocument;
    std::string fDir, fExt;
};

bool TFolderReader::HasImage(const std::string& base) const {
    return std::any_of(std::begin(kImageExtensions), std::end(kImageExtensions), [&](const char* extension) {
        return GetFileType(FindFileCaseInsensitive(base + extension)) == FILETYPE_FILE;
    });
}

void TFolderReader::RefuseUndeclaredFiles(const TGraphicsInfo& layout) const {
    const std::tuple<const char*, const char*, int> numbered[] = {{"fonts", "fon", layout.FontCount},
                                                                  {"pictures", "pic", layout.PicCount},
                                                                  {"masked pictures", "picm", layout.PicMCount},
                                                                  {"sprites", "sprite", layout.SpriteCount}};
    std::string lines;
    for (const auto& [kind, name, declared] : numbered) {
        int found = declared;
        while (HasImage(Base(name, found))) ++found;
        if (found > declared) lines += CountLine(kind, declared, found);
    }
    const std::pair<const TTileSetName*, int> tileSets[] = {{&kTile8, layout.Tile8Count},
                                                            {&kTile8M, layout.Tile8MCount},
                                                            {&kTile16, layout.Tile16Count},
                                                            {&kTile16M, layout.Tile16MCount}};
    for (const auto& [name, declared] : tileSets) {
        if (declared == 0 && HasImage(JoinPath(fDir, fExt + name->suffix)))
            lines += "\n  " + std::string(name->label) + ": none declared, " + fExt + name->suffix + " found";
    }
    if (!lines.empty()) throw Message(HoldsMoreText(fDir, lines));
}

std::vector<TFontPtr> TFolderReader::ReadFonts(int count) {
    std::vector<TFontPtr> fonts;
    for (int i = 0; i < count; ++i) {
        std::string base = Base("fon", i);
        TBitmapPtr bitmap = fDocument.GetBitmap(base);
        TFontPtr font = BitmapToFont(bitmap);
        if (!font) ThrowCannotLoad("FONT", base, bitmap ? FontSidesText(*bitmap) : "");
        fonts.push_back(font);
    }
    return fonts;
}

std::vector<TBitmapPtr> TFolderReader::ReadPictures(int count, const std::string& kind, const std::string& label) {
    std::vector<TBitmapPtr> pictures;
    for (int i = 0; i < count; ++i) {
        std::string base = Base(kind, i);
        TBitmapPtr bitmap = fDocument.GetBitmap(base);
        if (!bitmap) ThrowCannotLoad(label, base);
        CheckWidth(label, i, bitmap);
        pictures.push_back(bitmap);
    }
    return pictures;
}

std::vector<TSpritePtr> TFolderReader::ReadSprites(int count) {
    std::vector<TSpritePtr> sprites;
    for (int i = 0; i < count; ++i) {
        std::string base = Base("sprite", i);
        TBitmapPtr bitmap = fDocument.GetBitmap(base);
        if (!bitmap) ThrowCannotLoad("SPRITE", base);
        CheckWidth("SPRITE", i, bitmap);
        auto sprite = std::make_shared<TSprite>();
        sprite->bm = SpriteLayoutToMasked(bitmap);
        sprites.push_back(sprite);
    }
    return sprites;
}

void TFolderReader::ReadSpriteValues(const std::vector<TSpritePtr>& sprites) {
    const std::string path = JoinPath(fDir, SpriteTextName(fExt));
    std::string found = path;
    TParserPtr parser = OpenCaseInsensitive(found, [](const std::string& name) { return TParser::Open(name); });
    if (!parser) throw Message("cannot open sprite definition file:\n" + path);
    ReadSpriteText(*parser, sprites);
    parser->Close();
}

TFolderTileSet TFolderReader::ReadTileSet(const TTileSetName& name, int count) {
    if (count == 0) return {};
    const std::string base = JoinPath(fDir, fExt + name.suffix);
    TBitmapPtr tiles = fDocument.GetBitmap(base);
    std::string label = name.label;
    if (!tiles) throw Message(WithReason("Cannot load " + label + " bitmap!", TooLargeText(base)));
    if (tiles->fWidth % name.side != 0 || tiles->fHeight % name.side != 0) {
        throw Message("Bad bitmap size for " + label + ": " + std::to_string(tiles->fWidth) + "x" +
                      std::to_string(tiles->fHeight) + " pixels");
    }
    int64_t found = int64_t(tiles->fWidth / name.side) * (tiles->fHeight / name.side);
    const bool oneChunk = name.side == 8;
    if (found > count || (found < count && !oneChunk)) {
        throw Message("Bad tile count for " + label + ": expected " + std::to_string(count) + ", found " +
                      std::to_string(found));
    }
    return {tiles, found, found < count ? count : 0};
}

std::vector<uint8_t> TFolderReader::ReadExtern(const TExtern& entry) {
    std::string name = entry.GetFileName(fExt);
    if (entry.kind == EXTERN_TERMINATOR) {
        TBitmapPtr bitmap = fDocument.GetBitmap(JoinPath(fDir, StripExt(name)), TPixelValues::ByIndex);
        if (!bitmap) throw Message("Cannot load terminator bitmap " + name);
        return BitmapToTerminator(bitmap)->data;
    }
    std::string path = JoinPath(fDir, name);
    auto bytes = OpenCaseInsensitive(path, [](const std::string& file) { return ReadWholeFile(file); });
    if (!bytes) throw Message("Cannot read EXTERN file " + name);
    return *bytes;
}

std::vector<std::vector<uint8_t>> TFolderReader::ReadExternData(const std::vector<TExternPtr>& externs) {
    std::vector<std::vector<uint8_t>> data;
    for (const TExternPtr& entry : externs) data.push_back(ReadExtern(*entry));
    return data;
}

}  // namespace

void TGrabbedGraphics::GrabFromFolder(const std::string& dir, const std::string& ext,
                                      std::shared_ptr<TGraphicsInfo> info) {
    const TGraphicsInfo layout = info ? *info : TGraphicsInfo();
    TFolderReader reader(*this, dir, ext);
    reader.RefuseUndeclaredFiles(layout);
    std::vector<TFontPtr> fonts = reader.ReadFonts(layout.FontCount);
    std::vector<TBitmapPtr> pics = reader.ReadPictures(layout.PicCount, "pic", "PIC");
    std::vector<TBitmapPtr> picMs = reader.ReadPictures(layout.PicMCount, "picm", "PICM");
    std::vector<TSpritePtr> sprites = reader.ReadSprites(layout.SpriteCount);
    reader.ReadSpriteValues(sprites);
    TFolderTileSet tile8 = reader.ReadTileSet(kTile8, layout.Tile8Count);
    TFolderTileSet tile8M = reader.ReadTileSet(kTile8M, layout.Tile8MCount);
    TFolderTileSet tile16 = reader.ReadTileSet(kTile16, layout.Tile16Count);
    TFolderTileSet tile16M = reader.ReadTileSet(kTile16M, layout.Tile16MCount);
    std::vector<std::vector<uint8_t>> externData = reader.ReadExternData(Externs);

    // Everything is read: only now does the document change.
    Fonts = std::move(fonts);
    Pics = std::move(pics);
    PicMs = std::move(picMs);
    Sprites = std::move(sprites);
    Tile8 = tile8.tiles;
    Tile8M = tile8M.tiles;
    Tile16 = tile16.tiles;
    Tile16M = tile16M.tiles;
    Tile8DeclaredCount = tile8.declared;
    Tile8MDeclaredCount = tile8M.declared;
    DeclaredLayout = info ? std::make_shared<TGraphicsInfo>(layout) : nullptr;
    LogShortTileSet(kTile8, tile8);
    LogShortTileSet(kTile8M, tile8M);
    for (size_t i = 0; i < Externs.size(); ++i) Externs[i]->data = std::move(externData[i]);
    lastext = ext;
    ImportShortfall.clear();  // a folder import reads everything its layout declares, or fails
    if (auto drovak = std::dynamic_pointer_cast<TDrovakGraphicsInfo>(info)) LastGrstartsValue = drovak->grstarts;
}

std::string TGrabbedGraphics::DrovakExport(const std::string& dir, const std::string& ext) {
    if (GetFileType(dir) != FILETYPE_DIR) throw Message("Output directory \"" + dir + "\" does not exist!");
    CheckExternFileNames(Externs, ext);

    TFolderWriter writer(dir, ext);
    const std::vector<int> rounded = writer.AddSpriteText(Sprites);
    for (size_t i = 0; i < Fonts.size(); ++i) {
        if (Fonts[i]) writer.AddBitmap(NumberedName(ext, "fon", int(i)), Fonts[i]->ToBitmap(DefaultPalette), 4, false);
    }
    for (size_t i = 0; i < Pics.size(); ++i) writer.AddBitmap(NumberedName(ext, "pic", int(i)), Pics[i], 4, false);
    for (size_t i = 0; i < PicMs.size(); ++i) writer.AddBitmap(NumberedName(ext, "picm", int(i)), PicMs[i], 8, true);
    for (size_t i = 0; i < Sprites.size(); ++i) {
        if (Sprites[i]) writer.AddBitmap(NumberedName(ext, "sprite", int(i)), Sprites[i]->GetDrovakBitmap(), 8, true);
    }
    ArrangeForFolder(Tile8, 8);
    ArrangeForFolder(Tile8M, 8);
    ArrangeForFolder(Tile16, 16);
    ArrangeForFolder(Tile16M, 16);
    writer.AddTileSet(kTile8, Tile8, 4, false);
    writer.AddTileSet(kTile8M, Tile8M, 8, true);
    writer.AddTileSet(kTile16, Tile16, 4, false);
    writer.AddTileSet(kTile16M, Tile16M, 8, true);
    for (const TExternPtr& entry : Externs) {
        if (entry) writer.AddExtern(*entry);
    }

    writer.WriteAll();
    lastext = ext;
    return RoundedSpritesNote(rounded, ext);
}

}  // namespace tavok
