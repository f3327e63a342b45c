// Huffman coding speed: the table decoder and the 64-bit encoder against zlib's Huffman-only
// deflate and inflate on the same bytes, and against the bit-by-bit decoder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "best_time.h"
#include "archive/egahead.h"
#include "archive/huffman.h"
#include "archive/huffman_decoder.h"
#include "archive/huffman_reference.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "platform/file_stream.h"
#include "support/testdata.h"

namespace tavok {
namespace {

using Bytes = std::vector<uint8_t>;

// One body of data with its dictionary, coded once by us and once by zlib.
struct TCorpus {
    const char* name = "";
    Bytes plain;
    // Must be set, like plain, before Finish runs, which makes its codewords and then codes and
    // decodes with it.
    THuffTreePtr tree;
    Bytes coded;
    Bytes zcoded;
    // Kept at exactly the size of plain. Both the table decoder and zlib write here, so a timed
    // decode allocates no output of its own.
    Bytes out;                             // room for decoding
    std::shared_ptr<TMemoryStream> sink;   // room for our coding
    Bytes zbuffer;                         // room for zlib's coding
};

// Codes plain into out (which deflateBound sizes when empty); the coded length.
size_t ZlibDeflateHuffmanOnly(const Bytes& plain, Bytes& out) {
    // Zeroing leaves the allocator fields null, which makes zlib use its default allocation.
    z_stream z{};
    // Raw deflate: no checksum, so zlib pays only for its coding.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) != Z_OK) std::abort();
    // The bound depends on the settings given to deflateInit2, so it is asked for after that call.
    // A buffer sized by an earlier run is reused, which keeps the resize out of the timed runs.
    if (out.empty()) out.resize(deflateBound(&z, uLong(plain.size())));
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = uInt(plain.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // With Z_FINISH in a single call, Z_STREAM_END means that all input was coded and fitted. Any
    // other result would give a wrong length and a wrong time, so the program stops.
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    deflateEnd(&z);
    return z.total_out;
}

// The caller must have sized out to the expanded length; nothing here grows it.
void ZlibInflate(const Bytes& coded, Bytes& out) {
    z_stream z{};
    // Negative window bits select raw deflate data, matching the -15 used for coding. A positive
    // value would expect a zlib header and fail.
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(coded.data());
    z.avail_in = uInt(coded.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    inflateEnd(&z);
}

// Codes the corpus into its sink; the coded length.
int64_t EncodeOurs(TCorpus& corpus) {
    // The size returned below is the length of this run alone only because the sink starts empty.
    corpus.sink->Clear();
    THuffmanStream huff;
    huff.InitWrite(corpus.sink, corpus.tree);
    huff.WriteBytes(corpus.plain.data(), int64_t(corpus.plain.size()));
    // Bits of an unfinished last byte are still held back until this call, so the size is read
    // after it.
    huff.FlushWrite();
    return corpus.sink->FSize;
}

void DecodeOurs(TCorpus& corpus) {
    THuffSpanResult r = HuffDecodeSpan(*corpus.tree, corpus.coded.data(), int64_t(corpus.coded.size()),
                                       corpus.out.data(), int64_t(corpus.plain.size()));
    // Checks the count only, to stay cheap inside the timing. The bytes themselves are compared
    // once, in Finish.
    if (r.produced != int64_t(corpus.plain.size())) std::abort();
}

// Returns a new vector on every call, so its time includes that allocation, unlike DecodeOurs.
void DecodeBitByBit(TCorpus& corpus) {
    Bytes out = HuffDecodeBitByBitReference(*corpus.tree, corpus.coded.data(), int64_t(corpus.coded.size()),
                                            int64_t(corpus.plain.size()));
    benchmark::DoNotOptimize(out.data());
}

void EncodeWithOurs(TCorpus& corpus) { benchmark::DoNotOptimize(EncodeOurs(corpus)); }
void EncodeWithZlib(TCorpus& corpus) { benchmark::DoNotOptimize(ZlibDeflateHuffmanOnly(corpus.plain, corpus.zbuffer)); }
void DecodeWithZlib(TCorpus& corpus) { ZlibInflate(corpus.zcoded, corpus.out); }

// Derives the rest of a corpus from plain and tree. The order matters: codewords give the sink's
// size, the sink gives coded, and the decode needs coded and a sized out. That first decode also
// does any one-time work on the tree before a benchmark is timed.
void Finish(TCorpus& corpus) {
    corpus.tree->GenerateCodewords();
    int64_t bits = 0;
    for (uint8_t b : corpus.plain) bits += corpus.tree->codewords[b]->length;
    // The division rounds down and the extra byte makes up for it: codes of 1, 3 and 9 bits make
    // 13 bits, and 13 / 8 + 1 = 2 bytes. A total of 16 bits gets 3 bytes, one to spare.
    corpus.sink = CreateMemoryStream(bits / 8 + 1);
    int64_t coded = EncodeOurs(corpus);
    corpus.coded.assign(corpus.sink->FBuffer->begin(), corpus.sink->FBuffer->begin() + coded);
    // The call fills zbuffer before the resize happens. zbuffer keeps its larger worst-case size
    // for later runs, while zcoded holds just the real length.
    corpus.zcoded.resize(ZlibDeflateHuffmanOnly(corpus.plain, corpus.zbuffer));
    std::copy(corpus.zbuffer.begin(), corpus.zbuffer.begin() + corpus.zcoded.size(), corpus.zcoded.begin());
    corpus.out.resize(corpus.plain.size());
    DecodeOurs(corpus);
    // A coder and decoder that disagree would make the speeds meaningless, so the round trip has
    // to match.
    if (corpus.out != corpus.plain) std::abort();
}

// 16 MiB in which byte k (of a shuffled order) has weight 1 / (k + 1)^1.3, coded with the
// optimal dictionary for it.
TCorpus* Synthetic() {
    // Built on the first call and then shared, so repeated calls of a benchmark function do not
    // make the data again.
    static std::unique_ptr<TCorpus> corpus = [] {
        auto c = std::make_unique<TCorpus>();
        c->name = "synthetic 16 MiB";
        std::mt19937 rng(2024);
        std::vector<double> weights(256);
        // The weights fall from 1 for k = 0 to about 0.41 for k = 1 and 0.0007 for k = 255. They
        // need not add up to 1, as the distribution scales them.
        for (int k = 0; k < 256; ++k) weights[k] = 1.0 / std::pow(k + 1.0, 1.3);
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        std::vector<uint8_t> order(256);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        c->plain.resize(16 << 20);
        // pick gives a rank, and order turns it into a byte value, so frequent bytes are not
        // simply the low ones.
        for (auto& b : c->plain) b = order[pick(rng)];
        // Counted from the drawn bytes rather than taken from the weights, so the dictionary fits
        // this very data.
        std::vector<int64_t> counts(256);
        for (uint8_t b : c->plain) ++counts[b];
        c->tree = BuildHuffTree(counts);
        Finish(*c);
        return c;
    }();
    return corpus.get();
}

// The expanded bytes of every normal chunk of Keen Dreams' archive, with the game's dictionary;
// null without the test data.
TCorpus* KeenDreams() {
    // A null result is kept as well, so missing data is looked for once.
    static std::unique_ptr<TCorpus> corpus = []() -> std::unique_ptr<TCorpus> {
        std::string graph = testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        std::string head = testing::TestDataFile("keendreams/EGAHEAD.KDR");
        std::string dict = testing::TestDataFile("keendreams/EGADICT.KDR");
        if (graph.empty() || head.empty() || dict.empty()) return nullptr;
        auto c = std::make_unique<TCorpus>();
        c->name = "Keen Dreams chunks";
        c->tree = LoadHuffTree(dict);
        TEGAHEADPtr offsets = LoadEGAHEAD(head, EGAHEAD_DETECT, 0);
        auto file = TFileStream::OpenRead(graph);
        TDynamicMemoryStream expanded;
        for (int chunk = 0; chunk < 368; ++chunk) {
            // A negative offset gives no place to seek to, so that chunk is left out.
            if (offsets->Offsets[chunk] < 0) continue;
            file->Seek(offsets->Offsets[chunk]);
            HuffDecompress(*file, expanded, c->tree, -1);
        }
        // The chunks lie end to end here, and Finish codes them again as one stream, so chunk
        // boundaries play no part in the timing.
        c->plain = expanded.ToBytes();
        Finish(*c);
        return c;
    }();
    return corpus.get();
}

TCorpus* CorpusOf(const benchmark::State& state) { return state.range(0) == 0 ? Synthetic() : KeenDreams(); }

// Fetching the corpus before the loop keeps its preparation out of the measured time.
void Run(benchmark::State& state, void (*fn)(TCorpus&)) {
    TCorpus* corpus = CorpusOf(state);
    if (!corpus) {
        state.SkipWithError("Keen Dreams test data not found");
        return;
    }
    for (auto _ : state) fn(*corpus);
    // Counts expanded bytes for coding and decoding alike, so speeds compare directly even where
    // the coded lengths differ.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus->plain.size()));
    state.SetLabel(corpus->name);
}

void BM_HuffDecodeTable(benchmark::State& state) { Run(state, DecodeOurs); }
void BM_HuffDecodeBitByBit(benchmark::State& state) { Run(state, DecodeBitByBit); }
void BM_ZlibInflateHuffmanOnly(benchmark::State& state) { Run(state, DecodeWithZlib); }
void BM_HuffEncode(benchmark::State& state) { Run(state, EncodeWithOurs); }
void BM_ZlibDeflateHuffmanOnly(benchmark::State& state) { Run(state, EncodeWithZlib); }

void BM_BuildHuffTreeAndCodewords(benchmark::State& state) {
    TCorpus* corpus = Synthetic();
    std::vector<int64_t> counts(256);
    for (uint8_t b : corpus->plain) ++counts[b];
    for (auto _ : state) {
        THuffTreePtr tree = BuildHuffTree(counts);
        tree->GenerateCodewords();
        benchmark::DoNotOptimize(tree.get());
    }
}

// Made once per dictionary, on the first decode.
void BM_HuffDecodeTableBuild(benchmark::State& state) {
    TCorpus* corpus = Synthetic();
    for (auto _ : state) {
        // Built directly from the tree on each pass, so the construction itself is what gets
        // timed.
        THuffDecodeTable table(*corpus->tree);
        benchmark::DoNotOptimize(table.Entry(0));
    }
}

void BM_HuffmanRatios(benchmark::State& state) {
    TCorpus* corpus = CorpusOf(state);
    if (!corpus) {
        state.SkipWithError("Keen Dreams test data not found");
        return;
    }
    // More than 4 MiB gets 5 runs, as the 16 MiB corpus does; smaller data gets 40, since short
    // runs are noisier.
    const int runs = corpus->plain.size() > (1 << 22) ? 5 : 40;
    double ours = 0, zinflate = 0, bitwise = 0, encode = 0, zdeflate = 0;
    for (auto _ : state) {
        ours = BestTime([&] { DecodeOurs(*corpus); }, runs);
        zinflate = BestTime([&] { DecodeWithZlib(*corpus); }, runs);
        // The slow decoder gets a quarter of the runs but at least 2: 40 becomes 10, while 5 / 4
        // would leave 1.
        bitwise = BestTime([&] { DecodeBitByBit(*corpus); }, std::max(runs / 4, 2));
        encode = BestTime([&] { EncodeWithOurs(*corpus); }, runs);
        zdeflate = BestTime([&] { EncodeWithZlib(*corpus); }, runs);
    }
    // Other time over our time, so above 1 means ours is faster: 30 ms against 10 ms gives 3.
    state.counters["decode_vs_inflate"] = zinflate / ours;
    state.counters["decode_vs_bitbybit"] = bitwise / ours;
    state.counters["encode_vs_deflate"] = zdeflate / encode;
    const double mb = double(corpus->plain.size()) / 1e6;
    std::fprintf(stderr,
                 "%s (%zu bytes; ours %zu coded, zlib %zu): decode %.0f MB/s = %.2fx inflate %.0f MB/s, %.1fx "
                 "bit-by-bit %.0f MB/s; encode %.0f MB/s = %.2fx Huffman-only deflate %.0f MB/s\n",
                 corpus->name, corpus->plain.size(), corpus->coded.size(), corpus->zcoded.size(), mb / ours,
                 zinflate / ours, mb / zinflate, bitwise / ours, mb / bitwise, mb / encode, zdeflate / encode,
                 mb / zdeflate);
}

BENCHMARK(BM_HuffDecodeTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffDecodeBitByBit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateHuffmanOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateHuffmanOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHuffTreeAndCodewords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HuffDecodeTableBuild)->Unit(benchmark::kMicrosecond);
// One iteration is enough, because BestTime repeats each measurement itself.
BENCHMARK(BM_HuffmanRatios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
