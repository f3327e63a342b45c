// The command-line import keeps the chunk numbers of its definition and writes nothing for a
// definition or sprite file it refuses; its notice says when the log could not be written.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "editor/program_run.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::TempDir;

const std::string kSample = std::string(TAVOK_SOURCE_DIR) + "/resources/sample";
const char kHeading[] = "An exception occurred while handling Drovak command-line parameters.";

std::string ReadText(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The text with each line whose first word is a key replaced by that key's line.
std::string WithLines(const std::string& text, const std::vector<std::pair<std::string, std::string>>& changes) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::string keyword;
        std::istringstream(line) >> keyword;
        for (const auto& [key, value] : changes)
            if (keyword == key) line = value;
        out += line + "\n";
    }
    return out;
}

class CommandLineDefinition : public ::testing::Test {
protected:
    TempDir scratch;
    std::string game = scratch.File("game"), bitmaps = scratch.File("bitmaps"), folder = scratch.File("folder");
    std::string definition = scratch.File("gfxsmp.def");

    void SetUp() override {
        fs::create_directory(game);
        fs::create_directory(bitmaps);
        fs::copy(kSample, folder);
    }
    testing::ProgramRun Import(const std::string& text) {
        std::ofstream(definition, std::ios::binary) << text;
        return RunProgram(scratch.Path(), {"-import", "gamedef=" + definition, "bmpdir=" + folder, "gamedir=" + game});
    }
    testing::ProgramRun Export() {
        return RunProgram(scratch.Path(), {"-export", "gamedef=" + definition, "bmpdir=" + bitmaps, "gamedir=" + game});
    }
};

// The sample with two unused chunks before its masked picture, as a game may have them: the
// masked picture and all after it are written where the definition says, and the archive
// exports back into the sample's files.
TEST_F(CommandLineDefinition, UnusedChunksOfTheDefinitionAreKeptAndTheArchiveExportsBack) {
    const std::string text = WithLines(ReadText(kSample + "/gfxsmp.def"),
                                       {{"CHUNKS", "CHUNKS 72"},          {"PICM", "PICM 1 8 1"},
                                        {"SPRITES", "SPRITES 2 9 2"},     {"TILE8", "TILE8 4 11"},
                                        {"TILE8M", "TILE8M 2 12"},        {"TILE16", "TILE16 36 13"},
                                        {"TILE16M", "TILE16M 18 49"},     {"MISC", "MISC 67 SAMPLEMISC"},
                                        {"TERMINATOR", "TERMINATOR 68 SAMPLE"}, {"B800TEXT", "B800TEXT 69 SAMPLESCREEN"},
                                        {"TEXT", "TEXT 70 SAMPLETEXT"},   {"DEMO", "DEMO 71 0"}});
    auto imported = Import(text);
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string head = ReadText(game + "/EGAHEAD.SMP");
    ASSERT_EQ(head.size(), 73u * 3);
    for (int chunk = 0; chunk < 72; ++chunk)
        EXPECT_EQ(head.substr(3 * chunk, 3) == "\xFF\xFF\xFF", chunk == 6 || chunk == 7) << chunk;

    auto exported = Export();
    ASSERT_EQ(exported.status, 0) << exported.err;
    for (const auto& entry : fs::directory_iterator(kSample)) {
        const std::string name = entry.path().filename().string();
        if (name == "gfxsmp.def") continue;
        EXPECT_EQ(ReadText(bitmaps + "/" + name), ReadText(entry.path().string())) << name;
    }
}

// A definition the import cannot write as it says, or whose archive the export would refuse, and
// a sprite file that leaves a sprite's values unknown or gives them twice: refused, nothing written.
TEST_F(CommandLineDefinition, RefusedDefinitionsAndSpriteFilesWriteNothing) {
    const std::string sample = ReadText(kSample + "/gfxsmp.def");
    const std::string sprites = ReadText(kSample + "/SMP_sprites.txt");
    const std::string spriteFile = folder + "/SMP_sprites.txt";
    const std::string sprite0 = sprites.substr(0, sprites.find('\n') + 1), sprite1 = sprites.substr(sprite0.size());
    const struct {
        std::string definition, spriteText, message;
    } cases[] = {
        {WithLines(sample, {{"PICM", "PICM 1 5 1"}}), sprites,
         "Error in definition file: PICM start 5 lies inside the chunks of the kinds before it; the first free chunk "
         "is 6"},
        {WithLines(sample, {{"CHUNKS", "CHUNKS 71"}}) + "DEMO 70 0\n", sprites,
         "Two externs would be written to the same file: DEMO0.SMP and DEMO0.SMP"},
        {WithLines(sample, {{"GRSTARTS", ""}}), sprites,
         "unsupported GRSTARTS value: 0 (the definition has no GRSTARTS statement; it must give 3 or 4)"},
        {sample, "", "\"" + spriteFile + "\" has no entry for sprite 0 and 1 other sprite; every sprite needs exactly one"},
        {sample, sprite0, "\"" + spriteFile + "\" has no entry for sprite 1; every sprite needs exactly one"},
        {sample, sprite0 + sprite1 + sprite0,
         "Line 3 of \"" + spriteFile +
             "\": a second entry for sprite 0 (its first is on line 1); every sprite has exactly one"},
    };
    for (const auto& c : cases) {
        std::ofstream(spriteFile, std::ios::binary) << c.spriteText;
        auto run = Import(c.definition);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, std::string(kHeading) + "\n\n" + c.message + "\n");
        EXPECT_TRUE(fs::is_empty(game)) << c.message;
    }
}

// A log.txt that cannot be created (a folder of that name) loses the log, not the conversion.
TEST_F(CommandLineDefinition, ALogThatCannotBeWrittenIsNamedInTheNotice) {
    fs::create_directory(scratch.File("log.txt"));
    auto imported = Import(ReadText(kSample + "/gfxsmp.def"));
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Import finished.\n\nThe log file \"log.txt\" could not be written; the log of this run is missing or "
              "incomplete.\n");
    EXPECT_TRUE(fs::exists(game + "/EGAGRAPH.SMP"));
}

}  // namespace
}  // namespace tavok
