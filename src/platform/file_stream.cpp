/*
 * Puts the TStream interface on a C FILE that is opened for reading or for writing, never both. A
 * null fFile marks a closed stream, on which calls do nothing. A short write or a failed flush or
 * close sets fFailed, and nothing clears it.
 */
#include "platform/file_stream.h"

#include <sys/types.h>

namespace tavok {

TFileStream::~TFileStream() { Close(); }

std::shared_ptr<TFileStream> TFileStream::OpenRead(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    return std::shared_ptr<TFileStream>(new TFileStream(f, false));
}

std::shared_ptr<TFileStream> TFileStream::OpenWrite(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return nullptr;
    return std::shared_ptr<TFileStream>(new TFileStream(f, true));
}

int64_t TFileStream::Pos() { return fFile ? static_cast<int64_t>(ftello(fFile)) : -1; }

int64_t TFileStream::Size() {
    if (!fFile) return 0;
    off_t here = ftello(fFile);
    // The size is found by moving to the end and back, so the caller's position is kept.
    fseeko(fFile, 0, SEEK_END);
    off_t end = ftello(fFile);
    fseeko(fFile, here, SEEK_SET);
    return end;
}

int64_t TFileStream::Seek(int64_t pos) {
    if (!fFile) return -1;
    if (pos < 0) pos = 0;
    // Reading stops at the end: Seek(150) in a file of 100 bytes gives 100. A writer may go past
    // the end.
    if (!fWritable) {
        int64_t size = Size();
        if (pos > size) pos = size;
    }
    fseeko(fFile, static_cast<off_t>(pos), SEEK_SET);
    return Pos();
}

void TFileStream::Flush() {
    if (fFile && std::fflush(fFile) != 0) fFailed = true;
}

void TFileStream::Close() {
    if (!fFile) return;
    // fclose writes out what is still buffered, so a full disk may show only here. The FILE is
    // gone even when this fails, hence the null below.
    if (std::fclose(fFile) != 0) fFailed = true;
    fFile = nullptr;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (!fFile || count <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), fFile));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (!fFile || !fWritable || count <= 0) return 0;
    size_t put = std::fwrite(buffer, 1, static_cast<size_t>(count), fFile);
    if (put < static_cast<size_t>(count)) fFailed = true;
    return static_cast<int64_t>(put);
}

}  // namespace tavok
