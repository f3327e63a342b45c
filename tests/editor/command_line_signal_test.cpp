// A command-line export stopped by a signal or by the file-size limit: the bitmap folder holds
// its old files exactly, or the export finished; nothing is left beside them.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/program_run.h"
#include "platform/file_system.h"
#include "support/folder_contents.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::FolderContents;
using testing::FolderDifference;
using testing::FileText;
using testing::kCommandLineHeading;
using TFiles = std::map<std::string, std::string>;

// The program exporting Keen Dreams into a bitmap folder, in a process of its own.
class TExportRun {
public:
    // fileSizeLimit: the limit of the run's files in bytes, if any.
    TExportRun(const std::string& scratch, const std::string& bitmaps, std::optional<rlim_t> fileSizeLimit = std::nullopt)
        : fScratch(scratch), fStart(std::chrono::steady_clock::now()) {
        fArgs = {TAVOK_PROGRAM, "-export", "gamedef=" + JoinPath(scratch, "kdreams.def"), "bmpdir=" + bitmaps,
                 "gamedir=" + JoinPath(scratch, "game")};
        // No display: the run shows its notices on the console.
        for (char** var = environ; *var; ++var) {
            std::string entry = *var;
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")) fEnv.push_back(entry);
        }
        std::vector<char*> argv = Pointers(fArgs), envp = Pointers(fEnv);
        fPid = fork();
        if (fPid == 0) Exec(argv, envp, fileSizeLimit);
    }
    void Signal(int signal) { kill(fPid, signal); }
    // Waits for the end: the exit status, or -signal when a signal ended the program.
    int Wait() {
        int raw = 0;
        waitpid(fPid, &raw, 0);
        fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    }
    double Seconds() const { return fSeconds; }
    std::string Err() const { return FileText(JoinPath(fScratch, "err")); }

private:
    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }
    // Only calls a child of a threaded process may make before exec.
    [[noreturn]] void Exec(std::vector<char*>& argv, std::vector<char*>& envp, std::optional<rlim_t> fileSizeLimit) {
        if (chdir(fScratch.c_str()) != 0) _exit(100);
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it: the program must not die of it
        if (fileSizeLimit) {
            rlimit limit = {*fileSizeLimit, *fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(101);
    }

    std::string fScratch;
    std::vector<std::string> fArgs, fEnv;
    std::chrono::steady_clock::time_point fStart;
    pid_t fPid = -1;
    double fSeconds = 0;
};

// A game folder, its definition and the bitmap folder an earlier export left (other bytes
// under the names the export writes).
class CommandLineStopped : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string graph = testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        if (graph.empty()) GTEST_SKIP() << "test data keendreams/ not found in " << testing::TestDataDir() << "; skipping";
        std::ofstream(scratch.File("kdreams.def")) << testing::KeenDreamsDefinition(72, 36);
        fs::copy(ExtractDir(graph), scratch.File("game"));
        fs::create_directory(bitmaps);
        TExportRun first(scratch.Path(), bitmaps);
        ASSERT_EQ(first.Wait(), 0) << first.Err();
        newFiles = FolderContents(bitmaps);
        for (const auto& [name, bytes] : newFiles) oldFiles[name] = "earlier " + name;
        PutOldFilesBack();
        TExportRun overOldFiles(scratch.Path(), bitmaps);
        ASSERT_EQ(overOldFiles.Wait(), 0) << overOldFiles.Err();
        runTime = overOldFiles.Seconds();
    }
    void PutOldFilesBack() {
        fs::remove_all(bitmaps);
        fs::create_directory(bitmaps);
        for (const auto& [name, bytes] : oldFiles) std::ofstream(JoinPath(bitmaps, name), std::ios::binary) << bytes;
    }

    testing::TempDir scratch;
    std::string bitmaps = scratch.File("bitmaps");
    double runTime = 0;
    TFiles oldFiles, newFiles;
};

std::string SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// Stopped before its commit, a run puts back every old file and fails saying why; stopped
// later, it finishes; stopped before it reads its arguments, the signal ends it before it began.
TEST_F(CommandLineStopped, StopSignalPutsTheFolderBackOrTheExportFinishes) {
    // Every other signal comes in the second half of the run, where the commit is.
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> anyMoment(0, runTime), lateMoment(runTime / 2, runTime);
    std::map<int, int> outcomes;
    for (int run = 0; run < 12; ++run) {
        const int signal = std::vector<int>{SIGINT, SIGTERM, SIGHUP}[run % 3];
        PutOldFilesBack();
        TExportRun stopped(scratch.Path(), bitmaps);
        std::this_thread::sleep_for(std::chrono::duration<double>(run % 2 ? lateMoment(random) : anyMoment(random)));
        stopped.Signal(signal);
        const int status = stopped.Wait();
        ++outcomes[status];
        const TFiles found = FolderContents(bitmaps);
        const std::string what = SignalName(signal) + " after " + std::to_string(stopped.Seconds()) + " s";
        if (status == 0) {
            EXPECT_EQ(FolderDifference(found, newFiles), "") << what;
            continue;
        }
        EXPECT_EQ(FolderDifference(found, oldFiles), "") << what;
        if (status == 1) {
            const std::string message = "Stopped by " + SignalName(signal) + ": no file was replaced";
            EXPECT_EQ(stopped.Err(), std::string(kCommandLineHeading) + "\n\n" + message + "\n") << what;
        } else {
            EXPECT_EQ(status, -signal) << what;
        }
    }
    std::printf("stopped exports (%.0f ms each): %d put back, %d finished, %d ended before they began\n",
                runTime * 1000, outcomes[1], outcomes[0], outcomes[-SIGINT] + outcomes[-SIGTERM] + outcomes[-SIGHUP]);
}

// A write beyond the limit fails as on a full disk; the program does not die halfway.
TEST_F(CommandLineStopped, FileSizeLimitIsReportedAsAWriteError) {
    PutOldFilesBack();
    TExportRun limited(scratch.Path(), bitmaps, 4096);
    ASSERT_EQ(limited.Wait(), 1) << limited.Err();
    const std::string err = limited.Err(), start = std::string(kCommandLineHeading) + "\n\nError writing \"" + bitmaps + "/";
    EXPECT_EQ(err.substr(0, start.size()), start) << err;
    EXPECT_TRUE(err.ends_with("\" (disk full?)\n")) << err;
    EXPECT_EQ(FolderDifference(FolderContents(bitmaps), oldFiles), "");
}

}  // namespace
}  // namespace tavok
