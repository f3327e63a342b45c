// Feeds arbitrary files to the LZEXE unpacker. Each input is tried as it is, and again with its
// first byte choosing a decompressor stub that is planted at the entry point the rest of the
// input names, so that mutations get past the stub check into the tables and the packed data.
#include <cstdint>
#include <cstring>
#include <memory>

#include "archive/lzexe.h"
#include "core/memory_stream.h"

namespace {

using tavok::TBytes;

constexpr int64_t kOutputCapacity = 1048576;  // what the executable reader gives the unpacker

uint16_t Word(const TBytes& file, int index) { return uint16_t(file[2 * index] | file[2 * index + 1] << 8); }

void SetWord(TBytes& file, int index, uint16_t value) {
    file[2 * index] = uint8_t(value);
    file[2 * index + 1] = uint8_t(value >> 8);
}

void PlantStub(TBytes& file, uint8_t choice) {
    if (file.size() < 2 * tavok::MZ_HEADER_WORDS) return;
    SetWord(file, tavok::MZ_SIGNATURE, tavok::MZ_SIGNATURE_MZ);
    SetWord(file, tavok::MZ_RELOC_OFFSET, tavok::MZ_RELOC_TABLE_START);
    SetWord(file, tavok::MZ_OVERLAY, 0);
    size_t entry = (size_t(Word(file, tavok::MZ_HEADER_PARAGRAPHS)) + Word(file, tavok::MZ_CS)) * 16 +
                   Word(file, tavok::MZ_IP);
    if (entry + tavok::LZEXE_STUB_SIZE > file.size()) return;
    const tavok::TLZEXEStub* stubs[] = {&tavok::LZEXEStub90, &tavok::LZEXEStub91, &tavok::LZEXEStub100};
    const tavok::TLZEXEStub& stub = *stubs[choice % 3];
    std::memcpy(file.data() + entry, stub.data(), stub.size());
}

// A successful run must leave exactly the file that its rebuilt header describes.
void Unpack(const TBytes& file) {
    static std::shared_ptr<tavok::TMemoryStream> out = tavok::CreateMemoryStream(kOutputCapacity);
    out->Clear();
    auto in = tavok::CreateReadOnlyMemoryStream(std::make_shared<TBytes>(file));
    if (tavok::UnLZEXE(*in, *out) != tavok::LZEXE_OK) return;
    const TBytes& plain = *out->FBuffer;
    if (out->Size() < 28) __builtin_trap();
    int64_t lastPage = Word(plain, tavok::MZ_LAST_PAGE_BYTES), pages = Word(plain, tavok::MZ_PAGES);
    int64_t described = pages * 512 - (lastPage ? 512 - lastPage : 0);
    if (described != out->Size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytes file(data, data + size);
    Unpack(file);
    if (size > 1) {
        TBytes planted(data + 1, data + size);
        PlantStub(planted, data[0]);
        Unpack(planted);
    }
    return 0;
}
