/*
 * Checks the loaders and writers of the small tables that describe a graphics archive: the
 * graphics info record, the table of chunk offsets, and the sprite and picture entries. Most tests
 * build the bytes by hand, load them from a memory stream and compare the fields; several then
 * save the result and expect the same bytes back. For the offset table they follow the choice
 * between 3-byte and 4-byte entries, the sizes derived from neighbouring offsets, the limit on
 * entries read and the end entry added to a table that stops early. Failures show in three ways,
 * each pinned down here: a null result, an exception or a notice. Real game tables close the
 * offset tests.
 */
#include <gtest/gtest.h>

#include "archive/chunk_tables.h"
#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "huffman_test_support.h"
#include "platform/message.h"
#include "platform/notices.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"
#include "support/testdata.h"

namespace tavok {
namespace {

using testing::Bytes;

// Writes the low three bytes of each value, lowest first: 300 becomes 2C 01 00 and -1 becomes FF
// FF FF, the mark of a chunk that is not stored. The cast to unsigned keeps the shift free of sign
// bits.
Bytes Entries3(std::initializer_list<int32_t> offsets) {
    Bytes bytes;
    for (int32_t v : offsets)
        for (int k = 0; k < 3; ++k) bytes.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    return bytes;
}

// The same with all four bytes, so -1 becomes FF FF FF FF.
Bytes Entries4(std::initializer_list<int32_t> offsets) {
    Bytes bytes;
    for (int32_t v : offsets)
        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    return bytes;
}

TEST(GraphicsInfoFile, RoundTripAndFieldPlaces) {
    testing::TempDir dir;
    Bytes file(50);
    // Steps of 7 do not repeat a byte value within 50 bytes, so a field read from the wrong place
    // gets a wrong value.
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + 1);
    testing::WriteFile(dir.File("GFXINFOE.TST"), file);
    TGraphicsInfoPtr info = LoadGraphicsInfo(dir.File("GFXINFOE.TST"));
    ASSERT_TRUE(info);
    // Fields are 16-bit, low byte first: at offset 0 the bytes are 1 and 8, which make 1 + 8 * 256
    // = 2049.
    auto valueAt = [&](int offset) { return uint16_t(file[offset] | file[offset + 1] << 8); };
    EXPECT_EQ(info->Tile8Count, valueAt(0));
    EXPECT_EQ(info->Tile16MStart, valueAt(18));
    EXPECT_EQ(info->PicCount, valueAt(24));
    EXPECT_EQ(info->SpriteStart, valueAt(34));
    EXPECT_EQ(info->SpriteInfo, valueAt(40));
    EXPECT_EQ(info->ExternStart, valueAt(44));
    // Stays 0 although no two neighbouring bytes of the file are both zero: the count is not read
    // from the record.
    EXPECT_EQ(info->NumChunks, 0);
    info->SaveToFile(dir.File("again"));
    // Saving writes the record alone, so the bytes that followed it in the 50-byte file do not
    // come back.
    EXPECT_EQ(testing::ReadFile(dir.File("again")), Bytes(file.begin(), file.begin() + GFXINFO_SIZE));
}

TEST(GraphicsInfoFile, FailuresAreReported) {
    testing::TempDir dir;
    EXPECT_EQ(LoadGraphicsInfo(dir.File("missing")), nullptr);
    // The last field checked above starts at byte 44 and needs byte 45 too, so 45 bytes are one
    // too few.
    EXPECT_THROW(LoadGraphicsInfo(*testing::ReadOnly(Bytes(45))), TStreamReadException);
    std::string target = dir.File("no/folder/GFXINFOE.TST");
    EXPECT_EQ(testing::ThrownMessage([&] { TGraphicsInfo().SaveToFile(target); }), "cannot open " + target);
}

TEST(EGAHEADFile, WidthDetection) {
    struct Case {
        const char* name;
        Bytes table;
        int width;
        int entries;
    };
    // The size decides where it can: 27 divides only by 3, 28 only by 4. 24 and 12 divide by both,
    // so the values decide. The 3-byte table read as 4-byte values starts with 0x64000000 and then
    // falls to 0x00C80000, which offsets in file order cannot do. Entries of -1 are passed over in
    // that test, and a table of nothing else counts as 4-byte.
    const Case cases[] = {
        {"27 bytes", Bytes(27, 1), 3, 9},
        {"28 bytes", Bytes(28, 1), 4, 7},
        {"3-byte offsets in 24 bytes", Entries3({0, 100, 200, 300, 400, 500, 600, 700}), 3, 8},
        {"rising 4-byte offsets", Entries4({0, 10, -1, 30, -1, 60}), 4, 6},
        {"only missing chunks", Entries4({-1, -1, -1}), 4, 3},
    };
    for (const Case& c : cases) {
        // The width comes back twice, through the pointer and as entrysize, which SaveToFile later
        // goes by; both must agree.
        int width = 0;
        TEGAHEADPtr head = LoadEGAHEAD(*testing::ReadOnly(c.table), EGAHEAD_DETECT, 0, &width);
        ASSERT_TRUE(head) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(head->entrysize, c.width) << c.name;
        EXPECT_EQ(head->EntryCount, c.entries) << c.name;
    }
}

TEST(EGAHEADFile, IllegalSizeIsASeriousNotice) {
    auto notices = std::make_shared<TScriptedNotices>();
    TNoticeScope scope(notices);
    // 25 divides by neither 3 nor 4, so detection has no width to offer. It reports that through a
    // notice and returns null instead of throwing.
    EXPECT_EQ(LoadEGAHEAD(*testing::ReadOnly(Bytes(25)), EGAHEAD_DETECT, 0), nullptr);
    ASSERT_EQ(notices->calls.size(), 1u);
    EXPECT_EQ(notices->calls[0].kind, "notify");
    EXPECT_EQ(notices->calls[0].text, "ERROR: EGAHEAD has illegal file size!");
    EXPECT_TRUE(notices->calls[0].serious);
    // a given width reads as many whole entries as there are
    TEGAHEADPtr head = LoadEGAHEAD(*testing::ReadOnly(Bytes(25)), EGAHEAD_4BYTE, 0);
    ASSERT_TRUE(head);
    // 25 bytes hold six whole 4-byte entries; the byte left over is ignored.
    EXPECT_EQ(head->EntryCount, 6);
    // An empty stream is a read error, not an illegal size, and a file that cannot be opened gives
    // null.
    EXPECT_THROW(LoadEGAHEAD(*testing::ReadOnly({}), EGAHEAD_DETECT, 0), TStreamReadException);
    EXPECT_EQ(LoadEGAHEAD(std::string("/no/such/EGAHEAD"), EGAHEAD_DETECT, 0), nullptr);
}

TEST(EGAHEADFile, MissingChunksAndSizes) {
    // A chunk's size is the distance to the next stored offset, passing over missing ones: chunk 0
    // gets 50 - 0 = 50 although entry 1 is -1. A missing chunk has size 0, and so has the last
    // entry, which has no offset after it.
    TEGAHEADPtr head3 = LoadEGAHEAD(*testing::ReadOnly(Entries3({0, -1, 50, 80})), EGAHEAD_3BYTE, 0);
    EXPECT_EQ(head3->Offsets, (std::vector<int32_t>{0, -1, 50, 80}));
    EXPECT_EQ(head3->Sizes, (std::vector<int32_t>{50, 0, 30, 0}));
    TEGAHEADPtr head4 = LoadEGAHEAD(*testing::ReadOnly(Entries4({0, -1, 50, 80})), EGAHEAD_4BYTE, 0);
    EXPECT_EQ(head4->Offsets, (std::vector<int32_t>{0, -1, 50, 80}));
    EXPECT_EQ(head4->Sizes, (std::vector<int32_t>{50, 0, 30, 0}));
}

// The top bit of a 3-byte entry belongs to the offset: only FF FF FF stands for a chunk that
// is not stored.
TEST(EGAHEADFile, ThreeByteEntriesFrom0x800000AreOffsets) {
    // The values sit on both sides of the top bit, up to 0xFFFFFE, the largest offset an entry can
    // hold. Treating the entries as signed would turn the three from 0x800000 on into negative
    // numbers.
    const Bytes table = Entries3({0, 0x7FFFFF, 0x800000, 0xABCDEF, 0xFFFFFE, -1});
    TEGAHEADPtr head = LoadEGAHEAD(*testing::ReadOnly(table), EGAHEAD_3BYTE, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Offsets, (std::vector<int32_t>{0, 0x7FFFFF, 0x800000, 0xABCDEF, 0xFFFFFE, -1}));
    EXPECT_EQ(head->Sizes[2], 0xABCDEF - 0x800000);
    testing::TempDir dir;
    head->SaveToFile(dir.File("h3"));
    // The widest offsets and the missing mark must survive saving, too.
    EXPECT_EQ(testing::ReadFile(dir.File("h3")), table);
}

using EGAHEADEndEntry = testing::LogInTempDir;

// A table longer than the layout can use is read only as far as it can: the bytes after the
// last entry it can use stay unread (a stream is left right after that entry), and the log
// says how many there were. The last entry read ends the data; no end entry is added.
TEST_F(EGAHEADEndEntry, NoMoreEntriesAreReadThanTheLayoutCanUse) {
    Bytes fourByte = Entries4({0, 10, 20, 30, 40});
    // Five entries and 1000 bytes of padding make 1020 bytes. Three entries take 12 of them, which
    // leaves the 1008 the log names.
    fourByte.resize(fourByte.size() + 1000, 0xFF);
    auto stream = testing::ReadOnly(fourByte);
    // The last offset read, 20, is far from the graphics size of 5000, so an end entry would be
    // due if the table had not been cut by the limit.
    TEGAHEADPtr head = LoadEGAHEAD(*stream, EGAHEAD_4BYTE, 5000, nullptr, 3);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Offsets, (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(head->Sizes, (std::vector<int32_t>{10, 10, 0}));
    EXPECT_EQ(stream->Pos(), 12);
    EXPECT_NE(LogText().find("EGAHEAD holds more entries than the layout can use: read the first 3 entries of 4 "
                             "bytes and left the 1008 bytes after them unread.\r\n"),
              std::string::npos);

    // Without a count from the layout, at most 65,536 entries; detection reads 4-byte values.
    Bytes rising;
    // 70000 entries make 280000 bytes, which do not divide by 3, so the width is 4. The first
    // 65536 entries take 262144 bytes and leave 17856.
    for (uint32_t i = 0; i < 70000; ++i)
        for (int k = 0; k < 4; ++k) rising.push_back(uint8_t((i * 8) >> (8 * k)));
    stream = testing::ReadOnly(rising);
    int width = 0;
    head = LoadEGAHEAD(*stream, EGAHEAD_DETECT, 0, &width);
    ASSERT_TRUE(head);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(head->EntryCount, 65536);
    EXPECT_EQ(head->Offsets.back(), 65535 * 8);
    EXPECT_EQ(stream->Pos(), 4 * 65536);
    EXPECT_NE(LogText().find("read the first 65536 entries of 4 bytes and left the 17856 bytes"), std::string::npos);

    // A table that could have either width is tested on the bytes read, then cut to its width.
    head = LoadEGAHEAD(*testing::ReadOnly(Entries3({0, 100, 200, 300, 400, 500, 600, 700})), EGAHEAD_DETECT, 0,
                       &width, 5);
    ASSERT_TRUE(head);
    EXPECT_EQ(width, 3);
    // The limit counts entries, not bytes: five of 3 bytes each, 15 of the 24 bytes.
    EXPECT_EQ(head->Offsets, (std::vector<int32_t>{0, 100, 200, 300, 400}));
}

// The end entry gives the last chunk its size, but the count stays that of the whole entries
// the file holds (a partial entry is none), so that a table cut short can be told from a whole
// one by whoever knows how many entries it must have.
TEST_F(EGAHEADEndEntry, AddedWhenTheTableEndsEarly) {
    Bytes cutInAnEntry = Entries4({0, 500, 990});
    // Half an entry: its two bytes would read as 1000, the very offset expected at the end, but
    // the entry must come from the graphics size and not from them.
    cutInAnEntry.insert(cutInAnEntry.end(), {0xE8, 0x03});
    const std::pair<Bytes, uint8_t> tables[] = {{Entries3({0, 500, 990}), EGAHEAD_3BYTE},
                                                {cutInAnEntry, EGAHEAD_4BYTE}};
    for (const auto& [table, mode] : tables) {
        SCOPED_TRACE(int(mode));
        TEGAHEADPtr head = LoadEGAHEAD(*testing::ReadOnly(table), mode, 1000);
        ASSERT_TRUE(head);
        // The last offset, 990, lies 10 bytes before the end of the 1000-byte graphics file, so
        // 1000 is added, and chunk 2 gets the size 1000 - 990 = 10.
        EXPECT_EQ(head->Offsets, (std::vector<int32_t>{0, 500, 990, 1000}));
        // Offsets now holds one more element than EntryCount says, so code that walks both must
        // not take them for equal.
        EXPECT_EQ(head->EntryCount, 3);
        EXPECT_EQ(head->Sizes, (std::vector<int32_t>{500, 490, 10, 0}));
    }
    EXPECT_NE(LogText().find("Increasing EGAHEAD entry count from 3 to 4 because final offset was 10 bytes before "
                             "end of graphics file.\r\n"),
              std::string::npos);
}

TEST_F(EGAHEADEndEntry, NotAddedWithinTheLastFourBytes) {
    // 996 is the edge case, exactly four bytes before the end; 1000 is the end itself and 1200
    // lies past it. None of them calls for an end entry.
    for (int32_t last : {996, 999, 1000, 1200}) {
        TEGAHEADPtr head = LoadEGAHEAD(*testing::ReadOnly(Entries4({0, last})), EGAHEAD_4BYTE, 1000);
        EXPECT_EQ(head->EntryCount, 2) << last;
    }
    // A graphics size of 0 stands for an unknown one, so there is no end to measure the last
    // offset against.
    TEGAHEADPtr unsized = LoadEGAHEAD(*testing::ReadOnly(Entries4({0, 10})), EGAHEAD_4BYTE, 0);
    EXPECT_EQ(unsized->EntryCount, 2);
}

TEST(EGAHEADFile, SaveGivesTheFileBack) {
    testing::TempDir dir;
    TEGAHEAD head;
    head.Offsets = {0, -1, 300};
    // SaveToFile takes the width from entrysize, so a table put together by hand must set it.
    head.entrysize = 3;
    head.SaveToFile(dir.File("h3"));
    EXPECT_EQ(testing::ReadFile(dir.File("h3")), (Bytes{0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0x00}));

    // 123456789 needs all four bytes. The table of 16 bytes does not divide by 3, so detection
    // settles on 4 and saving uses that width again.
    Bytes table4 = Entries4({0, -1, 70000, 123456789});
    TEGAHEADPtr read = LoadEGAHEAD(*testing::ReadOnly(table4), EGAHEAD_DETECT, 0);
    read->SaveToFile(dir.File("h4"));
    EXPECT_EQ(testing::ReadFile(dir.File("h4")), table4);

    // With no width there is nothing to write: the file is created but stays empty, and no error
    // is raised.
    head.entrysize = 0;
    head.SaveToFile(dir.File("h0"));
    EXPECT_TRUE(testing::ReadFile(dir.File("h0")).empty());
    EXPECT_THROW(head.SaveToFile(dir.File("no/folder/h")), Message);
}

TEST(EGAHEADFile, ReadsFromTheStreamPosition) {
    Bytes bytes = {0xEE, 0xEE};
    Bytes table = Entries3({5, 6, 7});
    bytes.insert(bytes.end(), table.begin(), table.end());
    auto stream = testing::ReadOnly(bytes);
    // Detection must count only the bytes from here on: the 9 left divide by 3, while all 11
    // divide by neither width and would be refused.
    stream->Seek(2);
    TEGAHEADPtr head = LoadEGAHEAD(*stream, EGAHEAD_DETECT, 0);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Offsets, (std::vector<int32_t>{5, 6, 7}));
}

// Loads a real offset table in detection mode and its dictionary, which must be valid.
TEGAHEADPtr LoadRealHeader(const std::string& headPath, const std::string& dictPath, int expectedWidth) {
    // Uses EXPECT checks throughout, since the ASSERT macros return without a value and do not
    // compile in a function that returns one. A null table therefore reaches the caller, which has
    // to test it.
    int width = 0;
    TEGAHEADPtr head = LoadEGAHEAD(headPath, EGAHEAD_DETECT, 0, &width);
    EXPECT_EQ(width, expectedWidth);
    THuffTreePtr dict = LoadHuffTree(dictPath);
    EXPECT_TRUE(dict && dict->IsOk());
    // A failed EXPECT does not stop the function, so a null dictionary must not get as far as this
    // call.
    if (dict) {
        EXPECT_NO_THROW(dict->GenerateCodewords());
    }
    return head;
}

TEST(EGAHEADRealData, KeenDreamsHasFourByteEntries) {
    TAVOK_REQUIRE_TESTDATA(headPath, "keendreams/EGAHEAD.KDR");
    TAVOK_REQUIRE_TESTDATA(dictPath, "keendreams/EGADICT.KDR");
    TEGAHEADPtr head = LoadRealHeader(headPath, dictPath, 4);
    ASSERT_TRUE(head);
    // 3017 entries of 4 bytes make 12068 bytes, which do not divide by 3: the size alone settles
    // the width.
    EXPECT_EQ(head->EntryCount, 3017);
    EXPECT_EQ(head->Offsets.back(), 213045);
    // Counts the chunks that are not stored, which leaves 3017 - 1260 = 1757 with an offset.
    EXPECT_EQ(std::count(head->Offsets.begin(), head->Offsets.end(), -1), 1260);
}

TEST(EGAHEADRealData, Catacomb3DHasThreeByteEntries) {
    TAVOK_REQUIRE_TESTDATA(headPath, "catacomb3d/EGAHEAD.C3D");
    TAVOK_REQUIRE_TESTDATA(dictPath, "catacomb3d/EGADICT.C3D");
    TEGAHEADPtr head = LoadRealHeader(headPath, dictPath, 3);
    ASSERT_TRUE(head);
    // 479 entries of 3 bytes make 1437 bytes, which do not divide by 4.
    EXPECT_EQ(head->EntryCount, 479);
    EXPECT_EQ(std::vector<int32_t>(head->Offsets.begin(), head->Offsets.begin() + 5),
              (std::vector<int32_t>{0, 379, 393, 424, 1683}));
    // Loaded with a graphics size of 0, so this is the last offset of the table itself and not an
    // added end entry.
    EXPECT_EQ(head->Offsets.back(), 256899);
}

TEST(ChunkTables, SpriteAndPictureEntries) {
    Bytes table(36);
    // The bytes run from 1 to 36 without repeating, so a field read from the wrong place shows.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i + 1);
    auto stream = testing::ReadOnly(table);
    ASSERT_EQ(table.size() / SPRITE_INFO_SIZE, 2u);
    TSpriteInfoPtr first = ReadSpriteInfo(*stream);
    TSpriteInfoPtr second = ReadSpriteInfo(*stream);
    // Shifts fills the last two of a record's 18 bytes: 17 and 18, low byte first, make 17 + 18 *
    // 256 = 4625. The second record has to start right after it, at byte 18.
    EXPECT_EQ(first->Shifts, uint16_t(table[16] | table[17] << 8));
    EXPECT_EQ(first->ClipLeft, uint16_t(table[8] | table[9] << 8));
    EXPECT_EQ(second->Width, uint16_t(table[18] | table[19] << 8));
    TDynamicMemoryStream out;
    WriteSpriteInfo(out, *first);
    WriteSpriteInfo(out, *second);
    // Writing both records in turn gives all 36 bytes back, which also covers the fields not
    // compared above.
    EXPECT_EQ(out.ToBytes(), table);

    auto pics = testing::ReadOnly({2, 0, 16, 0, 40, 1, 200, 0});
    TPictureInfoPtr pic = ReadPictureInfo(*pics);
    EXPECT_EQ(pic->Width, 2);
    EXPECT_EQ(pic->Height, 16);
    // The second entry starts at byte 4, where 40 and 1 make 40 + 256 = 296. The eight bytes hold
    // just two entries, so the third read throws.
    EXPECT_EQ(ReadPictureInfo(*pics)->Width, 296);
    EXPECT_THROW(ReadPictureInfo(*pics), TStreamReadException);
}

}  // namespace
}  // namespace tavok
