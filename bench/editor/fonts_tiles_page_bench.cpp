// Filling the "Fonts" and "Tiles" pages from an imported document against the import that decodes
// the same entries (at most 0.2x): 4,000 fonts, and 4,000 16 x 16 tiles (2,000 of each kind).
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "core/palettes.h"
#include "editor/fonts_page.h"
#include "editor/tiles_page.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "shown_page.h"

namespace tavok {
namespace {

constexpr int ENTRIES = 4000;
constexpr int GLYPH_W = 4, GLYPH_H = 6;

// The limit keeps the pixel values in 0..limit-1 and must not exceed 256, or they would not fit a
// byte. With seed 1, the pixel at x 3, y 2 sums to 21 + 6 + 1 = 28, stored as 12 under limit 16
// and as 28 under limit 32.
TBitmapPtr Pattern(int width, int height, int seed, int limit) {
    TBitmapPtr bitmap = CreateBitmap(width, height, DefaultEGAPalette());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = uint8_t((x * 7 + y * 3 + seed) % limit);
    return bitmap;
}

// Each glyph gets a bitmap of its own, its seed shifted by the glyph's index so that neighbours
// differ.
std::shared_ptr<TFont> PatternFont(int seed) {
    auto font = std::make_shared<TFont>();
    for (int i = 0; i < TFont::kGlyphCount; ++i) font->glyphs[size_t(i)] = Pattern(GLYPH_W, GLYPH_H, seed + i, 16);
    return font;
}

// A game written once from a document, and imported (decoded) on each call.
class TWrittenGame {
public:
    // The source document is dropped once exported, so Import can only get its entries from the
    // files. The temporary folder lives as long as this object.
    explicit TWrittenGame(const std::function<void(TGrabbedGraphics&)>& fill) {
        TGrabbedGraphics doc;
        fill(doc);
        doc.Export(Dir(), "BEN", false, true);
    }
    // A new document on every call makes each timed import decode everything again.
    std::unique_ptr<TGrabbedGraphics> Import() const {
        auto doc = std::make_unique<TGrabbedGraphics>();
        doc->ImportGraphics(Dir(), "BEN", nullptr);
        return doc;
    }

private:
    std::string Dir() const { return fDir.path().toStdString(); }
    QTemporaryDir fDir;
};

void Report(benchmark::State& state, const char* what, double fill, double import) {
    state.counters["fill_vs_import"] = fill / import;
    std::fprintf(stderr, "%s: fill %.3f ms, archive import %.2f ms, ratio %.4f (limit 0.2)\n", what, fill * 1e3,
                 import * 1e3, fill / import);
}

void BM_FillFontsPage(benchmark::State& state) {
    const TWrittenGame game([](TGrabbedGraphics& doc) {
        for (int i = 0; i < ENTRIES; ++i) doc.Fonts.push_back(PatternFont(i));
    });
    const auto doc = game.Import();
    // A short import would make the ratio meaningless, so the count is checked before anything is
    // timed.
    if (doc->Fonts.size() != size_t(ENTRIES)) {
        state.SkipWithError("the import did not give the written fonts");
        return;
    }
    TShownPage<TFontTab> shown;
    double import = 0, fill = 0;
    for (auto _ : state) {
        import = BestTime([&] { benchmark::DoNotOptimize(game.Import()); }, 3);
        // The import's time above includes freeing its document; this fill reuses one page and the
        // fonts already decoded.
        fill = BestTime([&] { shown.page.SetFonts(doc->Fonts); });
    }
    Report(state, "Fonts page, SetFonts of 4,000 fonts of 256 glyphs", fill, import);
}

void BM_FillTilesPage(benchmark::State& state) {
    const TWrittenGame game([](TGrabbedGraphics& doc) {
        // Each set is one bitmap, a column of 2,000 tiles 16 pixels wide and 32,000 high.
        doc.Tile16 = Pattern(16, 16 * ENTRIES / 2, 1, 16);
        doc.Tile16M = Pattern(16, 16 * ENTRIES / 2, 2, 32);
    });
    const auto doc = game.Import();
    // The two sets together must hold 2 x 16 x 32,000 = 1,024,000 pixels, which is 256 for each of
    // the 4,000 tiles. The null tests come first because either set may be absent.
    if (!doc->Tile16 || !doc->Tile16M || doc->Tile16->fPixels.size() + doc->Tile16M->fPixels.size() != 256u * ENTRIES) {
        state.SkipWithError("the import did not give the written tiles");
        return;
    }
    TShownPage<TTilesTab> shown;
    double import = 0, fill = 0;
    for (auto _ : state) {
        import = BestTime([&] { benchmark::DoNotOptimize(game.Import()); }, 3);
        fill = BestTime([&] { shown.page.SetTiles(doc->Tile8, doc->Tile8M, doc->Tile16, doc->Tile16M); });
    }
    Report(state, "Tiles page, SetTiles of 2,000 + 2,000 16x16 tiles", fill, import);
}

// BestTime does the repeating, so one iteration gives the figures.
BENCHMARK(BM_FillFontsPage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillTilesPage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
