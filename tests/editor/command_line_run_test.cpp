/*
 * Runs the program with command-line arguments and checks its exit status, its output streams and
 * the files it leaves. The fixture's Import fills the game folder from the sample folder, and its
 * Export reads that game folder into the bitmap folder, so a test of a successful export first has
 * to put an archive there. The refusals tested here end with status 1 and a message on the error
 * stream, and the conversion tests among them also check that the target folder stayed empty.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/string_util.h"
#include "editor/program_run.h"
#include "platform/file_system.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/damaged_keen_dreams.h"
#include "support/keen_dreams.h"
#include "support/sample_game.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::TempDir;
using testing::kCommandLineHeading;
using testing::kSampleFolder;
using testing::kSampleDefinition;

// The order of a directory_iterator is unspecified; sorting lets a listing be compared with a
// literal list or with another folder's. Folders are named too but not entered.
std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own fixture object, so its folders start empty. The scratch member comes
// first because the two paths are made from it.
class CommandLineRun : public ::testing::Test {
protected:
    TempDir scratch;
    std::string game = scratch.File("game"), bitmaps = scratch.File("bitmaps");
    void SetUp() override {
        fs::create_directory(game);
        fs::create_directory(bitmaps);
    }
    // The bitmaps always come from the sample folder; a test with other bitmaps calls RunProgram
    // itself.
    testing::ProgramRun Import(const std::string& definition = kSampleDefinition) {
        return RunProgram(scratch.Path(), {"-import", "gamedef=" + definition, "bmpdir=" + kSampleFolder, "gamedir=" + game});
    }
    // The switch is written with a slash here and with a dash in Import, so both spellings are
    // exercised.
    testing::ProgramRun Export(const std::string& definition = kSampleDefinition) {
        return RunProgram(scratch.Path(), {"/export", "gamedef=" + definition, "bmpdir=" + bitmaps, "gamedir=" + game});
    }
};

TEST_F(CommandLineRun, SampleFolderToGameFilesAndBackGivesTheSameFiles) {
    auto imported = Import();
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Import finished.\n");
    EXPECT_EQ(FolderEntries(game),
              (std::vector<std::string>{"EGADICT.SMP", "EGAGRAPH.SMP", "EGAHEAD.SMP", "GFXINFOE.SMP"}));

    auto exported = Export();
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Export finished.\n");
    for (const auto& name : FolderEntries(kSampleFolder)) {
        // The definition is an input that the export does not write, so it has no counterpart in
        // the bitmap folder.
        if (name == "gfxsmp.def") continue;
        EXPECT_EQ(ReadWholeFile(bitmaps + "/" + name), ReadWholeFile(kSampleFolder + "/" + name)) << name;
    }
    auto written = FolderEntries(bitmaps);
    // The loop above notices a changed file but not an extra one. The count does: all the sample's
    // files less the definition.
    EXPECT_EQ(written.size(), FolderEntries(kSampleFolder).size() - 1);
}

// An archive holds sprite values in global units; the folder's sprite file only whole pixels.
TEST_F(CommandLineRun, ExportSaysWhichSpritesTheFolderHoldsRounded) {
    TGrabbedGraphics sample;
    sample.DrovakImport(kSampleDefinition, kSampleFolder);
    // Fatal, because the next line indexes the second sprite.
    ASSERT_EQ(sample.Sprites.size(), 2u);
    // -99 lies between -7 * 16 = -112 and -6 * 16 = -96, so rounding toward zero gives -6 whole
    // pixels. Only the sprite at index 1 is changed, hence "1 sprite (1)" in the expected notice.
    sample.Sprites[1]->xoff = -99;
    sample.Export(game, "SMP", false, false);
    auto exported = Export();
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Rounding is a notice and not a failure: the status stays 0 and the text comes on the normal
    // output after the finishing line.
    EXPECT_EQ(exported.out,
              "Export finished.\n\nThe hitbox or offset values of 1 sprite (1) are not multiples of 16: "
              "SMP_sprites.txt holds them rounded toward zero to whole pixels.\n");
}

TEST_F(CommandLineRun, EachCheckedPathFailsWithItsMessageAndWritesNothing) {
    std::string missing = scratch.File("missing");
    // After the first case, each one spoils a single path and keeps the others valid, so its
    // message can only come from that path. The first gives no paths at all and shows that the
    // definition is reported before the folders. The last names a palette that exists but is text,
    // which gives a loading error instead of a missing file.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-import"}, "Cannot find definition file \"\""},
        {{"-import", "gamedef=" + missing, "bmpdir=" + kSampleFolder, "gamedir=" + game},
         "Cannot find definition file \"" + missing + "\""},
        {{"-import", "gamedef=" + kSampleDefinition, "bmpdir=" + missing, "gamedir=" + game},
         "Bitmap directory \"" + missing + "\" does not exist!"},
        {{"-export", "gamedef=" + kSampleDefinition, "bmpdir=" + missing, "gamedir=" + game},
         "Bitmap directory \"" + missing + "\" does not exist!"},
        {{"-import", "gamedef=" + kSampleDefinition, "bmpdir=" + kSampleFolder, "gamedir=" + game, "palette=" + missing},
         "Palette bitmap \"" + missing + "\" does not exist!"},
        {{"-import", "gamedef=" + kSampleDefinition, "bmpdir=" + kSampleFolder, "gamedir=" + missing},
         "Game directory \"" + missing + "\" does not exist!"},
        {{"-import", "gamedef=" + kSampleDefinition, "bmpdir=" + kSampleFolder, "gamedir=" + game,
          "palette=" + kSampleDefinition},
         "Cannot load bitmap from \"" + kSampleDefinition + "\""},
    };
    for (const auto& c : cases) {
        auto run = RunProgram(scratch.Path(), c.args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_EQ(run.err, std::string(kCommandLineHeading) + "\n\n" + c.message + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(FolderEntries(game).empty()) << c.message;
        // The program must not create the path it complains about, such as the absent game
        // directory of an import.
        EXPECT_FALSE(fs::exists(missing));
    }
}

TEST_F(CommandLineRun, BothSwitchesTogetherAreRefused) {
    // The paths are all valid, so the conflict is the only reason to refuse. The upper-case switch
    // has to be recognised for the conflict to be seen, and this message comes without the usual
    // heading.
    auto run = RunProgram(scratch.Path(), {"-IMPORT", "/export", "gamedef=" + kSampleDefinition,
                                           "bmpdir=" + kSampleFolder, "gamedir=" + game});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR: cannot export and import at the same time!\n");
    EXPECT_TRUE(FolderEntries(game).empty());
}

TEST_F(CommandLineRun, DefinitionWithoutGalaxyStatementWritesNothingInEitherDirection) {
    std::string definition = scratch.File("empty.def");
    // The file exists and can be read, so the check of the paths passes and the refusal comes from
    // its content.
    std::ofstream(definition) << "# no layout here\r\n";
    std::string expected = std::string(kCommandLineHeading) + "\n\nThe definition file \"" + definition +
                           "\" holds no \"GALAXY\" statement.\n";
    // Both runs are over before the loop starts, as the list is built first, import before export.
    // They share one expected text because the definition is refused the same way in both
    // directions.
    for (auto run : {Import(definition), Export(definition)}) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, expected);
    }
    EXPECT_TRUE(FolderEntries(game).empty());
    EXPECT_TRUE(FolderEntries(bitmaps).empty());
}

// The sample folder and its definition as a game without an extension would have them.
TEST_F(CommandLineRun, GameWithoutExtensionRoundTripsThroughFilesWithoutADot) {
    std::string sample = scratch.File("sample");
    fs::create_directory(sample);
    for (const auto& name : FolderEntries(kSampleFolder)) {
        if (name == "gfxsmp.def") continue;
        // The extension stands in two places: after the dot of the demo's name, and as the first
        // three letters of the other names.
        std::string bare = name == "DEMO0.SMP" ? "DEMO0" : name.substr(3);  // "SMP_pic_0000.bmp" -> "_pic_0000.bmp"
        fs::copy_file(kSampleFolder + "/" + name, sample + "/" + bare);
    }
    std::string definition = scratch.File("bare.def");
    {
        // Copies the definition without its GAMEEXT line. The block closes both streams before the
        // import reads the copy.
        std::ifstream in(kSampleDefinition);
        std::ofstream out(definition);
        for (std::string line; std::getline(in, line);)
            if (line.find("GAMEEXT") == std::string::npos) out << line << "\n";
    }
    auto imported =
        RunProgram(scratch.Path(), {"-import", "gamedef=" + definition, "bmpdir=" + sample, "gamedir=" + game});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(FolderEntries(game), (std::vector<std::string>{"EGADICT", "EGAGRAPH", "EGAHEAD", "GFXINFOE"}));

    auto exported = Export(definition);
    ASSERT_EQ(exported.status, 0) << exported.err;
    // Comparing the names first catches missing and extra files; the loop then compares the
    // contents.
    EXPECT_EQ(FolderEntries(bitmaps), FolderEntries(sample));
    for (const auto& name : FolderEntries(sample))
        EXPECT_EQ(ReadWholeFile(bitmaps + "/" + name), ReadWholeFile(sample + "/" + name)) << name;
}

// One changed byte of a real archive: the export fails naming what is missing (or the damaged
// file) instead of writing a folder without those entries.
TEST_F(CommandLineRun, DamagedKeenDreamsCopiesAreRefusedAndNothingIsWritten) {
    using testing::KeenDreamsDamage;
    std::string definition = scratch.File("kdreams.def");
    std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
    for (auto damage : {KeenDreamsDamage::Chunk4LengthZero, KeenDreamsDamage::HeadEntry0Sparse,
                        KeenDreamsDamage::DictionaryAllZero, KeenDreamsDamage::PictureByteA1,
                        KeenDreamsDamage::HeadTruncated, KeenDreamsDamage::HeadWithoutEndEntry,
                        KeenDreamsDamage::HeadCutInEndEntry}) {
        // A fresh copy for each kind of damage, so that no run sees the damage of an earlier one.
        testing::TempDir copy;
        if (!testing::WriteDamagedKeenDreams(copy.Path(), damage))
            GTEST_SKIP() << "test data keendreams/ not found in " << testing::TestDataDir() << "; skipping";
        // An empty text means that a whole file is refused as damaged; otherwise the text lists
        // the missing entries and the message names the chunk file.
        std::string missing = testing::MissingFromDamagedKeenDreams(damage);
        std::string message =
            missing.empty() ? Quoted(copy.File(testing::RefusedFileOfDamagedKeenDreams(damage))) + " is truncated or damaged."
                            : Quoted(copy.File("EGAGRAPH.KDR")) + " holds fewer entries than declared:\n" + missing;
        auto run = RunProgram(scratch.Path(), {"-export", "gamedef=" + definition, "bmpdir=" + bitmaps,
                                               "gamedir=" + copy.Path()});
        EXPECT_EQ(run.status, 1) << message;
        EXPECT_EQ(run.err, std::string(kCommandLineHeading) + "\n\n" + message + "\n");
        EXPECT_EQ(run.out.find("Export finished."), std::string::npos);
        // The bitmap folder is shared by all the runs of the loop, so a file written by one would
        // show in the later ones too.
        EXPECT_TRUE(FolderEntries(bitmaps).empty()) << message;
    }
}

// The offset table's question has no one to answer it: the refusal says so.
TEST_F(CommandLineRun, UnansweredQuestionReadsAsTheRefusalItIs) {
    ASSERT_EQ(Import().status, 0);
    std::string head = game + "/EGAHEAD.SMP";
    auto bytes = ReadWholeFile(head);
    // The offsets take three bytes each, so chunk 3's entry is bytes 9 to 11, and the size check
    // keeps index 11 in range. With 0x7F in its high byte the offset is at least 0x7F0000 =
    // 8323072.
    ASSERT_TRUE(bytes && bytes->size() > 12);
    (*bytes)[3 * 3 + 2] = 0x7F;  // chunk 3 far beyond the end of the chunk file
    std::ofstream(head, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());

    auto run = Export();
    EXPECT_EQ(run.status, 1);
    const std::string refusal =
        std::string(kCommandLineHeading) + "\n\nGraphics import not continued: the command line answers No\n";
    // The question comes before the refusal on the same stream, so only the end is compared. With
    // a shorter text the subtraction below would wrap around and substr would throw.
    ASSERT_GE(run.err.size(), refusal.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - refusal.size()), refusal);
    EXPECT_NE(run.err.find("Do you want to continue anyway?\n(answered: Cancel)\n"), std::string::npos) << run.err;
    EXPECT_TRUE(FolderEntries(bitmaps).empty());
}

// Without a conversion the editor would open: without a display it says what it needs instead.
TEST_F(CommandLineRun, WithoutAConversionOrADisplayTheProgramSaysItNeedsOne) {
    // No arguments at all, and a parameter without a switch: neither asks for a conversion.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"gamedir=x"}}) {
        auto run = RunProgram(scratch.Path(), args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("The editor needs a display."), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("-import"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace tavok
