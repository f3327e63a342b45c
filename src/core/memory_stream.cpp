/*
 * Keeps bytes in memory behind the stream interface, either in one buffer of fixed capacity or in
 * a chain of blocks that grows as it is written, and gives a bounded view of another stream.
 * Position and data size are separate: a seek may go beyond the data, and the next write zeroes
 * the gap before it stores anything. A position of -1 marks a closed memory stream. The chained
 * stream also tracks the current block and the offset in it, which have to move together with the
 * position. The functions at the end build these streams from a capacity, an array or a URL.
 */
#include "core/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace tavok {

// ---- TMemoryStream ----

namespace {

int64_t Capacity(const TBytesPtr& buffer) { return buffer ? int64_t(buffer->size()) : 0; }

}  // namespace

bool TMemoryStream::Eof() { return FPos >= FSize || Capacity(FBuffer) == 0; }

int64_t TMemoryStream::Seek(int64_t pos) {
    // The limit is the capacity, not the data size: with 10 bytes written into a 100-byte buffer,
    // Seek(50) gives 50 and Seek(200) gives 100.
    FPos = std::clamp<int64_t>(pos, 0, Capacity(FBuffer));
    return FPos;
}

void TMemoryStream::Close() {
    // A protected stream keeps its data and can be read again from the start.
    if (fProtected) {
        FPos = 0;
        return;
    }
    FSize = 0;
    FPos = -1;
    // A new array is put in place instead of emptying the old one, which other holders of the
    // pointer may still use.
    FBuffer = std::make_shared<TBytes>();
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (FPos < 0 || count <= 0) return 0;
    // The second term is negative when the position lies beyond the data, so such a read ends with
    // 0 at the next check.
    int64_t n = std::min({count, FSize - FPos, Capacity(FBuffer) - FPos});
    if (n <= 0) return 0;
    std::memcpy(buffer, FBuffer->data() + FPos, size_t(n));
    FPos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (fReadonly || FPos < 0 || count <= 0) return 0;
    // The buffer never grows: at position 90 of 100, a write of 20 bytes stores 10 and returns 10.
    int64_t n = std::min(count, Capacity(FBuffer) - FPos);
    if (n <= 0) return 0;
    // Bytes between the end of the data and a position placed beyond it may be left from before
    // a Clear; the new data must not bring them back.
    if (FPos > FSize) std::fill(FBuffer->begin() + FSize, FBuffer->begin() + FPos, 0);
    std::memcpy(FBuffer->data() + FPos, buffer, size_t(n));
    FPos += n;
    FSize = std::max(FSize, FPos);
    return n;
}

void TMemoryStream::Clear() {
    FSize = 0;
    FPos = 0;
}

// ---- TDynamicMemoryStream ----

TDynamicMemoryStream::~TDynamicMemoryStream() { ReleaseChain(); }

void TDynamicMemoryStream::ReleaseChain() {
    CurrBuff = nullptr;
    // One block at a time: a long chain must not be freed by a recursion as deep as the chain.
    for (auto block = std::move(RootBuff); block;) {
        auto next = std::move(block->NextBuffer);
        // This frees the old block. Its link was moved out before, so its destructor has no
        // successor to free in turn.
        block = std::move(next);
    }
}

bool TDynamicMemoryStream::Eof() { return FPos >= FSize; }

void TDynamicMemoryStream::EnsureRoot() {
    if (!RootBuff) {
        RootBuff = CreateDynamicBuffer(kBlockSize);
        CurrBuff = RootBuff;
        CurrPos = 0;
    }
}

int64_t TDynamicMemoryStream::Seek(int64_t pos) {
    pos = std::max<int64_t>(pos, 0);
    EnsureRoot();
    int64_t start = 0;
    auto block = RootBuff;
    // With <= a position on a block boundary belongs to the following block: 65536 is offset 0 of
    // the second block, not the end of the first.
    while (block && start + int64_t(block->Buffer.size()) <= pos) {
        start += int64_t(block->Buffer.size());
        block = block->NextBuffer;
    }
    CurrBuff = block;
    CurrPos = block ? pos - start : 0;
    // Beyond the chain the position stops at the chain's end: with a single block, Seek(200000)
    // returns 65536 and leaves CurrBuff null.
    FPos = block ? pos : start;
    return FPos;
}

void TDynamicMemoryStream::Close() {
    if (fProtected) {
        Seek(0);
        return;
    }
    ReleaseChain();
    FSize = 0;
    FPos = -1;
    CurrPos = 0;
}

void TDynamicMemoryStream::Advance(int64_t n) {
    FPos += n;
    CurrPos += n;
    // Moving on as soon as a block is used up keeps CurrPos below the block's size, so the next
    // copy has at least one byte to work with. CurrBuff becomes null after the last block.
    if (CurrPos >= int64_t(CurrBuff->Buffer.size())) {
        CurrBuff = CurrBuff->NextBuffer;
        CurrPos = 0;
    }
}

int64_t TDynamicMemoryStream::Read(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // FSize ends the loop, not the chain, since blocks kept by Clear still hold earlier bytes.
    while (done < count && CurrBuff && FPos >= 0 && FPos < FSize) {
        int64_t n = std::min({count - done, FSize - FPos, int64_t(CurrBuff->Buffer.size()) - CurrPos});
        std::memcpy(out + done, CurrBuff->Buffer.data() + CurrPos, size_t(n));
        done += n;
        Advance(n);
    }
    return done;
}

// Makes sure the current position lies in a block: after a seek past the chain the position is
// its end, where a new block is appended.
void TDynamicMemoryStream::EnsureCurrentBlock() {
    EnsureRoot();
    if (CurrBuff) return;
    auto last = RootBuff;
    while (last->NextBuffer) last = last->NextBuffer;
    last->NextBuffer = CreateDynamicBuffer(kBlockSize);
    // The position was the end of the chain, so seeking to it again now lands on offset 0 of the
    // new block.
    Seek(FPos);
}

// Zeroes the bytes between the end of the data and the current position.
void TDynamicMemoryStream::ZeroGap() {
    if (FPos <= FSize) return;
    int64_t target = FPos;
    // Filling starts at the end of the data and stops at the old position, so the caller's write
    // continues where it was meant to. With FSize 10 and position 5000 it writes 4096 and then 894
    // zeros.
    Seek(FSize);
    static const uint8_t zeros[4096] = {};
    while (FPos < target) WriteInBlocks(zeros, std::min<int64_t>(target - FPos, sizeof zeros));
}

void TDynamicMemoryStream::WriteInBlocks(const uint8_t* in, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min(count - done, int64_t(CurrBuff->Buffer.size()) - CurrPos);
        std::memcpy(CurrBuff->Buffer.data() + CurrPos, in + done, size_t(n));
        done += n;
        // The successor is linked before Advance steps into it. Without it CurrBuff would be null
        // when a write fills the last block, and the next round would use it.
        if (CurrPos + n >= int64_t(CurrBuff->Buffer.size()) && !CurrBuff->NextBuffer)
            CurrBuff->NextBuffer = CreateDynamicBuffer(kBlockSize);
        Advance(n);
    }
}

int64_t TDynamicMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (FPos < 0) Seek(0);  // a closed stream starts afresh
    EnsureCurrentBlock();
    ZeroGap();
    WriteInBlocks(static_cast<const uint8_t*>(buffer), count);
    // Overwriting bytes in the middle must not shorten the data.
    FSize = std::max(FSize, FPos);
    return count;
}

void TDynamicMemoryStream::Clear() {
    FSize = 0;
    FPos = 0;
    // The blocks stay linked for reuse, with their old contents.
    CurrBuff = RootBuff;
    CurrPos = 0;
}

TBytes TDynamicMemoryStream::ToBytes() {
    TBytes bytes;
    bytes.reserve(size_t(std::max<int64_t>(FSize, 0)));
    int64_t left = FSize;
    for (auto block = RootBuff; block && left > 0; block = block->NextBuffer) {
        // The last block is usually filled only in part: 70000 bytes are taken as 65536 and then
        // 4464.
        int64_t n = std::min(left, int64_t(block->Buffer.size()));
        bytes.insert(bytes.end(), block->Buffer.begin(), block->Buffer.begin() + n);
        left -= n;
    }
    return bytes;
}

// ---- TSubStream ----

void TSubStream::Reseek() {
    // The inner stream may have been moved through another holder, so its position is compared
    // before each use and corrected only when it differs.
    if (fStream && fStream->Pos() != fOffset + fPos) fStream->Seek(fOffset + fPos);
}

bool TSubStream::Eof() {
    Reseek();
    if (fPos >= fSize || !fStream) return true;
    return fStream->Eof();
}

int64_t TSubStream::Seek(int64_t pos) {
    fPos = std::clamp<int64_t>(pos, 0, fSize);
    Reseek();
    return fPos;
}

void TSubStream::Flush() {
    if (fStream) fStream->Flush();
}

void TSubStream::Close() {
    if (fStream) fStream->Close();
    fStream = nullptr;
}

int64_t TSubStream::Read(void* buffer, int64_t count) {
    Reseek();
    // Reads stop at the window's end even if the inner stream goes on: at position 90 of a
    // 100-byte window, a request for 50 bytes becomes 10.
    int64_t n = std::clamp<int64_t>(fSize - fPos, 0, std::max<int64_t>(count, 0));
    if (!fStream || n == 0) return 0;
    // A negative result counts as nothing read, so it cannot move the position backwards.
    int64_t got = std::max<int64_t>(fStream->Read(buffer, n), 0);
    fPos += got;
    return got;
}

int64_t TSubStream::Write(const void* buffer, int64_t count) {
    Reseek();
    if (!fStream || count <= 0) return 0;
    int64_t put = std::max<int64_t>(fStream->Write(buffer, count), 0);
    fPos += put;
    return put;
}

void TSubStream::SkipBytes(int64_t count) { Seek(fPos + count); }

// ---- module functions ----

std::shared_ptr<TMemoryStream> CreateMemoryStream(int64_t capacity) {
    if (capacity <= 0) return nullptr;
    auto stream = std::make_shared<TMemoryStream>();
    stream->FBuffer = std::make_shared<TBytes>(size_t(capacity), 0);
    return stream;
}

std::shared_ptr<TMemoryStream> CreateReadOnlyMemoryStream(TBytesPtr bytes) {
    auto stream = std::make_shared<TMemoryStream>();
    // The caller's array is shared, not copied; a null pointer gives an empty stream.
    stream->FBuffer = bytes ? std::move(bytes) : std::make_shared<TBytes>();
    stream->FSize = int64_t(stream->FBuffer->size());
    stream->fReadonly = true;
    return stream;
}

namespace {

// Closes a stream this module opened when the work on it ends, also by an exception.
struct TCloseGuard {
    TStreamPtr stream;
    ~TCloseGuard() {
        if (stream) stream->Close();
    }
};

}  // namespace

std::shared_ptr<TDynamicMemoryStream> ReadRangeToDynamicStream(const TUrl& url, int64_t offset, int64_t length) {
    if (length <= 0 || offset < 0) return nullptr;
    TCloseGuard source{ReadStream(url)};
    if (!source.stream) return nullptr;
    auto result = std::make_shared<TDynamicMemoryStream>();
    int64_t start = source.stream->Pos();
    // A range that starts beyond the data is not there, even where the seek stops short of it.
    if (source.stream->Seek(offset) != offset) throw TStreamReadException();
    CopyBytes(*source.stream, *result, length, 4096);
    result->Seek(0);
    source.stream->Seek(start);
    return result;
}

std::shared_ptr<TSubStream> CreateSubStream(const TUrl& url, int64_t offset, int64_t size) {
    TStreamPtr stream = ReadStream(url);
    if (!stream) return nullptr;
    auto sub = std::make_shared<TSubStream>();
    sub->fStream = std::move(stream);
    sub->fOffset = std::max<int64_t>(offset, 0);
    sub->fSize = std::max<int64_t>(size, 0);
    sub->Reseek();
    return sub;
}

std::shared_ptr<TDynamicBuffer> CreateDynamicBuffer(int size) {
    auto block = std::make_shared<TDynamicBuffer>();
    block->Buffer.assign(size_t(std::max(size, 0)), 0);
    return block;
}

int64_t TAppendingStream::Write(const void* data, int64_t count) {
    const auto* in = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), in, in + count);
    return count;
}

TBytes WrittenBytes(const std::function<void(TStream&)>& write) {
    TAppendingStream stream;
    write(stream);
    // A member is not moved implicitly on return, so without std::move the whole array would be
    // copied.
    return std::move(stream.bytes);
}

}  // namespace tavok
