// Feeds arbitrary bytes to the PNG reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/memory_stream.h"
#include "imagefiles/png_file.h"

// A TStreamException is an accepted answer to bad input; any other exception escapes to the fuzzer
// and is reported as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = tavok::CreateReadOnlyMemoryStream(std::make_shared<tavok::TBytes>(data, data + size));
    try {
        tavok::LoadPNG(tavok::TUrl(*stream));
    } catch (const tavok::TStreamException&) {
    }
    return 0;
}
