/*
 * Checks which Huffman dictionary an export uses and which files it leaves in the folder. Each
 * test starts from a temporary folder and a document with one short extern; some first put a
 * dictionary or old files there. They then call Export and read the files back as raw bytes. A
 * usable dictionary in the folder is taken over and compresses the archive, while a missing or
 * broken one leads to the identity dictionary, whose archive is simply the length prefix and the
 * text.
 */
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "project/extern.h"
#include "project/grabbed_graphics.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TempDir;

// A file that cannot be read gives the same empty result as an empty one, so a missing file fails
// the comparison instead of ending the test.
Bytes FileBytes(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    return bytes ? *bytes : Bytes();
}

Bytes DictionaryBytes(const THuffTreePtr& tree) {
    TDynamicMemoryStream out;
    SaveHuffTree(TUrl(out), tree);
    return out.ToBytes();
}

void WriteBytesTo(const std::string& path, const Bytes& bytes) {
    auto stream = WriteStream(path);
    stream->WriteBytes(bytes.data(), int64_t(bytes.size()));
    stream->Close();
}

std::set<std::string> FileNames(const std::string& dir) {
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// A document of one extern, "abracadabra".
class ExportDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        auto ext = std::make_shared<TExtern>();
        const std::string text = "abracadabra";
        ext->data.assign(text.begin(), text.end());
        doc.Externs = {ext};
    }
    Bytes RawArchive() const {
        // The length 11 in four bytes, low byte first, then the text as it is.
        Bytes expected{11, 0, 0, 0};
        expected.insert(expected.end(), doc.Externs[0]->data.begin(), doc.Externs[0]->data.end());
        return expected;
    }

    TempDir dir;
    TGrabbedGraphics doc;
};

TEST_F(ExportDictionary, EmptyFolderGetsTheIdentityDictionary) {
    doc.Export(dir.Path(), "TST", false, false);
    EXPECT_EQ(FileBytes(dir.File("EGADICT.TST")), DictionaryBytes(CreateDummyHuffTree()));
    EXPECT_EQ(FileBytes(dir.File("EGAGRAPH.TST")), RawArchive());
    // Two 3-byte offsets: the chunk at 0 and the end at 4 + 11 = 15.
    EXPECT_EQ(FileBytes(dir.File("EGAHEAD.TST")), (Bytes{0, 0, 0, 15, 0, 0}));
}

TEST_F(ExportDictionary, FolderDictionaryIsReused) {
    TGrabbedGraphics other;
    other.Externs = doc.Externs;
    // Built from the same extern, so it is sure to differ from the identity dictionary and to
    // shorten the text.
    other.GetOptimalHuffTree();
    const Bytes folderDictionary = DictionaryBytes(other.hufftree);
    WriteBytesTo(dir.File("EGADICT.TST"), folderDictionary);

    doc.Export(dir.Path(), "TST", false, false);
    ASSERT_TRUE(doc.hufftree);
    EXPECT_EQ(DictionaryBytes(doc.hufftree), folderDictionary);
    EXPECT_EQ(FileBytes(dir.File("EGADICT.TST")), folderDictionary);
    EXPECT_LT(FileBytes(dir.File("EGAGRAPH.TST")).size(), RawArchive().size());

    // A fresh document has to decode with the files alone, which proves that the dictionary and
    // the archive in the folder belong together.
    TGrabbedGraphics back;
    back.ImportGraphics(dir.Path(), "TST", nullptr);
    ASSERT_EQ(back.Externs.size(), 1u);
    EXPECT_EQ(back.Externs[0]->data, doc.Externs[0]->data);
}

// A dictionary file that cannot be a dictionary is replaced by the identity dictionary.
TEST_F(ExportDictionary, UnusableFolderDictionaryGivesNoCompression) {
    Bytes invalid = DictionaryBytes(CreateDummyHuffTree());
    // A node is four bytes, two 16-bit children, so this copies the first child of node 1 over
    // that of node 0. The file keeps its proper length, unlike the 10-byte case.
    invalid[0] = invalid[4];  // two nodes now name the same child
    invalid[1] = invalid[5];
    for (const Bytes& bytes : {Bytes(10, 0), invalid}) {
        // An export can leave its tree in the document, so it is cleared to make the second pass
        // depend on the folder's file again.
        doc.hufftree = nullptr;
        WriteBytesTo(dir.File("EGADICT.TST"), bytes);
        doc.Export(dir.Path(), "TST", false, false);
        EXPECT_EQ(FileBytes(dir.File("EGADICT.TST")), DictionaryBytes(CreateDummyHuffTree()));
        EXPECT_EQ(FileBytes(dir.File("EGAGRAPH.TST")), RawArchive());
    }
}

// Game folders come from DOS: the files already there are replaced whatever the case of
// their names.
TEST_F(ExportDictionary, FilesAreReplacedWhateverTheCaseOfTheirNames) {
    WriteBytesTo(dir.File("egagraph.tst"), Bytes{1});
    WriteBytesTo(dir.File("EgaHead.Tst"), Bytes{2});
    doc.Export(dir.Path(), "TST", false, false);
    // Exactly four names: the two old files keep their spelling and get no upper-case twin on a
    // file system that tells case apart, while new files are named in upper case.
    EXPECT_EQ(FileNames(dir.Path()),
              (std::set<std::string>{"egagraph.tst", "EgaHead.Tst", "EGADICT.TST", "GFXINFOE.TST"}));
    EXPECT_EQ(FileBytes(dir.File("egagraph.tst")), RawArchive());
}

}  // namespace
}  // namespace tavok
