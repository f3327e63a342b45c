#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

using TBytes = std::vector<uint8_t>;
using TBytesPtr = std::shared_ptr<TBytes>;

// A stream over one byte buffer of fixed capacity, writable or read-only. It reports its end by
// short counts; the typed reads and writes turn those into stream exceptions.
class TMemoryStream : public TStream {
public:
    bool fProtected = false;  // Close only rewinds
    bool fReadonly = false;
    int64_t FSize = 0;
    int64_t FPos = 0;
    TBytesPtr FBuffer = std::make_shared<TBytes>();

    bool Eof() override;
    int64_t Pos() override { return FPos; }
    int64_t Size() override { return FSize; }
    int64_t Seek(int64_t pos) override;
    void Flush() override {}
    void Close() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    virtual void Clear();
};

// One block of a growing stream.
class TDynamicBuffer {
public:
    TBytes Buffer;
    std::shared_ptr<TDynamicBuffer> NextBuffer;
};

// A stream that grows without limit in a chain of 65536-byte blocks, kept across Clear.
class TDynamicMemoryStream : public TMemoryStream {
public:
    static constexpr int kBlockSize = 65536;
    ~TDynamicMemoryStream() override;
    std::shared_ptr<TDynamicBuffer> RootBuff;
    std::shared_ptr<TDynamicBuffer> CurrBuff;
    int64_t CurrPos = 0;

    bool Eof() override;
    int64_t Seek(int64_t pos) override;
    void Close() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    void Clear() override;
    // The written bytes as one array.
    TBytes ToBytes();

private:
    void ReleaseChain();
    void EnsureRoot();
    void EnsureCurrentBlock();
    void ZeroGap();
    void WriteInBlocks(const uint8_t* in, int64_t count);
    void Advance(int64_t n);
};

// A window of fixed offset and size onto another stream.
class TSubStream : public TStream {
public:
    TStreamPtr fStream;
    int64_t fOffset = 0;
    int64_t fSize = 0;
    int64_t fPos = 0;

    bool Eof() override;
    int64_t Pos() override { return fPos; }
    int64_t Size() override { return fSize; }
    int64_t Seek(int64_t pos) override;
    void Flush() override;
    void Close() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    void SkipBytes(int64_t count) override;
    void Reseek();
};

// Keeps everything written to it in one growing array, which a writer hands on as it is; its
// position is its end. For writers that only write forward.
class TAppendingStream : public TStream {
public:
    TBytes bytes;
    int64_t Pos() override { return int64_t(bytes.size()); }
    int64_t Size() override { return int64_t(bytes.size()); }
    int64_t Write(const void* data, int64_t count) override;
};

// What write puts into an appending stream.
TBytes WrittenBytes(const std::function<void(TStream&)>& write);

std::shared_ptr<TMemoryStream> CreateMemoryStream(int64_t capacity);
std::shared_ptr<TMemoryStream> CreateReadOnlyMemoryStream(TBytesPtr bytes);
std::shared_ptr<TDynamicMemoryStream> ReadRangeToDynamicStream(const TUrl& url, int64_t offset, int64_t length);
std::shared_ptr<TSubStream> CreateSubStream(const TUrl& url, int64_t offset, int64_t size);
std::shared_ptr<TDynamicBuffer> CreateDynamicBuffer(int size);

}  // namespace tavok
