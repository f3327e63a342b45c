// Archive export speed on the Keen Dreams archive, against Huffman coding of the same chunk bytes;
// the cost of flushing a bitmap-folder export to the disk, against the same export unflushed.
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "platform/durable_files.h"
#include "platform/file_system.h"
#include "project/file_transaction.h"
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

void ExportKept(TKeenDreams& kdr, const std::string& dir) {
    kdr.doc.hufftree = kdr.gameTree;
    kdr.doc.Export(dir, "KDR", false, true);
}

void ExportOptimal(TKeenDreams& kdr, const std::string& dir) {
    kdr.doc.GetOptimalHuffTree();
    kdr.doc.Export(dir, "KDR", false, true);
    kdr.doc.hufftree = kdr.gameTree;
}

// A folder of its own for every call: the files are new, none is replaced.
std::string FreshFolder(TKeenDreams& kdr) {
    static int made = 0;
    const std::string dir = kdr.target.File("fresh" + std::to_string(made++));
    std::filesystem::create_directory(dir);
    return dir;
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
void BM_ExportKeptDictionary(benchmark::State& state) {
    RunOnKeenDreams(state, [](TKeenDreams& kdr) { ExportKept(kdr, kdr.target.Path()); });
}
void BM_ExportOptimalDictionary(benchmark::State& state) {
    RunOnKeenDreams(state, [](TKeenDreams& kdr) { ExportOptimal(kdr, kdr.target.Path()); });
}

// Leaves out the flushes to the disk, to show what they cost: the transaction skips only
// flushes and runs every other step.
TStepOutcome WithoutFlushing(TCommitStep, const std::string&) { return TStepOutcome::Skip; }

// Export with the kept dictionary against coding the bytes alone (at most 3), and export with
// the optimal dictionary against export with the kept one (at most 2).
// The ratios weigh the export's own work, so they are taken without the flushes to the disk,
// whose cost is shown beside them, and into fresh folders: ext4 writes out the data of a file
// that a rename puts in place of another at once, a cost of replacing that is no work of the
// export's.
void BM_ExportRatios(benchmark::State& state) {
    TKeenDreams* kdr = KeenDreams();
    if (!kdr) {
        state.SkipWithError("test data keendreams/ not found");
        return;
    }
    double keptVsCoding = 0, optimalVsKept = 0, flushed = 0, kept = 0;
    for (auto _ : state) {
        flushed = BestTime([&] { ExportKept(*kdr, kdr->target.Path()); });
        SetCommitStepHook(WithoutFlushing);
        const double coding = BestTime([&] { CodeChunkBytes(*kdr); });
        kept = BestTime([&] { ExportKept(*kdr, FreshFolder(*kdr)); });
        const double optimal = BestTime([&] { ExportOptimal(*kdr, FreshFolder(*kdr)); });
        SetCommitStepHook(nullptr);
        keptVsCoding = kept / coding;
        optimalVsKept = optimal / kept;
    }
    state.counters["kept_vs_coding"] = keptVsCoding;
    state.counters["optimal_vs_kept"] = optimalVsKept;
    std::fprintf(stderr,
                 "export ratios: kept dictionary / Huffman coding = %.2f (limit 3), optimal / kept = %.2f (limit 2); "
                 "flushed to the disk the kept-dictionary export takes %.1f ms instead of %.1f ms\n",
                 keptVsCoding, optimalVsKept, flushed * 1000, kept * 1000);
}

// ---- Flushing a bitmap-folder export ----

// The other way to the disk: one syncfs of the whole file system once every file is written, in
// place of the flush of each file and the first flush of the folder.
TCommitStepHook WithOneSyncfs(const std::string& dir) {
    auto folderFlushes = std::make_shared<int>(0);
    return [dir, folderFlushes](TCommitStep step, const std::string&) {
        if (step == TCommitStep::StartFlush || step == TCommitStep::FlushFile) return TStepOutcome::Skip;
        if (step != TCommitStep::FlushFolder || (*folderFlushes)++ > 0) return TStepOutcome::Run;
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        syncfs(fd);
        close(fd);
        return TStepOutcome::Skip;
    };
}

std::string FileSystemName(const std::string& dir) {
    struct statfs info;
    if (statfs(dir.c_str(), &info) != 0) return "?";
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    default: return "file system 0x" + std::to_string(info.f_type);
    }
}

// Keen Dreams, and a second game of 539 files made of it (its pictures once more), each with
// the folder of an earlier export to write over.
struct TFolderExport {
    TGrabbedGraphics doc;
    testing::TempDir target;
    size_t files = 0;
    double Time(const TCommitStepHook& hook) {
        SetCommitStepHook(hook);
        double time = BestTime([&] { doc.DrovakExport(target.Path(), "KDR"); }, 1);
        SetCommitStepHook(nullptr);
        return time;
    }
};

std::unique_ptr<TFolderExport> FolderExportOfKeenDreams(size_t files) {
    const std::string head = testing::TestDataFile("keendreams/EGAHEAD.KDR");
    if (head.empty()) return nullptr;
    auto folder = std::make_unique<TFolderExport>();
    folder->doc.ImportGraphics(ExtractDir(head), "KDR", nullptr);
    folder->doc.DrovakExport(folder->target.Path(), "KDR");
    const size_t pictures = folder->doc.Pics.size();
    for (size_t i = FolderNames(folder->target.Path()).size(); i < files; ++i)
        folder->doc.Pics.push_back(folder->doc.Pics[i % pictures]);
    folder->doc.DrovakExport(folder->target.Path(), "KDR");
    folder->files = FolderNames(folder->target.Path()).size();
    return folder;
}

// The flushed export against the unflushed one (at most 2), with the cost of one syncfs instead.
void BM_FolderExportFlushing(benchmark::State& state) {
    std::vector<std::unique_ptr<TFolderExport>> folders;
    folders.push_back(FolderExportOfKeenDreams(0));
    folders.push_back(FolderExportOfKeenDreams(539));
    if (!folders[0]) {
        state.SkipWithError("test data keendreams/ not found");
        return;
    }
    for (auto _ : state) {
        for (auto& folder : folders) {
            // The best of runs taken in turns, so that the three ways meet the same load of the disk.
            double flushed = 1e9, unflushed = 1e9, syncfs = 1e9;
            for (int run = 0; run < 7; ++run) {
                flushed = std::min(flushed, folder->Time(nullptr));
                unflushed = std::min(unflushed, folder->Time(WithoutFlushing));
                syncfs = std::min(syncfs, folder->Time(WithOneSyncfs(folder->target.Path())));
            }
            state.counters["flushed_vs_unflushed_" + std::to_string(folder->files)] = flushed / unflushed;
            std::fprintf(stderr,
                         "bitmap folder export of %zu files on %s: flushed file by file %.1f ms, unflushed %.1f ms, "
                         "ratio %.2f (limit 2); with one syncfs instead %.1f ms\n",
                         folder->files, FileSystemName(folder->target.Path()).c_str(), flushed * 1000, unflushed * 1000,
                         flushed / unflushed, syncfs * 1000);
        }
    }
}

BENCHMARK(BM_HuffmanCodeAllChunkBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportKeptDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOptimalDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRatios)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FolderExportFlushing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
