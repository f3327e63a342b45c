// The tab pages' speed: filling a page from a document of 4,000 entries against the archive
// import that decodes them, and showing a selected entry against a plain copy of its pixels.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "core/palettes.h"
#include "editor/editor_state.h"
#include "editor/image_panel.h"
#include "editor/tab_page.h"
#include "project/font.h"
#include "project/grabbed_graphics.h"
#include "shown_page.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

constexpr int ENTRIES = 4000;
constexpr int PIC_W = 32, PIC_H = 24;  // the most common picture size of Keen Dreams
constexpr int TILES_W = 16, TILES_H = 46656;

// Pixel values 0..limit-1 in a pattern that does not repeat along a row, in the editor's colours.
TBitmapPtr PatternBitmap(int width, int height, int seed, int limit) {
    static const TPalettePtr palette = BuildEditorPalette(*DefaultEGAPalette());
    TBitmapPtr bitmap = CreateBitmap(width, height, palette);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = uint8_t((x * 7 + y * 3 + seed) % limit);
    return bitmap;
}

// An archive of a font and ENTRIES pictures, as a game's archive begins, written once by the
// export.
struct TGeneratedArchive {
    testing::TempDir dir;
    TGeneratedArchive() {
        TGrabbedGraphics doc;
        auto font = std::make_shared<TFont>();
        for (TBitmapPtr& glyph : font->glyphs) glyph = PatternBitmap(8, 8, 0, 16);
        doc.Fonts.push_back(font);
        for (int i = 0; i < ENTRIES; ++i) doc.Pics.push_back(PatternBitmap(PIC_W, PIC_H, i, 16));
        doc.Export(dir.Path(), "BEN", false, true);
    }
    // The engine's decode of every entry: the archive import.
    std::unique_ptr<TGrabbedGraphics> Import() const {
        auto doc = std::make_unique<TGrabbedGraphics>();
        doc->ImportGraphics(dir.Path(), "BEN", nullptr);
        if (doc->Pics.size() != size_t(ENTRIES)) std::fprintf(stderr, "the import gave %zu pictures\n", doc->Pics.size());
        return doc;
    }
};

const TGeneratedArchive& Archive() {
    static TGeneratedArchive archive;
    return archive;
}

void BM_FillPicsPage(benchmark::State& state) {
    const auto doc = Archive().Import();
    TShownPage<TMyTab> pics;
    double import = 0, fill = 0;
    for (auto _ : state) {
        import = BestTime([&] { benchmark::DoNotOptimize(Archive().Import()); }, 5);
        fill = BestTime([&] { pics.page.SetBitmaps(doc->Pics); }, 9);
    }
    state.counters["fill_vs_import"] = fill / import;
    std::fprintf(stderr,
                 "Pics page from %d pictures of %dx%d: SetBitmaps %.2f ms, archive import %.2f ms, ratio %.3f "
                 "(limit 0.2)\n",
                 ENTRIES, PIC_W, PIC_H, fill * 1e3, import * 1e3, fill / import);
}

// What showing a bitmap must do at least: every pixel's colour looked up once into 32 bits, in a
// new buffer.
std::vector<uint32_t> PlainCopy(const TBitmap& bitmap) {
    std::vector<uint32_t> colours(bitmap.fPixels.size());
    const TPalette& table = *bitmap.fColorTable;
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = table[bitmap.fPixels[i]];
    return colours;
}

// Selecting the page's only entry, its pixmap made and the view's first paint, against a plain
// copy of its pixels.
template <class Page>
void ShowSelected(benchmark::State& state, const char* what, TBitmapPtr bitmap, double zoom) {
    TShownPage<Page> shown;
    shown.page.SetBitmaps({bitmap});
    shown.page.picpanel->SetZoom(zoom);
    // Each a fraction of a millisecond: the shortest of many is the least disturbed by other load.
    constexpr int kRuns = 25;
    double show = 0, copy = 0;
    for (auto _ : state) {
        show = BestTime(
            [&] {
                shown.page.UpdateSelection(0);
                shown.page.picpanel->basepanel->repaint();
            },
            kRuns);
        copy = BestTime([&] { benchmark::DoNotOptimize(PlainCopy(*bitmap)); }, kRuns);
    }
    const QSize viewport = shown.page.picpanel->basepanel->size();
    const long painted = std::min<long>(long(bitmap->fWidth * zoom), viewport.width()) *
                         std::min<long>(long(bitmap->fHeight * zoom), viewport.height());
    state.counters["show_vs_copy"] = show / copy;
    std::fprintf(stderr,
                 "%s %dx%d at zoom %g (%ld pixels painted): shown %.3f ms, plain copy of its %zu pixels (each "
                 "pixel's colour looked up once into a new 32-bit buffer) %.3f ms, ratio %.2f (limit 5)\n",
                 what, bitmap->fWidth, bitmap->fHeight, zoom, painted, show * 1e3, bitmap->fPixels.size(), copy * 1e3,
                 show / copy);
}

void BM_ShowSelectedPicture(benchmark::State& state) {
    ShowSelected<TMyTab>(state, "picture", PatternBitmap(320, 200, 1, 16), double(state.range(0)));
}

void BM_ShowSelectedTallMaskedSet(benchmark::State& state) {
    ShowSelected<TMaskedTab>(state, "masked bitmap", PatternBitmap(TILES_W, TILES_H, 1, 32), 8.0);
}

BENCHMARK(BM_FillPicsPage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShowSelectedPicture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShowSelectedTallMaskedSet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
