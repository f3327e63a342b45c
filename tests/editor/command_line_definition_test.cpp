// The command-line import keeps the chunk numbers of its definition and writes nothing for a
// definition or sprite file it refuses; its notice says when the log could not be written. The
// export refuses what the import of its folder would refuse or lose, and a definition that
// leaves kinds out converts both ways without change.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "editor/program_run.h"
#include "platform/file_system.h"
#include "support/folder_contents.h"
#include "support/keen_dreams.h"
#include "support/sample_game.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::TempDir;
using testing::kCommandLineHeading;
using testing::kSampleFolder;
using testing::FileText;

const std::string kInside = " lies inside the chunks of the kinds before it; the first free chunk is ";

// The heading of what an archive holds beyond its definition, and the indent of the first line.
std::string HoldsMoreText(const std::string& graphPath) {
    return "\"" + graphPath + "\" holds more than the definition declares:\n  ";
}

// A change of the lines of a definition, and the message of the run it makes fail.
struct RefusedChange {
    std::vector<std::pair<std::string, std::string>> lines;
    std::string message;
};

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
        fs::copy(kSampleFolder, folder);
    }
    void Define(const std::string& text) { std::ofstream(definition, std::ios::binary) << text; }
    // "-import" or "-export" between the two folders, with the definition.
    testing::ProgramRun Run(const std::string& direction, const std::string& bmpdir, const std::string& gamedir) {
        return RunProgram(scratch.Path(),
                          {direction, "gamedef=" + definition, "bmpdir=" + bmpdir, "gamedir=" + gamedir});
    }
    testing::ProgramRun Import(const std::string& text) {
        Define(text);
        return Run("-import", folder, game);
    }
    testing::ProgramRun Export() { return Run("-export", bitmaps, game); }
    // The export from gamedir with each change of the definition text fails with its message
    // (after a notice of the layout detection, if any) and writes nothing.
    void ExpectExportsRefused(const std::string& text, const std::string& gamedir,
                              const std::vector<RefusedChange>& changes) {
        for (const RefusedChange& change : changes) {
            Define(WithLines(text, change.lines));
            auto run = Run("-export", bitmaps, gamedir);
            EXPECT_EQ(run.status, 1) << change.message;
            const size_t heading = std::min(run.err.find(kCommandLineHeading), run.err.size());
            EXPECT_EQ(run.err.substr(heading), std::string(kCommandLineHeading) + "\n\n" + change.message + "\n");
            EXPECT_TRUE(fs::is_empty(bitmaps)) << change.message;
        }
    }
};

// The sample with two unused chunks before its masked picture, as a game may have them: the
// masked picture and all after it are written where the definition says, and the archive
// exports back into the sample's files.
TEST_F(CommandLineDefinition, UnusedChunksOfTheDefinitionAreKeptAndTheArchiveExportsBack) {
    const std::string text = WithLines(FileText(kSampleFolder + "/gfxsmp.def"),
                                       {{"CHUNKS", "CHUNKS 72"},          {"PICM", "PICM 1 8 1"},
                                        {"SPRITES", "SPRITES 2 9 2"},     {"TILE8", "TILE8 4 11"},
                                        {"TILE8M", "TILE8M 2 12"},        {"TILE16", "TILE16 36 13"},
                                        {"TILE16M", "TILE16M 18 49"},     {"MISC", "MISC 67 SAMPLEMISC"},
                                        {"TERMINATOR", "TERMINATOR 68 SAMPLE"}, {"B800TEXT", "B800TEXT 69 SAMPLESCREEN"},
                                        {"TEXT", "TEXT 70 SAMPLETEXT"},   {"DEMO", "DEMO 71 0"}});
    auto imported = Import(text);
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string head = FileText(game + "/EGAHEAD.SMP");
    ASSERT_EQ(head.size(), 73u * 3);
    for (int chunk = 0; chunk < 72; ++chunk)
        EXPECT_EQ(head.substr(3 * chunk, 3) == "\xFF\xFF\xFF", chunk == 6 || chunk == 7) << chunk;

    auto exported = Export();
    ASSERT_EQ(exported.status, 0) << exported.err;
    for (const auto& entry : fs::directory_iterator(kSampleFolder)) {
        const std::string name = entry.path().filename().string();
        if (name == "gfxsmp.def") continue;
        EXPECT_EQ(FileText(bitmaps + "/" + name), FileText(entry.path().string())) << name;
    }
}

// A definition the import cannot write as it says, or whose archive the export would refuse, and
// a sprite file that leaves a sprite's values unknown or gives them twice: refused, nothing written.
TEST_F(CommandLineDefinition, RefusedDefinitionsAndSpriteFilesWriteNothing) {
    const std::string sample = FileText(kSampleFolder + "/gfxsmp.def");
    const std::string sprites = FileText(kSampleFolder + "/SMP_sprites.txt");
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
        EXPECT_EQ(run.err, std::string(kCommandLineHeading) + "\n\n" + c.message + "\n");
        EXPECT_TRUE(fs::is_empty(game)) << c.message;
    }
}

// Without a font, its pictures, its masked pictures, a tile set or an extern line (and without
// their files), the sample is written with the chunks of what the definition leaves out not stored: that archive exports with
// the same definition, and the folder imports back into the same archive.
TEST_F(CommandLineDefinition, DefinitionsThatLeaveKindsOutConvertBothWaysWithoutChange) {
    const std::string sample = FileText(kSampleFolder + "/gfxsmp.def");
    const std::string again = scratch.File("again"), bitmapsAgain = scratch.File("bitmaps-again");
    const std::pair<const char*, const char*> leftOut[] = {{"FONT", "SMP_fon_"},      {"PICS", "SMP_pic_"},
                                                           {"PICM", "SMP_picm_"},     {"TILE8M", "SMP_tile8m."},
                                                           {"TILE16", "SMP_tile16."}, {"DEMO", "DEMO0."}};
    for (const auto& [keyword, files] : leftOut) {
        SCOPED_TRACE(keyword);
        for (const std::string& dir : {game, bitmaps, again, bitmapsAgain, folder}) fs::remove_all(dir);
        for (const std::string& dir : {game, bitmaps, again, bitmapsAgain}) fs::create_directory(dir);
        testing::CopySampleFolder(folder, files);
        auto imported = Import(WithLines(sample, {{keyword, ""}}));
        ASSERT_EQ(imported.status, 0) << imported.err;
        auto exported = Export();
        ASSERT_EQ(exported.status, 0) << exported.err;
        ASSERT_EQ(Run("-import", bitmaps, again).status, 0);
        EXPECT_EQ(testing::FolderDifference(testing::FolderContents(again), testing::FolderContents(game)), "");
        ASSERT_EQ(Run("-export", bitmapsAgain, again).status, 0);
        EXPECT_EQ(testing::FolderDifference(testing::FolderContents(bitmapsAgain), testing::FolderContents(bitmaps)),
                  "");
    }
}

// The export of the sample's archive with a definition whose folder the import would refuse, or
// that leaves out entries or chunks the archive holds (a folder imported with it would lose them):
// refused before anything is written.
TEST_F(CommandLineDefinition, ExportRefusesADefinitionThatDoesNotHoldItsArchive) {
    const std::string sample = FileText(kSampleFolder + "/gfxsmp.def");
    ASSERT_EQ(Import(sample).status, 0);
    const std::string more = HoldsMoreText(game + "/EGAGRAPH.SMP");
    const std::string outside = more + "chunks outside the declared kinds: ";
    ExpectExportsRefused(sample, game,
                         {{{{"PICM", "PICM 1 5 1"}}, "Error in definition file: PICM start 5" + kInside + "6"},
                          {{{"TILE16", "TILE16 37 11"}}, "Error in definition file: TILE16M start 47" + kInside + "48"},
                          {{{"FONT", ""}}, more + "fonts: 0 declared, 1 found"},
                          {{{"PICS", "PICS 1 4 0"}}, more + "pictures: 1 declared, 2 found"},
                          {{{"SPRITES", "SPRITES 1 7 2"}}, more + "sprites: 1 declared, 2 found"},
                          {{{"TILE8", "TILE8 3 9"}}, more + "8x8 tiles: 3 declared at chunk 9, 4 found"},
                          {{{"TILE16M", ""}}, outside + "18 stored, from chunk 47 to 64"},
                          {{{"DEMO", ""}}, outside + "1 stored, chunk 69"}});
}

// The same over Keen Dreams, with the definition a user of the game holds changed as a careless
// user might; its real definition exports (its 8x8 chunks holding fewer tiles than declared).
TEST_F(CommandLineDefinition, KeenDreamsExportRefusesADefinitionThatDoesNotHoldItsArchive) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    const std::string keen = testing::KeenDreamsDefinition(72, 36);
    const std::string more = HoldsMoreText(graph);
    const std::string outside = more + "chunks outside the declared kinds: ";
    ExpectExportsRefused(
        keen, ExtractDir(graph),
        {{{{"PICM", "PICM 2 68 1"}}, "Error in definition file: PICM start 68" + kInside + "69"},
         {{{"TILE16", "TILE16 1441 370"}}, "Error in definition file: TILE16M start 1810" + kInside + "1811"},
         {{{"FONT", "FONT 1 0x10"}}, "Error in definition file: PICS start 4" + kInside + "17"},
         {{{"PICS", "PICS 65 4 0x10"}}, "Error in definition file: PICM table chunk 1" + kInside + "17"},
         {{{"FONT", ""}}, more + "fonts: 0 declared, 1 found"},
         {{{"PICS", "PICS 64 4 0"}}, more + "pictures: 64 declared, 65 found"},
         {{{"PICS", "PICS 63 4 0"}}, more + "pictures: 63 declared, 65 found"},
         {{{"SPRITES", "SPRITES 296 71 2"}}, more + "sprites: 296 declared, 297 found"},
         {{{"TILE8", ""}}, more + "8x8 tiles: 0 declared, 40 found at chunk 368"},
         {{{"TILE8", "TILE8 39 368"}}, more + "8x8 tiles: 39 declared at chunk 368, 40 found"},
         {{{"TILE8M", "TILE8M 0x10 369"}}, more + "masked 8x8 tiles: 16 declared at chunk 369, 30 found"},
         {{{"TILE16", ""}}, outside + "795 stored, from chunk 370 to 1806"},
         {{{"TILE16M", "TILE16M 0 1810"}}, outside + "591 stored, from chunk 1811 to 3015"}});
    Define(keen);
    auto whole = Run("-export", bitmaps, ExtractDir(graph));
    EXPECT_EQ(whole.status, 0) << whole.err;
}

// A log.txt that cannot be created (a folder of that name) loses the log, not the conversion.
TEST_F(CommandLineDefinition, ALogThatCannotBeWrittenIsNamedInTheNotice) {
    fs::create_directory(scratch.File("log.txt"));
    auto imported = Import(FileText(kSampleFolder + "/gfxsmp.def"));
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "Import finished.\n\nThe log file \"log.txt\" could not be written; the log of this run is missing or "
              "incomplete.\n");
    EXPECT_TRUE(fs::exists(game + "/EGAGRAPH.SMP"));
}

}  // namespace
}  // namespace tavok
