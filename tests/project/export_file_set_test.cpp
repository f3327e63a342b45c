/*
 * Checks that writing a set of files either replaces all of them or changes nothing. The first
 * tests drive TFileTransaction directly: Create opens a stream for a target, Commit puts the new
 * files in place, and Abort or destruction without Commit discards them. The ExportFailure tests
 * run the same promise through a whole export, provoking an error and comparing the folder with a
 * snapshot taken before. Error texts must name the target file, not the temporary one.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "archive/huffman.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/archive_export.h"
#include "project/extern.h"
#include "project/file_transaction.h"
#include "project/grabbed_graphics.h"
#include "support/commit_steps.h"
#include "support/folder_contents.h"
#include "support/resource_limit.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::FolderContents;
using testing::TempDir;
using testing::TFileSizeLimit;

TExternPtr ExternOfSize(size_t size) {
    auto ext = std::make_shared<TExtern>();
    ext->data.assign(size, 'k');
    return ext;
}

// Sets up old files through the same transaction, so the tests that use it also depend on a plain
// Commit working.
void WriteFile(const std::string& path, const std::string& text) {
    TFileTransaction transaction;
    transaction.Create(path).WriteString(text);
    transaction.Commit();
}

TEST(ExportFileTransaction, CommitReplacesOldFilesAndCreatesNewOnes) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    {
        TFileTransaction transaction;
        transaction.Create(dir.File("A")).WriteString("new a");
        transaction.Create(dir.File("B")).WriteString("new b");
        transaction.Commit();
    }
    // The whole folder is compared, so a temporary file or journal left behind would fail the test
    // as well.
    std::map<std::string, std::string> expected{{"A", "new a"}, {"B", "new b"}};
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

TEST(ExportFileTransaction, NewFileKeepsTheAccessRightsOfTheOldOne) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    const auto rights = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    // Owner-only rights differ from what a new file usually gets, so they survive only if they are
    // carried over to the replacement.
    std::filesystem::permissions(dir.File("A"), rights);
    WriteFile(dir.File("A"), "new a");
    EXPECT_EQ(std::filesystem::status(dir.File("A")).permissions(), rights);
}

TEST(ExportFileTransaction, UncommittedFilesVanishAndOldFilesStay) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    auto before = FolderContents(dir.Path());
    {
        TFileTransaction transaction;
        transaction.Create(dir.File("A")).WriteString("new a");
        transaction.Create(dir.File("B")).WriteString("new b");
        // The new files are written beside their targets, so A still has its old content at this
        // point.
        EXPECT_EQ(FolderContents(dir.Path()).size(), 4u);  // the two temporary files and the journal beside A
    }
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

TEST(ExportFileTransaction, FileInMissingFolderCannotBeCreated) {
    TempDir dir;
    std::string path = dir.File("missing/A");
    TFileTransaction transaction;
    // The error comes from Create itself, before anything is written.
    EXPECT_EQ(testing::ThrownMessage([&] { transaction.Create(path); }), "Cannot create \"" + path + "\"");
}

TEST(ExportFileTransaction, FolderInTheWayIsNotReplaced) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    std::filesystem::create_directory(dir.File("B"));
    auto before = FolderContents(dir.Path());
    TFileTransaction transaction;
    transaction.Create(dir.File("A")).WriteString("new a");
    // Create already checks the target, so the obstacle shows up before Commit has moved any file.
    EXPECT_EQ(testing::ThrownMessage([&] { transaction.Create(dir.File("B")); }),
              "Cannot replace \"" + dir.File("B") + "\"");
    // The transaction is still in scope when the folder is compared, so the temporary file for A
    // has to be removed explicitly.
    transaction.Abort();
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

// A folder that appears where a file should go after the file was created: Commit must put
// back the files it already moved.
TEST(ExportFileTransaction, FailedReplacementRestoresEveryOldFile) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    TFileTransaction transaction;
    transaction.Create(dir.File("A")).WriteString("new a");
    transaction.Create(dir.File("B")).WriteString("new b");
    // Create has already accepted B, so only Commit can run into the folder.
    std::filesystem::create_directory(dir.File("B"));
    EXPECT_THROW(transaction.Commit(), Message);
    // The transaction is still alive here, so Commit has to restore A and clean up before it
    // throws, without help from the destructor.
    std::map<std::string, std::string> expected{{"A", "old a"}, {"B", "<dir>"}};
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

// A document exported once into a folder, so a failed export can be checked to destroy nothing.
class ExportFailure : public ::testing::Test {
protected:
    void SetUp() override {
        // The identity dictionary keeps coded sizes equal to raw sizes, which the size limits
        // below depend on.
        doc.hufftree = CreateDummyHuffTree();
        doc.Pics = {CreateBitmap(64, 64, nullptr, 5)};
        doc.Externs = {ExternOfSize(100)};
        doc.Export(dir.Path(), "OLD", false, false);
        // Different content from the first export, so that even one replaced file would show in
        // the comparison.
        doc.Externs = {ExternOfSize(60000)};  // what the failing export would write
        before = FolderContents(dir.Path());
        ASSERT_EQ(before.size(), 4u);
    }

    void ExportTo(const std::string& target, bool fourByteOffsets = false) {
        doc.Export(target, "OLD", false, fourByteOffsets);
    }

    TempDir dir;
    TGrabbedGraphics doc;
    std::map<std::string, std::string> before;
};

TEST_F(ExportFailure, MissingFolderNamesTheFirstFile) {
    std::string target = dir.File("missing");
    // EGAGRAPH is the first file the export creates, so it is the one the message names.
    EXPECT_EQ(testing::ThrownMessage([&] { ExportTo(target); }), "Cannot create \"" + target + "/EGAGRAPH.OLD\"");
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

TEST_F(ExportFailure, FileThatCannotBeReplacedLeavesTheOldFiles) {
    std::filesystem::remove(dir.File("GFXINFOE.OLD"));
    // A folder that is not empty cannot be overwritten by a rename. The snapshot is taken again
    // because this changes the folder.
    std::filesystem::create_directories(dir.File("GFXINFOE.OLD/inside"));
    before = FolderContents(dir.Path());
    EXPECT_EQ(testing::ThrownMessage([&] { ExportTo(dir.Path()); }),
              "Cannot replace \"" + dir.File("GFXINFOE.OLD") + "\"");
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

TEST_F(ExportFailure, ReadOnlyFileIsNotReplaced) {
    // On POSIX systems a rename needs write permission on the folder, not on the file it replaces,
    // so the read-only file has to be noticed by a check of its own.
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read;
    std::filesystem::permissions(dir.File("EGAHEAD.OLD"), readOnly);
    EXPECT_EQ(testing::ThrownMessage([&] { ExportTo(dir.Path()); }),
              "Cannot replace \"" + dir.File("EGAHEAD.OLD") + "\"");
    EXPECT_EQ(FolderContents(dir.Path()), before);
    EXPECT_EQ(std::filesystem::status(dir.File("EGAHEAD.OLD")).permissions(), readOnly);
}

TEST_F(ExportFailure, FullDiskLeavesTheOldFiles) {
    std::string text;
    {
        // The 60000-byte extern does not fit under the limit. The limit ends with the block,
        // before the folder is read back.
        TFileSizeLimit limit(30000);
        text = testing::ThrownMessage([&] { ExportTo(dir.Path()); });
    }
    EXPECT_EQ(text, "Error writing \"" + dir.File("EGAGRAPH.OLD") + "\" (disk full?)");
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

TEST_F(ExportFailure, FolderWithoutWritePermissionLeavesTheOldFiles) {
    std::string text;
    {
        testing::TUnwritableFolder unwritable(dir.Path());
        text = testing::ThrownMessage([&] { ExportTo(dir.Path()); });
    }
    EXPECT_EQ(text, "Cannot create \"" + dir.File("EGAGRAPH.OLD") + "\"");
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

// The definition file is part of the export: when it cannot be written, nothing is replaced and
// the document keeps the offset width of the last export that succeeded.
TEST_F(ExportFailure, DefinitionThatCannotBeWrittenLeavesTheOldFiles) {
    doc.Externs[0]->defname = "two words";
    // The definition is requested together with 4-byte offsets. The export fails, so the width
    // must stay at 3, as SetUp's export left it.
    const std::string text = testing::ThrownMessage([&] { doc.Export(dir.Path(), "OLD", true, true); });
    EXPECT_NE(text.find("two words"), std::string::npos) << text;
    EXPECT_EQ(FolderContents(dir.Path()), before);
    EXPECT_EQ(doc.LastGrstartsValue, 3);
}

// FF FF FF marks a chunk that is not stored, so 0xFFFFFE is the last offset 3 bytes can hold.
TEST_F(ExportFailure, OffsetBeyondThreeBytesIsRefused) {
    doc.Pics.clear();
    // With the 4-byte prefix the only chunk ends at 0xFFFFFE, and that end is stored as entry 1 of
    // EGAHEAD.
    doc.Externs = {ExternOfSize(0xFFFFFE - 4)};
    EXPECT_NO_THROW(ExportTo(dir.Path()));
    before = FolderContents(dir.Path());

    // One byte more makes the end offset 0xFFFFFF, the same as the marker, so it is refused
    // although it fits in 24 bits. With 4-byte offsets the same document exports.
    doc.Externs = {ExternOfSize(0xFFFFFF - 4)};
    EXPECT_EQ(testing::ThrownMessage([&] { ExportTo(dir.Path()); }),
              "Chunk offset 16777215 of EGAHEAD entry 1 does not fit in 3 bytes; export with 4-byte offsets");
    EXPECT_EQ(FolderContents(dir.Path()), before);
    EXPECT_NO_THROW(ExportTo(dir.Path(), true));
}

// The check after the last write: a file whose buffered bytes cannot be stored fails Commit.
TEST(ExportFileTransaction, UnstoredBytesFailTheCommit) {
    TempDir dir;
    TFileTransaction transaction;
    // These bytes raise no error while they are buffered; the limit of 100 takes effect when
    // Commit flushes them.
    transaction.Create(dir.File("A")).WriteString(std::string(1000, 'a'));
    std::string text;
    {
        TFileSizeLimit limit(100);
        text = testing::ThrownMessage([&] { transaction.Commit(); });
    }
    EXPECT_EQ(text, TFileTransaction::WriteErrorText(dir.File("A")));
    // No old file existed, so the folder must end up empty, even with the transaction still in
    // scope.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
}  // namespace tavok
