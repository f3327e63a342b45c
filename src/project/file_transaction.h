#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "platform/file_stream.h"
#include "project/transaction_journal.h"

namespace tavok {

// The steps of a transaction, for a test that stops or fails one of them.
enum class TCommitStep {
    CreateFile,  // the journal or a temporary file
    LinkOldFile,
    CopyOldFile,  // when the link failed
    WriteJournal,
    StartFlush,
    FlushFile,
    FlushFolder,
    Rename,
    RemoveBackups,  // once committed; a failure leaves them to the next transaction
};
enum class TStepOutcome { Run, Skip, Fail };
// Called before each step with the path it works on. Fail makes the step fail as a refusing
// system would; Skip passes over a flush (a benchmark's export without flushing) and runs any
// other step. For tests and benchmarks only; an empty hook runs every step.
using TCommitStepHook = std::function<TStepOutcome(TCommitStep step, const std::string& path)>;
void SetCommitStepHook(TCommitStepHook hook);

// Writes a set of files all or nothing, so that at every moment each target name holds its
// complete old file or its complete new one, also when the program is killed or the power
// fails. Each file is written under a temporary name beside its target; Commit, called once
// every file is complete, then goes the way databases commit:
//   1. every old file gets a second name (a hard link, or a copy where links are not possible),
//      so the old name stays in place;
//   2. every new file, and every copy, is flushed to the disk, then the folder;
//   3. each new file is renamed over its target, one atomic replacement each;
//   4. the folder is flushed, and the journal notes the commit (flushed too);
//   5. the second names of the old files go.
// A failure before step 4 puts every old file back under its name, removes the new files and
// throws, so the folder is as it was. A transaction that ends without a successful Commit does
// the same. A run that is killed leaves its files under names that the next transaction in that
// folder recognises (see transaction_journal.h): before it writes anything there, it puts the
// folder back as it was before the killed run, or finishes a run that was killed after step 4.
// Between its steps up to step 4 a transaction stops with a Message when the program was asked
// to stop (CatchStopSignals). Each folder has its own journal, so files in several folders commit
// folder by folder. Files are written one after the other: creating a file closes the one
// before it, so a transaction of any number of files holds one open at a time.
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
    // file that failed), then replaces the old files. A failure on the way puts back every old
    // file and throws CannotReplaceText or WriteErrorText. Nothing is left half done.
    void Commit();

    // Puts back what the transaction began; the destructor does this for an uncommitted one.
    void Abort();

    static std::string CannotCreateText(const std::string& path);
    static std::string WriteErrorText(const std::string& path);
    static std::string CannotReplaceText(const std::string& path);

private:
    struct TPendingFile {
        std::string path, tempPath;
        std::string backupPath;  // the old file's second name during Commit ("" when none)
        bool backupCopied = false;
        std::shared_ptr<TFileStream> stream;
        TTransactionJournal* journal = nullptr;  // of the file's folder
    };
    struct TFolderRun {
        std::string dir;
        std::unique_ptr<TTransactionJournal> journal;
    };

    // Runs one step (or not, as the hook says); false when it failed.
    bool Step(TCommitStep step, const std::string& path, const std::function<bool()>& action);
    TTransactionJournal& JournalFor(const std::string& path);
    void CloseLast();
    void KeepOldFiles();
    void NoteRenaming();
    void FlushToDisk();
    void MoveNewFilesIn();
    void FlushFolders();
    void MarkCommitted();
    void RemoveBackups();
    void EndRuns();

    std::string fRun = NewRunId();
    std::vector<TFolderRun> fFolders;
    std::vector<TPendingFile> fFiles;
    bool fCommitted = false;
};

// A file made complete in memory, to be written where path says.
struct TFileContents {
    std::string path;
    TBytes bytes;
};

// Writes the files in their order through one transaction: all of them, or none and a throw.
void WriteAllOrNothing(const std::vector<TFileContents>& files);

}  // namespace tavok
