// Feeds arbitrary bytes to the indexed BMP reader (its notices go to the console).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/memory_stream.h"
#include "imagefiles/bmp_file.h"
#include "platform/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto stream = tavok::CreateReadOnlyMemoryStream(std::make_shared<tavok::TBytes>(data, data + size));
    try {
        tavok::LoadBMP(tavok::TUrl(*stream));
    } catch (const tavok::Message&) {
    } catch (const tavok::TStreamException&) {
    }
    return 0;
}
