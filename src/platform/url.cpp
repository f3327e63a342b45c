/*
 * Turns a url into a stream by trying its possible sources in a fixed order. Both public openers
 * go through Open, which returns a view for an open stream, then asks the registered factories,
 * then looks among the embedded files and last tries the file system. The factory list and the
 * embedded-file map are process-wide and take no lock, so registering must not overlap with
 * opening on another thread.
 */
#include "platform/url.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/file_stream.h"
#include "platform/file_system.h"

namespace tavok {

namespace {

std::vector<std::shared_ptr<TStreamFactory>>& Factories() {
    static std::vector<std::shared_ptr<TStreamFactory>> factories;
    return factories;
}

std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>>& EmbeddedFiles() {
    static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files;
    return files;
}

// Read-only stream over bytes in memory: an embedded file's, or a file's read whole.
class TBytesStream : public TStream {
public:
    explicit TBytesStream(std::shared_ptr<const std::vector<uint8_t>> bytes) : fBytes(std::move(bytes)) {}
    int64_t Pos() override { return fPos; }
    int64_t Size() override { return static_cast<int64_t>(fBytes->size()); }
    int64_t Seek(int64_t pos) override {
        fPos = std::clamp<int64_t>(pos, 0, Size());
        return fPos;
    }
    int64_t Read(void* buffer, int64_t count) override {
        // Near the end the count shrinks: with 10 bytes, position 8 and count 5, n is 2, and the
        // next call returns 0.
        int64_t n = std::clamp<int64_t>(Size() - fPos, 0, std::max<int64_t>(count, 0));
        if (n > 0) std::memcpy(buffer, fBytes->data() + fPos, static_cast<size_t>(n));
        fPos += n;
        return n;
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> fBytes;
    int64_t fPos = 0;
};

const char kEmbeddedProtocol[] = "incbin";

// How OpenStream opens a file path for reading.
enum class TFileReading { Stream, InMemory };

TStreamPtr OpenFileForReading(const std::string& path, TFileReading reading) {
    if (reading == TFileReading::InMemory) {
        if (auto bytes = ReadWholeFile(path, kInMemoryFileLimit))
            return std::make_shared<TBytesStream>(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)));
        // No bytes came back: only a path reported as FILETYPE_FILE goes on to be streamed,
        // anything else gives null.
        if (GetFileType(path) != FILETYPE_FILE) return nullptr;
    }
    return TFileStream::OpenRead(path);
}

TStreamPtr Open(const TUrl& url, bool readable, bool writeable, TFileReading reading) {
    if (url.Stream()) return std::make_shared<TStreamView>(*url.Stream());

    std::string protocol, path = url.Path();
    // Splits at the first separator, so "a::b::c" gives protocol "a" and path "b::c"; without one
    // the protocol stays empty.
    if (auto sep = path.find("::"); sep != std::string::npos) {
        protocol = path.substr(0, sep);
        path = path.substr(sep + 2);
    }
    for (auto& factory : Factories()) {
        if (auto stream = factory->CreateStream(url, protocol, path, readable, writeable)) return stream;
    }
    if (url.Object()) return nullptr;
    if (protocol == kEmbeddedProtocol) {
        auto it = EmbeddedFiles().find(path);
        if (it == EmbeddedFiles().end() || writeable) return nullptr;
        return std::make_shared<TBytesStream>(it->second);
    }
    // The whole path is used from here on, so a prefix that no factory claimed counts as part of
    // the file name.
    if (url.Path().empty()) return nullptr;
    if (writeable) return TFileStream::OpenWrite(url.Path());
    return OpenFileForReading(url.Path(), reading);
}

}  // namespace

void AddStreamFactory(std::shared_ptr<TStreamFactory> factory) {
    Factories().insert(Factories().begin(), std::move(factory));
}

void RegisterEmbeddedFile(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    // A repeated name replaces the entry; streams already open keep the earlier bytes through
    // their shared pointer.
    EmbeddedFiles()[name] = std::move(bytes);
}

TStreamPtr OpenStream(const TUrl& url, bool readable, bool writeable) {
    return Open(url, readable, writeable, TFileReading::Stream);
}

TStreamPtr ReadStreamInMemory(const TUrl& url) { return Open(url, true, false, TFileReading::InMemory); }

}  // namespace tavok
