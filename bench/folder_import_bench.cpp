// Bitmap-folder import speed against the folder's size: folders of 500 and 5,000 sprites must
// take about the same time per sprite, so nothing in the import (the sprite text file, the
// definition file, the lookups of the sprite bitmaps) grows faster than the folder. And the
// import of a whole game's folder against decoding every chunk of the archive it makes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "chunk_decoding.h"
#include "archive/graphics_info.h"
#include "core/bitmap.h"
#include "project/extern.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

constexpr char kExt[] = "BNC";
constexpr int kSmallFolder = 500;
constexpr int kLargeFolder = 5000;

// A 16 x 16 sprite with a few transparent pixels, a hitbox and offsets that differ per sprite.
TSpritePtr MakeSprite(int index, const TPalettePtr& palette) {
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = CreateBitmap(16, 16, palette, uint8_t(index % 16));
    for (int i = 0; i < 16; ++i) sprite->bm->At(i, i) = 16;
    sprite->xoff = -16 * (index % 64);
    sprite->yoff = 16 * (index % 32);
    sprite->xl = sprite->xoff + 16;
    sprite->yl = sprite->yoff + 32;
    sprite->xh = sprite->xoff + 240;
    sprite->yh = sprite->yoff + 224;
    sprite->shifts = 4;
    return sprite;
}

// A bitmap folder of count sprites with its definition file, written once per size.
struct TSpriteFolder {
    testing::TempDir dir;
    std::string definition;
};

const TSpriteFolder& SpriteFolder(int count) {
    static std::map<int, std::unique_ptr<TSpriteFolder>> folders;
    std::unique_ptr<TSpriteFolder>& folder = folders[count];
    if (!folder) {
        folder = std::make_unique<TSpriteFolder>();
        TGrabbedGraphics doc;
        for (int i = 0; i < count; ++i) doc.Sprites.push_back(MakeSprite(i, doc.DefaultPalette));
        doc.DrovakExport(folder->dir.Path(), kExt);
        folder->definition = folder->dir.File("bench.def");
        doc.WriteDrovakDefinition(folder->definition, kExt, nullptr);
    }
    return *folder;
}

void ImportFolder(const TSpriteFolder& folder) {
    TGrabbedGraphics doc;
    doc.DrovakImport(folder.definition, folder.dir.Path());
    benchmark::DoNotOptimize(doc.Sprites.size());
}

void BM_FolderImport(benchmark::State& state) {
    const TSpriteFolder& folder = SpriteFolder(int(state.range(0)));
    for (auto _ : state) ImportFolder(folder);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Time per sprite of the large folder against the small one (limit 1.5).
void BM_FolderImportPerSprite(benchmark::State& state) {
    const TSpriteFolder& small = SpriteFolder(kSmallFolder);
    const TSpriteFolder& large = SpriteFolder(kLargeFolder);
    double smallPerSprite = 0, largePerSprite = 0;
    for (auto _ : state) {
        smallPerSprite = BestTime([&] { ImportFolder(small); }) / kSmallFolder;
        largePerSprite = BestTime([&] { ImportFolder(large); }, 3) / kLargeFolder;
    }
    const double ratio = largePerSprite / smallPerSprite;
    state.counters["large_vs_small"] = ratio;
    std::fprintf(stderr,
                 "folder import per sprite: %d sprites %.1f us, %d sprites %.1f us, ratio %.2f (limit 1.5)\n",
                 kSmallFolder, smallPerSprite * 1e6, kLargeFolder, largePerSprite * 1e6, ratio);
}

// ---- A whole game's folder ----

// The shape of a game of the Keen 4 kind: 539 files in its folder.
constexpr char kGameExt[] = "GEN";
constexpr int kGameFonts = 3, kGamePics = 115, kGamePicMs = 3, kGameSprites = 397;
constexpr int kGameTile8 = 104, kGameTile8M = 20, kGameTile16 = 2592, kGameTile16M = 2916;

// A value that looks random and is the same on every run.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ h >> 12;
}

// Game graphics as drawn: areas of a few colours in blocks of 4 x 2 pixels, some detail pixels,
// and for a masked picture transparent blocks (16 + colour) around its middle.
TBitmapPtr GamePicture(int width, int height, uint32_t seed, bool masked, const TPalettePtr& palette) {
    TBitmapPtr bitmap = CreateBitmap(width, height, palette, 0);
    const uint8_t colours[4] = {uint8_t(seed % 16), uint8_t(seed / 16 % 16), uint8_t(seed / 256 % 16), 15};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t block = Hash(x / 4, y / 2, seed);
            uint8_t value = colours[block % 4];
            if (Hash(x, y, seed) % 16 == 0) value = uint8_t(Hash(y, x, seed) % 16);
            const bool edge = x < width / 8 || x >= width - width / 8 || y < height / 8 || y >= height - height / 8;
            if (masked && edge && block % 3 != 0) value = uint8_t(16 + value);
            bitmap->At(x, y) = value;
        }
    }
    return bitmap;
}

TFontPtr GameFont(int index, const TPalettePtr& palette) {
    auto font = std::make_shared<TFont>();
    const int height = 8 + 2 * index;
    for (int c = 32; c < 128; ++c) {
        TBitmapPtr glyph = CreateBitmap(4 + c % 5, height, palette, 8);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < glyph->fWidth - 1; ++x) glyph->At(x, y) = Hash(x, y, c + 256 * index) % 3 ? 8 : 15;
        font->glyphs[c] = glyph;
    }
    return font;
}

TSpritePtr GameSprite(int index, const TPalettePtr& palette) {
    auto sprite = std::make_shared<TSprite>();
    const int width = 16 + 8 * (index % 5), height = 16 + 4 * (index % 9);
    sprite->bm = GamePicture(width, height, Hash(index, 1, 2), true, palette);
    sprite->xoff = -16 * (index % 8);
    sprite->yoff = -16 * (index % 12);
    sprite->xl = sprite->xoff + 32;
    sprite->yl = sprite->yoff + 16;
    sprite->xh = sprite->xoff + 16 * (width - 2);
    sprite->yh = sprite->yoff + 16 * (height - 1);
    sprite->shifts = index % 2 ? 4 : 2;
    return sprite;
}

// A set of tiles in rows of perRow, each tile of its own colours.
TBitmapPtr GameTiles(int side, int count, int perRow, bool masked, const TPalettePtr& palette) {
    const int rows = (count + perRow - 1) / perRow;
    TBitmapPtr tiles = CreateBitmap(side * perRow, side * rows, palette, 0);
    for (int t = 0; t < count; ++t) {
        TBitmapPtr tile = GamePicture(side, side, Hash(t, side, masked), masked, palette);
        tiles->Paste(tile.get(), 0, 0, side, side, t % perRow * side, t / perRow * side);
    }
    return tiles;
}

TExternPtr GameExtern(uint8_t kind, const std::string& name, uint32_t bytes) {
    auto entry = std::make_shared<TExtern>();
    entry->kind = kind;
    entry->defname = name;
    for (uint32_t i = 0; i < bytes; ++i)
        entry->data.push_back(uint8_t(kind == EXTERN_TEXT ? 'a' + Hash(i, 3, 4) % 27 : Hash(i, kind, 5)));
    return entry;
}

void FillGame(TGrabbedGraphics& doc) {
    const TPalettePtr& palette = doc.DefaultPalette;
    for (int i = 0; i < kGameFonts; ++i) doc.Fonts.push_back(GameFont(i, palette));
    for (int i = 0; i < kGamePics; ++i) {
        const bool screen = i < 5, large = i < 35;
        const int width = screen ? 320 : large ? 128 : 8 * (4 + i % 12);
        const int height = screen ? 200 : large ? 96 : 8 + (i * 7) % 72;
        doc.Pics.push_back(GamePicture(width, height, Hash(i, 7, 8), false, palette));
    }
    for (int i = 0; i < kGamePicMs; ++i) doc.PicMs.push_back(GamePicture(64, 48, Hash(i, 9, 10), true, palette));
    for (int i = 0; i < kGameSprites; ++i) doc.Sprites.push_back(GameSprite(i, palette));
    doc.Tile8 = GameTiles(8, kGameTile8, 1, false, palette);
    doc.Tile8M = GameTiles(8, kGameTile8M, 1, true, palette);
    doc.Tile16 = GameTiles(16, kGameTile16, 18, false, palette);
    doc.Tile16M = GameTiles(16, kGameTile16M, 18, true, palette);
    doc.Externs.push_back(GameExtern(EXTERN_B800TEXT, "ORDERSCREEN", 4000));
    for (int i = 0; i < 9; ++i) doc.Externs.push_back(GameExtern(EXTERN_TEXT, "HELP" + std::to_string(i), 3000));
    for (int i = 0; i < 4; ++i) doc.Externs.push_back(GameExtern(EXTERN_DEMO, "DEMO" + std::to_string(i), 1200));
    doc.Externs.push_back(GameExtern(EXTERN_MISC, "OUTOFMEM", 800));
    doc.Externs.push_back(GameExtern(EXTERN_MISC, "ENDSCREEN", 4000));
}

// A game's bitmap folder with its definition file, and the archive that importing it makes.
struct TGameFolder {
    testing::TempDir folder, game;
    std::string definition;
    TArchiveInMemory archive;
};

// The document exported to a folder; the folder imported and exported as an archive.
std::unique_ptr<TGameFolder> WriteGameFolder(TGrabbedGraphics& doc, const std::string& ext) {
    auto game = std::make_unique<TGameFolder>();
    doc.DrovakExport(game->folder.Path(), ext);
    game->definition = game->folder.File("game.def");
    doc.WriteDrovakDefinition(game->definition, ext, nullptr);
    TGrabbedGraphics imported;
    imported.DrovakImport(game->definition, game->folder.Path());
    imported.GetOptimalHuffTree();
    imported.Export(game->game.Path(), ext, false, true);
    game->archive = ReadArchiveInMemory(game->game.Path(), ext, imported.GetGraphicsInfo()->Tile8Start);
    return game;
}

const TGameFolder& GeneratedGame() {
    static std::unique_ptr<TGameFolder> game = [] {
        TGrabbedGraphics doc;
        FillGame(doc);
        return WriteGameFolder(doc, kGameExt);
    }();
    return *game;
}

// Keen Dreams' archive as a bitmap folder; null without the test data.
const TGameFolder* KeenDreamsFolder() {
    static std::unique_ptr<TGameFolder> game = []() -> std::unique_ptr<TGameFolder> {
        const std::string head = testing::TestDataFile("keendreams/EGAHEAD.KDR");
        if (head.empty()) return nullptr;
        TGrabbedGraphics doc;
        doc.ImportGraphics(ExtractDir(head), "KDR", nullptr);
        return WriteGameFolder(doc, "KDR");
    }();
    return game.get();
}

size_t FileCount(const std::string& dir) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) count += entry.is_regular_file();
    return count;
}

void ImportGame(const TGameFolder& game) {
    TGrabbedGraphics doc;
    doc.DrovakImport(game.definition, game.folder.Path());
    benchmark::DoNotOptimize(doc.Sprites.size());
}

// The import's time against decoding every chunk once (at most 4).
double ImportRatio(const char* name, const TGameFolder& game) {
    const double decode = BestTime([&] { benchmark::DoNotOptimize(DecodeAllChunks(game.archive)); });
    const double import = BestTime([&] { ImportGame(game); });
    std::fprintf(stderr, "%s folder of %zu files: import %.1f ms, decoding every chunk %.1f ms, ratio %.2f (limit 4)\n",
                 name, FileCount(game.folder.Path()), import * 1e3, decode * 1e3, import / decode);
    return import / decode;
}

void BM_GameFolderImport(benchmark::State& state) {
    const TGameFolder& game = GeneratedGame();
    for (auto _ : state) ImportGame(game);
}

void BM_GameFolderDecodeAllChunks(benchmark::State& state) {
    const TGameFolder& game = GeneratedGame();
    for (auto _ : state) benchmark::DoNotOptimize(DecodeAllChunks(game.archive));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(game.archive.graph.size()));
}

void BM_FolderImportRatio(benchmark::State& state) {
    const TGameFolder& game = GeneratedGame();
    const TGameFolder* keenDreams = KeenDreamsFolder();
    for (auto _ : state) {
        state.counters["import_vs_decode"] = ImportRatio("generated game", game);
        if (keenDreams) state.counters["kdr_import_vs_decode"] = ImportRatio("Keen Dreams", *keenDreams);
    }
}

}  // namespace
}  // namespace tavok

BENCHMARK(tavok::BM_FolderImport)->Arg(tavok::kSmallFolder)->Arg(tavok::kLargeFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(tavok::BM_FolderImportPerSprite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(tavok::BM_GameFolderImport)->Unit(benchmark::kMillisecond);
BENCHMARK(tavok::BM_GameFolderDecodeAllChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(tavok::BM_FolderImportRatio)->Unit(benchmark::kMillisecond)->Iterations(1);
