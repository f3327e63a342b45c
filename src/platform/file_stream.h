#pragma once
#include <cstdio>
#include <string>

#include "platform/stream.h"

namespace tavok {

// A buffered stream on a file: opened for reading, or for writing (created or truncated).
class TFileStream : public TStream {
public:
    ~TFileStream() override;
    // Null when the file cannot be opened.
    static std::shared_ptr<TFileStream> OpenRead(const std::string& path);
    static std::shared_ptr<TFileStream> OpenWrite(const std::string& path);

    int64_t Pos() override;
    int64_t Size() override;
    int64_t Seek(int64_t pos) override;
    void Flush() override;
    void Close() override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;

    // True when every write and the final flush succeeded; a writer checks it after Close.
    bool Failed() const { return fFailed; }

private:
    TFileStream(std::FILE* file, bool writable) : fFile(file), fWritable(writable) {}
    std::FILE* fFile;
    bool fWritable;
    bool fFailed = false;
};

}  // namespace tavok
