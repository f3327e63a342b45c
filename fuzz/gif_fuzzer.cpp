// Feeds arbitrary bytes to the GIF reader, for the first image and for all frames.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/memory_stream.h"
#include "imagefiles/gif_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<tavok::TBytes>(data, data + size);
    for (int frame : {0, -1}) {
        auto stream = tavok::CreateReadOnlyMemoryStream(bytes);
        try {
            tavok::LoadGIF(tavok::TUrl(*stream), frame);
        } catch (const tavok::TStreamException&) {
        }
    }
    auto stream = tavok::CreateReadOnlyMemoryStream(bytes);
    try {
        tavok::CountGIFFrames(tavok::TUrl(*stream));
    } catch (const tavok::TStreamException&) {
    }
    return 0;
}
