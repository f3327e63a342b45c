#include "project/file_transaction.h"

#include <filesystem>
#include <random>

#include "platform/file_system.h"
#include "platform/message.h"

namespace tavok {

namespace {

// A name beside path that no file has yet: path + tag + a random number.
std::string UnusedNameBeside(const std::string& path, const std::string& tag) {
    static std::mt19937 random{std::random_device{}()};
    std::string name;
    do {
        name = path + tag + std::to_string(random() % 1000000);
    } while (GetFileType(name) != FILETYPE_NONE);
    return name;
}

bool Rename(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

void RemoveQuietly(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

// A folder, or a file its owner made read-only, is not ours to replace.
bool IsReplaceable(const std::string& path) {
    switch (GetFileType(path)) {
    case FILETYPE_NONE:
        return true;
    case FILETYPE_FILE: {
        std::error_code error;
        auto perms = std::filesystem::status(path, error).permissions();
        return !error && (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
    }
    default:
        return false;
    }
}

void ThrowIfNotReplaceable(const std::string& path) {
    if (!IsReplaceable(path)) throw Message(TFileTransaction::CannotReplaceText(path));
}

// The new file keeps the access rights of the file it replaces.
void CopyPermissions(const std::string& from, const std::string& to) {
    std::error_code error;
    auto perms = std::filesystem::status(from, error).permissions();
    if (!error) std::filesystem::permissions(to, perms, error);
}

}  // namespace

std::string TFileTransaction::CannotCreateText(const std::string& path) {
    return "Cannot create \"" + path + "\"";
}

std::string TFileTransaction::WriteErrorText(const std::string& path) {
    return "Error writing \"" + path + "\" (disk full?)";
}

std::string TFileTransaction::CannotReplaceText(const std::string& path) {
    return "Cannot replace \"" + path + "\"";
}

TFileTransaction::~TFileTransaction() { Abort(); }

TStream& TFileTransaction::Create(const std::string& path) {
    CloseLast();
    ThrowIfNotReplaceable(path);
    TPendingFile file;
    file.path = path;
    file.tempPath = UnusedNameBeside(path, ".tmp");
    file.stream = TFileStream::OpenWrite(file.tempPath);
    if (!file.stream) throw Message(CannotCreateText(path));
    if (GetFileType(path) == FILETYPE_FILE) CopyPermissions(path, file.tempPath);
    fFiles.push_back(file);
    return *fFiles.back().stream;
}

void TFileTransaction::Commit() {
    try {
        CloseLast();
        MoveOldFilesAside();
        MoveNewFilesIn();
    } catch (...) {
        Abort();
        throw;
    }
    RemoveBackups();
    fFiles.clear();
}

void TFileTransaction::Abort() {
    for (auto& file : fFiles) {
        file.stream->Close();
        RemoveQuietly(file.tempPath);
    }
    fFiles.clear();
}

// Every file before the last was closed and checked when the next one was created.
void TFileTransaction::CloseLast() {
    if (fFiles.empty()) return;
    TPendingFile& file = fFiles.back();
    file.stream->Close();
    if (file.stream->Failed()) throw Message(WriteErrorText(file.path));
}

void TFileTransaction::MoveOldFilesAside() {
    for (auto& file : fFiles) {
        if (GetFileType(file.path) == FILETYPE_NONE) continue;
        std::string backup = UnusedNameBeside(file.path, ".old");
        if (!IsReplaceable(file.path) || !Rename(file.path, backup)) {
            RestoreOldFiles(0);
            throw Message(CannotReplaceText(file.path));
        }
        file.backupPath = backup;
    }
}

void TFileTransaction::MoveNewFilesIn() {
    for (size_t i = 0; i < fFiles.size(); ++i) {
        if (!Rename(fFiles[i].tempPath, fFiles[i].path)) {
            RestoreOldFiles(i);
            throw Message(CannotReplaceText(fFiles[i].path));
        }
    }
}

// Undoes a Commit that failed: the first movedIn new files leave, every old file comes back.
void TFileTransaction::RestoreOldFiles(size_t movedIn) {
    for (size_t i = 0; i < movedIn; ++i) RemoveQuietly(fFiles[i].path);
    for (auto& file : fFiles) {
        if (file.backupPath.empty()) continue;
        Rename(file.backupPath, file.path);
        file.backupPath.clear();
    }
}

void TFileTransaction::RemoveBackups() {
    for (auto& file : fFiles) {
        if (!file.backupPath.empty()) RemoveQuietly(file.backupPath);
    }
}

void WriteAllOrNothing(const std::vector<TFileContents>& files) {
    TFileTransaction transaction;
    for (const TFileContents& file : files) {
        try {
            transaction.Create(file.path).WriteBytes(file.bytes.data(), int64_t(file.bytes.size()));
        } catch (const TStreamException&) {
            throw Message(TFileTransaction::WriteErrorText(file.path));
        }
    }
    transaction.Commit();
}

}  // namespace tavok
