/*
 * Takes a real game archive through the program's export and import and compares the result with
 * the original, chunk by chunk. The steps feed each other: the export fills the bitmap folder, the
 * import reads it with the same definition and writes into a second game folder, and the log and
 * both archives are read afterwards. The original folder is not an import target, so it stays
 * available for the comparison.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "editor/program_run.h"
#include "support/archive_on_disk.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;
using testing::TArchiveOnDisk;

// Gives the log lines that hold the part anywhere, in file order. A search for "TILE8" therefore
// finds the "TILE8M" lines too, and one call checks both messages.
std::vector<std::string> LogLinesWith(const std::string& logPath, const std::string& part) {
    std::ifstream in(logPath, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find(part) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// With the definition a user of the game holds, written from its graphics header (TILE8 72,
// TILE8M 36): the exported folder's 8x8 sets hold the 40 and 30 tiles the chunks store, and the
// import writes them so, keeping the declared counts in the layout.
TEST(CommandLineKeenDreams, ExportThenImportGivesChunksThatExpandToTheOriginals) {
    TAVOK_REQUIRE_TESTDATA(graph, "keendreams/EGAGRAPH.KDR");
    testing::TempDir scratch;
    std::string definition = scratch.File("kdreams.def");
    // The temporary stream closes at the end of the statement, so the definition is complete
    // before the program opens it.
    std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
    std::string game = scratch.File("game"), bitmaps = scratch.File("bitmaps");
    fs::create_directory(bitmaps);
    fs::copy(ExtractDir(graph), game);

    auto exported = testing::RunProgram(scratch.Path(), {"-export", "gamedef=" + definition,
                                                         "bmpdir=" + bitmaps, "gamedir=" + game});
    ASSERT_EQ(exported.status, 0) << exported.err;
    fs::path rewritten = scratch.File("rewritten");
    fs::create_directory(rewritten);
    // An import keeps a usable dictionary it finds in the game folder, so this copy makes it
    // compress with the game's own instead of the identity one. Nothing else is copied: the
    // archive compared below can only come from the import.
    fs::copy_file(fs::path(game) / "EGADICT.KDR", rewritten / "EGADICT.KDR");
    // The copy can inherit a read-only mode from the test data; adding the owner's write bit
    // leaves the other permissions as they are.
    fs::permissions(rewritten / "EGADICT.KDR", fs::perms::owner_write, fs::perm_options::add);
    auto imported = testing::RunProgram(scratch.Path(), {"-import", "gamedef=" + definition, "bmpdir=" + bitmaps,
                                                         "gamedir=" + rewritten.string()});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string log = scratch.File("log.txt");
    EXPECT_EQ(LogLinesWith(log, "TILE8"),
              (std::vector<std::string>{
                  "TILE8: the bitmap holds 40 tiles, fewer than the 72 the definition declares; the chunk is "
                  "written with the 40 it holds and the layout keeps 72.",
                  "TILE8M: the bitmap holds 30 tiles, fewer than the 36 the definition declares; the chunk is "
                  "written with the 30 it holds and the layout keeps 36."}));
    auto layout = LoadGraphicsInfo((rewritten / "GFXINFOE.KDR").string());
    ASSERT_TRUE(layout);
    EXPECT_EQ(std::vector<int>({layout->Tile8Count, layout->Tile8MCount}), std::vector<int>({72, 36}));

    TArchiveOnDisk original(game, "KDR", EGAHEAD_4BYTE);
    TArchiveOnDisk ours(rewritten.string(), "KDR", EGAHEAD_4BYTE);
    ASSERT_EQ(ours.Chunks(), 3016);
    // Four bytes for each of the 3016 chunks and for one entry more: 4 * 3017 = 12068.
    EXPECT_EQ(fs::file_size(rewritten / "EGAHEAD.KDR"), 4u * 3017);
    for (int chunk = 0; chunk < original.Chunks(); ++chunk) {
        if (original.Offset(chunk) < 0) continue;  // a separate run stores every 16x16 tile
        // Checked before the contents, so that a chunk left out is told apart from one that
        // differs.
        ASSERT_GE(ours.Offset(chunk), 0) << "chunk " << chunk;
        const int size = testing::KeenDreamsTileChunkSize(chunk);
        ASSERT_EQ(ours.Chunk(chunk, size), original.Chunk(chunk, size)) << "chunk " << chunk;
    }
}

}  // namespace
}  // namespace tavok
