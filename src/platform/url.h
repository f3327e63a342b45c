#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace tavok {

// Base of objects that may be passed where a url is accepted (a bitmap, for example);
// a stream factory decides whether it can open one.
class TUrlObject {
public:
    virtual ~TUrlObject() = default;
};

// What an operation that "takes a path or a stream" is given: a path, an open stream that
// stays open, or an object that a stream factory turns into a stream.
class TUrl {
public:
    TUrl(const std::string& path) : fPath(path) {}
    TUrl(const char* path) : fPath(path) {}
    TUrl(TStream& stream) : fStream(&stream) {}
    TUrl(std::shared_ptr<TUrlObject> object) : fObject(std::move(object)) {}

    const std::string& Path() const { return fPath; }
    TStream* Stream() const { return fStream; }
    const std::shared_ptr<TUrlObject>& Object() const { return fObject; }

private:
    std::string fPath;
    TStream* fStream = nullptr;
    std::shared_ptr<TUrlObject> fObject;
};

// Consulted by OpenStream for every url that is not an open stream, newest factory first.
class TStreamFactory {
public:
    virtual ~TStreamFactory() = default;
    virtual TStreamPtr CreateStream(const TUrl& url, const std::string& protocol, const std::string& path,
                                    bool readable, bool writeable) = 0;
};

void AddStreamFactory(std::shared_ptr<TStreamFactory> factory);

// Opens a url: an open stream gives a view whose Close leaves it open; otherwise the stream
// factories are asked, then "incbin::<name>" opens an embedded file and any other path a file
// (writing creates or truncates). Null when nothing opens.
TStreamPtr OpenStream(const TUrl& url, bool readable = true, bool writeable = false);
inline TStreamPtr ReadStream(const TUrl& url) { return OpenStream(url, true, false); }
inline TStreamPtr WriteStream(const TUrl& url) { return OpenStream(url, false, true); }

// Files up to this size are read into memory by ReadStreamInMemory.
constexpr int64_t kInMemoryFileLimit = int64_t(64) << 20;

// Opens a url for reading as ReadStream does, except that a file path gives its bytes in memory:
// the file is opened, measured and read in one go, so readers that seek about in it and read
// it piece by piece make no more system calls. A folder gives null; a file larger than
// kInMemoryFileLimit, or one that is not a regular file, is opened as ReadStream opens it.
TStreamPtr ReadStreamInMemory(const TUrl& url);

// Embedded files, opened read-only through "incbin::<name>".
void RegisterEmbeddedFile(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes);

}  // namespace tavok
