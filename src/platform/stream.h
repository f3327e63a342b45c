#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavok {

class TStreamException : public std::runtime_error {
public:
    explicit TStreamException(const std::string& text) : std::runtime_error(text) {}
};

class TStreamReadException : public TStreamException {
public:
    TStreamReadException() : TStreamException("Error reading from stream") {}
};

class TStreamWriteException : public TStreamException {
public:
    TStreamWriteException() : TStreamException("Error writing to stream") {}
};

// The abstract byte stream. Read and Write may return short counts (0 at the end); the typed
// operations go through ReadBytes/WriteBytes, which throw as soon as one call returns 0.
// Integers are little-endian unless the name ends in BE.
class TStream {
public:
    virtual ~TStream() = default;

    virtual bool Eof() { return Pos() >= Size(); }
    virtual int64_t Pos() { return -1; }
    virtual int64_t Size() { return 0; }
    virtual int64_t Seek(int64_t /*pos*/) { return -1; }
    virtual void Flush() {}
    virtual void Close() {}
    virtual int64_t Read(void* /*buffer*/, int64_t /*count*/) { return 0; }
    virtual int64_t Write(const void* /*buffer*/, int64_t /*count*/) { return 0; }

    void ReadBytes(void* buffer, int64_t count);
    void WriteBytes(const void* buffer, int64_t count);
    // Moves forward by reading and discarding; throws TStreamReadException at the end.
    virtual void SkipBytes(int64_t count);

    uint8_t ReadByte();
    uint16_t ReadShort();
    int32_t ReadInt();
    int64_t ReadLong();
    uint16_t ReadShortBE();
    int32_t ReadIntBE();
    void WriteByte(int value);
    void WriteShort(int value);
    void WriteInt(int32_t value);
    void WriteLong(int64_t value);
    void WriteShortBE(int value);
    void WriteIntBE(int32_t value);

    // count bytes as a string, one character per byte.
    std::string ReadString(int64_t count);
    void WriteString(const std::string& text);
    // One character per byte; CR is dropped; a line ends at LF, a zero byte or the end of data.
    std::string ReadLine();
    // Writes the text followed by CR LF.
    void WriteLine(const std::string& text);
};

using TStreamPtr = std::shared_ptr<TStream>;

// Bytes from the stream's position to its end; whenUnknown when the stream has no position.
inline int64_t BytesLeft(TStream& stream, int64_t whenUnknown = 0) {
    int64_t pos = stream.Pos();
    if (pos < 0) return whenUnknown;
    int64_t size = stream.Size();
    return size > pos ? size - pos : 0;
}

// Copies count bytes from one stream to the other in blocks of bufferSize bytes;
// throws the read or write exception when either side ends early.
void CopyBytes(TStream& from, TStream& to, int64_t count, int bufferSize = 4096);

// A view on an open stream that it does not own: every operation passes through, Close only
// detaches, so the stream stays open at the position where the user of the view stopped.
class TStreamView : public TStream {
public:
    explicit TStreamView(TStream& stream) : fStream(&stream) {}
    bool Eof() override { return fStream ? fStream->Eof() : true; }
    int64_t Pos() override { return fStream ? fStream->Pos() : -1; }
    int64_t Size() override { return fStream ? fStream->Size() : 0; }
    int64_t Seek(int64_t pos) override { return fStream ? fStream->Seek(pos) : -1; }
    void Flush() override { if (fStream) fStream->Flush(); }
    void Close() override { fStream = nullptr; }
    int64_t Read(void* buffer, int64_t count) override { return fStream ? fStream->Read(buffer, count) : 0; }
    int64_t Write(const void* buffer, int64_t count) override { return fStream ? fStream->Write(buffer, count) : 0; }
    TStream* Underlying() const { return fStream; }

private:
    TStream* fStream;
};

}  // namespace tavok
