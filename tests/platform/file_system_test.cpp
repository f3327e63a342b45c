/*
 * Checks the file helpers against real files, and the path helpers against plain strings that need
 * not exist on disk. The lookup tests create names that differ in case and compare the returned
 * path exactly, so they show which spelling on disk was chosen. They need a file system that keeps
 * such names apart.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace tavok {
namespace {

// The temporary stream closes at the end of the statement, so the file is complete when Touch
// returns; an empty text still creates the file.
void Touch(const std::string& path, const std::string& text = "") { std::ofstream(path, std::ios::binary) << text; }

TEST(FileSystemTest, FileTypes) {
    testing::TempDir dir;
    Touch(dir.File("file"));
    EXPECT_EQ(GetFileType(dir.File("file")), FILETYPE_FILE);
    EXPECT_EQ(GetFileType(dir.Path()), FILETYPE_DIR);
    EXPECT_EQ(GetFileType(dir.File("missing")), FILETYPE_NONE);
    EXPECT_EQ(GetFileType(""), FILETYPE_NONE);
}

TEST(FileSystemTest, PathParts) {
    struct Case {
        const char *path, *dir, *ext, *name, *stripped;
    };
    // The dot in "a/b.c/name" belongs to the folder, so there is no extension to find or strip. In
    // "name.tar.gz" the last dot alone counts, and "/root.txt" keeps "/" as its folder instead of
    // an empty string.
    const Case cases[] = {
        {"dir/name.ext", "dir", "ext", "name.ext", "dir/name"},
        {"a/b.c/name", "a/b.c", "", "name", "a/b.c/name"},
        {"name.tar.gz", "", "gz", "name.tar.gz", "name.tar"},
        {"/root.txt", "/", "txt", "root.txt", "/root"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractDir(c.path), c.dir);
        EXPECT_EQ(ExtractExt(c.path), c.ext);
        EXPECT_EQ(StripDir(c.path), c.name);
        EXPECT_EQ(StripExt(c.path), c.stripped);
    }
    EXPECT_EQ(JoinPath("", "n"), "n");
    EXPECT_EQ(JoinPath("d", "n"), "d/n");
    EXPECT_EQ(JoinPath("d/", "n"), "d/n");
}

TEST(FileSystemTest, CaseInsensitiveLookup) {
    testing::TempDir dir;
    Touch(dir.File("EGAHEAD.CK1"));
    Touch(dir.File("egadict.ck1"));
    Touch(dir.File("Gfx.Def"));
    Touch(dir.File("gfx.def"));
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("EGAHEAD.CK1")), dir.File("EGAHEAD.CK1"));
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("egahead.ck1")), dir.File("EGAHEAD.CK1"));
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("EGADICT.CK1")), dir.File("egadict.ck1"));
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("gfx.def")), dir.File("gfx.def"));  // the exact name wins
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("GFX.DEF")), dir.File("Gfx.Def"));  // first in name order
    // A failed lookup, here and with a missing folder below, hands back the path as it was asked
    // for, so the caller's open then fails on the familiar name.
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("missing")), dir.File("missing"));
    EXPECT_EQ(FindFileCaseInsensitive(dir.File("nofolder/x")), dir.File("nofolder/x"));
}

TEST(FileSystemTest, CaseInsensitiveLookupInTheWorkingDirectory) {
    testing::TempDir dir;
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Touch("Mixed.Txt");
    // A bare name is looked up in the working directory, and the answer gets no "./" in front.
    EXPECT_EQ(FindFileCaseInsensitive("MIXED.TXT"), "Mixed.Txt");
    std::filesystem::current_path(old);
}

TEST(FileSystemTest, ReadWholeFile) {
    testing::TempDir dir;
    // The explicit length 3 keeps the zero byte; built from the literal alone, the string would
    // end after "a".
    Touch(dir.File("f"), std::string("a\0b", 3));
    EXPECT_EQ(*ReadWholeFile(dir.File("f")), (std::vector<uint8_t>{'a', 0, 'b'}));
    Touch(dir.File("empty"));
    // An empty file gives an empty vector, which is distinct from the empty result for a missing
    // file or a folder.
    EXPECT_TRUE(ReadWholeFile(dir.File("empty"))->empty());
    EXPECT_FALSE(ReadWholeFile(dir.File("missing")));
    EXPECT_FALSE(ReadWholeFile(dir.Path()));
}

}  // namespace
}  // namespace tavok
