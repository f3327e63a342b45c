// Painting speed and memory of the image view on Keen 4's masked 16x16 tile set (16 x 46,656
// pixels), whose copy scaled by 8 would take 190 MB.
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

#include "best_time.h"
#include "editor/dos_screen.h"
#include "editor/image_panel.h"
#include "imagefiles/image_files.h"

namespace tavok {
namespace {

constexpr int TILES_W = 16, TILES_H = 46656;
constexpr int VIEW_W = 700, VIEW_H = 500;
constexpr int PAINTS = 50;  // repaints per timed run

// A picture of the tile set's size with varied colours and a transparent pixel in every four.
TPixmapPtr TileSetPixmap() {
    auto pixmap = std::make_shared<TPixmap>(TILES_W, TILES_H, PixelFormat::RGBA8888);
    for (int y = 0; y < TILES_H; ++y)
        for (int x = 0; x < TILES_W; ++x) {
            const uint32_t alpha = (x + y) % 4 ? 0xFF000000u : 0;
            pixmap->WritePixel(x, y, alpha | uint32_t(y * 2654435761u + x * 40503u) >> 8);
        }
    return pixmap;
}

// A shown window holding a view with a 700 x 500 viewport on the tile set.
struct TViewWindow {
    QWidget window;
    TImagePanel* panel;
    TViewWindow() {
        window.resize(VIEW_W + 16, VIEW_H + 16);
        panel = TImagePanel::Create(0, 0, VIEW_W + 16, VIEW_H + 16, &window, 0, "");
        panel->SetPixmap(TileSetPixmap());
        window.show();
        while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
    }
    // Zooms and scrolls to the middle of the picture.
    void ZoomTo(double zoom) {
        panel->SetZoom(zoom);
        panel->vscrollbar->setValue(panel->vscrollbar->maximum() / 2);
    }
    void PaintViewport() {
        for (int i = 0; i < PAINTS; ++i) panel->basepanel->repaint();
    }
};

// Made by the first benchmark that paints, and dropped before the application object: a window
// may not outlive it.
std::unique_ptr<TViewWindow> SharedView;

TViewWindow& View() {
    if (!SharedView) SharedView = std::make_unique<TViewWindow>();
    return *SharedView;
}

// One full viewport at the zoom given in eighths.
void BM_PaintViewport(benchmark::State& state) {
    TViewWindow& view = View();
    view.ZoomTo(double(state.range(0)) / 8);
    for (auto _ : state) view.panel->basepanel->repaint();
}

// The full viewport painted at zoom 8 against zoom 1 (at most 1.5), and the bytes the view holds
// at each zoom.
void BM_PaintRatio(benchmark::State& state) {
    TViewWindow& view = View();
    double atOne = 0, atEight = 0;
    size_t bytesAtOne = 0, bytesAtEight = 0;
    for (auto _ : state) {
        view.ZoomTo(1.0);
        atOne = BestTime([&] { view.PaintViewport(); }, 9) / PAINTS;
        bytesAtOne = view.panel->BytesHeld();
        view.ZoomTo(8.0);
        atEight = BestTime([&] { view.PaintViewport(); }, 9) / PAINTS;
        bytesAtEight = view.panel->BytesHeld();
    }
    state.counters["zoom8_vs_zoom1"] = atEight / atOne;
    std::fprintf(stderr,
                 "image view, %dx%d viewport of a %dx%d picture: zoom 1 %.3f ms, zoom 8 %.3f ms, ratio %.2f (limit 1.5)\n"
                 "bytes held: zoom 1 %zu, zoom 8 %zu (the picture %zu, scratch at most the viewport's %zu; "
                 "a copy scaled by 8 would be %zu)\n",
                 VIEW_W, VIEW_H, TILES_W, TILES_H, atOne * 1e3, atEight * 1e3, atEight / atOne, bytesAtOne, bytesAtEight,
                 size_t(TILES_W) * TILES_H * 4, size_t(VIEW_W) * VIEW_H * 4, size_t(TILES_W) * 8 * TILES_H * 8 * 4);
}

BENCHMARK(BM_PaintViewport)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every editor benchmark starts as the program starts: the image loaders in their order and
    // the editor's embedded files.
    tavok::InstallImageLoaders();
    tavok::RegisterEditorResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tavok::SharedView.reset();
    return 0;
}
