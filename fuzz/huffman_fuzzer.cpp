// Hostile dictionaries, coded data, offset tables and font chunks: the first 1020 bytes are the
// dictionary, the rest is coded data, and the whole input is also read as a table and a font.
// The fast codec is checked against the bit-by-bit one on every input.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/egahead.h"
#include "archive/huffman.h"
#include "archive/huffman_reference.h"
#include "archive/huffman_stream.h"
#include "archive/xga_font.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/message.h"
#include "platform/notices.h"

namespace {

using namespace tavok;

class TSilentNotices : public TNoticeHandler {
public:
    void Notify(const std::string&, bool) override {}
    bool Confirm(const std::string&, bool) override { return false; }
    int Proceed(const std::string&, bool) override { return 0; }
};

std::shared_ptr<TMemoryStream> Over(const uint8_t* data, size_t size) {
    return CreateReadOnlyMemoryStream(std::make_shared<TBytes>(data, data + size));
}

// The table decoder and the 64-bit encoder must give what the bit-by-bit codec gives.
void CompareDecodeWithReference(const THuffTree& tree, const uint8_t* coded, size_t size) {
    const int64_t n = int64_t(size);
    TBytes fast(size_t(8 * n));
    const int64_t made = HuffDecodeSpan(tree, coded, n, fast.data(), 8 * n).produced;
    const TBytes slow = HuffDecodeBitByBitReference(tree, coded, n, 8 * n);
    if (made != int64_t(slow.size()) || !std::equal(slow.begin(), slow.end(), fast.begin())) __builtin_trap();
}

void CompareEncodeWithReference(const THuffTreePtr& tree, const TBytes& plain) {
    auto coded = std::make_shared<TDynamicMemoryStream>();
    THuffmanStream writer;
    writer.InitWrite(coded, tree);
    writer.WriteBytes(plain.data(), int64_t(plain.size()));
    writer.FlushWrite();
    if (coded->ToBytes() != HuffEncodeBitByBitReference(*tree, plain.data(), int64_t(plain.size()))) __builtin_trap();
}

void CodeWith(const THuffTreePtr& tree, const uint8_t* coded, size_t size) {
    CompareDecodeWithReference(*tree, coded, size);
    TDynamicMemoryStream out;
    HuffDecompress(*Over(coded, size), out, tree, -1);
    HuffCheck(*Over(coded, size), int(size), *tree, -1);
    THuffmanStream huff;
    huff.InitRead(Over(coded, size), tree);
    uint8_t buffer[333];
    for (int reads = 0; reads < 64 && huff.Read(buffer, sizeof buffer) > 0; ++reads) {
    }
    try {
        CompareEncodeWithReference(tree, out.ToBytes());
    } catch (const Message&) {
        // a dictionary whose code words cannot all be made
    }
}

void ReadAsTableAndFont(const uint8_t* data, size_t size) {
    try {
        LoadEGAHEAD(*Over(data, size), EGAHEAD_DETECT, int64_t(size) * 3);
    } catch (const TStreamException&) {
    }
    try {
        TxGAFont font;
        font.LoadHeader(*Over(data, size));
        font.GetFont();
    } catch (const TStreamException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        SetLogDisabled(true);
        Notices::Install(std::make_shared<TSilentNotices>());
        return true;
    }();
    (void)init;
    ReadAsTableAndFont(data, size);
    if (size < size_t(HUFF_DICT_SIZE)) return 0;
    THuffTreePtr tree = LoadHuffTree(*Over(data, HUFF_DICT_SIZE));
    CodeWith(tree, data + HUFF_DICT_SIZE, size - HUFF_DICT_SIZE);
    return 0;
}
