#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/durable_files.h"

namespace tavok {

// A file transaction keeps its files beside their targets under names of one pattern, each
// carrying the id of the run that made it (12 hexadecimal digits). For the target dir/NAME:
//   dir/NAME.tavok-<run>.new   the new file, until it is renamed over NAME;
//   dir/NAME.tavok-<run>.old   a second name of the old file NAME, until the commit has ended;
//   dir/.tavok-<run>.journal   the run's journal in dir, held locked while the run lives.
// The journal is a log, one fact a line, appended as the commit goes on:
//   "tavok file transaction"   the run began;
//   "keeps <id> NAME"          the old NAME has its second name, the file with FileId <id>;
//   "creates <id> NAME"        NAME is new, and its new file is the file with FileId <id>;
//   "renaming"                 every new file is on the disk, the renames begin;
//   "committed"                every rename is on the disk: the export is done.
// The ids tell a run's own files from files that merely carry such a name (copied in with a
// game folder, say), which are left alone.
std::string NewRunId();
std::string TempName(const std::string& path, const std::string& run);
std::string BackupName(const std::string& path, const std::string& run);
std::string JournalName(const std::string& dir, const std::string& run);

// What a run's journal says.
struct TJournalRecord {
    std::map<std::string, uint64_t> kept, created;  // by target name
    bool renaming = false, committed = false;
};

// The journal of a running transaction in one folder.
class TTransactionJournal {
public:
    // Creates the journal file; null when it cannot be created.
    static std::unique_ptr<TTransactionJournal> Begin(const std::string& dir, const std::string& run);
    bool NoteKept(const std::string& name, uint64_t id);
    bool NoteRenaming(const std::map<std::string, uint64_t>& created);
    // Flushed to the disk at once: the point from which the new files stand.
    bool NoteCommitted();

    const std::string& Path() const { return fFile->Path(); }
    const TJournalRecord& Record() const { return fRecord; }

private:
    explicit TTransactionJournal(std::unique_ptr<TLockedFile> file) : fFile(std::move(file)) {}
    std::unique_ptr<TLockedFile> fFile;
    TJournalRecord fRecord;
};

struct TRunEnd {
    int restored = 0, removed = 0;
    std::string failed;  // an old file that could not be put back under its name ("" when none)
};

// Ends what the run left in dir: before "committed", the folder goes back to its state before
// the run (each old file under its name, the names the run made new removed); from
// "committed" on, the run's backups go. Its temporary files go either way, and an old file
// whose name is no longer there is put back either way. Without a journal (hasJournal false)
// only second names of a file still under its own name are removed, and missing names put back.
TRunEnd EndRun(const std::string& dir, const std::string& run, const TJournalRecord& record, bool hasJournal);

// Ends every run that left files in dir and no longer lives (its journal is not held), as
// EndRun does, removes its journal and logs one line naming the folder and how many old files
// it put back. Throws Message when an old file cannot be put back.
void RecoverInterruptedRuns(const std::string& dir);

std::string CannotRestoreText(const std::string& path);

}  // namespace tavok
