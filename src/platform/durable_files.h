#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavok {

// The file-system calls of a commit that replaces files so that neither a kill nor a power cut
// leaves a name without its content. Each answers false when the system refuses.

// Gives the file from a second name, to (a hard link: both names hold the same file).
bool LinkFile(const std::string& from, const std::string& to);
// Copies the file from to the new file to, with its access rights; for file systems without
// hard links.
bool CopyFile(const std::string& from, const std::string& to);
// Renames from over to in one step: to holds its old file or the new one, never nothing.
bool ReplaceFile(const std::string& from, const std::string& to);
// Removes the name path; true also when it was not there.
bool RemoveFile(const std::string& path);
bool PathExists(const std::string& path);
// The number that tells the file under path from every other file of its file system (its
// inode), or 0 when there is none.
uint64_t FileId(const std::string& path);

// Flushing a set of files costs about one wait for the disk instead of one per file when the
// writes of all of them are started first (StartWriteBack) and then waited for one by one
// (FlushFileToDisk): the disk then stores them together.
bool StartWriteBack(const std::string& path);
bool FlushFileToDisk(const std::string& path);
// Puts the folder's entries (new names, renames, removals) on the disk.
bool FlushFolderToDisk(const std::string& dir);

// The names in a folder; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& dir);

// A file this process creates for itself (it fails when the name is taken) and holds under an
// exclusive lock while it is open. The system drops the lock when the process ends in any way,
// so a lock that can be taken belongs to a process that is gone.
class TLockedFile {
public:
    static std::unique_ptr<TLockedFile> Create(const std::string& path);
    ~TLockedFile();
    TLockedFile(const TLockedFile&) = delete;
    TLockedFile& operator=(const TLockedFile&) = delete;

    bool Append(const std::string& text);
    // Puts what was appended on the disk.
    bool Flush();
    const std::string& Path() const { return fPath; }

private:
    TLockedFile(std::string path, int fd) : fPath(std::move(path)), fFd(fd) {}
    std::string fPath;
    int fFd;
};

// True while another process (or another open of this one) holds the lock of a TLockedFile.
bool IsLockedFileHeld(const std::string& path);

}  // namespace tavok
