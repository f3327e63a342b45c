#pragma once
#include <array>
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
// While a run of bytes is coded the buffer lives in a register and goes out by 8-byte stores;
// whole bytes go to the stream in blocks, fewer than 8 bits stay pending.
class THuffBitWriter {
public:
    THuffBitWriter(TStream& output, uint8_t pendingByte, int pendingBits)
        : fOutput(output), fAcc(pendingByte), fBits(pendingBits) {}

    void PutCodes(const THuffEncodeTable& table, const uint8_t* bytes, int64_t count);
    // Sends every whole byte to the stream and hands back what is pending.
    void Finish(uint8_t& pendingByte, int& pendingBits);
    int64_t BytesWritten() const { return fWritten + fFill; }

private:
    static constexpr int kBlock = 16384;
    static constexpr int kMaxCodeBytes = 32;  // a code word has at most 256 bits
    void PutRun(const THuffEncodeTable& table, const uint8_t* bytes, int64_t count);
    void Drain();

    TStream& fOutput;
    uint64_t fAcc;
    int fBits;  // 0..7 bits pending in fAcc
    int fFill = 0;
    int64_t fWritten = 0;
    uint8_t fBlock[kBlock + 8];  // a store may reach 8 bytes past the last whole byte
};

}  // namespace tavok
