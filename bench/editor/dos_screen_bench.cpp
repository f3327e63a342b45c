// Rendering speed of the text-mode screen: a 640 x 400 picture of a full screen against a plain
// copy of as many pixels (at most 10x).
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "editor/dos_screen.h"

namespace tavok {
namespace {

constexpr int PIXELS = 640 * 400;
constexpr int RUNS = 50;

// A screen whose cells hold every character and attribute, blinking ones among them.
void FillWithNoise(TDosScreen& screen) {
    std::mt19937 random(1);
    for (auto& byte : screen.RawMemory) byte = uint8_t(random());
}

// The whole screen rendered again, every line image made anew.
void Render(TDosScreen& screen) {
    screen.RemoveAllLineImages();
    screen.CreateScreenImage();
    benchmark::DoNotOptimize(screen.ScreenImage.get());
}

void BM_RenderScreen(benchmark::State& state) {
    TDosScreen screen;
    FillWithNoise(screen);
    for (auto _ : state) Render(screen);
}

// Rendering, and showing a screen the way the extern page does (a new screen, its memory filled,
// rendered), each against a copy of 256,000 pixels measured in the same run.
void BM_RenderRatio(benchmark::State& state) {
    TDosScreen screen;
    FillWithNoise(screen);
    std::vector<uint32_t> from(PIXELS, 0xFF123456u), to(PIXELS);
    double copy = 0, render = 0, show = 0;
    for (auto _ : state) {
        copy = BestTime(
            [&] {
                std::memcpy(to.data(), from.data(), PIXELS * sizeof(uint32_t));
                benchmark::ClobberMemory();
            },
            RUNS);
        render = BestTime([&] { Render(screen); }, RUNS);
        show = BestTime(
            [&] {
                TDosScreen shown;
                shown.RawMemory = screen.RawMemory;
                shown.CreateScreenImage();
                benchmark::DoNotOptimize(shown.ScreenImage.get());
            },
            RUNS);
    }
    state.counters["render_vs_copy"] = render / copy;
    std::fprintf(stderr,
                 "text-mode screen 640x400: copy of %d pixels %.1f us; render %.1f us, ratio %.2f (limit 10); "
                 "new screen shown %.1f us, ratio %.2f\n",
                 PIXELS, copy * 1e6, render * 1e6, render / copy, show * 1e6, show / copy);
}

BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
