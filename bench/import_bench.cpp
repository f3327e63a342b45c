// Archive import speed on the Keen Dreams archive, against decoding every chunk of it alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "chunk_decoding.h"
#include "platform/file_system.h"
#include "platform/notices.h"
#include "project/grabbed_graphics.h"
#include "support/testdata.h"

namespace tavok {
namespace {

// Chunks from here on are tile chunks, stored without their expanded length.
constexpr int kFirstTileChunk = 368;

// Answers the layout detection's notice without showing it.
class TQuietNotices : public TNoticeHandler {
public:
    void Notify(const std::string&, bool) override {}
    bool Confirm(const std::string&, bool) override { return true; }
    int Proceed(const std::string&, bool) override { return 1; }
};

struct TKeenDreams {
    std::string dir;
    TArchiveInMemory archive;
};

// The archive's files read once; null without the test data.
const TKeenDreams* KeenDreams() {
    static std::unique_ptr<TKeenDreams> data = []() -> std::unique_ptr<TKeenDreams> {
        const std::string graph = testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        if (graph.empty()) return nullptr;
        Notices::Install(std::make_shared<TQuietNotices>());
        auto kdr = std::make_unique<TKeenDreams>();
        kdr->dir = ExtractDir(graph);
        kdr->archive = ReadArchiveInMemory(kdr->dir, "KDR", kFirstTileChunk);
        return kdr;
    }();
    return data.get();
}

void ImportArchive(const TKeenDreams& kdr) {
    TGrabbedGraphics doc;
    doc.ImportGraphics(kdr.dir, "KDR", nullptr);
    benchmark::DoNotOptimize(doc.Sprites.size());
}

void BM_DecodeAllChunks(benchmark::State& state) {
    const TKeenDreams* kdr = KeenDreams();
    if (!kdr) return state.SkipWithError("test data keendreams/ not found");
    for (auto _ : state) benchmark::DoNotOptimize(DecodeAllChunks(kdr->archive));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kdr->archive.graph.size()));
}

void BM_ImportArchive(benchmark::State& state) {
    const TKeenDreams* kdr = KeenDreams();
    if (!kdr) return state.SkipWithError("test data keendreams/ not found");
    for (auto _ : state) ImportArchive(*kdr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kdr->archive.graph.size()));
}


// The whole import against decoding the chunks alone (at most 3).
void BM_ImportRatio(benchmark::State& state) {
    const TKeenDreams* kdr = KeenDreams();
    if (!kdr) return state.SkipWithError("test data keendreams/ not found");
    double ratio = 0;
    for (auto _ : state) {
        const double decode = BestTime([&] { benchmark::DoNotOptimize(DecodeAllChunks(kdr->archive)); });
        const double import = BestTime([&] { ImportArchive(*kdr); });
        ratio = import / decode;
    }
    state.counters["import_vs_decode"] = ratio;
    std::fprintf(stderr, "import ratio: whole import / decoding every chunk = %.2f (limit 3)\n", ratio);
}

}  // namespace
}  // namespace tavok

BENCHMARK(tavok::BM_DecodeAllChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(tavok::BM_ImportArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(tavok::BM_ImportRatio)->Unit(benchmark::kMillisecond)->Iterations(1);
