// The pixmap getters and the dump of a whole archive into a folder.
#include "archive/archive_dump.h"

#include <climits>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "platform/file_system.h"
#include "platform/notices.h"
#include "platform/write_target.h"

namespace tavok {

namespace {

TPixmapPtr ToPixmapOrNull(const TBitmapPtr& bitmap) { return bitmap ? bitmap->ToPixmap(1) : nullptr; }

// A null bitmap writes no file and raises no error, so one picture that cannot be decoded does not
// stop the export.
void SavePNGIfAny(const TPNGWriter& savePNG, const TBitmapPtr& bitmap, const std::string& path, bool transparency) {
    if (bitmap) savePNG(bitmap, path, transparency);
}

void WriteBytesFile(const std::string& path, const TBytes& bytes) {
    TStreamPtr target = OpenWriteTarget(path);
    target->WriteBytes(bytes.data(), int64_t(bytes.size()));
    CloseWriteTarget(*target);
}

struct TTileFile {
    uint8_t kind;
    const char* name;
    bool transparency;
    const char* rowWarning;  // for the sets shown in rows of 18, else null
};

// A row warning also marks the set as one to rearrange: ExportTileSets lays out just the two 16x16
// sets in rows of 18 and saves the others as plain strips.
const TTileFile kTileFiles[] = {{TILE_8, "TILE8.PNG", false, nullptr},
                                {TILE_8M, "TILE8M.PNG", true, nullptr},
                                {TILE_16, "TILE16.PNG", false, "WARNING: Tile16 <> 0 (mod 18)"},
                                {TILE_16M, "TILE16M.PNG", true, "WARNING: Tile16m <> 0 (mod 18)"},
                                {TILE_32, "TILE32.PNG", false, nullptr},
                                {TILE_32M, "TILE32M.PNG", true, nullptr}};

}  // namespace

TPixmapPtr TEGAGraphReader::GetUnMasked(int i) { return ToPixmapOrNull(GetUnMaskedBitmap(i)); }

TPixmapPtr TEGAGraphReader::GetMasked(int i) { return ToPixmapOrNull(GetMaskedBitmap(i)); }

TPixmapPtr TEGAGraphReader::GetSprite(int i) { return ToPixmapOrNull(GetSpriteBitmap(i)); }

TPixmapPtr TEGAGraphReader::GetTileset(uint8_t kind) { return ToPixmapOrNull(GetTilesetBitmap(kind)); }

// Writes the dictionary and tables first, then pictures, sprites and fonts, and last what depends
// on info. The result is 0 on both ways out, so it tells the caller nothing about skipped items.
int TEGAGraphReader::ExportAll(const std::string& folder, const TPNGWriter& savePNG) {
    const std::string L = GetGraphLetter();
    auto file = [&](const std::string& name) { return JoinPath(folder, name); };
    SaveHuffTree(file(L + "GADICT.EXT"), dict);
    if (info) info->SaveToFile(file("GFXINFO" + L + ".EXT"));
    if (head) head->SaveToFile(file(L + "GAHEAD.EXT"));
    // Names carry both the index within the kind and the chunk number: with UnmaskStart at 6,
    // picture 2 becomes "UNMASKED 2 CHUNK 8.PNG".
    for (int i = 0; i < UnmaskCount; ++i)
        SavePNGIfAny(savePNG, GetUnMaskedBitmap(i),
                     file("UNMASKED " + std::to_string(i) + " CHUNK " + std::to_string(UnmaskStart + i) + ".PNG"), false);
    for (int i = 0; i < MaskedCount; ++i)
        SavePNGIfAny(savePNG, GetMaskedBitmap(i),
                     file("MASKED " + std::to_string(i) + " CHUNK " + std::to_string(MaskedStart + i) + ".PNG"), true);
    for (int i = 0; i < SpriteCount; ++i)
        SavePNGIfAny(savePNG, GetSpriteBitmap(i),
                     file("SPRITE " + std::to_string(i) + " CHUNK " + std::to_string(SpriteStart + i) + ".PNG"), true);
    for (int i = 0; i < FontCount; ++i) {
        // The decoded font bytes are written even when no sheet can be made from them. The sheet
        // is a pixmap, so it goes back to an indexed bitmap through the palette before saving.
        WriteBytesFile(file("FONT " + std::to_string(i) + ".BIN"), DecodeNormalChunk(FontStart + i)->ToBytes());
        if (TPixmapPtr sheet = GetFont(i))
            SavePNGIfAny(savePNG, PixmapToBitmap(sheet, palette), file("FONT " + std::to_string(i) + ".PNG"), false);
    }
    // ExportExterns reads info without a check of its own, so it must not be reached without one.
    if (!info) return 0;
    ExportTileSets(folder, savePNG);
    ExportExterns(folder);
    return 0;
}

void TEGAGraphReader::ExportTileSets(const std::string& folder, const TPNGWriter& savePNG) {
    for (const TTileFile& tiles : kTileFiles) {
        TileKindInfo kind;
        if (!DescribeTileKind(tiles.kind, kind) || kind.count == 0) continue;
        // The warning does not stop the export: 400 tiles leave 400 % 18 = 4 in the last row, and
        // the set is still saved.
        if (tiles.rowWarning && kind.count % 18 != 0) Notices::Notify(tiles.rowWarning, false);
        TBitmapPtr strip = GetTilesetBitmap(tiles.kind);
        if (strip && tiles.rowWarning) strip->RearrangeTiles(16, 16, 18);
        SavePNGIfAny(savePNG, strip, JoinPath(folder, tiles.name), tiles.transparency);
    }
}

void TEGAGraphReader::ExportExterns(const std::string& folder) {
    // Everything from ExternStart to the end counts as extern. Sparse chunks write no file, so the
    // numbers in the names can have gaps, and the extension comes from the decoded content.
    for (int i = info->ExternStart; i < ChunkTotal(); ++i) {
        if (IsSparse(i)) continue;
        auto decoded = DecodeNormalChunk(i);
        const char* ext = IsTextStream(*decoded) ? ".TXT" : ".BIN";
        WriteBytesFile(JoinPath(folder, "CHUNK " + std::to_string(i) + ext), decoded->ToBytes());
    }
}

TPixmapPtr TilesToGrid(const TPixmapPtr& strip, int tileW, int tileH, int rows, int cols) {
    if (!strip || tileW < 0 || tileH < 0 || rows < 0 || cols < 0) return nullptr;
    // Checked in 64 bits because the pixmap below is sized with int products: 70000 columns of
    // 40000 pixels would be 2800000000, above INT_MAX.
    if (int64_t(cols) * tileW > INT_MAX || int64_t(rows) * tileH > INT_MAX) return nullptr;
    auto grid = std::make_shared<TPixmap>(cols * tileW, rows * tileH, strip->Format());
    // Cells beyond the end of the strip are never pasted, so they must be cleared beforehand.
    grid->ClearPixels(0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int64_t top = int64_t(c + int64_t(cols) * r) * tileH;
            // The position only grows from here, so the first tile past the end means that no
            // later cell has one either. It also ensures that top fits an int below.
            if (top >= strip->Height()) return grid;
            grid->Paste(*strip->Window(0, int(top), tileW, tileH), c * tileW, r * tileH);
        }
    }
    return grid;
}

}  // namespace tavok
