#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "platform/file_stream.h"

namespace tavok {

// Writes a set of files all or nothing. Each file is written under a temporary name in its own
// folder; Commit, called once every file is complete, moves them over the old files. A
// transaction that ends without a successful Commit removes its temporary files, so the old
// files stay exactly as they were. Files are written one after the other: creating a file
// closes the one before it, so a transaction of any number of files holds one open at a time.
class TFileTransaction {
public:
    TFileTransaction() = default;
    ~TFileTransaction();
    TFileTransaction(const TFileTransaction&) = delete;
    TFileTransaction& operator=(const TFileTransaction&) = delete;

    // Closes the file created before (throws WriteErrorText of it when its bytes could not all
    // be stored), then opens a fresh temporary file that will replace path (and take over its
    // access rights). Throws CannotReplaceText(path) when path is a folder or a read-only file,
    // CannotCreateText(path) when the temporary file cannot be created.
    TStream& Create(const std::string& path);

    // Closes the last file and checks that all writes succeeded (throws WriteErrorText of the
    // file that failed), then replaces the old files. If a replacement fails, the files already
    // moved are put back and CannotReplaceText is thrown. Either way nothing is left half done.
    void Commit();

    // Removes the temporary files; the destructor does this for an uncommitted transaction.
    void Abort();

    static std::string CannotCreateText(const std::string& path);
    static std::string WriteErrorText(const std::string& path);
    static std::string CannotReplaceText(const std::string& path);

private:
    struct TPendingFile {
        std::string path;
        std::string tempPath;
        std::string backupPath;  // where the old file waits during Commit ("" when none)
        std::shared_ptr<TFileStream> stream;
    };

    void CloseLast();
    void MoveOldFilesAside();
    void MoveNewFilesIn();
    void RestoreOldFiles(size_t movedIn);
    void RemoveBackups();

    std::vector<TPendingFile> fFiles;
};

// A file made complete in memory, to be written where path says.
struct TFileContents {
    std::string path;
    TBytes bytes;
};

// Writes the files in their order through one transaction: all of them, or none and a throw.
void WriteAllOrNothing(const std::vector<TFileContents>& files);

}  // namespace tavok
