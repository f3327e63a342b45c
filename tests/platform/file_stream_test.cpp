/*
 * Pins down how TFileStream opens, seeks, closes and reports failure, using real files in a
 * temporary folder. The tests write through OpenWrite and then look at the result through OpenRead
 * or ReadWholeFile. The writer has to be closed or destroyed before that second look, so that its
 * bytes have reached the file.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

TEST(FileStreamTest, WriteCreatesOrTruncatesAndReadReadsBack) {
    testing::TempDir dir;
    std::string path = dir.File("data.bin");
    // The longer text goes first: the second pass puts 5 bytes over a file of 19, so Size() would
    // be wrong if OpenWrite did not truncate.
    for (const std::string& text : {std::string("a longer first text"), std::string("short")}) {
        auto out = TFileStream::OpenWrite(path);
        ASSERT_TRUE(out);
        out->WriteString(text);
        out->Close();
        EXPECT_FALSE(out->Failed());
        auto in = TFileStream::OpenRead(path);
        ASSERT_TRUE(in);
        EXPECT_EQ(in->Size(), int64_t(text.size()));
        EXPECT_EQ(in->ReadString(int64_t(text.size())), text);
        EXPECT_TRUE(in->Eof());
    }
}

TEST(FileStreamTest, SeekOfAReaderStopsAtTheEnd) {
    testing::TempDir dir;
    std::string path = dir.File("data.bin");
    // The unnamed writer is destroyed at the end of this statement, which closes the file before
    // the reader opens it.
    TFileStream::OpenWrite(path)->WriteString("0123456789");
    auto in = TFileStream::OpenRead(path);
    EXPECT_EQ(in->Seek(4), 4);
    EXPECT_EQ(in->ReadByte(), '4');
    EXPECT_EQ(in->Seek(100), 10);
    EXPECT_EQ(in->Seek(-3), 0);
    uint8_t buffer[20];
    EXPECT_EQ(in->Read(buffer, 20), 10);  // a short count at the end
    EXPECT_EQ(in->Write(buffer, 1), 0);   // a reader does not write
    in->Close();
    EXPECT_EQ(in->Read(buffer, 1), 0);
    EXPECT_EQ(in->Pos(), -1);
}

TEST(FileStreamTest, AWriterMaySeekPastTheEnd) {
    testing::TempDir dir;
    std::string path = dir.File("gap.bin");
    {
        auto out = TFileStream::OpenWrite(path);
        out->WriteByte('a');
        EXPECT_EQ(out->Seek(4), 4);
        out->WriteByte('b');
    }
    // The three bytes skipped by Seek(4) after the first write come back as zeros.
    EXPECT_EQ(*ReadWholeFile(path), (std::vector<uint8_t>{'a', 0, 0, 0, 'b'}));
}

TEST(FileStreamTest, OpeningFailsWithNull) {
    testing::TempDir dir;
    EXPECT_EQ(TFileStream::OpenRead(dir.File("missing")), nullptr);
    EXPECT_EQ(TFileStream::OpenWrite(dir.File("no/such/folder/file")), nullptr);
}

TEST(FileStreamTest, AFailedWriteIsReported) {
    auto out = TFileStream::OpenWrite("/dev/full");
    if (!out) GTEST_SKIP() << "/dev/full is not available";
    std::vector<uint8_t> bytes(100000, 1);
    // The error may surface here or not until Close pushes out the remaining bytes, so the
    // exception is optional and Failed() is asked after Close.
    try {
        out->WriteBytes(bytes.data(), int64_t(bytes.size()));
    } catch (const TStreamWriteException&) {
    }
    out->Close();
    EXPECT_TRUE(out->Failed());
}

}  // namespace
}  // namespace tavok
