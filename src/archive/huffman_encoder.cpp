#include "archive/huffman_encoder.h"

#include <algorithm>

#include "archive/bit_words.h"

namespace tavok {

THuffEncodeTable::THuffEncodeTable(const std::vector<THuffCodePtr>& codewords) : fFirstWords{} {
    for (size_t byte = 0; byte < fCodes.size() && byte < codewords.size(); ++byte) {
        const THuffCodePtr& word = codewords[byte];
        if (!word) continue;
        THuffFastCode& code = fCodes[byte];
        code.length = std::clamp(word->length, 0, 256);
        // The code word holds its bits leaf first; the stream wants the root branch first.
        for (int j = 0; j < code.length; ++j) {
            int k = code.length - 1 - j;
            if ((word->buffer[k / 32] >> (k % 32)) & 1) code.bits[j / 32] |= uint32_t(1) << (j % 32);
        }
        fFirstWords[byte] = {code.bits[0], code.length};
    }
}

namespace {

// The bit buffer of a run: up to 7 pending bits, the next output bit lowest. Every one or two
// code words are followed by one 8-byte store, of which the whole bytes count.
struct TBitBuffer {
    uint64_t acc;
    int bits;
    uint8_t* out;

    // word holds length bits (at most 32) and nothing above them.
    void Put(uint32_t word, int length) {
        acc |= uint64_t(word) << bits;
        bits += length;
        Store();
    }
    // Two words of at most kPairBits bits each fit beside the pending bits.
    static constexpr int kPairBits = 28;
    void PutPair(const THuffEncodeTable::TFirstWord& a, const THuffEncodeTable::TFirstWord& b) {
        acc |= uint64_t(a.bits) << bits;
        bits += a.length;
        acc |= uint64_t(b.bits) << bits;
        bits += b.length;
        Store();
    }
    void PutLong(const THuffFastCode& code) {
        for (int j = 0; j < code.length; j += 32) Put(code.bits[j / 32], std::min(32, code.length - j));
    }

private:
    void Store() {
        StoreBitWord(out, acc);
        out += bits >> 3;
        acc >>= bits & ~7;
        bits &= 7;
    }
};

void PutOne(TBitBuffer& buffer, const THuffEncodeTable& table, uint8_t byte) {
    const THuffEncodeTable::TFirstWord& word = table.FirstWord(byte);
    if (word.length <= 32) buffer.Put(word.bits, word.length);
    else buffer.PutLong(table.Code(byte));
}

}  // namespace

void THuffBitWriter::PutCodes(const THuffEncodeTable& table, const uint8_t* bytes, int64_t count) {
    while (count > 0) {
        if (kBlock - fFill < kBlock / 4) Drain();
        const int64_t run = std::min<int64_t>(count, (kBlock - fFill) / kMaxCodeBytes);
        PutRun(table, bytes, run);
        bytes += run;
        count -= run;
    }
}

// Each code word stores at most kMaxCodeBytes, so the run needs no test for the block's end.
void THuffBitWriter::PutRun(const THuffEncodeTable& table, const uint8_t* bytes, int64_t count) {
    TBitBuffer buffer{fAcc, fBits, fBlock + fFill};
    int64_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const THuffEncodeTable::TFirstWord& a = table.FirstWord(bytes[i]);
        const THuffEncodeTable::TFirstWord& b = table.FirstWord(bytes[i + 1]);
        if (a.length <= TBitBuffer::kPairBits && b.length <= TBitBuffer::kPairBits) {
            buffer.PutPair(a, b);
        } else {
            PutOne(buffer, table, bytes[i]);
            PutOne(buffer, table, bytes[i + 1]);
        }
    }
    if (i < count) PutOne(buffer, table, bytes[i]);
    fAcc = buffer.acc;
    fBits = buffer.bits;
    fFill = int(buffer.out - fBlock);
}

void THuffBitWriter::Drain() {
    if (fFill > 0) fOutput.WriteBytes(fBlock, fFill);
    fWritten += fFill;
    fFill = 0;
}

void THuffBitWriter::Finish(uint8_t& pendingByte, int& pendingBits) {
    Drain();
    pendingByte = uint8_t(fAcc);
    pendingBits = fBits;
}

}  // namespace tavok
