/*
 * Answers questions about paths by pure text work on "/" and ".", and reads the disk for file
 * types, for names in another letter case and for whole files. ReadWholeFile opens the file once
 * and does both the checks and the reading on that descriptor, so the file measured is the file
 * read.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace tavok {

namespace fs = std::filesystem;

FileType GetFileType(const std::string& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) return FILETYPE_NONE;
    if (fs::is_directory(status)) return FILETYPE_DIR;
    // Whatever exists and is no folder counts as a file, devices included. Links are followed, so
    // a dangling one gives FILETYPE_NONE.
    if (fs::exists(status)) return FILETYPE_FILE;
    return FILETYPE_NONE;
}

std::string ExtractDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    // The root keeps its slash: "/name" gives "/", since "" would mean no folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string StripDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractExt(const std::string& path) {
    std::string name = StripDir(path);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string StripExt(const std::string& path) {
    std::string name = StripDir(path);
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return path;
    // The dot is looked for in the name alone, so one in a folder name is no extension. For
    // "dir/a.ext" the sizes give 9 - (5 - 1) = 5, which leaves "dir/a".
    return path.substr(0, path.size() - (name.size() - dot));
}

std::string WithExtension(const std::string& name, const std::string& ext) {
    return ext.empty() ? name : name + "." + ext;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

static std::string Lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string FindFileCaseInsensitive(const std::string& path) {
    if (GetFileType(path) != FILETYPE_NONE) return path;
    std::string dir = ExtractDir(path);
    // Only the last part of the path is matched loosely; the folder has to be spelled as it is on
    // disk.
    std::string wanted = Lower(StripDir(path));
    std::vector<std::string> matches;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (Lower(name) == wanted) matches.push_back(name);
    }
    if (matches.empty()) return path;
    // A folder is listed in no fixed order; sorting makes the choice the same on each run.
    std::sort(matches.begin(), matches.end());
    return dir.empty() ? matches.front() : JoinPath(dir, matches.front());
}

namespace {

// Reads an open file to its end into bytes. A file's first read asks for one byte more than it
// measured, so that one read gives all of a file that has not changed meanwhile.
bool ReadToEnd(int fd, int64_t measured, std::vector<uint8_t>& bytes) {
    constexpr size_t kBlock = 65536;
    bytes.resize(size_t(measured) + 1);
    size_t have = 0;
    for (;;) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        have += size_t(got);
        // A file of 100 bytes gets a buffer of 101; a read of 100 matches the measure and ends the
        // loop without another call. If the file grew, the read fills all 101, the buffer is
        // enlarged and reading goes on until read gives 0.
        if (got == 0 || int64_t(have) == measured) break;
        if (have == bytes.size()) bytes.resize(have + kBlock);
    }
    bytes.resize(have);
    return true;
}

std::optional<std::vector<uint8_t>> ReadOpenFile(int fd, int64_t maxBytes) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
    const bool regular = S_ISREG(status.st_mode);
    // For something like a pipe st_size does not tell the length, so it is read only without a
    // limit.
    if (regular ? status.st_size > maxBytes : maxBytes != kNoSizeLimit) return std::nullopt;
    std::vector<uint8_t> bytes;
    // The limit is tested again on the bytes read, as the file may have grown since fstat.
    if (!ReadToEnd(fd, regular ? status.st_size : 0, bytes) || int64_t(bytes.size()) > maxBytes) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = ReadOpenFile(fd, maxBytes);
    ::close(fd);
    return bytes;
}

}  // namespace tavok
