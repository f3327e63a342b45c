// Hostile archives: the input gives the offset table and the chunk file; the reader detects the
// layout (continuing past a failed sanity check) and decodes everything it found.
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/message.h"
#include "platform/notices.h"

namespace {

using namespace tavok;

// Agrees to every question, so a failed check does not end the run and the decoders get to see the
// damaged layout.
class TYesNotices : public TNoticeHandler {
public:
    void Notify(const std::string&, bool) override {}
    bool Confirm(const std::string&, bool) override { return true; }
    int Proceed(const std::string&, bool) override { return 1; }
};

// Both trees are built once and kept for later inputs. In the skewed one byte 0 counts 1601, byte
// 31 counts 51 and the bytes from 32 up count 1, so low bytes get the short codes and no byte has
// a zero count.
THuffTreePtr Dictionary(bool identity) {
    static THuffTreePtr skewed = [] {
        std::vector<int64_t> counts(256);
        for (int i = 0; i < 256; ++i) counts[size_t(i)] = 1 + (i < 32 ? (32 - i) * 50 : 0);
        return BuildHuffTree(counts);
    }();
    static THuffTreePtr dummy = CreateDummyHuffTree();
    return identity ? dummy : skewed;
}

// Byte 0: flags (bit 0 identity dictionary); byte 1: number of offsets; then the offsets as
// 4-byte values; the rest is the chunk file.
std::shared_ptr<TEGAGraphReader> ReaderFor(const uint8_t* data, size_t size) {
    if (size < 2) return nullptr;
    const size_t count = data[1];
    // Three offsets, for example, need at least 2 + 12 = 14 bytes. With exactly that many the
    // chunk file is empty, which is a valid case.
    if (size < 2 + 4 * count) return nullptr;
    auto head = std::make_shared<TEGAHEAD>();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 2 + 4 * i;
        // Any 32-bit pattern is let through, so offsets may be negative, out of order or past the
        // end of the file. The bytes are joined unsigned to keep the top one from being shifted
        // into a sign bit.
        head->Offsets.push_back(int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                        uint32_t(p[3]) << 24));
    }
    // Has to wait until all offsets are in, since the sizes are worked out from them.
    head->ComputeSizes();
    auto reader = std::make_shared<TEGAGraphReader>();
    reader->head = head;
    reader->dict = Dictionary(data[0] & 1);
    const uint8_t* file = data + 2 + 4 * count;
    reader->in = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(file, data + size));
    return reader;
}

// Each call gets its own guard, so a chunk that throws does not keep the following ones from being
// decoded.
template <typename F>
void Guarded(F f) {
    try {
        f();
    } catch (const TStreamException&) {
    } catch (const Message&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        SetLogDisabled(true);
        Notices::Install(std::make_shared<TYesNotices>());
        return true;
    }();
    (void)once;
    auto reader = ReaderFor(data, size);
    if (!reader) return 0;
    // When Init throws, the loops below still run, with whatever counts the reader holds by then.
    Guarded([&] { reader->Init(0, 1, 2); });
    for (int i = 0; i < reader->FontCount && i < 4; ++i) Guarded([&] { reader->GetFontBitmap(i); });
    for (int i = 0; i < reader->UnmaskCount; ++i) Guarded([&] { reader->GetUnMaskedBitmap(i); });
    for (int i = 0; i < reader->MaskedCount; ++i) Guarded([&] { reader->GetMaskedBitmap(i); });
    for (int i = 0; i < reader->SpriteCount; ++i) Guarded([&] { reader->GetSpriteBitmap(i); });
    for (uint8_t kind = 0; kind < 6; ++kind) Guarded([&] { reader->GetTilesetBitmap(kind); });
    // Starts one below the first index and ends one past the last, so the handling of indexes
    // outside the table is exercised too.
    for (int i = -1; i <= int(reader->head->Offsets.size()); ++i) {
        Guarded([&] { reader->CheckChunk(i, -1, 0); });
        Guarded([&] { reader->GetRawCompressedChunk(i); });
        Guarded([&] { reader->IsFontChunk(i); });
    }
    return 0;
}
