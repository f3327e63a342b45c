// A command-line import says in its log which dictionary the game files are written with: the
// game folder's, or the identity dictionary (no compression) when the folder holds none.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "editor/program_run.h"
#include "platform/file_system.h"
#include "support/sample_game.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

using testing::kSampleFolder;

namespace fs = std::filesystem;

// Gives the log's lines that begin with "Dictionary:", in file order. The tests compare the whole
// vector, so a second such line or a missing one fails them just as a wrong text does.
std::vector<std::string> DictionaryLines(const std::string& logPath) {
    std::ifstream in(logPath, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The file is opened in binary and getline removes only the "\n", so the "\r" of a CRLF
        // line end would stay and break the exact comparison.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A search from the right that starts at 0 can match only at the very beginning, so a line
        // with the word further in is not taken.
        if (line.rfind("Dictionary:", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// The members build on each other in declaration order: scratch gives the folder of game, and game
// the path of dictionary.
class CommandLineDictionary : public ::testing::Test {
protected:
    testing::TempDir scratch;
    std::string game = scratch.File("game");
    std::string dictionary = game + "/EGADICT.SMP";
    void SetUp() override { fs::create_directory(game); }
    void Import() {
        auto run = testing::RunProgram(scratch.Path(), {"-import", "gamedef=" + kSampleFolder + "/gfxsmp.def",
                                                        "bmpdir=" + kSampleFolder, "gamedir=" + game});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::vector<std::string> Logged() { return DictionaryLines(scratch.File("log.txt")); }
};

TEST_F(CommandLineDictionary, FolderWithoutDictionaryGetsTheIdentityOneAndTheLogSaysSo) {
    Import();
    EXPECT_EQ(Logged(), std::vector<std::string>{
                            "Dictionary: the game folder holds no \"" + dictionary +
                            "\", so the identity dictionary is written (no compression). To keep a game's "
                            "dictionary, copy its EGADICT file into the game folder first."});
    TDynamicMemoryStream identity;
    SaveHuffTree(TUrl(identity), CreateDummyHuffTree());
    EXPECT_EQ(ReadWholeFile(dictionary), identity.ToBytes());
}

TEST_F(CommandLineDictionary, GameDictionaryCopiedIntoTheFolderIsKept) {
    // The 1000 of 'A' outweighs the other 255 counts together, so Huffman coding gives it a much
    // shorter code than the rest. The tree thus differs from the identity one, and a replaced file
    // would show.
    std::vector<int64_t> counts(256, 1);
    counts['A'] = 1000;
    TDynamicMemoryStream built;
    SaveHuffTree(TUrl(built), BuildHuffTree(counts));
    {
        // The block closes the stream, so the bytes are on disk before the import starts.
        std::ofstream out(dictionary, std::ios::binary);
        const TBytes bytes = built.ToBytes();
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Import();
    EXPECT_EQ(Logged(), std::vector<std::string>{"Dictionary: the game folder's \"" + dictionary + "\" is kept."});
    EXPECT_EQ(ReadWholeFile(dictionary), built.ToBytes());
}

TEST_F(CommandLineDictionary, UnusableDictionaryIsReplacedByTheIdentityOneAndTheLogSaysSo) {
    // The file exists but holds only zero bytes, which is reported differently from a missing one.
    std::ofstream(dictionary, std::ios::binary) << std::string(1020, '\0');
    Import();
    EXPECT_EQ(Logged(), std::vector<std::string>{
                            "Dictionary: \"" + dictionary +
                            "\" is not a usable dictionary, so the identity dictionary is written (no "
                            "compression). To keep a game's dictionary, copy its EGADICT file into the game "
                            "folder first."});
}

}  // namespace
}  // namespace tavok
