/*
 * Tests imports whose dictionary and offset table sit inside a game's executable, and the
 * ReadExeChunk function that cuts ranges out of it. GameImage lays both tables into a load image,
 * PlainExe puts an MZ header before it, and ExeDefinition tells the import where to look. The
 * fixture folder gets only the graphics archive, so the rest must come from the executable; the
 * digest of an import from separate files serves as the reference.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "entries_log.h"
#include "import_digest.h"
#include "import_fixture.h"
#include "platform/notices.h"
#include "project/drovak_graphics_info.h"
#include "support/lzexe_packer.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::SmallArchive;
using testing::TFixtureBytes;
using testing::TTestArchive;

constexpr char kExt[] = "TST";
constexpr int kDictOffset = 16;
constexpr int kHeadOffset = kDictOffset + HUFF_DICT_SIZE + 4;
constexpr int kPlainHeaderSize = 512;  // what MakePlainExe writes without relocations

// The load image of a game that keeps the archive's dictionary and offset table inside it.
TFixtureBytes GameImage(const TTestArchive& archive) {
    TFixtureBytes image(kDictOffset, 0xCC);
    TFixtureBytes dict = TTestArchive::Dictionary();
    image.insert(image.end(), dict.begin(), dict.end());
    image.resize(kHeadOffset, 0xCC);
    // SmallArchive has 32 chunks; with the end entry that makes 33 offsets of 4 bytes, 132 bytes.
    TFixtureBytes head = archive.Head(4);
    image.insert(image.end(), head.begin(), head.end());
    image.resize(image.size() + 300, 0x90);
    return image;
}

TFixtureBytes PlainExe(const TFixtureBytes& image) {
    testing::TPlainExe exe;
    exe.image = image;
    return testing::MakePlainExe(exe);
}

std::shared_ptr<TDrovakGraphicsInfo> ExeDefinition(const TTestArchive& archive, int imageSize) {
    auto definition = testing::DefinitionOf(archive, 4);
    // The tests write GAME.EXE, so the import also has to find the name in another case.
    definition->exefile = "game.exe";
    definition->exeImageSize = imageSize;
    definition->exeHeaderSize = kPlainHeaderSize;
    // Both offsets count from the start of the load image, not of the file.
    definition->exeGrDictOff = kDictOffset;
    definition->exeGrHeadOff = kHeadOffset;
    return definition;
}

class ExecutableImport : public ::testing::Test {
protected:
    void SetUp() override {
        testing::WriteFileBytes(fDir.File("EGAGRAPH.TST"), fArchive.Graph());
    }
    // The import of the same archive from separate files.
    std::string SeparateFilesDigest() {
        // A folder of its own keeps EGAHEAD and EGADICT out of fDir, where the executable tests
        // must do without them.
        testing::TempDir files;
        fArchive.WriteFiles(files.Path(), kExt, 4, false);
        TGrabbedGraphics doc;
        auto definition = ExeDefinition(fArchive, 0);
        // No executable exists in this folder, and naming one that is missing makes the import
        // throw.
        definition->exefile.clear();
        doc.ImportGraphics(files.Path(), kExt, definition);
        return testing::DocumentDigest(doc);
    }

    TNoticeScope fScope{std::make_shared<TScriptedNotices>()};
    TTestArchive fArchive = SmallArchive();
    // Members are initialized in the order of declaration, so fArchive has to stay above fImage.
    TFixtureBytes fImage = GameImage(fArchive);
    testing::TempDir fDir;
};

TEST_F(ExecutableImport, PlainAndPackedExecutablesGiveTheSameArchive) {
    std::string expected = SeparateFilesDigest();
    // Without this check two imports that both found nothing would pass as equal.
    ASSERT_NE(expected.find("sprite"), std::string::npos);
    struct Case {
        const char* name;
        TFixtureBytes exe;
    };
    TFixtureBytes plain = PlainExe(fImage);
    const Case cases[] = {
        {"plain", plain},
        {"LZEXE 0.90", testing::PackLZEXE(plain, 90)},
        {"LZEXE 0.91", testing::PackLZEXE(plain, 91)},
        {"LZEXE 1.00", testing::PackLZEXE(plain, 100)},
    };
    for (const Case& c : cases) {
        // A packer that handed back its input would make all cases the plain one; the differing
        // size rules that out.
        ASSERT_EQ(c.exe.size() == plain.size(), std::string(c.name) == "plain");
        testing::WriteFileBytes(fDir.File("GAME.EXE"), c.exe);
        TGrabbedGraphics doc;
        doc.ImportGraphics(fDir.Path(), kExt, ExeDefinition(fArchive, int(fImage.size())));
        EXPECT_EQ(testing::DocumentDigest(doc), expected) << c.name;
    }
}

TEST_F(ExecutableImport, WrongImageSizeIsRefused) {
    testing::WriteFileBytes(fDir.File("GAME.EXE"), testing::PackLZEXE(PlainExe(fImage), 91));
    TGrabbedGraphics doc;
    EXPECT_EQ(testing::ThrownMessage(
                  [&] { doc.ImportGraphics(fDir.Path(), kExt, ExeDefinition(fArchive, int(fImage.size()) + 1)); }),
              "executable doesn't match expected size: \"" + fDir.File("GAME.EXE") + "\"");
    EXPECT_TRUE(doc.Sprites.empty());
}

TEST_F(ExecutableImport, WrongHeaderSizeIsOnlyLogged) {
    testing::WriteFileBytes(fDir.File("GAME.EXE"), PlainExe(fImage));
    auto definition = ExeDefinition(fArchive, int(fImage.size()));
    // The plain executable really has 512; the wrong value must not shift the tables, as the equal
    // digest shows.
    definition->exeHeaderSize = 256;
    LogLine("ExecutableImport header test starts here");
    TGrabbedGraphics doc;
    doc.ImportGraphics(fDir.Path(), kExt, definition);
    EXPECT_EQ(testing::DocumentDigest(doc), SeparateFilesDigest());
    std::string log = testing::LogSince("ExecutableImport header test starts here");
    EXPECT_NE(log.find("\nWARNING: expected header size 256 but encountered 512\n"), std::string::npos) << log;
}

TEST_F(ExecutableImport, MissingExecutableIsNamed) {
    TGrabbedGraphics doc;
    // The message spells the name as the definition does; WrongImageSizeIsRefused gets the
    // spelling on disk.
    EXPECT_EQ(testing::ThrownMessage(
                  [&] { doc.ImportGraphics(fDir.Path(), kExt, ExeDefinition(fArchive, int(fImage.size()))); }),
              "Cannot open the executable \"" + fDir.File("game.exe") + "\" named by EXEINFO");
}

TEST(ReadExeChunk, CutsARangeOutOfTheLoadImage) {
    testing::TempDir dir;
    TFixtureBytes image(2000);
    // Neighbouring bytes differ by 7, so a range shifted by one is noticed: byte 1990 is 13930 mod
    // 256 = 106, the next 113.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    std::string path = dir.File("GAME.EXE");
    testing::WriteFileBytes(path, testing::PackLZEXE(PlainExe(image), 100));

    // The range ends exactly at the end of the image, 1990 + 10 = 2000.
    auto range = ReadExeChunk(path, 2000, kPlainHeaderSize, 1990, 10);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->Pos(), 0);
    ASSERT_EQ(range->Size(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(range->ReadByte(), image[1990 + i]);

    // An empty range and a missing file give null instead of an exception.
    EXPECT_EQ(ReadExeChunk(path, 2000, kPlainHeaderSize, 0, 0), nullptr);
    EXPECT_EQ(ReadExeChunk(dir.File("NONE.EXE"), 2000, kPlainHeaderSize, 0, 10), nullptr);
    // The range would end at 2005, and the message counts from the start of the file: 512 + 1995 =
    // 2507.
    EXPECT_EQ(testing::ThrownMessage([&] { ReadExeChunk(path, 2000, kPlainHeaderSize, 1995, 10); }),
              "executable is too short for 10 bytes at offset 2507: \"" + path + "\"");
}

TEST(ReadExeChunk, DamagedExecutablesGiveMessages) {
    testing::TempDir dir;
    std::string tiny = dir.File("TINY.EXE");
    testing::WriteFileBytes(tiny, {'M', 'Z', 0, 0});
    EXPECT_EQ(testing::ThrownMessage([&] { ReadExeChunk(tiny, 0, 0, 0, 4); }),
              "cannot read the MZ header of the executable \"" + tiny + "\"");

    // Headers whose fields contradict each other, changed in a plain executable.
    const std::vector<std::pair<int, uint16_t>> damages = {
        {0, 0x4D4E},  // signature "NM"
        {2, 512},     // a last page of 512 bytes
        {8, 1},       // a header of one paragraph, shorter than its own fields
        {8, 0x2000},  // a header longer than the file
        {4, 0},       // no pages
    };
    for (const auto& [at, word] : damages) {
        TFixtureBytes exe = PlainExe(TFixtureBytes(2000, 0));
        // MZ fields are stored low byte first; 0x4D4E becomes the bytes 4E 4D.
        exe[size_t(at)] = uint8_t(word);
        exe[size_t(at) + 1] = uint8_t(word >> 8);
        std::string damaged = dir.File("DAMAGED.EXE");
        testing::WriteFileBytes(damaged, exe);
        EXPECT_EQ(testing::ThrownMessage([&] { ReadExeChunk(damaged, 2000, kPlainHeaderSize, 0, 4); }),
                  "the MZ header of the executable \"" + damaged + "\" is damaged")
            << "word " << at / 2 << " = " << word;
    }

    std::string huge = dir.File("HUGE.EXE");
    // 1 MiB is 1048576 bytes, so this image is 51424 too long once unpacked.
    testing::WriteFileBytes(huge, testing::PackLZEXE(PlainExe(TFixtureBytes(1100000, 0)), 91));
    EXPECT_EQ(testing::ThrownMessage([&] { ReadExeChunk(huge, 1100000, kPlainHeaderSize, 0, 4); }),
              "executable is too large to unpack (more than 1 MiB): \"" + huge + "\"");
}

}  // namespace
}  // namespace tavok
