/*
 * Codes and decodes Huffman data over another stream, counts byte frequencies and builds the
 * matching dictionary. THuffmanStream keeps its place between calls in buffer and bit, so code
 * words may straddle both bytes and calls; InitRead or InitWrite must set the mode first. For a
 * whole file, CountFrequencies feeds BuildHuffTree, whose tree goes to HuffCompress. That function
 * drives the bit writer directly and adds the last partial byte itself.
 */
#include "archive/huffman_stream.h"

#include <bit>
#include <cstring>
#include <limits>
#include <list>

#include "archive/huffman_decoder.h"
#include "archive/huffman_encoder.h"
#include "platform/message.h"

namespace tavok {

namespace {

const char kNotInWriteMode[] = "THuffStream is not in write mode!";
const char kNotInReadMode[] = "THuffStream is not in read mode!";
// The value that shifting the mask 128 left once gives, which is why masks are 16 bits wide.
constexpr uint16_t kNoBitsLeft = 256;
constexpr int64_t kBlock = 8192;

// Pending bits of a write-mode mask 1, 2 ... 128.
int PendingBits(uint16_t bit) { return bit >= 1 && bit <= 128 ? std::countr_zero(bit) : 0; }

// A read-mode mask that the bit loops can run on (0 would never reach 256).
uint16_t SaneReadMask(uint16_t bit) { return bit == 0 || bit > kNoBitsLeft ? kNoBitsLeft : bit; }

// Without the cap, an overflowing sum would turn negative and BuildHuffTree would merge the
// heaviest element first.
int64_t SaturatedSum(int64_t a, int64_t b) {
    int64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<int64_t>::max() : sum;
}

// Calls visit(block, length) for every block of the stream up to its end.
template <typename Visit>
void ForEachBlock(TStream& input, Visit visit) {
    std::vector<uint8_t> block(kBlock);
    for (int64_t got; (got = input.Read(block.data(), kBlock)) > 0;) visit(block.data(), got);
}

}  // namespace

// ---- THuffmanStream ----

void THuffmanStream::InitRead(TStreamPtr input, THuffTreePtr tree) {
    iomode = MODE_READ;
    buffer = 0;
    bit = kNoBitsLeft;
    stream = std::move(input);
    hufftree = std::move(tree);
    fBroken = false;
}

void THuffmanStream::InitWrite(TStreamPtr output, THuffTreePtr tree) {
    iomode = MODE_WRITE;
    buffer = 0;
    bit = 1;
    stream = std::move(output);
    hufftree = std::move(tree);
    fBroken = false;
}

// Unread bits of the last byte count as data even when they are only padding, so a reader has to
// know how many bytes to ask for.
bool THuffmanStream::Eof() { return !stream || fBroken || (bit == kNoBitsLeft && stream->Eof()); }

int64_t THuffmanStream::Write(const void* bytes, int64_t count) {
    if (iomode != MODE_WRITE) throw Message(kNotInWriteMode);
    if (!stream || !hufftree) return 0;
    const THuffEncodeTable& table = hufftree->EncodeTable();
    if (hufftree->isdummy) return stream->Write(bytes, count);
    // The writer resumes in the partly filled byte: a mask of 8 means 3 bits are pending. Finish
    // hands back what is left over, and the mask is rebuilt from it for the next call. The result
    // counts input bytes, not coded ones.
    THuffBitWriter writer(*stream, buffer, PendingBits(bit));
    writer.PutCodes(table, static_cast<const uint8_t*>(bytes), count);
    int pending = 0;
    writer.Finish(buffer, pending);
    bit = uint16_t(1 << pending);
    return std::max<int64_t>(count, 0);
}

void THuffmanStream::FlushWrite() {
    if (iomode != MODE_WRITE || !stream || (bit == 1 && padd == 0)) return;
    // The unused high bits become padding and the next code word starts in a new byte, so flushing
    // between writes changes the coded data.
    stream->WriteByte(buffer);
    buffer = 0;
    bit = 1;
    stream->Flush();
}

int64_t THuffmanStream::Read(void* bytes, int64_t count) {
    if (iomode != MODE_READ) throw Message(kNotInReadMode);
    if (!stream || !hufftree) return 0;
    if (hufftree->isdummy) return stream->Read(bytes, count);
    return ReadCoded(static_cast<uint8_t*>(bytes), count);
}

bool THuffmanStream::PullInputByte() {
    uint8_t next;
    if (stream->Read(&next, 1) != 1) return false;
    buffer = next;
    bit = 1;
    return true;
}

// Bit by bit, so that a call ends right after its last code word and the next call starts at
// the root with the bits left.
int64_t THuffmanStream::ReadCoded(uint8_t* out, int64_t count) {
    const THuffDecodeTable& table = hufftree->DecodeTable();
    bit = SaneReadMask(bit);
    int node = HUFF_ROOT;
    int64_t stored = 0;
    while (stored < count && !Eof()) {
        if (bit == kNoBitsLeft && !PullInputByte()) break;
        // The shift runs before stored is tested again, so on leaving, bit already names the first
        // bit after the last code word.
        for (; bit < kNoBitsLeft && stored < count; bit = uint16_t(bit << 1)) {
            uint16_t child = table.Child(node, (buffer & bit) != 0);
            if (child > HUFF_ROOT_VALUE) {
                // Makes Eof true, so later reads return 0 until InitRead clears it.
                fBroken = true;
                return stored;
            }
            if (child < 256) {
                out[stored++] = uint8_t(child);
                node = HUFF_ROOT;
            } else {
                node = child - 256;
            }
        }
    }
    return stored;
}

void THuffmanStream::SkipInputBits(uint32_t n) {
    if (iomode != MODE_READ) throw Message(kNotInReadMode);
    bit = SaneReadMask(bit);
    // Uses up the current byte first, then whole bytes, then part of a new one. With bit at 64 and
    // n at 13, two bits go here, SkipBytes takes one byte, and the remaining 3 bits leave the mask
    // at 8 in the next byte.
    for (; bit != kNoBitsLeft && n != 0; --n) bit = uint16_t(bit << 1);
    if (n == 0) return;
    if (!stream) throw TStreamReadException();
    stream->SkipBytes(n / 8);
    if (n % 8 != 0) {
        buffer = stream->ReadByte();
        bit = uint16_t(1 << (n % 8));
    }
}

// ---- TFrequencyCounter ----

int64_t TFrequencyCounter::Write(const void* bytes, int64_t count) {
    // Growing keeps the counts already made; they add up over calls, and neither a mode nor a
    // stream is needed.
    if (freqs.size() < 256) freqs.resize(256);
    const auto* in = static_cast<const uint8_t*>(bytes);
    for (int64_t i = 0; i < count; ++i) ++freqs[in[i]];
    return std::max<int64_t>(count, 0);
}

// ---- optimal dictionary ----

THuffTreePtr BuildHuffTree(const std::vector<int64_t>& counts) {
    std::list<TGenNode> work;
    for (int value = 0; value < 256; ++value)
        work.push_back({uint16_t(value), size_t(value) < counts.size() ? counts[value] : 0});
    auto tree = std::make_shared<THuffTree>();
    // Each round joins the two rarest elements, a the rarest and b the next. The 256 leaves take
    // 255 rounds, so the last node, above all others, has index 254. Unused bytes also get a code
    // word: with all counts 0, the first round joins values 0 and 1 into node 0, listed at the
    // back as 256.
    for (int i = 0; work.size() > 1; ++i) {
        auto a = work.begin(), b = work.end();
        for (auto it = std::next(work.begin()); it != work.end(); ++it) {
            if (it->freq < a->freq) {
                b = a;
                a = it;
            } else if (b == work.end() || it->freq < b->freq) {
                b = it;
            }
        }
        auto node = std::make_shared<THuffNode>();
        node->Bit0 = a->val;
        node->Bit1 = b->val;
        tree->Nodes[i] = std::move(node);
        // Must be built before the erasures, which invalidate a and b; erasing one list element
        // leaves the other iterator valid.
        TGenNode joined{uint16_t(256 + i), SaturatedSum(a->freq, b->freq)};
        work.erase(a);
        work.erase(b);
        work.push_back(joined);
    }
    return tree;
}

std::vector<int64_t> CountFrequencies(const TUrl& source) {
    std::vector<int64_t> counts(256);
    TStreamPtr input = ReadStream(source);
    if (!input) return counts;
    ForEachBlock(*input, [&](const uint8_t* bytes, int64_t n) {
        for (int64_t i = 0; i < n; ++i) ++counts[bytes[i]];
    });
    input->Close();
    return counts;
}

int64_t HuffCompress(const TUrl& in, const TUrl& out, const THuffTreePtr& tree) {
    if (!tree) return -1;
    const THuffEncodeTable& table = tree->EncodeTable();
    TStreamPtr input = ReadStream(in);
    if (!input) return -1;
    // Opened only after the input, so an input that cannot be opened leaves the output untouched.
    TStreamPtr output = WriteStream(out);
    if (!output) return -1;
    int64_t written = 0;
    if (tree->isdummy) {
        ForEachBlock(*input, [&](const uint8_t* bytes, int64_t n) { output->WriteBytes(bytes, n); });
    } else {
        THuffBitWriter writer(*output, 0, 0);
        ForEachBlock(*input, [&](const uint8_t* bytes, int64_t n) { writer.PutCodes(table, bytes, n); });
        uint8_t pending = 0;
        int pendingBits = 0;
        writer.Finish(pending, pendingBits);
        written = writer.BytesWritten();
        // Finish leaves bits that fill no whole byte: 21 coded bits make 2 bytes and 5 pending
        // bits, so 3 bytes are written.
        if (pendingBits > 0) {
            output->WriteByte(pending);
            ++written;
        }
    }
    output->Close();
    input->Close();
    return written;
}

}  // namespace tavok
