// A command-line import opens and reads each file it takes once: the program runs under strace,
// and the open and read calls on the definition file and on every file of the bitmap folder
// are counted from the trace.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/program_run.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Opens and reads of one file.
using TCalls = std::pair<int, int>;
using TCallsPerFile = std::map<std::string, TCalls>;

const char kTracedCalls[] = "/^(creat|open|openat|openat2|read|readv|pread64|preadv|preadv2)$";

bool StraceRuns() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

bool IsOpen(const std::string& call) { return call == "creat" || call.compare(0, 4, "open") == 0; }

// The text between the first `open` and the next `close`; "" without them.
std::string Between(const std::string& text, char open, char close) {
    const size_t start = text.find(open);
    const size_t end = start == std::string::npos ? start : text.find(close, start + 1);
    return end == std::string::npos ? "" : text.substr(start + 1, end - start - 1);
}

// The path a traced call names: an open's first quoted argument, a read's file descriptor as
// strace -y writes it, "3</dir/name>".
std::string CalledPath(const std::string& call, const std::string& args) {
    return IsOpen(call) ? Between(args, '"', '"') : Between(args, '<', '>');
}

// The opens and reads of each of the given files in a trace of strace -f -y. A call that another
// thread interrupts is written as "name(args <unfinished ...>" and counted there.
TCallsPerFile CountCalls(const std::string& tracePath, const std::vector<std::string>& files) {
    TCallsPerFile calls;
    for (const auto& file : files) calls[file] = {0, 0};
    std::ifstream trace(tracePath);
    for (std::string line; std::getline(trace, line);) {
        const size_t start = line.find_first_not_of("0123456789 ");
        const size_t paren = line.find('(', start);
        if (start == std::string::npos || paren == std::string::npos) continue;
        const std::string call = line.substr(start, paren - start);
        auto counted = calls.find(CalledPath(call, line.substr(paren + 1)));
        if (counted == calls.end()) continue;
        (IsOpen(call) ? counted->second.first : counted->second.second) += 1;
    }
    return calls;
}

// Imports the folder with the definition under strace: the definition and each file of the
// folder take one open and one read.
void ExpectOneOpenAndReadPerFile(const TempDir& scratch, const std::string& definition, const std::string& folder) {
    const std::string game = scratch.File("imported"), trace = scratch.File("trace.txt");
    fs::create_directory(game);
    auto run = testing::RunProgram(
        scratch.Path(), {"-import", "gamedef=" + definition, "bmpdir=" + folder, "gamedir=" + game},
        // LeakSanitizer cannot run under ptrace: a sanitizer build is traced without it.
        {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-y", "-s", "0", "-e",
         std::string("trace=") + kTracedCalls, "-o", trace});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files{definition};
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    TCallsPerFile expected;
    for (const auto& file : files) expected[file] = {1, 1};
    EXPECT_EQ(CountCalls(trace, files), expected);
}

TEST(CommandLineFileReads, SampleFolderImportOpensAndReadsEachFileOnce) {
    if (!StraceRuns()) GTEST_SKIP() << "strace is not installed or cannot trace a program here; skipping";
    TempDir scratch;
    const std::string sample = fs::canonical(std::string(TAVOK_SOURCE_DIR) + "/resources/sample").string();
    ExpectOneOpenAndReadPerFile(scratch, sample + "/gfxsmp.def", sample);
}

// A real game's folder as the program's export writes it: a few hundred files of every kind.
TEST(CommandLineFileReads, KeenDreamsFolderImportOpensAndReadsEachFileOnce) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    if (!StraceRuns()) GTEST_SKIP() << "strace is not installed or cannot trace a program here; skipping";
    TempDir scratch;
    const std::string root = fs::canonical(scratch.Path()).string();
    const std::string definition = root + "/kdreams.def", bitmaps = root + "/bitmaps", game = root + "/game";
    std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
    fs::create_directory(bitmaps);
    fs::copy(ExtractDir(graph), game);
    auto exported = testing::RunProgram(scratch.Path(), {"-export", "gamedef=" + definition, "bmpdir=" + bitmaps,
                                                         "gamedir=" + game});
    ASSERT_EQ(exported.status, 0) << exported.err;
    ExpectOneOpenAndReadPerFile(scratch, definition, bitmaps);
}

}  // namespace
}  // namespace tavok
