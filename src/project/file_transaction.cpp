#include "project/file_transaction.h"

#include <filesystem>
#include <map>

#include "platform/durable_files.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "platform/stop_signals.h"

namespace tavok {

namespace {

TCommitStepHook& StepHook() {
    static TCommitStepHook hook;
    return hook;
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

void SetCommitStepHook(TCommitStepHook hook) { StepHook() = std::move(hook); }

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

bool TFileTransaction::Step(TCommitStep step, const std::string& path, const std::function<bool()>& action) {
    // Once the commit is noted, stopping would only leave the backups for the next run.
    if (!fCommitted) ThrowIfStopped();
    TStepOutcome outcome = StepHook() ? StepHook()(step, path) : TStepOutcome::Run;
    if (outcome == TStepOutcome::Fail) return false;
    const bool flush = step == TCommitStep::StartFlush || step == TCommitStep::FlushFile || step == TCommitStep::FlushFolder;
    return (outcome == TStepOutcome::Skip && flush) || action();
}

TStream& TFileTransaction::Create(const std::string& path) {
    CloseLast();
    TTransactionJournal& journal = JournalFor(path);
    ThrowIfNotReplaceable(path);
    TPendingFile file;
    file.path = path;
    file.tempPath = TempName(path, fRun);
    file.journal = &journal;
    auto open = [&] { return bool(file.stream = TFileStream::OpenWrite(file.tempPath)); };
    if (!Step(TCommitStep::CreateFile, file.tempPath, open))
        throw Message(CannotCreateText(path));
    if (GetFileType(path) == FILETYPE_FILE) CopyPermissions(path, file.tempPath);
    fFiles.push_back(file);
    return *fFiles.back().stream;
}

// The first file in a folder first puts back what a killed run left there, then starts this
// run's journal beside it.
TTransactionJournal& TFileTransaction::JournalFor(const std::string& path) {
    const std::string dir = ExtractDir(path);
    for (TFolderRun& folder : fFolders) {
        if (folder.dir == dir) return *folder.journal;
    }
    ThrowIfStopped();
    RecoverInterruptedRuns(dir);
    std::unique_ptr<TTransactionJournal> journal;
    auto begin = [&] { return bool(journal = TTransactionJournal::Begin(dir, fRun)); };
    if (!Step(TCommitStep::CreateFile, JournalName(dir, fRun), begin))
        throw Message(CannotCreateText(path));
    fFolders.push_back({dir, std::move(journal)});
    return *fFolders.back().journal;
}

void TFileTransaction::Commit() {
    try {
        CloseLast();
        KeepOldFiles();
        NoteRenaming();
        FlushToDisk();
        MoveNewFilesIn();
        FlushFolders();
        MarkCommitted();
    } catch (...) {
        Abort();
        throw;
    }
    RemoveBackups();
}

void TFileTransaction::Abort() {
    for (TPendingFile& file : fFiles) file.stream->Close();
    EndRuns();
}

// Every file before the last was closed and checked when the next one was created.
void TFileTransaction::CloseLast() {
    if (fFiles.empty()) return;
    TPendingFile& file = fFiles.back();
    file.stream->Close();
    if (file.stream->Failed()) throw Message(WriteErrorText(file.path));
}

void TFileTransaction::KeepOldFiles() {
    for (TPendingFile& file : fFiles) {
        if (GetFileType(file.path) == FILETYPE_NONE) continue;
        ThrowIfNotReplaceable(file.path);
        const std::string backup = BackupName(file.path, fRun);
        if (!Step(TCommitStep::LinkOldFile, backup, [&] { return LinkFile(file.path, backup); })) {
            if (!Step(TCommitStep::CopyOldFile, backup, [&] { return CopyFile(file.path, backup); }))
                throw Message(CannotReplaceText(file.path));
            file.backupCopied = true;
        }
        file.backupPath = backup;
        const std::string name = StripDir(file.path);
        auto note = [&] { return file.journal->NoteKept(name, FileId(backup)); };
        if (!Step(TCommitStep::WriteJournal, file.journal->Path(), note))
            throw Message(WriteErrorText(file.journal->Path()));
    }
}

// The names made new, each with its new file, close the journal's list before the renames.
void TFileTransaction::NoteRenaming() {
    for (TFolderRun& folder : fFolders) {
        std::map<std::string, uint64_t> created;
        for (const TPendingFile& file : fFiles) {
            if (file.journal == folder.journal.get() && file.backupPath.empty())
                created[StripDir(file.path)] = FileId(file.tempPath);
        }
        if (!Step(TCommitStep::WriteJournal, folder.journal->Path(), [&] { return folder.journal->NoteRenaming(created); }))
            throw Message(WriteErrorText(folder.journal->Path()));
    }
}

// Every write is started before the first is waited for, so the disk stores them together.
void TFileTransaction::FlushToDisk() {
    std::vector<std::pair<std::string, std::string>> files;  // file to flush, file to name in a failure
    for (const TPendingFile& file : fFiles) {
        files.emplace_back(file.tempPath, file.path);
        if (file.backupCopied) files.emplace_back(file.backupPath, file.path);
    }
    for (const TFolderRun& folder : fFolders) files.emplace_back(folder.journal->Path(), folder.journal->Path());
    auto eachFile = [&](TCommitStep step, bool (*flush)(const std::string&)) {
        for (const auto& file : files) {
            if (!Step(step, file.first, [&] { return flush(file.first); })) throw Message(WriteErrorText(file.second));
        }
    };
    eachFile(TCommitStep::StartFlush, StartWriteBack);
    eachFile(TCommitStep::FlushFile, FlushFileToDisk);
    FlushFolders();
}

void TFileTransaction::MoveNewFilesIn() {
    for (const TPendingFile& file : fFiles) {
        if (!Step(TCommitStep::Rename, file.path, [&] { return ReplaceFile(file.tempPath, file.path); }))
            throw Message(CannotReplaceText(file.path));
    }
}

void TFileTransaction::FlushFolders() {
    for (const TFolderRun& folder : fFolders) {
        if (!Step(TCommitStep::FlushFolder, folder.dir, [&] { return FlushFolderToDisk(folder.dir); }))
            throw Message(WriteErrorText(folder.dir));
    }
}

void TFileTransaction::MarkCommitted() {
    for (TFolderRun& folder : fFolders) {
        if (!Step(TCommitStep::WriteJournal, folder.journal->Path(), [&] { return folder.journal->NoteCommitted(); }))
            throw Message(WriteErrorText(folder.journal->Path()));
    }
    fCommitted = true;
}

// The commit stands; a backup that cannot go now is left to the next transaction in its folder.
void TFileTransaction::RemoveBackups() {
    for (TFolderRun& folder : fFolders) {
        if (!Step(TCommitStep::RemoveBackups, folder.dir, [] { return true; })) folder.journal.reset();
    }
    EndRuns();
}

// Ends this run in each of its folders as it stands (put back, or finished once committed);
// a journal goes only once nothing of the run is left beside it.
void TFileTransaction::EndRuns() {
    for (TFolderRun& folder : fFolders) {
        if (!folder.journal) continue;
        TRunEnd end = EndRun(folder.dir, fRun, folder.journal->Record(), true);
        if (end.failed.empty()) RemoveFile(folder.journal->Path());
    }
    fFiles.clear();
    fFolders.clear();
    fCommitted = false;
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
