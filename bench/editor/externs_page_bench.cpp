// Showing an extern on the "Externs" page grows with its size and no faster: the hex dump and the
// text of a 640 KiB extern against those of a 64 KiB one (at most 12x), measured in the same run.
#include <QPlainTextEdit>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "editor/externs_page.h"
#include "shown_page.h"

namespace tavok {
namespace {

constexpr size_t KIB = 1024;
constexpr int RUNS = 5;

std::vector<uint8_t> RandomBytes(size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = uint8_t(random());
    return bytes;
}

// Lines of 20 to 99 letters and blanks, each ended by CR LF.
std::vector<uint8_t> TextBytes(size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const size_t length = 20 + random() % 80;
        for (size_t i = 0; i < length && bytes.size() < size; ++i)
            bytes.push_back(random() % 6 == 0 ? ' ' : uint8_t('a' + random() % 26));
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

// The shown page with one item, which each run shows afresh (text and paint).
struct TExternsWindow : TShownPage<TExternsTab> {
    double ShowTime(std::vector<uint8_t> data, uint8_t kind) {
        auto ext = std::make_shared<TExtern>();
        ext->data = std::move(data);
        ext->kind = kind;
        page.SetExterns({ext});
        return BestTime(
            [&] {
                page.UpdateVisualization(0);
                page.textview->viewport()->repaint();
            },
            RUNS);
    }
};

void BM_ShowExternRatio(benchmark::State& state) {
    TExternsWindow shown;
    const struct {
        const char* view;
        std::vector<uint8_t> (*bytes)(size_t);
        uint8_t kind;
    } views[] = {{"hex dump", RandomBytes, EXTERN_MISC}, {"text", TextBytes, EXTERN_TEXT}};
    for (auto _ : state) {
        for (const auto& view : views) {
            const double small = shown.ShowTime(view.bytes(64 * KIB), view.kind);
            const double large = shown.ShowTime(view.bytes(640 * KIB), view.kind);
            state.counters[std::string(view.view) + " 640/64"] = large / small;
            std::fprintf(stderr, "%s: 64 KiB %.2f ms; 640 KiB %.2f ms, ratio %.2f (limit 12)\n", view.view,
                         small * 1e3, large * 1e3, large / small);
        }
    }
}

BENCHMARK(BM_ShowExternRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
