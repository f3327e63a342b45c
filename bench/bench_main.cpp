// The benchmarks' main: started as the program starts, with the image loaders in their order.
#include <benchmark/benchmark.h>

#include "imagefiles/image_files.h"

int main(int argc, char** argv) {
    tavok::InstallImageLoaders();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
