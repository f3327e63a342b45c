/*
 * Checks how ReadStream and WriteStream turn a TUrl into a stream: an already open stream, a file
 * path, an embedded file, or whatever a registered factory makes of it. Factories and embedded
 * files are registered for the whole process, so the tests use names and an object type of their
 * own. A url that nothing can open gives null, not an exception.
 */
#include "platform/url.h"

#include <gtest/gtest.h>

#include "byte_stream.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

TEST(UrlTest, AnOpenStreamGivesAViewThatLeavesItOpen) {
    testing::TByteStream stream({1, 2, 3});
    stream.Seek(1);
    TStreamPtr opened = ReadStream(TUrl(stream));
    ASSERT_TRUE(opened);
    // The view starts at the stream's current position, so it reads the second byte.
    EXPECT_EQ(opened->ReadByte(), 2);
    opened->Close();
    // Reading through the view moved the stream itself, and closing the view leaves it usable
    // there.
    EXPECT_EQ(stream.Pos(), 2);
    EXPECT_EQ(stream.ReadByte(), 3);
}

TEST(UrlTest, PathsOpenFiles) {
    testing::TempDir dir;
    std::string path = dir.File("f.txt");
    {
        // The block ends the writer's life, which closes the file before it is read.
        TStreamPtr out = WriteStream(TUrl(path));
        ASSERT_TRUE(out);
        out->WriteLine("x");
    }
    TStreamPtr in = ReadStream(TUrl(path));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->ReadLine(), "x");
    EXPECT_EQ(ReadStream(TUrl(dir.File("missing"))), nullptr);
    EXPECT_EQ(ReadStream(TUrl("")), nullptr);
}

TEST(UrlTest, EmbeddedFilesAreReadOnly) {
    RegisterEmbeddedFile("test-embedded.bin", std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{7, 8}));
    TStreamPtr in = ReadStream(TUrl("incbin::test-embedded.bin"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Size(), 2);
    // ReadShort takes the low byte first, so 7, 8 becomes 0x0807 and the two bytes are used up.
    EXPECT_EQ(in->ReadShort(), 0x0807);
    EXPECT_THROW(in->ReadByte(), TStreamReadException);
    EXPECT_EQ(WriteStream(TUrl("incbin::test-embedded.bin")), nullptr);
    EXPECT_EQ(ReadStream(TUrl("incbin::not-registered")), nullptr);
}

// A type of its own, so that the dynamic_cast in TTestFactory can tell it from a plain TUrlObject.
class TTestObject : public TUrlObject {};

// Opens objects of TTestObject and every "test::" path, counting what it was asked.
class TTestFactory : public TStreamFactory {
public:
    explicit TTestFactory(uint8_t mark) : fMark(mark) {}
    TStreamPtr CreateStream(const TUrl& url, const std::string& protocol, const std::string& path, bool,
                            bool) override {
        // Counted before the decision, so refused requests show up as well.
        ++asked;
        lastPath = path;
        // A url made from a path may hold no object; dynamic_cast of null is null, so such a url
        // falls through to the refusal.
        if (protocol == "test" || dynamic_cast<TTestObject*>(url.Object().get()))
            return std::make_shared<testing::TByteStream>(std::vector<uint8_t>{fMark});
        return nullptr;
    }
    uint8_t fMark;
    int asked = 0;
    std::string lastPath;
};

TEST(UrlTest, FactoriesAreAskedNewestFirst) {
    auto older = std::make_shared<TTestFactory>(1), newer = std::make_shared<TTestFactory>(2);
    AddStreamFactory(older);
    AddStreamFactory(newer);
    TStreamPtr in = ReadStream(TUrl("test::name"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->ReadByte(), 2);
    EXPECT_EQ(newer->lastPath, "name");
    // The newer factory took the url, so the search ended before the older one.
    EXPECT_EQ(older->asked, 0);

    TStreamPtr object = ReadStream(TUrl(std::make_shared<TTestObject>()));
    ASSERT_TRUE(object);
    // Neither factory knows a plain TUrlObject, so both are asked and the result is null.
    EXPECT_EQ(ReadStream(TUrl(std::shared_ptr<TUrlObject>(std::make_shared<TUrlObject>()))), nullptr);
    EXPECT_EQ(older->asked, 1);  // asked only about the object that no newer factory took
}

}  // namespace
}  // namespace tavok
