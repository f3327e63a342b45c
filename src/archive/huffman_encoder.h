#pragma once
#include <array>
#include <bit>
#include <cstring>
#include <cstdint>
#include <vector>

#include "archive/huffman.h"
#include "platform/stream.h"

namespace tavok {

// A code word in stream order: bit j (first bit j = 0) is bit (j mod 32) of bits[j / 32].
struct THuffFastCode {
    std::array<uint32_t, 8> bits{};
    int length = 0;
};

// The code words of all bytes; the first 32 bits of each are also kept in a compact table,
// which is all that most code words need.
class THuffEncodeTable {
public:
    struct TFirstWord {
        uint32_t bits;
        int32_t length;
    };
    explicit THuffEncodeTable(const std::vector<THuffCodePtr>& codewords);
    const THuffFastCode& Code(uint8_t byte) const { return fCodes[byte]; }
    const TFirstWord& FirstWord(uint8_t byte) const { return fFirstWords[byte]; }

private:
    std::array<THuffFastCode, 256> fCodes;
    std::array<TFirstWord, 256> fFirstWords;
};

// Pushes code words through a 64-bit bit buffer: bits fill each output byte from bit 0 up.
// Whole bytes go to the stream in blocks; fewer than 8 bits stay pending.
class THuffBitWriter {
public:
    THuffBitWriter(TStream& output, uint8_t pendingByte, int pendingBits)
        : fOutput(output), fAcc(pendingByte), fBits(pendingBits) {}

    void PutCode(const THuffEncodeTable& table, uint8_t byte) {
        const THuffEncodeTable::TFirstWord& word = table.FirstWord(byte);
        if (word.length <= 32) Put(word.bits, word.length);
        else PutLongCode(table.Code(byte));
    }
    // Sends every whole byte to the stream and hands back what is pending.
    void Finish(uint8_t& pendingByte, int& pendingBits);
    int64_t BytesWritten() const { return fWritten + fFill; }

private:
    static constexpr int kBlock = 8192;
    void Put(uint32_t bits, int n) {
        fAcc |= uint64_t(bits) << fBits;
        fBits += n;
        if (fBits >= 32) {
            StoreWord(uint32_t(fAcc));
            fAcc >>= 32;
            fBits -= 32;
            if (fFill >= kBlock) Drain();
        }
    }
    void StoreWord(uint32_t word) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(fBlock + fFill, &word, 4);
        } else {
            for (int k = 0; k < 4; ++k) fBlock[fFill + k] = uint8_t(word >> (8 * k));
        }
        fFill += 4;
    }
    void PutLongCode(const THuffFastCode& code);
    void Drain();

    TStream& fOutput;
    uint64_t fAcc;
    int fBits;
    int fFill = 0;
    int64_t fWritten = 0;
    uint8_t fBlock[kBlock + 8];
};

}  // namespace tavok
