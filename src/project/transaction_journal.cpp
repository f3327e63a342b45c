#include "project/transaction_journal.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "core/log.h"
#include "platform/file_system.h"
#include "platform/message.h"

namespace tavok {

namespace {

const char kRunTag[] = ".tavok-";
constexpr size_t kRunIdLength = 12;
const char kJournalHead[] = "tavok file transaction";
// A journal lists a few lines per file; anything larger is none of ours.
constexpr int64_t kMaxJournalSize = 16 << 20;

enum class TLeftoverKind { Temp, Backup, Journal };

struct TLeftover {
    std::string target, run;  // target: the name in the folder the file stands for
    TLeftoverKind kind;
};

std::string RunSuffix(const std::string& run, const char* kind) { return kRunTag + run + kind; }

bool IsRunId(const std::string& text) {
    return text.size() == kRunIdLength &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) && !std::isupper(c); });
}

// "NAME.tavok-<run>.new", "NAME.tavok-<run>.old" or ".tavok-<run>.journal".
std::optional<TLeftover> ParseLeftoverName(const std::string& name) {
    static const std::pair<const char*, TLeftoverKind> kinds[] = {
        {".new", TLeftoverKind::Temp}, {".old", TLeftoverKind::Backup}, {".journal", TLeftoverKind::Journal}};
    const size_t tagLength = sizeof(kRunTag) - 1;
    for (const auto& [ending, kind] : kinds) {
        const std::string end = ending;
        if (name.size() < tagLength + kRunIdLength + end.size() || !name.ends_with(end)) continue;
        const size_t runAt = name.size() - end.size() - kRunIdLength, tagAt = runAt - tagLength;
        std::string run = name.substr(runAt, kRunIdLength), target = name.substr(0, tagAt);
        if (name.compare(tagAt, tagLength, kRunTag) != 0 || !IsRunId(run)) return std::nullopt;
        if (target.empty() != (kind == TLeftoverKind::Journal)) return std::nullopt;
        return TLeftover{target, run, kind};
    }
    return std::nullopt;
}

std::vector<TLeftover> FindLeftovers(const std::string& dir) {
    std::vector<TLeftover> found;
    for (const std::string& name : FolderNames(dir)) {
        if (auto leftover = ParseLeftoverName(name)) found.push_back(*leftover);
    }
    return found;
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// "<id> NAME" after a keyword.
bool ParseIdAndName(const std::string& rest, std::map<std::string, uint64_t>& into) {
    size_t space = rest.find(' ');
    if (space == 0 || space == std::string::npos || space > 19) return false;
    std::string digits = rest.substr(0, space), name = rest.substr(space + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    if (!IsPlainName(name)) return false;
    into[name] = std::stoull(digits);
    return true;
}

TJournalRecord ParseJournal(const std::string& path) {
    TJournalRecord record;
    auto bytes = ReadWholeFile(path, kMaxJournalSize);
    if (!bytes) return record;
    std::istringstream lines(std::string(bytes->begin(), bytes->end()));
    std::map<std::string, uint64_t> created;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("keeps ")) ParseIdAndName(line.substr(6), record.kept);
        else if (line.starts_with("creates ")) ParseIdAndName(line.substr(8), created);
        else if (line == "renaming") record.renaming = true;
        else if (line == "committed") record.committed = true;
    }
    // The names made new count once the list of them is complete, which "renaming" closes.
    if (record.renaming) record.created = std::move(created);
    return record;
}

// Ends the files of one run in its folder, counting what it puts back and what it removes.
struct TRunEnder {
    const std::string& dir;
    const std::string& run;
    const TJournalRecord& record;
    bool hasJournal;
    TRunEnd end;

    void Restore(const std::string& backup, const std::string& target) {
        if (ReplaceFile(backup, target)) {
            ++end.restored;
        } else if (end.failed.empty()) {
            end.failed = target;
        }
    }
    void Remove(const std::string& path) {
        if (RemoveFile(path)) ++end.removed;
    }

    // The old file goes back under its name, or its second name goes when the name holds a
    // file as it should; a file the run cannot tell for its own stays.
    void EndBackup(const std::string& name) {
        const std::string target = JoinPath(dir, name), backup = BackupName(target, run);
        const uint64_t backupId = FileId(backup);
        auto kept = record.kept.find(name);
        const bool ours = kept != record.kept.end() && kept->second == backupId;
        if (!PathExists(target)) {
            Restore(backup, target);
        } else if (FileId(target) == backupId) {
            Remove(backup);
        } else if (ours) {
            // Committed, or not renamed over yet: the name holds a file as it should.
            const bool nameStands = record.committed || PathExists(TempName(target, run));
            nameStands ? Remove(backup) : Restore(backup, target);
        } else if (hasJournal && !record.renaming) {
            Remove(backup);  // a copy the run had not noted yet: the old file is still in place
        }
    }
    // A name the run made new and already renamed in goes, if it still holds that new file.
    void EndCreated() {
        if (record.committed) return;
        for (const auto& [name, id] : record.created) {
            const std::string target = JoinPath(dir, name);
            if (!PathExists(TempName(target, run)) && FileId(target) == id) Remove(target);
        }
    }
};

}  // namespace

// Drawn afresh each time, so that a forked process does not repeat its parent's ids.
std::string NewRunId() {
    static const char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string id;
    uint64_t bits = uint64_t(device()) << 32 | device();
    for (size_t i = 0; i < kRunIdLength; ++i, bits >>= 4) id += digits[bits & 15];
    return id;
}

std::string TempName(const std::string& path, const std::string& run) { return path + RunSuffix(run, ".new"); }

std::string BackupName(const std::string& path, const std::string& run) { return path + RunSuffix(run, ".old"); }

std::string JournalName(const std::string& dir, const std::string& run) { return JoinPath(dir, RunSuffix(run, ".journal")); }

std::string CannotRestoreText(const std::string& path) {
    return "Cannot put back \"" + path + "\" from the copy an interrupted export kept of it";
}

std::unique_ptr<TTransactionJournal> TTransactionJournal::Begin(const std::string& dir, const std::string& run) {
    auto file = TLockedFile::Create(JournalName(dir, run));
    if (!file || !file->Append(std::string(kJournalHead) + "\n")) return nullptr;
    return std::unique_ptr<TTransactionJournal>(new TTransactionJournal(std::move(file)));
}

bool TTransactionJournal::NoteKept(const std::string& name, uint64_t id) {
    fRecord.kept[name] = id;
    return fFile->Append("keeps " + std::to_string(id) + " " + name + "\n");
}

bool TTransactionJournal::NoteRenaming(const std::map<std::string, uint64_t>& created) {
    std::string lines;
    for (const auto& [name, id] : created) lines += "creates " + std::to_string(id) + " " + name + "\n";
    fRecord.created = created;
    fRecord.renaming = true;
    return fFile->Append(lines + "renaming\n");
}

bool TTransactionJournal::NoteCommitted() {
    // Noted only once it is on the disk: a failure on the way still puts the old files back.
    fRecord.committed = fFile->Append("committed\n") && fFile->Flush();
    return fRecord.committed;
}

TRunEnd EndRun(const std::string& dir, const std::string& run, const TJournalRecord& record, bool hasJournal) {
    TRunEnder ender{dir, run, record, hasJournal, {}};
    // Whether a new file is still under its temporary name tells how far the renames got, so
    // the temporary files go last.
    ender.EndCreated();
    const std::vector<TLeftover> leftovers = FindLeftovers(dir);
    for (const TLeftover& leftover : leftovers) {
        if (leftover.run == run && leftover.kind == TLeftoverKind::Backup) ender.EndBackup(leftover.target);
    }
    for (const TLeftover& leftover : leftovers) {
        if (leftover.run == run && leftover.kind == TLeftoverKind::Temp && hasJournal)
            ender.Remove(TempName(JoinPath(dir, leftover.target), run));
    }
    if (ender.end.restored + ender.end.removed > 0) FlushFolderToDisk(dir);
    return ender.end;
}

void RecoverInterruptedRuns(const std::string& dir) {
    std::map<std::string, bool> runs;  // run id -> has a journal
    for (const TLeftover& leftover : FindLeftovers(dir)) runs[leftover.run] |= leftover.kind == TLeftoverKind::Journal;
    TRunEnd total;
    bool ended = false;
    for (const auto& [run, hasJournal] : runs) {
        const std::string journal = JournalName(dir, run);
        if (hasJournal && IsLockedFileHeld(journal)) continue;
        TRunEnd end = EndRun(dir, run, hasJournal ? ParseJournal(journal) : TJournalRecord(), hasJournal);
        if (!end.failed.empty()) throw Message(CannotRestoreText(end.failed));
        if (hasJournal && RemoveFile(journal)) ++end.removed;
        total.restored += end.restored;
        total.removed += end.removed;
        ended = ended || end.restored + end.removed > 0;
    }
    if (ended)
        LogLine("Cleaned up after an interrupted export in \"" + dir + "\": restored " + std::to_string(total.restored) +
                " old files, removed " + std::to_string(total.removed) + " leftover files");
}

}  // namespace tavok
