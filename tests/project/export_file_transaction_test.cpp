/*
 * Runs file transactions in real temporary folders and compares the whole folder with what it
 * should hold afterwards. Setup goes through a transaction too, so the other cases build on a
 * working Commit. The cases cover the ways a transaction ends: committed, dropped at the end of
 * its scope, aborted, or failing in Create or in Commit. Stray temporary files would show up as
 * extra entries in the compared maps.
 */
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/message.h"
#include "project/file_transaction.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

using testing::TempDir;

// Every file of a folder with its contents.
std::map<std::string, std::string> FolderContents(const std::string& dir) {
    std::map<std::string, std::string> contents;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        auto bytes = ReadWholeFile(entry.path().string());
        // What ReadWholeFile cannot read, such as a subfolder, is entered as "<dir>", so a folder
        // never passes for an empty file.
        contents[entry.path().filename().string()] =
            bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<dir>");
    }
    return contents;
}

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
    std::map<std::string, std::string> expected{{"A", "new a"}, {"B", "new b"}};
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

TEST(ExportFileTransaction, UncommittedFilesVanishAndOldFilesStay) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    auto before = FolderContents(dir.Path());
    {
        // The block ends with neither Commit nor Abort, so the destructor alone has to clear the
        // temporary files before the folder is compared again.
        TFileTransaction transaction;
        transaction.Create(dir.File("A")).WriteString("new a");
        transaction.Create(dir.File("B")).WriteString("new b");
        EXPECT_EQ(FolderContents(dir.Path()).size(), 3u);  // the two temporary files beside A
    }
    EXPECT_EQ(FolderContents(dir.Path()), before);
}

TEST(ExportFileTransaction, FileInMissingFolderCannotBeCreated) {
    TempDir dir;
    std::string path = dir.File("missing/A");
    TFileTransaction transaction;
    try {
        transaction.Create(path);
        FAIL() << "no message";
    } catch (const Message& message) {
        EXPECT_EQ(std::string(message.what()), "Cannot create \"" + path + "\"");
    }
}

TEST(ExportFileTransaction, FolderInTheWayIsNotReplaced) {
    TempDir dir;
    WriteFile(dir.File("A"), "old a");
    std::filesystem::create_directory(dir.File("B"));
    auto before = FolderContents(dir.Path());
    TFileTransaction transaction;
    transaction.Create(dir.File("A")).WriteString("new a");
    try {
        transaction.Create(dir.File("B"));
        FAIL() << "no message";
    } catch (const Message& message) {
        EXPECT_EQ(std::string(message.what()), "Cannot replace \"" + dir.File("B") + "\"");
    }
    // The transaction is still in scope at the comparison, so its temporary file for A must be
    // dropped explicitly first.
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
    // Made only after Create accepted B: a folder already there would be refused by Create, and
    // Commit would never run.
    std::filesystem::create_directory(dir.File("B"));
    EXPECT_THROW(transaction.Commit(), Message);
    std::map<std::string, std::string> expected{{"A", "old a"}, {"B", "<dir>"}};
    // The transaction is still alive here, so the failed Commit itself must have removed the
    // temporary files.
    EXPECT_EQ(FolderContents(dir.Path()), expected);
}

}  // namespace
}  // namespace tavok
