#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/huffman.h"
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

constexpr int MODE_READ = 1;
constexpr int MODE_WRITE = 2;

// A coding stream over another stream: in write mode every byte written becomes its code word
// of the dictionary; in read mode reads decode. Close does nothing: neither pending bits are
// written nor the underlying stream closed.
class THuffmanStream : public TStream {
public:
    int iomode = 0;
    TStreamPtr stream;
    uint8_t buffer = 0;  // the byte being filled (write) or emptied (read)
    uint16_t bit = 0;    // mask of the next bit of buffer; 256 in read mode: no bits left
    THuffTreePtr hufftree;
    int padd = 0;        // when set, FlushWrite always writes the pending byte

    bool Eof() override;
    int64_t Pos() override { return -1; }
    int64_t Size() override { return -1; }
    int64_t Seek(int64_t) override { return -1; }
    void Flush() override { FlushWrite(); }
    int64_t Read(void* bytes, int64_t count) override;
    int64_t Write(const void* bytes, int64_t count) override;

    virtual void InitRead(TStreamPtr input, THuffTreePtr tree);
    virtual void InitWrite(TStreamPtr output, THuffTreePtr tree);
    virtual void SkipInputBits(uint32_t n);
    // Writes the pending partial byte (or, with padd, always one byte) and flushes the output.
    virtual void FlushWrite();

private:
    bool PullInputByte();
    int64_t ReadCoded(uint8_t* out, int64_t count);
    bool fBroken = false;  // the data named a child outside the dictionary
};

// Counts the bytes written through it; codes and writes nothing.
class TFrequencyCounter : public THuffmanStream {
public:
    std::vector<int64_t> freqs = std::vector<int64_t>(256);

    int64_t Write(const void* bytes, int64_t count) override;
    void Flush() override {}
};

// Element of the working list of BuildHuffTree.
class TGenNode {
public:
    uint16_t val = 0;   // byte value, or 256 + index of a node already made
    int64_t freq = 0;   // total count of the bytes below it
};

// The optimal dictionary for the counts (the first 256 entries; missing ones count 0). Ties go
// to the element nearer the front of the working list, which fixes the code words exactly.
THuffTreePtr BuildHuffTree(const std::vector<int64_t>& counts);
// The count of every byte from the source's position to its end (zeros when it cannot open).
std::vector<int64_t> CountFrequencies(const TUrl& source);
// Codes the whole of in to out (no length, no dictionary): the number of bytes written (0 for
// the identity dictionary), -1 for a null tree or a stream that cannot be opened.
int64_t HuffCompress(const TUrl& in, const TUrl& out, const THuffTreePtr& tree);

}  // namespace tavok
