// Archive export speed on the Keen Dreams archive, against Huffman coding of the same chunk bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "project/grabbed_graphics.h"
#include "project/null_stream.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

// Keeps every byte that the chunk writer codes, in order.
class TChunkByteCollector : public THuffmanStream {
public:
    std::vector<uint8_t> bytes;
    int64_t Write(const void* data, int64_t count) override {
        auto* in = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), in, in + count);
        return count;
    }
};

struct TKeenDreams {
    TGrabbedGraphics doc;
    THuffTreePtr gameTree;
    std::vector<uint8_t> chunkBytes;
    testing::TempDir target;
};

// The archive imported once; null without the test data.
TKeenDreams* KeenDreams() {
    static std::unique_ptr<TKeenDreams> data = [] {
        const std::string head = testing::TestDataFile("keendreams/EGAHEAD.KDR");
        if (head.empty()) return std::unique_ptr<TKeenDreams>();
        auto kdr = std::make_unique<TKeenDreams>();
        kdr->doc.ImportGraphics(ExtractDir(head), "KDR", nullptr);
        kdr->gameTree = kdr->doc.hufftree;
        TChunkByteCollector collector;
        TNullStream sink;
        kdr->doc.WriteChunks(TUrl(sink), collector, nullptr);
        kdr->chunkBytes = std::move(collector.bytes);
        return kdr;
    }();
    return data.get();
}

void CodeChunkBytes(TKeenDreams& kdr) {
    auto out = std::make_shared<TDynamicMemoryStream>();
    THuffmanStream huff;
    huff.InitWrite(out, kdr.gameTree);
    huff.WriteBytes(kdr.chunkBytes.data(), int64_t(kdr.chunkBytes.size()));
    huff.FlushWrite();
    benchmark::DoNotOptimize(out->Size());
}

void ExportKept(TKeenDreams& kdr) {
    kdr.doc.hufftree = kdr.gameTree;
    kdr.doc.Export(kdr.target.Path(), "KDR", false, true);
}

void ExportOptimal(TKeenDreams& kdr) {
    kdr.doc.GetOptimalHuffTree();
    kdr.doc.Export(kdr.target.Path(), "KDR", false, true);
    kdr.doc.hufftree = kdr.gameTree;
}

// Runs fn in the benchmark loop, or reports why it cannot.
void RunOnKeenDreams(benchmark::State& state, const std::function<void(TKeenDreams&)>& fn) {
    TKeenDreams* kdr = KeenDreams();
    if (!kdr) {
        state.SkipWithError("test data keendreams/ not found");
        return;
    }
    for (auto _ : state) fn(*kdr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kdr->chunkBytes.size()));
}

void BM_HuffmanCodeAllChunkBytes(benchmark::State& state) { RunOnKeenDreams(state, CodeChunkBytes); }
void BM_ExportKeptDictionary(benchmark::State& state) { RunOnKeenDreams(state, ExportKept); }
void BM_ExportOptimalDictionary(benchmark::State& state) { RunOnKeenDreams(state, ExportOptimal); }


// Export with the kept dictionary against coding the bytes alone (at most 3), and export with
// the optimal dictionary against export with the kept one (at most 2).
void BM_ExportRatios(benchmark::State& state) {
    TKeenDreams* kdr = KeenDreams();
    if (!kdr) {
        state.SkipWithError("test data keendreams/ not found");
        return;
    }
    double keptVsCoding = 0, optimalVsKept = 0;
    for (auto _ : state) {
        const double coding = BestTime([&] { CodeChunkBytes(*kdr); });
        const double kept = BestTime([&] { ExportKept(*kdr); });
        const double optimal = BestTime([&] { ExportOptimal(*kdr); });
        keptVsCoding = kept / coding;
        optimalVsKept = optimal / kept;
    }
    state.counters["kept_vs_coding"] = keptVsCoding;
    state.counters["optimal_vs_kept"] = optimalVsKept;
    std::fprintf(stderr, "export ratios: kept dictionary / Huffman coding = %.2f (limit 3), optimal / kept = %.2f (limit 2)\n",
                 keptVsCoding, optimalVsKept);
}

BENCHMARK(BM_HuffmanCodeAllChunkBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportKeptDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOptimalDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRatios)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
