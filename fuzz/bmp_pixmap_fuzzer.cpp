// Feeds arbitrary bytes to the BMP pixmap loader and to the platform's pixmap loading, which
// also passes them through the bitmap-to-pixmap converter and the whole loader chain.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/memory_stream.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        tavok::InstallImageLoaders();
        return true;
    }();
    (void)ready;
    auto bytes = std::make_shared<tavok::TBytes>(data, data + size);
    auto stream = tavok::CreateReadOnlyMemoryStream(bytes);
    try {
        tavok::TPixmapLoaderBMP2().LoadPixmap(*stream);
    } catch (const tavok::TStreamException&) {
    }
    auto again = tavok::CreateReadOnlyMemoryStream(bytes);
    tavok::LoadPixmap(tavok::TUrl(*again));
    return 0;
}
