#include <cstdio>

#include "imagefiles/gif_lzw.h"

namespace tavok {

void TLZWStream::Init(TStream& stream) {
    ByteStream = &stream;
    MinCodeSize = stream.ReadByte();
    ReadBlockToBuffer();
    BitPos = 0;
    OutSiz = 0;
    CurrentNode = kNoCode;
    // With more than 11 bits the literals alone would fill the table: nothing can be decoded.
    Done = MinCodeSize > 11;
    if (Done) return;
    ClearCode = static_cast<uint16_t>(1 << MinCodeSize);
    EndCode = ClearCode + 1;
    Clear();
}

void TLZWStream::Clear() {
    CodeSize = MinCodeSize + 1;
    NextCode = ClearCode + 2;
    Nodes.fill(kNoCode);
    Literals.fill(0);
    for (int code = 0; code < ClearCode; ++code) Literals[code] = static_cast<uint8_t>(code);
    LastNode = kNoCode;
}

void TLZWStream::ReadBlockToBuffer() {
    if (DataEnded) return;
    BufferSize = ByteStream->ReadByte();
    BufferPos = 0;
    DataEnded = BufferSize == 0;
    ByteStream->ReadBytes(Buffer.data(), BufferSize);
}

void TLZWStream::Flush() {
    while (!DataEnded) ReadBlockToBuffer();
}

// The next bit of the code stream, or -1 once its data has ended.
int TLZWStream::GetBit() {
    if (BitPos == 8) {
        ++BufferPos;
        BitPos = 0;
        if (BufferPos >= BufferSize) ReadBlockToBuffer();
    }
    if (BufferPos >= BufferSize) return -1;
    return (Buffer[BufferPos] >> BitPos++) & 1;
}

// The next code that is not a clear code; the end code when the data ends inside a code.
uint16_t TLZWStream::GetCodeword() {
    for (;;) {
        uint16_t code = 0;
        for (int i = 0; i < CodeSize; ++i) {
            int bit = GetBit();
            if (bit < 0) return EndCode;
            code = static_cast<uint16_t>(code | bit << i);
        }
        if (code != ClearCode) return code;
        Clear();
    }
}

// Pushes the string of code so that it pops first byte first; false when it would not fit.
bool TLZWStream::PushString(uint16_t code) {
    for (;;) {
        if (OutSiz >= kLZWTableSize) return false;
        OutBuff[OutSiz++] = Literals[code];
        if (Nodes[code] == kNoCode) return true;
        code = Nodes[code];
    }
}

uint8_t TLZWStream::FirstByteOf(uint16_t code) const {
    for (int steps = 0; Nodes[code] != kNoCode && steps < kLZWTableSize; ++steps) code = Nodes[code];
    return Literals[code];
}

void TLZWStream::AddEntry(uint16_t prefix, uint8_t last) {
    if (NextCode >= kLZWTableSize) return;
    Nodes[NextCode] = prefix;
    Literals[NextCode] = last;
    ++NextCode;
    if (CodeSize < 12 && NextCode == 1 << CodeSize) ++CodeSize;
}

uint8_t TLZWStream::Fail(uint16_t code) {
    std::fprintf(stderr, "LZW ERROR: unexpected code %d (highest code should be %d)\n", code, NextCode);
    Done = true;
    OutSiz = 0;
    return 255;
}

uint8_t TLZWStream::GetByte() {
    if (Done) return 0;
    if (OutSiz == 0) {
        LastNode = CurrentNode;
        const uint16_t code = CurrentNode = GetCodeword();
        if (code == EndCode) {
            Done = true;
            return 0;
        }
        if (IsKnownCode(code)) {
            if (!PushString(code)) return Fail(code);
            if (LastNode != kNoCode) AddEntry(LastNode, OutBuff[OutSiz - 1]);
        } else if (code == NextCode && LastNode != kNoCode) {
            // The string is the previous one followed by its own first byte.
            const uint8_t first = FirstByteOf(LastNode);
            OutBuff[0] = first;
            OutSiz = 1;
            if (!PushString(LastNode)) return Fail(code);
            AddEntry(LastNode, first);
        } else {
            return Fail(code);
        }
    }
    return OutBuff[--OutSiz];
}

}  // namespace tavok
