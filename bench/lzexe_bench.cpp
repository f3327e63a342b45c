// LZEXE unpacking speed on a 250 KB load image, against a plain memcpy of the unpacked bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "archive/lzexe.h"
#include "core/memory_stream.h"
#include "support/lzexe_packer.h"

namespace tavok {
namespace {

constexpr size_t kImageSize = 250 * 1024;
constexpr int64_t kOutputCapacity = 1048576;  // what the executable reader gives the unpacker

// The streams and the copy buffer live as long as the game, so each run reuses them and the
// timings leave out their allocation.
struct TPackedGame {
    testing::TExeBytes plain;
    TBytesPtr packed;
    std::shared_ptr<TMemoryStream> in, out;
    std::vector<uint8_t> copy;
};

// Packing happens once, on the first call, and the three benchmarks share the result. They call
// this ahead of their timing loops, so the packer's work is not measured as unpacking.
TPackedGame& PackedGame() {
    static TPackedGame game = [] {
        TPackedGame g;
        testing::TPlainExe exe;
        exe.image = testing::MakeLZEXETestImage(kImageSize, 250);
        // Gives 192 relocations, at segments 0, 0x40 up to 0x2FC0. The last one points at 0x2FC0 *
        // 16 + 4 = 195588, still inside the 256000-byte image.
        for (uint16_t segment = 0; segment < 0x3000; segment += 0x40) exe.relocs.emplace_back(0x0004, segment);
        g.plain = testing::MakePlainExe(exe);
        g.packed = std::make_shared<TBytes>(testing::PackLZEXE(g.plain, 91));
        g.in = CreateReadOnlyMemoryStream(g.packed);
        g.out = CreateMemoryStream(kOutputCapacity);
        g.copy.resize(g.plain.size());
        return g;
    }();
    return game;
}

void Unpack(TPackedGame& game) {
    // The streams keep their state from the previous run, so the input must be rewound and the
    // output emptied before unpacking again.
    game.in->Seek(0);
    game.out->Clear();
    if (UnLZEXE(*game.in, *game.out) != LZEXE_OK) std::abort();
    benchmark::DoNotOptimize(game.out->Size());
}

void CopyOutput(TPackedGame& game) {
    std::memcpy(game.copy.data(), game.plain.data(), game.plain.size());
    benchmark::DoNotOptimize(game.copy.data());
    benchmark::ClobberMemory();
}

void Run(benchmark::State& state, void (*fn)(TPackedGame&)) {
    TPackedGame& game = PackedGame();
    for (auto _ : state) fn(game);
    // Both benchmarks count the unpacked size, not the packed one, so their throughputs can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(game.plain.size()));
}

void BM_UnLZEXE(benchmark::State& state) { Run(state, Unpack); }
void BM_MemcpyOfUnpackedOutput(benchmark::State& state) { Run(state, CopyOutput); }

void BM_UnLZEXERatio(benchmark::State& state) {
    TPackedGame& game = PackedGame();
    double ratio = 0;
    for (auto _ : state) ratio = BestTime([&] { Unpack(game); }, 50) / BestTime([&] { CopyOutput(game); }, 500);
    state.counters["unpack_vs_memcpy"] = ratio;
    std::fprintf(stderr, "LZEXE unpack of %zu bytes (packed %zu) / memcpy of the output = %.1f\n", game.plain.size(),
                 game.packed->size(), ratio);
}

BENCHMARK(BM_UnLZEXE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyOfUnpackedOutput)->Unit(benchmark::kMicrosecond);
// The loop body does the whole measurement by itself, so a single iteration is enough.
BENCHMARK(BM_UnLZEXERatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
