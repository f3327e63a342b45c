#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

class THuffDecodeTable;
class THuffEncodeTable;

// Child values of a dictionary node: 0..255 name a leaf (that byte), 256..510 the node with
// index value - 256. Node 254 is the root; decoding starts there and every code word ends there.
constexpr int HUFF_NODE_COUNT = 255;
constexpr int HUFF_ROOT = 254;
constexpr uint16_t HUFF_ROOT_VALUE = 256 + HUFF_ROOT;
constexpr int HUFF_DICT_SIZE = 4 * HUFF_NODE_COUNT;  // bytes of a ?GADICT file

extern const char* const kInvalidHuffDictionary;  // "Invalid Huffman dictionary"

class THuffNode {
public:
    uint16_t Bit0 = 0;  // child taken on a 0 bit
    uint16_t Bit1 = 0;  // child taken on a 1 bit
};
using THuffNodePtr = std::shared_ptr<THuffNode>;

// One code word of up to 256 bits. Bits are put leaf first (bit 0 enters the leaf) and read
// back root branch first, which is the order of the coded stream.
class THuffCode {
public:
    std::array<uint32_t, 8> buffer{};  // bit k is bit (k mod 32) of element k / 32
    int pos = 0;
    int length = 0;

    void InitWrite();
    void InitRead();
    uint8_t GetBit();
    void PutBit(uint8_t b);
    bool ReadDone() const { return pos == 0; }
};
using THuffCodePtr = std::shared_ptr<THuffCode>;

// A Huffman dictionary of 255 nodes. isdummy marks the identity dictionary, with which coding
// and decoding copy bytes unchanged.
class THuffTree {
public:
    THuffTree();
    virtual ~THuffTree();

    std::vector<THuffNodePtr> Nodes;         // 255 entries, null in a new tree
    std::vector<THuffCodePtr> codewords;     // empty until GenerateCodewords
    uint8_t isdummy = 0;

    // Makes the 256 code words and sets isdummy when they are those of the identity dictionary.
    // Throws Message(kInvalidHuffDictionary) when some byte has no path to the root.
    virtual void GenerateCodewords();
    // Every node present, every child value at most 510 and none used twice.
    virtual bool IsOk() const;

    // Fast coding tables. The decode table follows the current nodes (it is rebuilt when they
    // changed); the encode table is made from the code words, generated first when missing.
    const THuffDecodeTable& DecodeTable() const;
    const THuffEncodeTable& EncodeTable();

private:
    mutable std::shared_ptr<const THuffDecodeTable> fDecodeTable;
    std::shared_ptr<const THuffEncodeTable> fEncodeTable;
};
using THuffTreePtr = std::shared_ptr<THuffTree>;

uint8_t ReverseBits8(uint8_t value);

// Reads a dictionary (1020 bytes) from the source's position; null when the source cannot be
// opened; a short source throws TStreamReadException.
THuffTreePtr LoadHuffTree(const TUrl& source);
// Writes the tree as a ?GADICT file; nothing for a null tree; throws "cannot open " + path.
void SaveHuffTree(const TUrl& target, const THuffTreePtr& tree);
// The identity dictionary (no compression). isdummy stays 0 until GenerateCodewords.
THuffTreePtr CreateDummyHuffTree();

// Decodes one piece of coded data from in to out. expanded -1: read the length first. A null
// tree is read from in (after the length). Returns 0; reports nothing.
int HuffDecompress(const TUrl& in, const TUrl& out, const THuffTreePtr& tree, int expanded);
// Decodes without output: -1 when the data ends before the expanded length, else the number of
// the compressed bytes left after the byte in which the last code word ended; 0 when in cannot
// be read at all. expanded -1: read it first (and count it in compressed).
int HuffCheck(const TUrl& in, int compressed, const THuffTree& tree, int expanded);
// Expands a HUFF file ("HUFF", expanded length, dictionary, coded data).
int DecompressHuffFile(const TUrl& in, const TUrl& out);

// Decoding from memory, for callers that hold the archive in memory.
struct THuffSpanResult {
    int64_t produced = 0;  // bytes decoded
    int64_t consumed = 0;  // input bytes read, up to the byte in which the last code word ended
};
// Decodes up to expanded bytes of in[0, inLength) into out (room for expanded bytes).
THuffSpanResult HuffDecodeSpan(const THuffTree& tree, const uint8_t* in, int64_t inLength, uint8_t* out,
                               int64_t expanded);
// HuffCheck over memory: in[0, inLength) holds at least the chunk's compressed bytes, the
// expanded length already taken off.
int HuffCheckSpan(const THuffTree& tree, const uint8_t* in, int64_t inLength, int compressed, int expanded);

}  // namespace tavok
