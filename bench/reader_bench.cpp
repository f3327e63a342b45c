// Layout detection against plain decoding passes over the same chunks, in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "platform/notices.h"
#include "support/archive_builder.h"

namespace {

using namespace tavok;

struct TArchive {
    TBytesPtr data;
    TEGAHEADPtr head;
    THuffTreePtr dict;
};

// The Keen Dreams archive of the test data, when it is there.
bool LoadKeenDreams(TArchive& archive) {
    // An unset variable and an empty one both fall back to the folder next to the sources.
    const char* env = std::getenv("TAVOK_TESTDATA");
    const std::string dir = (env && *env ? std::string(env) : std::string(TAVOK_SOURCE_DIR) + "/../shared/testdata") +
                            "/keendreams/";
    auto data = ReadWholeFile(dir + "EGAGRAPH.KDR");
    if (!data) return false;
    archive.data = std::make_shared<TBytes>(std::move(*data));
    // The chunk file is read first because the detection of the table's format is given its
    // length.
    archive.head = LoadEGAHEAD(dir + "EGAHEAD.KDR", EGAHEAD_DETECT, int64_t(archive.data->size()));
    archive.dict = LoadHuffTree(dir + "EGADICT.KDR");
    return archive.head && archive.dict;
}

// Pictures, one font, an 8x8 chunk of 64 KiB (2048 tiles), a masked 8x8 chunk and 36 tiles.
TArchive SyntheticArchive() {
    // The order matters: the three tables become chunks 0 to 2, which is what RunInit passes to
    // Init, and the 65536-byte chunk must land on kTile8Chunk. The masked chunk has 36 tiles of 40
    // bytes, and each 16x16 tile is a chunk of 128 bytes.
    testing::TArchiveBuilder b(testing::SkewedDictionary());
    b.AddNormal(testing::PictureTable({{2, 8}}));
    b.AddNormal(testing::PictureTable({}));
    b.AddNormal(testing::SpriteTable({}));
    b.AddNormal(testing::FontChunk("AB", 8));
    b.AddNormal(testing::SkewedBytes(64, 1));
    b.AddTile(testing::SkewedBytes(65536, 2));
    b.AddTile(testing::SkewedBytes(36 * 40, 3));
    for (int i = 0; i < 36; ++i) b.AddTile(testing::SkewedBytes(128, 10 + uint32_t(i)));
    return {b.Data(), b.Head(), b.Dict()};
}

// Index of the 2048-tile chunk in SyntheticArchive, after three tables, the font and the 64-byte
// chunk. It has to follow any change of order there.
constexpr int kTile8Chunk = 5;

// The offset table is copied, so whatever a reader does to its own head cannot reach the archive
// that later passes use. The coded data and the dictionary are shared.
std::shared_ptr<TEGAGraphReader> ReaderOn(const TArchive& archive) {
    auto reader = std::make_shared<TEGAGraphReader>();
    auto head = std::make_shared<TEGAHEAD>(*archive.head);
    reader->head = head;
    reader->dict = archive.dict;
    reader->in = CreateReadOnlyMemoryStream(archive.data);
    return reader;
}

// One HuffCheck of chunk i with its stored size, as a normal chunk (-1) or of the given size.
int CheckOne(const TArchive& archive, int i, int expected) {
    auto stream = CreateReadOnlyMemoryStream(archive.data);
    stream->Seek(archive.head->Offsets[size_t(i)]);
    return HuffCheck(*stream, archive.head->Sizes[size_t(i)], *archive.dict, expected);
}

int CheckAllChunks(const TArchive& archive) {
    int sum = 0;
    // The last entry is left out, and a negative offset marks a chunk without data, to which
    // CheckOne could not seek.
    for (int i = 0; i + 1 < archive.head->EntryCount; ++i)
        if (archive.head->Offsets[size_t(i)] >= 0) sum += CheckOne(archive, i, -1);
    return sum;
}

int RunInit(const TArchive& archive) {
    auto reader = ReaderOn(archive);
    // Detection starts from a fresh reader in every pass, so the measured time includes setting
    // that reader up.
    reader->Init(0, 1, 2);
    return reader->info->Tile8Count;
}

// The count search as a loop over every candidate count.
int PlainTile8Search(const TArchive& archive) {
    auto reader = ReaderOn(archive);
    // A code word takes at least one bit, so n stored bytes decode to at most 8 * n bytes, at 32
    // bytes a tile. A chunk stored in 1000 bytes can hold at most 250 tiles.
    const int64_t limit = std::min<int64_t>(65536, int64_t(archive.head->Sizes[kTile8Chunk]) * 8 / 32);
    for (int64_t k = 0; k < limit; ++k)
        if (reader->CheckChunk(kTile8Chunk, int(32 * k), 0)) return int(k);
    return -1;
}

// Returns the mean seconds of one pass, so measurements with different pass counts can be divided
// by each other. The result of f is handed to DoNotOptimize to keep the compiler from dropping the
// work.
template <typename F>
double Seconds(F f, int passes) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

void BM_InitRatios(benchmark::State& state) {
    TNoticeScope quiet(std::make_shared<TScriptedNotices>());
    // Logging is switched off for the measurements and must be switched on again by hand after the
    // loop.
    SetLogDisabled(true);
    TArchive keen;
    const bool haveKeen = LoadKeenDreams(keen);
    const TArchive synthetic = SyntheticArchive();
    for (auto _ : state) {
        if (haveKeen) {
            double init = Seconds([&] { return RunInit(keen); }, 20);
            // Init is weighed against decoding the entire archive once here, while the synthetic
            // case below compares it with a pass over its one big chunk.
            double pass = Seconds([&] { return CheckAllChunks(keen); }, 20);
            state.counters["keen_init_vs_check_pass"] = init / pass;
            std::fprintf(stderr, "Keen Dreams: Init %.3f ms, one HuffCheck pass over all chunks %.3f ms: %.2fx\n",
                         init * 1e3, pass * 1e3, init / pass);
        } else {
            std::fprintf(stderr, "Keen Dreams archive not found; skipping its ratio\n");
        }
        double init = Seconds([&] { return RunInit(synthetic); }, 20);
        double pass = Seconds([&] { return CheckOne(synthetic, kTile8Chunk, 65536); }, 200);
        // A single pass will do, as this search may check the chunk again for each candidate count
        // up to the one that fits.
        double plain = Seconds([&] { return PlainTile8Search(synthetic); }, 1);
        state.counters["synthetic_init_vs_chunk_pass"] = init / pass;
        state.counters["plain_search_vs_chunk_pass"] = plain / pass;
        std::fprintf(stderr,
                     "64 KiB 8x8 chunk: Init %.3f ms, one pass over the chunk %.3f ms: %.2fx "
                     "(plain count search alone %.1f ms: %.0fx)\n",
                     init * 1e3, pass * 1e3, init / pass, plain * 1e3, plain / pass);
    }
    SetLogDisabled(false);
}

}  // namespace

BENCHMARK(BM_InitRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
