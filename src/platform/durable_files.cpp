/*
 * Wraps the POSIX calls for replacing files durably and reports failure by return value. The flush
 * functions work on a path: they open it afresh, sync it and close it, so the writer need not keep
 * its own descriptor open. TLockedFile instead keeps its descriptor for life, because the lock
 * lasts only as long as that does, and IsLockedFileHeld tests the lock from outside.
 */
#include "platform/durable_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace tavok {

namespace {

// Some file systems store every write at once and refuse to be asked for a flush.
bool FlushRefusedAsNeedless() { return errno == EINVAL || errno == ENOTSUP || errno == EROFS; }

// A file whose owner may only write it is opened for writing instead.
int OpenToFlush(const char* path, int flags) {
    int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && !(flags & O_DIRECTORY)) fd = ::open(path, O_WRONLY | O_CLOEXEC);
    return fd;
}

bool FlushOpened(const char* path, int flags) {
    int fd = OpenToFlush(path, flags);
    if (fd < 0) return false;
    // The refusal test reads errno, so it has to run before close, which may overwrite it.
    bool flushed = ::fsync(fd) == 0 || FlushRefusedAsNeedless();
    ::close(fd);
    return flushed;
}

}  // namespace

bool LinkFile(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()) == 0; }

bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    if (std::filesystem::copy_file(from, to, error) && !error) return true;
    // EEXIST means that to was already there and is not ours to delete; after another error the
    // name is removed so that no partial copy stays.
    if (error.value() != EEXIST) RemoveFile(to);
    return false;
}

bool ReplaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool PathExists(const std::string& path) {
    struct stat info;
    // lstat looks at the name itself, so a symbolic link whose target is gone still exists here.
    return ::lstat(path.c_str(), &info) == 0;
}

uint64_t FileId(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? uint64_t(info.st_ino) : 0;
}

bool StartWriteBack(const std::string& path) {
#ifdef __linux__
    int fd = OpenToFlush(path.c_str(), 0);
    if (fd < 0) return false;
    // Offset 0 with length 0 covers the file to its end. This starts the writes without waiting
    // for them, so FlushFileToDisk is still needed.
    bool started = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || FlushRefusedAsNeedless();
    ::close(fd);
    return started;
#else
    (void)path;
    return true;
#endif
}

bool FlushFileToDisk(const std::string& path) { return FlushOpened(path.c_str(), 0); }

bool FlushFolderToDisk(const std::string& dir) { return FlushOpened(dir.empty() ? "." : dir.c_str(), O_DIRECTORY); }

std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir.empty() ? "." : dir, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

std::unique_ptr<TLockedFile> TLockedFile::Create(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    // A file system without locks still gets the file; only the test for a live owner is lost.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return std::unique_ptr<TLockedFile>(new TLockedFile(path, fd));
}

TLockedFile::~TLockedFile() { ::close(fFd); }

bool TLockedFile::Append(const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only part of the text, so the loop goes on from where it stopped. On
        // false, a first part may already be in the file.
        ssize_t put = ::write(fFd, at, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        left -= size_t(put);
    }
    return true;
}

// fdatasync leaves out metadata such as times, but stores the new size, which reading the data
// back needs.
bool TLockedFile::Flush() { return ::fdatasync(fFd) == 0 || FlushRefusedAsNeedless(); }

bool IsLockedFileHeld(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Only EWOULDBLOCK means that another open holds the lock. If the probe itself gets the lock,
    // the close below gives it up again.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace tavok
