// Commits that are stopped, fail or are killed at each of their steps: every target name keeps
// its old or its new file throughout, and the next transaction in the folder puts the folder
// back as it was before the commit (or, once the commit was noted, as the commit left it).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/message.h"
#include "platform/stop_signals.h"
#include "project/file_transaction.h"
#include "project/grabbed_graphics.h"
#include "support/commit_steps.h"
#include "support/folder_contents.h"
#include "support/temp_dir.h"
#include "entries_log.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::FolderContents;
using testing::TCommitStepScope;
using testing::TempDir;
using TFiles = std::map<std::string, std::string>;

// Three old files, of which the commit replaces all, and one name it makes new.
const TFiles kOld = {{"A", "old a"}, {"B", std::string(5000, 'b')}, {"C", "old c"}};
const TFiles kNew = {{"A", "new a"}, {"B", "new b"}, {"C", std::string(7000, 'c')}, {"D", "new d"}};

void WriteFiles(const std::string& dir, const TFiles& files) {
    for (const auto& [name, bytes] : files) std::ofstream(JoinPath(dir, name), std::ios::binary) << bytes;
}

void CommitFiles(const std::string& dir, const TFiles& files) {
    TFileTransaction transaction;
    for (const auto& [name, bytes] : files) transaction.Create(JoinPath(dir, name)).WriteString(bytes);
    transaction.Commit();
}

// What the next transaction in the folder does before it writes anything.
void RunNextTransaction(const std::string& dir) {
    TFileTransaction next;
    next.Create(JoinPath(dir, "next"));
}

// Each name holds its whole old or whole new file; a new name may still be missing.
void ExpectEveryNameWhole(const TFiles& found, const TFiles& oldFiles, const TFiles& newFiles, const std::string& when) {
    for (const auto& [name, bytes] : newFiles) {
        auto it = found.find(name);
        auto old = oldFiles.find(name);
        if (old == oldFiles.end()) {
            if (it != found.end()) {
                EXPECT_EQ(it->second, bytes) << name << when;
            }
            continue;
        }
        ASSERT_NE(it, found.end()) << name << " missing " << when;
        EXPECT_TRUE(it->second == old->second || it->second == bytes) << name << " torn " << when;
    }
}

// The steps a commit of kNew over kOld goes through, in their order.
std::vector<TCommitStep> StepsOfTheCommit(TStepOutcome linking) {
    TempDir dir;
    WriteFiles(dir.Path(), kOld);
    std::vector<TCommitStep> steps;
    TCommitStepScope scope([&](TCommitStep step, const std::string&) {
        steps.push_back(step);
        return step == TCommitStep::LinkOldFile ? linking : TStepOutcome::Run;
    });
    CommitFiles(dir.Path(), kNew);
    return steps;
}

// The step that notes the commit: the last journal entry.
size_t CommitPoint(const std::vector<TCommitStep>& steps) {
    size_t at = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == TCommitStep::WriteJournal) at = i;
    }
    return at;
}

// Runs the commit of kNew in a child process. Before step n the hook calls atStep (which may
// end the child as a kill would); link failures use the copy. Gives the child's exit status.
int CommitInChild(const std::string& dir, size_t n, TStepOutcome linking, const std::function<void()>& atStep) {
    pid_t child = fork();
    if (child == 0) {
        size_t count = 0;
        SetCommitStepHook([&](TCommitStep step, const std::string&) {
            if (count++ == n) atStep();
            return step == TCommitStep::LinkOldFile ? linking : TStepOutcome::Run;
        });
        try {
            CommitFiles(dir, kNew);
        } catch (const Message& message) {
            _exit(std::string(message.what()) == StoppedText(SIGTERM) ? 1 : 3);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The parameter: whether links fail, so that the old files are kept by copies.
class InterruptedCommit : public ::testing::TestWithParam<bool> {
protected:
    static TStepOutcome Linking() { return GetParam() ? TStepOutcome::Fail : TStepOutcome::Run; }
};

INSTANTIATE_TEST_SUITE_P(OldFilesKeptBy, InterruptedCommit, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Copies" : "Links"; });

TEST_P(InterruptedCommit, KilledAfterAnyStepTheNextRunPutsTheFolderBack) {
    const auto steps = StepsOfTheCommit(Linking());
    const size_t commitPoint = CommitPoint(steps);
    ASSERT_GT(commitPoint, 0u);
    for (size_t n = 0; n <= steps.size(); ++n) {
        TempDir dir;
        WriteFiles(dir.Path(), kOld);
        ASSERT_EQ(CommitInChild(dir.Path(), n, Linking(), [] { _exit(0); }), 0);
        const std::string when = " when killed before step " + std::to_string(n);
        ExpectEveryNameWhole(FolderContents(dir.Path()), kOld, kNew, when);

        RunNextTransaction(dir.Path());
        EXPECT_EQ(FolderContents(dir.Path()), n <= commitPoint ? kOld : kNew) << when;
        int renamed = int(std::count(steps.begin(), steps.begin() + std::min(n, steps.size()), TCommitStep::Rename));
        std::string line = "Cleaned up after an interrupted export in \"" + dir.Path() + "\": restored " +
                           std::to_string(n <= commitPoint ? std::min(renamed, 3) : 0) + " old files, removed ";
        if (n > 0 && n < steps.size()) {
            EXPECT_EQ(testing::LogSince(line).substr(0, line.size()), line) << when;
        }
    }
}

TEST_P(InterruptedCommit, StopSignalBeforeTheCommitPointPutsBackEveryOldFile) {
    const auto steps = StepsOfTheCommit(Linking());
    const size_t commitPoint = CommitPoint(steps);
    for (size_t n = 0; n < steps.size(); ++n) {
        TempDir dir;
        WriteFiles(dir.Path(), kOld);
        int status = CommitInChild(dir.Path(), n, Linking(), [] {
            CatchStopSignals();
            raise(SIGTERM);
        });
        const std::string when = " when stopped at step " + std::to_string(n);
        EXPECT_EQ(status, n < commitPoint ? 1 : 0) << when;
        EXPECT_EQ(FolderContents(dir.Path()), n < commitPoint ? kOld : kNew) << when;
    }
}

// A step that fails (a rename refused, a full disk at a flush, a journal that cannot be
// written) puts back every old file unchanged, also the ones already replaced.
TEST_P(InterruptedCommit, FailedStepPutsBackEveryOldFile) {
    const auto steps = StepsOfTheCommit(Linking());
    const size_t commitPoint = CommitPoint(steps);
    for (size_t n = 0; n <= commitPoint; ++n) {
        if (steps[n] == TCommitStep::LinkOldFile) continue;  // a refused link is done by a copy
        TempDir dir;
        WriteFiles(dir.Path(), kOld);
        size_t count = 0;
        TCommitStepScope scope([&](TCommitStep step, const std::string&) {
            if (count++ == n) return TStepOutcome::Fail;
            return step == TCommitStep::LinkOldFile ? Linking() : TStepOutcome::Run;
        });
        const std::string when = " when step " + std::to_string(n) + " failed";
        EXPECT_THROW(CommitFiles(dir.Path(), kNew), Message) << when;
        EXPECT_EQ(FolderContents(dir.Path()), kOld) << when;
    }
}

// One letter a step, for an order that reads at a glance.
char StepLetter(TCommitStep step) {
    switch (step) {
    case TCommitStep::CreateFile: return 'C';
    case TCommitStep::LinkOldFile: return 'L';
    case TCommitStep::CopyOldFile: return 'K';
    case TCommitStep::WriteJournal: return 'J';
    case TCommitStep::StartFlush: return 'S';
    case TCommitStep::FlushFile: return 'F';
    case TCommitStep::FlushFolder: return 'D';
    case TCommitStep::Rename: return 'R';
    case TCommitStep::RemoveBackups: return 'B';
    }
    return '?';
}

// The order that a power cut cannot break: every new file (and the journal) is flushed, then
// the folder, before the first rename; the folder is flushed again after the last rename and
// before the commit is noted; only then do the backups go.
TEST(InterruptedCommitOrder, FilesAreFlushedBeforeTheRenamesAndTheFolderAfterThem) {
    TempDir dir;
    WriteFiles(dir.Path(), kOld);
    std::string order;
    std::vector<std::string> flushed;
    TCommitStepScope scope([&](TCommitStep step, const std::string& path) {
        order += StepLetter(step);
        if (step == TCommitStep::FlushFile) flushed.push_back(StripDir(path));
        return TStepOutcome::Run;
    });
    CommitFiles(dir.Path(), kNew);
    // journal and 4 new files; each old file linked and noted; the list of new names noted
    EXPECT_EQ(order, "CCCCC" "LJLJLJ" "J" "SSSSS" "FFFFF" "D" "RRRR" "D" "J" "B");
    ASSERT_EQ(flushed.size(), 5u);
    const char* const names[] = {"A.tavok-", "B.tavok-", "C.tavok-", "D.tavok-", ".tavok-"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(flushed[i].starts_with(names[i]) && flushed[i].ends_with(i < 4 ? ".new" : ".journal")) << flushed[i];
    }
}

TEST(InterruptedCommitRename, RenameFailingMidwayPutsBackTheFilesAlreadyReplaced) {
    TempDir dir;
    WriteFiles(dir.Path(), kOld);
    int renames = 0;
    TCommitStepScope scope([&](TCommitStep step, const std::string&) {
        return step == TCommitStep::Rename && ++renames == 3 ? TStepOutcome::Fail : TStepOutcome::Run;
    });
    EXPECT_EQ(testing::ThrownMessage([&] { CommitFiles(dir.Path(), kNew); }),
              TFileTransaction::CannotReplaceText(dir.File("C")));
    EXPECT_EQ(FolderContents(dir.Path()), kOld);
}

// The user removed a file after the kill: its old file comes back instead of being deleted.
TEST(InterruptedCommitLeftovers, OldFileWhoseNameIsGoneIsPutBack) {
    const auto steps = StepsOfTheCommit(TStepOutcome::Run);
    const size_t firstRename = std::find(steps.begin(), steps.end(), TCommitStep::Rename) - steps.begin();
    for (size_t n : {firstRename, CommitPoint(steps) + 1}) {
        TempDir dir;
        WriteFiles(dir.Path(), kOld);
        ASSERT_EQ(CommitInChild(dir.Path(), n, TStepOutcome::Run, [] { _exit(0); }), 0);
        std::filesystem::remove(dir.File("B"));
        RunNextTransaction(dir.Path());
        auto found = FolderContents(dir.Path());
        EXPECT_EQ(found["B"], kOld.at("B")) << n;
        EXPECT_EQ(found.size(), n == firstRename ? 3u : 4u) << n;
    }
}

// An old file that cannot go back under its name (a folder took the name) stops the next
// transaction before it writes anything; it stays under its second name with the journal, for
// a later run, while the other old files are back.
TEST(InterruptedCommitLeftovers, OldFileThatCannotBePutBackStopsTheNextRun) {
    const auto steps = StepsOfTheCommit(TStepOutcome::Run);
    const size_t afterFirstRename = std::find(steps.begin(), steps.end(), TCommitStep::Rename) - steps.begin() + 1;
    TempDir dir;
    WriteFiles(dir.Path(), kOld);
    ASSERT_EQ(CommitInChild(dir.Path(), afterFirstRename, TStepOutcome::Run, [] { _exit(0); }), 0);
    std::filesystem::remove(dir.File("A"));
    std::filesystem::create_directories(dir.File("A/inside"));
    const TFiles before = FolderContents(dir.Path());
    EXPECT_EQ(testing::ThrownMessage([&] { RunNextTransaction(dir.Path()); }), CannotRestoreText(dir.File("A")));
    TFiles expected = kOld;
    expected["A"] = "<dir>";
    for (const auto& [name, bytes] : before) {
        if (name.starts_with("A.tavok-") || name.starts_with(".tavok-")) expected[name] = bytes;
    }
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

// Files that merely carry the names of a transaction's leftovers, as a game folder from
// elsewhere may hold: a journal naming another file as made new, a backup without a journal.
TEST(InterruptedCommitLeftovers, ForeignFilesOfTheNamePatternAreLeftAlone) {
    TempDir dir;
    WriteFiles(dir.Path(), kOld);
    const TFiles foreign = {{".tavok-0123456789ab.journal", "tavok file transaction\ncreates 1 A\nrenaming\n"},
                            {"B.tavok-ba9876543210.old", "not the old b"},
                            {"C.tavok-0123456789ab.old", "not the old c"}};
    WriteFiles(dir.Path(), foreign);
    RunNextTransaction(dir.Path());
    TFiles expected = kOld;
    expected.insert(std::next(foreign.begin()), foreign.end());  // only the journal goes
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

// What a killed run left is put back, while a transaction still running in the folder is not
// taken for a killed one.
TEST(InterruptedCommitLeftovers, LiveTransactionInTheFolderIsLeftToFinish) {
    TempDir dir;
    WriteFiles(dir.Path(), kOld);
    const auto steps = StepsOfTheCommit(TStepOutcome::Run);
    ASSERT_EQ(CommitInChild(dir.Path(), CommitPoint(steps), TStepOutcome::Run, [] { _exit(0); }), 0);
    TFileTransaction running;
    running.Create(dir.File("E")).WriteString("e");
    RunNextTransaction(dir.Path());
    running.Commit();
    TFiles expected = kOld;
    expected["E"] = "e";
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

// ---- Killed at random moments ----

constexpr int kFolderFiles = 539;

// A bitmap folder of 539 files (538 pictures and the sprite file) in the given colour.
TGrabbedGraphics LargeDocument(uint8_t colour) {
    TGrabbedGraphics doc;
    for (int i = 0; i < kFolderFiles - 1; ++i) doc.Pics.push_back(CreateBitmap(16, 8 + i % 8, nullptr, colour));
    return doc;
}

void CopyFolder(const std::string& from, const std::string& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(entry.path(), JoinPath(to, entry.path().filename().string()));
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Exports doc into dir in a child process and kills it after the given seconds (never, when
// negative); gives how long the child ran.
double ExportInChild(TGrabbedGraphics& doc, const std::string& dir, double killAfter) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        try {
            doc.DrovakExport(dir, "BIG");
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    if (killAfter >= 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(killAfter));
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return Seconds(std::chrono::steady_clock::now() - start);
}

TEST(InterruptedCommitKill, LargeExportKilledAtRandomMomentsNeverLosesAName) {
    TGrabbedGraphics oldDoc = LargeDocument(1), newDoc = LargeDocument(2);
    TempDir oldDir, newDir;
    oldDoc.DrovakExport(oldDir.Path(), "BIG");
    CopyFolder(oldDir.Path(), newDir.Path());
    const double runTime = ExportInChild(newDoc, newDir.Path(), -1);  // over old files, as the killed ones
    const TFiles oldFiles = FolderContents(oldDir.Path()), newFiles = FolderContents(newDir.Path());
    ASSERT_EQ(newFiles.size(), size_t(kFolderFiles));
    ASSERT_NE(oldFiles, newFiles);

    // Every other kill falls in the second half of the run, where the commit is.
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> anyMoment(0, runTime), lateMoment(runTime / 2, runTime);
    int rolledBack = 0, committed = 0;
    for (int run = 0; run < 16; ++run) {
        TempDir dir;
        CopyFolder(oldDir.Path(), dir.Path());
        const double killedAt = run % 2 ? lateMoment(random) : anyMoment(random);
        ExportInChild(newDoc, dir.Path(), killedAt);
        const std::string when = " when killed after " + std::to_string(killedAt) + " s";
        ExpectEveryNameWhole(FolderContents(dir.Path()), oldFiles, newFiles, when);

        RunNextTransaction(dir.Path());
        const TFiles after = FolderContents(dir.Path());
        EXPECT_TRUE(after == oldFiles || after == newFiles)
            << "against the old files: " << testing::FolderDifference(after, oldFiles)
            << "\nagainst the new files: " << testing::FolderDifference(after, newFiles) << when;
        rolledBack += after == oldFiles;
        committed += after == newFiles;
    }
    std::printf("killed exports of %d files (%.0f ms each): %d put back, %d committed\n", kFolderFiles,
                runTime * 1000, rolledBack, committed);
}

}  // namespace
}  // namespace tavok
