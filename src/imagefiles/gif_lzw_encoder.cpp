/*
 * Packs pixels into GIF LZW codes: PutByte extends the pending string in CurrentNode while the
 * table knows it, and otherwise writes its code and starts a new string at the pixel. Codes pass
 * through a bit buffer and a byte buffer into sub-blocks. Init must come first and Close last,
 * since the final string and bits are held back until then.
 */
#include <algorithm>
#include <cstdio>

#include "imagefiles/gif_lzw.h"

namespace tavok {

namespace {
constexpr uint16_t kFullTable = 4095;  // the table is cleared when it reaches this code
}

void TGIFLZWWriter::Init(TStream& stream, uint8_t minimum, bool fast) {
    ByteStream = &stream;
    MinCodeSize = minimum;
    ClearCode = static_cast<uint16_t>(1 << minimum);
    EndCode = ClearCode + 1;
    NextCode = ClearCode + 2;
    stream.WriteByte(MinCodeSize);
    CodeSize = MinCodeSize + 1;
    if (fast) SuccNodes.assign(size_t(256) * kLZWTableSize, 0);
    Clear();
}

// The clear code goes out first, in the old width, because the decoder narrows its codes only
// after reading it.
void TGIFLZWWriter::Clear() {
    WriteCode(ClearCode);
    CodeSize = MinCodeSize + 1;
    NextCode = ClearCode + 2;
    Nodes.fill(kNoCode);
    Literals.fill(0);
    for (int code = 0; code < ClearCode; ++code) Literals[code] = static_cast<uint8_t>(code);
    std::fill(SuccNodes.begin(), SuccNodes.end(), 0);
    CurrentNode = kNoCode;
}

uint16_t TGIFLZWWriter::LookUp(uint8_t b) {
    if (CurrentNode == kNoCode) return kNoCode;
    if (!SuccNodes.empty()) {
        const uint16_t code = SuccNode(b, CurrentNode);
        if (code > EndCode && code < kFullTable) return code;
    } else {
        // An entry's code is higher than its prefix's, so the scan can start behind CurrentNode.
        for (int i = CurrentNode + 1; i < NextCode; ++i)
            if (Literals[i] == b && Nodes[i] == CurrentNode) return static_cast<uint16_t>(i);
    }
    if (NextCode < kFullTable) {
        Nodes[NextCode] = CurrentNode;
        Literals[NextCode] = b;
        if (!SuccNodes.empty()) SuccNode(b, CurrentNode) = NextCode;
        ++NextCode;
    }
    return kNoCode;
}

void TGIFLZWWriter::PutByte(uint8_t b) {
    if (b >= ClearCode) {
        std::fprintf(stderr, "LZW ERROR: byte value %d cannot be represented using %d bits!\n", b, MinCodeSize);
        b &= ClearCode - 1;  // keep the pixel, so that the image keeps its shape
    }
    const uint16_t code = LookUp(b);
    if (code != kNoCode) {
        CurrentNode = code;
        return;
    }
    if (CurrentNode != kNoCode) {
        WriteCode(CurrentNode);
        // The decoder adds each entry one code later, so the width grows one entry late: with
        // 3-bit codes, adding entry 8 makes NextCode 9, and the next code has 4 bits.
        if (CodeSize < 12 && NextCode == (1 << CodeSize) + 1) ++CodeSize;
        if (NextCode == kFullTable) Clear();
    }
    CurrentNode = b;
}

void TGIFLZWWriter::WriteCode(uint16_t code) {
    for (int i = 0; i < CodeSize; ++i) WriteBit((code >> i) & 1);
}

void TGIFLZWWriter::WriteBit(int b) {
    BitBuffer = static_cast<uint8_t>(BitBuffer | (b & 1) << BitPos);
    if (++BitPos == 8) {
        WriteByteToBuffer(BitBuffer);
        BitBuffer = 0;
        BitPos = 0;
    }
}

void TGIFLZWWriter::WriteByteToBuffer(uint8_t v) {
    Buffer[BufferPos++] = v;
    if (BufferPos == 255) FlushBuffer();
}

void TGIFLZWWriter::FlushBuffer() {
    ByteStream->WriteByte(BufferPos);
    ByteStream->WriteBytes(Buffer.data(), BufferPos);
    BufferPos = 0;
}

void TGIFLZWWriter::Close() {
    if (CurrentNode != kNoCode) WriteCode(CurrentNode);
    WriteCode(EndCode);
    if (BitPos > 0) {
        WriteByteToBuffer(BitBuffer);
        BitBuffer = 0;
        BitPos = 0;
    }
    // A length of 0 would end the image, so an empty buffer is not flushed.
    if (BufferPos > 0) FlushBuffer();
    ByteStream->WriteByte(0);
}

}  // namespace tavok
