// A bitmap folder imported with a definition is written with every chunk where the definition
// puts it; a definition that cannot be written so, or that the export of its archive would
// refuse, is refused before anything is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/graphics_info.h"
#include "core/string_util.h"
#include "platform/file_system.h"
#include "project/drovak_graphics_info.h"
#include "project/grabbed_graphics.h"
#include "support/sample_game.h"
#include "support/temp_dir.h"
#include "import_digest.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::kSampleFolder;

namespace fs = std::filesystem;

// The sample's definition with the arguments of some statements replaced (an empty value drops
// the statement) and lines added at the end.
std::string SampleDefinition(const std::map<std::string, std::string>& changes, const std::string& added = "") {
    std::ifstream in(kSampleFolder + "/gfxsmp.def");
    std::string text;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        auto change = changes.find(keyword);
        if (change == changes.end()) text += line + "\n";
        else if (!change->second.empty()) text += keyword + " " + change->second + "\n";
    }
    return text + added;
}

std::vector<int32_t> Offsets24(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    std::vector<int32_t> offsets;
    for (size_t i = 0; bytes && i + 3 <= bytes->size(); i += 3) {
        int32_t value = (*bytes)[i] | (*bytes)[i + 1] << 8 | (*bytes)[i + 2] << 16;
        offsets.push_back(value == 0xFFFFFF ? -1 : value);
    }
    return offsets;
}

// The values a layout file holds (all but the fonts and the chunk total). The start of a kind of
// no pictures says nothing: the writer gives it the next free chunk, a definition may give 0.
std::vector<int> LayoutValues(const TGraphicsInfo& info) {
    auto start = [](int count, int first) { return count > 0 ? first : 0; };
    return {info.PicCount,     start(info.PicCount, info.PicStart),   info.PicInfo,
            info.PicMCount,    start(info.PicMCount, info.PicMStart), info.PicMInfo,
            info.SpriteCount,  info.SpriteStart,  info.SpriteInfo,
            info.Tile8Count,   info.Tile8Start,   info.Tile8MCount,   info.Tile8MStart,
            info.Tile16Count,  info.Tile16Start,  info.Tile16MCount,  info.Tile16MStart,
            info.ExternCount,  info.ExternStart};
}

class DeclaredLayout : public ::testing::Test {
protected:
    std::string WriteDefinition(const std::string& text) {
        std::string path = scratch.File("gfxsmp.def");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void ImportSample(const std::string& definitionText) { doc.DrovakImport(WriteDefinition(definitionText), kSampleFolder); }

    testing::TempDir scratch;
    TGrabbedGraphics doc;
};

// Gaps before fonts, pictures, masked pictures, sprites, both 8x8 sets, both 16x16 sets, the
// externs and after them; the sample without its first extern line, whose externs then start
// one chunk after the tiles; and without its font, pictures or masked pictures, whose chunks
// (and table) stay unused. Each archive holds the unused chunks as not stored, its layout file
// gives the definition's numbers, and it reads back with the definition into the same entries
// and the same folder files.
TEST_F(DeclaredLayout, ChunkNumbersOfTheDefinitionAreKeptAndReadBack) {
    const struct {
        const char* name;
        std::string definition;
        std::vector<int> unused;
        std::string leftOut;  // the sample's files the definition leaves out
    } cases[] = {
        {"gaps everywhere",
         SampleDefinition({{"CHUNKS", "82"}, {"FONT", "1 4"}, {"PICS", "2 6 0"}, {"PICM", "1 10 1"},
                           {"SPRITES", "2 12 2"}, {"TILE8", "4 15"}, {"TILE8M", "2 16"}, {"TILE16", "36 18"},
                           {"TILE16M", "18 55"}, {"MISC", "75 SAMPLEMISC"}, {"TERMINATOR", "76 SAMPLE"},
                           {"B800TEXT", "77 SAMPLESCREEN"}, {"TEXT", "78 SAMPLETEXT"}, {"DEMO", "79 0"}}),
         {3, 5, 8, 9, 11, 14, 17, 54, 73, 74, 80, 81},
         ""},
        {"first extern line removed", SampleDefinition({{"MISC", ""}}), {65}, ""},
        {"no font", SampleDefinition({{"FONT", ""}}), {3}, "SMP_fon_"},
        {"no pictures", SampleDefinition({{"PICS", ""}}), {0, 4, 5}, "SMP_pic_"},
        {"no masked pictures", SampleDefinition({{"PICM", ""}}), {1, 6}, "SMP_picm_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir game, folder, sample;
        testing::CopySampleFolder(sample.File("SMP"), c.leftOut);
        const std::string definition = WriteDefinition(c.definition);
        TGrabbedGraphics imported;
        imported.DrovakImport(definition, sample.File("SMP"));
        imported.Export(game.Path(), "SMP", false, false);

        auto declared = imported.ParseDrovakDefinition(definition);
        ASSERT_TRUE(declared);
        const std::vector<int32_t> offsets = Offsets24(game.File("EGAHEAD.SMP"));
        ASSERT_EQ(offsets.size(), size_t(declared->NumChunks) + 1);
        std::vector<int> unused;
        for (size_t i = 0; i + 1 < offsets.size(); ++i)
            if (offsets[i] == -1) unused.push_back(int(i));
        EXPECT_EQ(unused, c.unused);
        auto written = LoadGraphicsInfo(game.File("GFXINFOE.SMP"));
        ASSERT_TRUE(written);
        EXPECT_EQ(LayoutValues(*written), LayoutValues(*declared));

        TGrabbedGraphics back;
        back.ImportGraphics(game.Path(), "SMP", declared);
        EXPECT_EQ(back.ImportShortfall, "");
        back.UsedTile16 = back.UsedTile16M = nullptr;  // the archive stores every tile
        EXPECT_EQ(testing::DocumentDigest(back), testing::DocumentDigest(imported));
        back.DrovakExport(folder.Path(), "SMP");
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(ReadWholeFile(entry.path().string()), ReadWholeFile(kSampleFolder + "/" + name)) << name;
        }
    }
}

// A folder that holds pictures the definition does not declare is refused before anything is
// read: an import would leave them out of the archive.
TEST_F(DeclaredLayout, PicturesTheDefinitionDoesNotDeclareAreRefused) {
    const std::string more = Quoted(kSampleFolder) + " holds more than the definition declares:";
    const std::pair<std::string, std::string> cases[] = {
        {SampleDefinition({{"FONT", ""}}), more + "\n  fonts: 0 declared, 1 found"},
        {SampleDefinition({{"PICS", "1 4 0"}}), more + "\n  pictures: 1 declared, 2 found"},
        {SampleDefinition({{"SPRITES", "1 7 2"}}), more + "\n  sprites: 1 declared, 2 found"},
        {SampleDefinition({{"TILE8M", ""}, {"PICM", ""}}),
         more + "\n  masked pictures: 0 declared, 1 found\n  TILE8M: none declared, SMP_tile8m found"},
    };
    for (const auto& [definition, message] : cases) {
        TGrabbedGraphics doc;
        EXPECT_EQ(testing::ThrownMessage([&] { doc.DrovakImport(WriteDefinition(definition), kSampleFolder); }),
                  message);
        EXPECT_TRUE(doc.Pics.empty() && doc.Sprites.empty());
    }
}

// Each refusal names the statement, the chunk it gives and the first chunk it could have; the
// document keeps what it held.
TEST_F(DeclaredLayout, DefinitionsThatCannotBeWrittenAsTheySayAreRefused) {
    const std::string head = "Error in definition file: ";
    const std::string inside = " lies inside the chunks of the kinds before it; the first free chunk is ";
    const struct {
        std::string definition, message;
    } cases[] = {
        {SampleDefinition({{"PICM", "1 5 1"}}), head + "PICM start 5" + inside + "6"},
        {SampleDefinition({{"FONT", "1 2"}}), head + "FONT start 2" + inside + "3"},
        {SampleDefinition({{"SPRITES", "2 7 1"}}), head + "SPRITES table chunk 1" + inside + "2"},
        {SampleDefinition({{"TILE8M", "2 9"}}), head + "TILE8M start 9" + inside + "10"},
        {SampleDefinition({{"TILE16", "36 12"}}), head + "TILE16M start 47" + inside + "48"},
        {SampleDefinition({{"TILE8M", "2 80"}}), head + "TILE8M start 80 and the 1 chunk from there do not fit in "
                                                        "CHUNKS 70; the first free chunk after them is 81"},
        {SampleDefinition({{"TILE16M", "18 60"}}),
         head + "TILE16M start 60 and the 18 chunks from there do not fit in CHUNKS 70; the first free chunk after "
                "them is 78"},
        {SampleDefinition({{"MISC", "64 SAMPLEMISC"}}), head + "MISC chunk 64" + inside + "65"},
        {SampleDefinition({{"TEXT", "80 SAMPLETEXT"}}),
         head + "TEXT chunk 80, outside CHUNKS 70; the first free chunk is 68"},
        {SampleDefinition({{"TEXT", "67 SAMPLETEXT"}}),
         head + "TEXT chunk 67, but the externs take the chunks in the order of their lines; the first free chunk "
                "is 68"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testing::ThrownMessage([&] { ImportSample(c.definition); }), c.message) << c.definition;
    EXPECT_TRUE(doc.Pics.empty());
    EXPECT_TRUE(doc.Externs.empty());
    EXPECT_EQ(doc.DeclaredLayout, nullptr);
}

// What the export of the written archive would refuse, the import refuses first, through the
// same check: two externs of one file name, no offset width.
TEST_F(DeclaredLayout, DefinitionsTheExportWouldRefuseAreRefusedByTheImport) {
    const struct {
        std::string definition, message;
    } cases[] = {
        {SampleDefinition({{"CHUNKS", "71"}}, "DEMO 70 0\n"),
         "Two externs would be written to the same file: DEMO0.SMP and DEMO0.SMP"},
        {SampleDefinition({{"GRSTARTS", ""}}),
         "unsupported GRSTARTS value: 0 (the definition has no GRSTARTS statement; it must give 3 or 4)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::ThrownMessage([&] { ImportSample(c.definition); }), c.message) << c.definition;
        auto definition = doc.ParseDrovakDefinition(WriteDefinition(c.definition));
        ASSERT_TRUE(definition);
        EXPECT_EQ(testing::ThrownMessage([&] { doc.ImportGraphics(scratch.Path(), "SMP", definition); }), c.message);
    }
}

// Kinds that have grown since the folder import (an edit in the editor) fill the unused chunks
// after them first; beyond those they move the kinds after them back.
TEST_F(DeclaredLayout, KindsThatOutgrowTheirPlaceMoveTheNextOnesBack) {
    doc.DrovakImport(WriteDefinition(SampleDefinition(
                         {{"CHUNKS", "73"}, {"PICM", "1 9 1"}, {"SPRITES", "2 10 2"}, {"TILE8", "4 12"},
                          {"TILE8M", "2 13"}, {"TILE16", "36 14"}, {"TILE16M", "18 50"}, {"MISC", "68 SAMPLEMISC"},
                          {"TERMINATOR", "69 SAMPLE"}, {"B800TEXT", "70 SAMPLESCREEN"}, {"TEXT", "71 SAMPLETEXT"},
                          {"DEMO", "72 0"}})),
                     kSampleFolder);
    auto starts = [&] {
        auto layout = doc.GetGraphicsInfo();
        doc.CountChunks();
        EXPECT_EQ(doc.numchunks, layout->NumChunks);
        return std::vector<int>({layout->PicStart, layout->PicMStart, layout->SpriteStart, layout->Tile16MStart,
                                 layout->ExternStart, layout->NumChunks});
    };
    EXPECT_EQ(starts(), std::vector<int>({4, 9, 10, 50, 68, 73}));
    for (int i = 0; i < 3; ++i) doc.Pics.push_back(doc.Pics[0]);
    EXPECT_EQ(starts(), std::vector<int>({4, 9, 10, 50, 68, 73}));
    doc.Pics.push_back(doc.Pics[0]);
    EXPECT_EQ(starts(), std::vector<int>({4, 10, 11, 51, 69, 74}));
}

}  // namespace
}  // namespace tavok
