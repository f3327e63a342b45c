#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace tavok {

constexpr int kLZWTableSize = 4096;
constexpr uint16_t kNoCode = 0xFFFF;

// Decodes the LZW code stream of one GIF image from its data sub-blocks. Codes that name no
// entry, or strings that would not fit the table, end the image with an "unexpected code"
// report; nothing is read past the image's terminating empty sub-block.
class TLZWStream {
public:
    // Reads the minimum code size and the first sub-block.
    void Init(TStream& stream);
    // The next pixel value; 0 once the end code (or the end of the data) was reached.
    uint8_t GetByte();
    // Skips the rest of the image's sub-blocks, up to and including the empty one.
    void Flush();
    bool IsDone() const { return Done; }

private:
    void Clear();
    void ReadBlockToBuffer();
    int GetBit();
    uint16_t GetCodeword();
    bool IsKnownCode(uint16_t code) const { return code < ClearCode || Nodes[code] != kNoCode; }
    bool PushString(uint16_t code);
    void AddEntry(uint16_t prefix, uint8_t last);
    uint8_t FirstByteOf(uint16_t code) const;
    uint8_t Fail(uint16_t code);

    TStream* ByteStream = nullptr;
    std::array<uint8_t, 256> Buffer{};
    uint8_t BufferSize = 0;
    uint8_t BufferPos = 0;
    uint8_t BitPos = 0;
    uint8_t CodeSize = 0;
    uint8_t MinCodeSize = 0;
    uint16_t ClearCode = 0, EndCode = 0, NextCode = 0;
    uint16_t CurrentNode = kNoCode, LastNode = kNoCode;
    std::array<uint16_t, kLZWTableSize> Nodes{};
    std::array<uint8_t, kLZWTableSize> Literals{};
    std::array<uint8_t, kLZWTableSize> OutBuff{};
    int OutSiz = 0;
    bool Done = false;
    bool DataEnded = false;  // the empty sub-block was read
};

// Encodes one GIF image's pixels as an LZW code stream in data sub-blocks, the code stream
// TLZWStream reads. Values beyond the code space are reported and coded in their low bits.
class TGIFLZWWriter {
public:
    // Writes the minimum code size byte and the first clear code.
    void Init(TStream& stream, uint8_t minimum, bool fast);
    void PutByte(uint8_t b);
    // Writes the last code, the end code and the empty sub-block.
    void Close();

private:
    void Clear();
    uint16_t LookUp(uint8_t b);
    void WriteBit(int b);
    void WriteCode(uint16_t code);
    void WriteByteToBuffer(uint8_t v);
    void FlushBuffer();
    uint16_t& SuccNode(uint8_t b, uint16_t code) { return SuccNodes[size_t(b) * kLZWTableSize + code]; }

    TStream* ByteStream = nullptr;
    std::array<uint8_t, 256> Buffer{};
    int BufferPos = 0;
    uint8_t BitBuffer = 0;
    uint8_t BitPos = 0;
    uint8_t CodeSize = 0;
    uint8_t MinCodeSize = 0;
    uint16_t ClearCode = 0, EndCode = 0, NextCode = 0;
    uint16_t CurrentNode = kNoCode;
    std::array<uint16_t, kLZWTableSize> Nodes{};
    std::array<uint8_t, kLZWTableSize> Literals{};
    // (byte, code) -> code of that string followed by the byte; empty without the fast lookup.
    std::vector<uint16_t> SuccNodes;
};

}  // namespace tavok
