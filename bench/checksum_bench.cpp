/*
 * Measures the program's CRC-32 and Adler-32 against zlib's over one shared mebibyte of
 * pseudo-random bytes. Four benchmarks leave the timing to the library's loop and report
 * throughput, while the last times all four functions itself within one run, so that its ratios
 * compare figures taken close together. Results go through DoNotOptimize, since the compiler could
 * otherwise drop a checksum that nobody reads.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "core/checksums.h"

namespace {

// The lambda runs once, on the first call, and its fixed seed makes the 1,048,576 bytes the same
// in every run.
const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 random(1);
        std::vector<uint8_t> b(1 << 20);
        for (auto& x : b) x = uint8_t(random());
        return b;
    }();
    return bytes;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Buffer().size()));
}

void BM_CRC32_Tavok(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tavok::UpdateCRC(0xFFFFFFFFu, Buffer().data(), int64_t(Buffer().size())));
    SetBytes(state);
}

// zlib's crc32 starts from 0 because it inverts the register itself on entry and exit, whereas
// UpdateCRC is handed the all-ones register.
void BM_CRC32_Zlib(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, Buffer().data(), uInt(Buffer().size())));
    SetBytes(state);
}

void BM_Adler32_Tavok(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tavok::Adler32(Buffer()));
    SetBytes(state);
}

void BM_Adler32_Zlib(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(adler32(1, Buffer().data(), uInt(Buffer().size())));
    SetBytes(state);
}

// Times one function over the buffer, in nanoseconds per pass.
template <typename F>
double NanosecondsPerPass(F f) {
    const int passes = 200;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / passes;
}

// Both checksums measured in the same run, printed as speed ratios: zlib's time over ours.
void BM_ChecksumRatios(benchmark::State& state) {
    const auto& b = Buffer();
    double crcOurs = 0, crcZlib = 0, adlerOurs = 0, adlerZlib = 0;
    for (auto _ : state) {
        crcOurs = NanosecondsPerPass([&] { return tavok::UpdateCRC(0xFFFFFFFFu, b.data(), int64_t(b.size())); });
        crcZlib = NanosecondsPerPass([&] { return crc32(0, b.data(), uInt(b.size())); });
        adlerOurs = NanosecondsPerPass([&] { return tavok::Adler32(b); });
        adlerZlib = NanosecondsPerPass([&] { return adler32(1, b.data(), uInt(b.size())); });
    }
    state.counters["crc32_vs_zlib"] = crcZlib / crcOurs;
    state.counters["adler32_vs_zlib"] = adlerZlib / adlerOurs;
    // Bytes per nanosecond times 1,000 are MB/s of 10^6 bytes: 1,048,576 bytes in 100,000 ns give
    // about 10,486 MB/s.
    auto mbPerSecond = [&](double nanoseconds) { return double(b.size()) / nanoseconds * 1e3; };
    std::fprintf(stderr,
                 "checksums of 1 MiB: CRC-32 %.0f MB/s = %.2fx zlib %.0f MB/s; Adler-32 %.0f MB/s = %.2fx zlib %.0f MB/s\n",
                 mbPerSecond(crcOurs), crcZlib / crcOurs, mbPerSecond(crcZlib), mbPerSecond(adlerOurs),
                 adlerZlib / adlerOurs, mbPerSecond(adlerZlib));
}

}  // namespace

BENCHMARK(BM_CRC32_Tavok);
BENCHMARK(BM_CRC32_Zlib);
BENCHMARK(BM_Adler32_Tavok);
BENCHMARK(BM_Adler32_Zlib);
// One iteration is enough, as each figure is already the mean of 200 passes.
BENCHMARK(BM_ChecksumRatios)->Iterations(1)->Unit(benchmark::kMillisecond);
