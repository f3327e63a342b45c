// Bitmap-folder import speed against the folder's size: folders of 500 and 5,000 sprites must
// take about the same time per sprite, so nothing in the import (the sprite text file, the
// definition file, the lookups of the sprite bitmaps) grows faster than the folder.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "core/bitmap.h"
#include "project/entries_init.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/temp_dir.h"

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
        InitGraphicsDataFile();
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

}  // namespace
}  // namespace tavok

BENCHMARK(tavok::BM_FolderImport)->Arg(tavok::kSmallFolder)->Arg(tavok::kLargeFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(tavok::BM_FolderImportPerSprite)->Unit(benchmark::kMillisecond)->Iterations(1);
