// Archive import speed on the Keen Dreams archive, against decoding every chunk of it alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "archive/egahead.h"
#include "archive/huffman.h"
#include "platform/file_system.h"
#include "platform/notices.h"
#include "project/entries_init.h"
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
    std::vector<uint8_t> graph;
    TEGAHEADPtr head;
    THuffTreePtr tree;
};

// The archive's files read once; null without the test data.
const TKeenDreams* KeenDreams() {
    static std::unique_ptr<TKeenDreams> data = []() -> std::unique_ptr<TKeenDreams> {
        const std::string graph = testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        if (graph.empty()) return nullptr;
        InitGraphicsDataFile();
        Notices::Install(std::make_shared<TQuietNotices>());
        auto kdr = std::make_unique<TKeenDreams>();
        kdr->dir = ExtractDir(graph);
        kdr->graph = *ReadWholeFile(graph);
        kdr->head = LoadEGAHEAD(JoinPath(kdr->dir, "EGAHEAD.KDR"), EGAHEAD_DETECT, int64_t(kdr->graph.size()));
        kdr->tree = LoadHuffTree(JoinPath(kdr->dir, "EGADICT.KDR"));
        return kdr;
    }();
    return data.get();
}

int32_t ExpandedLength(const uint8_t* stored) {
    return int32_t(stored[0] | stored[1] << 8 | stored[2] << 16 | uint32_t(stored[3]) << 24);
}

// Decodes every stored chunk once from memory: a normal chunk to the length in front of it, a
// tile chunk until its stored bytes end.
int64_t DecodeAllChunks(const TKeenDreams& kdr) {
    std::vector<uint8_t> out;
    int64_t total = 0;
    for (int c = 0; c + 1 < kdr.head->EntryCount; ++c) {
        int64_t offset = kdr.head->Offsets[c];
        int64_t size = kdr.head->Sizes[c];
        if (offset < 0 || size <= 0) continue;
        const uint8_t* stored = kdr.graph.data() + offset;
        bool normal = c < kFirstTileChunk && size >= 4;
        int64_t expanded = normal ? ExpandedLength(stored) : 8 * size;
        if (normal) {
            stored += 4;
            size -= 4;
        }
        out.resize(size_t(std::max<int64_t>(expanded, 1)));
        total += HuffDecodeSpan(*kdr.tree, stored, size, out.data(), expanded).produced;
    }
    return total;
}

void ImportArchive(const TKeenDreams& kdr) {
    TGrabbedGraphics doc;
    doc.ImportGraphics(kdr.dir, "KDR", nullptr);
    benchmark::DoNotOptimize(doc.Sprites.size());
}

void BM_DecodeAllChunks(benchmark::State& state) {
    const TKeenDreams* kdr = KeenDreams();
    if (!kdr) return state.SkipWithError("test data keendreams/ not found");
    for (auto _ : state) benchmark::DoNotOptimize(DecodeAllChunks(*kdr));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kdr->graph.size()));
}

void BM_ImportArchive(benchmark::State& state) {
    const TKeenDreams* kdr = KeenDreams();
    if (!kdr) return state.SkipWithError("test data keendreams/ not found");
    for (auto _ : state) ImportArchive(*kdr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kdr->graph.size()));
}


// The whole import against decoding the chunks alone (at most 3).
void BM_ImportRatio(benchmark::State& state) {
    const TKeenDreams* kdr = KeenDreams();
    if (!kdr) return state.SkipWithError("test data keendreams/ not found");
    double ratio = 0;
    for (auto _ : state) {
        const double decode = BestTime([&] { benchmark::DoNotOptimize(DecodeAllChunks(*kdr)); });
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
