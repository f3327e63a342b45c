/*
 * Puts the definition file reader, the writer and the import of TGrabbedGraphics through real
 * files in a temporary directory. Reader tests turn text into a file and compare the parsed fields
 * or the whole text of the thrown message. Writer tests go the other way: they compare the bytes
 * produced, or hand the file back to the reader and expect the same values. Externs,
 * LastGrstartsValue and lastext live in the document object and not in the layout, so within one
 * test they carry over from call to call and have to be set before each write that depends on
 * them.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/drovak_graphics_info.h"
#include "project/extern.h"
#include "project/grabbed_graphics.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

// Googletest builds a new fixture for each test, so neither the directory object nor the document
// brings state from an earlier test.
class DefinitionFile : public ::testing::Test {
protected:
    // Binary mode keeps line ends and the byte order mark as given. The unnamed stream is
    // destroyed at the end of its statement, which flushes and closes the file before the path is
    // returned. A second call with the same name replaces the file, which the loops over many
    // texts rely on.
    std::string Write(const std::string& text, const std::string& name = "game.def") {
        std::string path = fDir.File(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Uses the default name, so a message that quotes the path can be predicted as
    // fDir.File("game.def"). The result is null when the text holds no statement at all.
    TDrovakGraphicsInfoPtr Parse(const std::string& text) { return fDoc.ParseDrovakDefinition(Write(text)); }
    // Binary as well, so that "\r\n" reaches the comparison unchanged on every platform. A file
    // that cannot be opened gives an empty string, not an error.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::TempDir fDir;
    TGrabbedGraphics fDoc;
};

TEST_F(DefinitionFile, ReaderRefusalsThrowTheirExactMessages) {
    const std::string parser = "Parser Error:\n\nline number ";
    // The keyword in this message is in capitals even when the file has it in small letters, as
    // the "grstarts 3" case shows.
    const std::string noGalaxy = "Error in definition file: no \"GALAXY\" statement before ";
    // Long words are cut for display: 77 characters and three dots, 80 in all.
    const std::string longWord(200, 'w');
    // GALAXY comes first and only once, the settings go between it and CHUNKS, and the chunk
    // statements follow CHUNKS. The large GRSTARTS values are 2^32 + 3 and 2^64 + 3, which would
    // pass as 3 if they wrapped in 32 or 64 bits. Likewise a count of 65536 would become 0 in
    // sixteen bits and slip through as an unused FONTM or TILE32. With CHUNKS 101 and the first
    // extern at 100 there is room for one extern, so the second is refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GAMEEXT CK4", noGalaxy + "GAMEEXT"},
        {"grstarts 3", noGalaxy + "GRSTARTS"},
        {"# Keen 4\nCHUNKS 4", noGalaxy + "CHUNKS"},
        {"FONT 1 2", noGalaxy + "FONT"},
        {"MISC 1 a", noGalaxy + "MISC"},
        {"GALAXY GALAXY", "bad GALAXY token"},
        {"GALAXY FONT 1 2", "bad FONT token"},
        {"GALAXY FONTM 0 2", "bad FONTM token"},
        {"GALAXY PICS 1 2 3", "bad PICS token"},
        {"GALAXY PICM 1 2 3", "bad PICM token"},
        {"GALAXY SPRITES 1 2 3", "bad SPRITES token"},
        {"GALAXY TILE8 1 2", "bad TILE8 token"},
        {"GALAXY TILE8M 1 2", "bad TILE8M token"},
        {"GALAXY TILE16 1 2", "bad TILE16 token"},
        {"GALAXY TILE16M 1 2", "bad TILE16M token"},
        {"GALAXY TILE32 0 2", "bad TILE32 token"},
        {"GALAXY TILE32M 0 2", "bad TILE32M token"},
        {"GALAXY MISC 1 a", "bad extern token"},
        {"GALAXY DEMO 1 a", "bad extern token"},
        {"GALAXY CHUNKS 4 CHUNKS 4", "bad CHUNKS token"},
        {"GALAXY CHUNKS 4 GAMEEXT CK4", "bad GAMEEXT token"},
        {"GALAXY CHUNKS 4 GRAPHICSFORMAT EGA", "bad GRAPHICSFORMAT token"},
        {"GALAXY CHUNKS 4 EGAGRAPH x", "bad EGAGRAPH token"},
        {"GALAXY CHUNKS 4 GRSTARTS 3", "bad GRSTART token"},
        {"GALAXY CHUNKS 4 CKPATCHVER 1", "bad CKPATCHVER token"},
        {"GALAXY CHUNKS 4 EXEINFO a 1 2 3 4", "bad EXEINFO token"},
        {"GALAXY CHUNKS 4 GALAXY", "bad GALAXY token"},
        {"GALAXY GRSTARTS 5", "GRSTARTS must be either 3 or 4"},
        {"GALAXY GRSTARTS 4294967299", "GRSTARTS must be either 3 or 4"},
        {"GALAXY GRSTARTS 18446744073709551619", "GRSTARTS must be either 3 or 4"},
        {"GALAXY\nGRSTARTS abc", parser + "2: expected number but encountered identifier \"abc\""},
        {"GALAXY CHUNKS 9 FONTM 1 0", "FONTM chunks are not supported by Tavok!"},
        {"GALAXY CHUNKS 9 FONTM 65536 0", "FONTM chunks are not supported by Tavok!"},
        {"GALAXY CHUNKS 9 TILE32 1 0", "TILE32 chunks are not supported by Tavok!"},
        {"GALAXY CHUNKS 9 TILE32 65536 0", "TILE32 chunks are not supported by Tavok!"},
        {"GALAXY CHUNKS 9 TILE32M 0x1 0", "TILE32M chunks are not supported by Tavok!"},
        {"GALAXY CHUNKS 999 MISC 100 a MISC 90 b", "EXTERN order messed up!"},
        {"GALAXY CHUNKS 101 MISC 100 a TEXT 200 b", "too many EXTERN chunks!"},
        {"12 GALAXY", "Error in definition file: expected identifier but encountered \"12\""},
        {"GALAXY ;", "Error in definition file: expected identifier but encountered \";\""},
        {"GALAXY Fonts 1 2", "Error in definition file: unhandled identifier \"Fonts\""},
        {"GALAXY " + longWord, "Error in definition file: unhandled identifier \"" + std::string(77, 'w') + "...\""},
        {"GALAXY GRSTARTS " + longWord,
         parser + "1: expected number but encountered identifier \"" + std::string(77, 'w') + "...\""},
        {"GALAXY CHUNKS 9\n\nMISC 4", parser + "3: expected identifier but encountered end of file"},
        {"GALAXY CHUNKS 9 MISC 4 -", parser + "1: expected identifier but encountered unhandled symbol \"-\""},
        {"GALAXY CHUNKS 9 FONT 1", parser + "1: expected number but encountered end of file"},
        {"GALAXY EXEINFO # no file\n", parser + "1: expected filename but encountered end-of-file"},
    };
    // The text is added to each failure because one loop covers all cases, and EXPECT lets the
    // remaining ones run.
    for (const auto& [text, message] : cases) EXPECT_EQ(testing::ThrownMessage([&] { Parse(text); }), message) << text;
}

// Each text sits just inside a limit, so a check that became too strict would show up here.
TEST_F(DefinitionFile, ReaderAcceptsWhatTheRefusalsBorderOn) {
    // Kinds Tavok does not support are fine with a count of 0. A TILE8 statement needs room for
    // just one chunk whatever its count, so 65535 tiles may start at 65534, while 65534 pictures
    // must start at 1 or lower. With a count of 0 the start, and for SPRITES the table chunk too,
    // may be 65535. The ceiling is 65535 and not the file's own CHUNKS: five fonts pass with
    // CHUNKS 4. 0x1FFFE00 equals 33553920, so hexadecimal reaches the same limit.
    const std::vector<std::string> cases = {
        "galaxy Chunks 4 tile32 0 0",
        "GALAXY CHUNKS 65535 TILE16 65535 0 TILE8 65535 65534 PICS 65534 1 65534 TILE32M 0 65535",
        "GALAXY CHUNKS 4 FONT 5 0 SPRITES 0 65535 65535 TILE8M 0 65535",
        "GALAXY EXEINFO K.EXE 33553920 0 0x1FFFE00 1048560",
        "\xEF\xBB\xBFGALAXY CHUNKS 4",  // a byte order mark, as Windows editors write one
        "GALAXY GRSTARTS 4",
        "GALAXY CHUNKS 102 MISC 100 a TEXT 200 b",
        "GALAXY CHUNKS 102 MISC 100 a TEXT 100 b",
    };
    for (const auto& text : cases) EXPECT_NO_THROW(Parse(text)) << text;
}

// A number that does not fit its field, or names chunks beyond the 65535 a layout can hold, is
// refused with the file, the line and the range; none wraps into a value that would pass.
TEST_F(DefinitionFile, NumbersOutsideTheirRangeAreRefused) {
    // Every text below puts its faulty statement on the third line, either after the two lines of
    // head or after a blank line.
    const std::string where = "Line 3 of \"" + fDir.File("game.def") + "\": ";
    const std::string head = "GALAXY\nCHUNKS 4751\n";
    // The upper bound of a start depends on the count: 65 pictures leave 65535 - 65 = 65470, a
    // TILE8 block takes one chunk and leaves 65534, and a count of 0 leaves 65535. 4294967297 is
    // 2^32 + 1 and would wrap to a harmless 1. The message repeats the number as the file spells
    // it, so 0x80000000 stays hexadecimal and a value too long for 64 bits keeps all its digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GALAXY\n\nCHUNKS 65536", "CHUNKS 65536 is out of range (0 to 65535)"},
        {"GALAXY\n\nCHUNKS -1", "CHUNKS -1 is out of range (0 to 65535)"},
        {head + "PICS -1 4 0", "PICS count -1 is out of range (0 to 65535)"},
        {head + "PICS 4294967297 4 0", "PICS count 4294967297 is out of range (0 to 65535)"},
        {head + "PICS 65 65471 0", "PICS start 65471 is out of range (0 to 65470)"},
        {head + "PICS 65 4 65535", "PICS table chunk 65535 is out of range (0 to 65534)"},
        {head + "TILE16 2147483647 370", "TILE16 count 2147483647 is out of range (0 to 65535)"},
        {head + "TILE8 65536 368", "TILE8 count 65536 is out of range (0 to 65535)"},
        {head + "TILE8 72 65535", "TILE8 start 65535 is out of range (0 to 65534)"},
        {head + "FONT 0 65536", "FONT start 65536 is out of range (0 to 65535)"},
        {head + "TILE32 0 -1", "TILE32 start -1 is out of range (0 to 65535)"},
        {head + "MISC 99999999999999999999 a", "MISC chunk 99999999999999999999 is out of range (0 to 65535)"},
        {"GALAXY\n\nEXEINFO K.EXE -1 0 0 0", "EXEINFO image size -1 is out of range (0 to 33553920)"},
        {"GALAXY\n\nEXEINFO K.EXE 0 33553921 0 0", "EXEINFO EGAHEAD offset 33553921 is out of range (0 to 33553920)"},
        {"GALAXY\n\nEXEINFO K.EXE 0 0 0x80000000 0",
         "EXEINFO EGADICT offset 0x80000000 is out of range (0 to 33553920)"},
        {"GALAXY\n\nEXEINFO K.EXE 0 0 0 1048561", "EXEINFO header size 1048561 is out of range (0 to 1048560)"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(testing::ThrownMessage([&] { Parse(text); }), where + message) << text;
}

// The reader takes any word as the graphics format; it is the import that refuses it, with the
// same cut after 77 characters.
TEST_F(DefinitionFile, GraphicsFormatEchoedByTheImportIsCut) {
    auto info = Parse("GALAXY GRAPHICSFORMAT " + std::string(300, 'V') + " GAMEEXT T CHUNKS 0");
    ASSERT_NE(info, nullptr);
    // The directory holds nothing but the definition, so the format has to be refused before a
    // missing graphics file is noticed.
    EXPECT_EQ(testing::ThrownMessage([&] { fDoc.ImportGraphics(fDir.Path(), info->ext, info); }),
              "Unsupported graphics type: " + std::string(77, 'V') + "...");
}

TEST_F(DefinitionFile, ExternCountMustFitSixteenBits) {
    std::string lines;
    // All externs name chunk 0, which is allowed because a number may equal the first one. Start 0
    // plus 65535 externs exactly fills CHUNKS 65535.
    for (int i = 0; i < 65535; ++i) lines += "MISC 0 a\n";
    auto info = Parse("GALAXY CHUNKS 65535\n" + lines);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ExternCount, 65535);
    EXPECT_EQ(info->Externs.size(), 65535u);
    // One more makes 65536, which a sixteen-bit counter would turn into 0.
    EXPECT_EQ(testing::ThrownMessage([&] { Parse("GALAXY CHUNKS 65535\n" + lines + "MISC 0 a\n"); }),
              "too many EXTERN chunks!");
}

TEST_F(DefinitionFile, ReaderStoresEveryStatement) {
    // Also covers the loose syntax: keywords in any case, several statements on a line, a number
    // on the line after its keyword, a comment directly behind a value, and a repeated GRSTARTS,
    // of which the last one counts.
    auto info = Parse(
        "# Keen 4\n"
        "galaxy\n"
        "\tGraphicsFormat EGA  GAMEEXT ck4 # two on one line\n"
        "\tGRSTARTS 3 grstarts 4\n"
        "\tCKPATCHVER 0.9.1#patch\n"
        "\tEXEINFO KEEN4E.EXE 0x3A5B0 0b1010 30 40\n"
        "\tCHUNKS\n 4751\n"
        "\t\tFONT 3 3 FONTM 0 6 PICS 115 6 0 PICM 3 121 1\n"
        "\t\tSPRITES 0x18B 124 2\n"
        "\t\tTILE8 104 521 TILE8M 20 522 TILE16 1296 523 TILE16M 2916 1819 TILE32 0 4735 TILE32M 0 4735\n"
        "\t\tTERMINATOR 4735 credits\n"
        "\t\tB800TEXT 4736 1\n"
        "\t\tTEXT 4800 help_2\n"
        "\t\tDEMO 4738 -2\n"
        "\t\tMISC 4739 x9\n");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->grtype, "EGA");
    EXPECT_EQ(info->ext, "ck4");
    // There is no EGAGRAPH statement, so the name is made from "EGAGRAPH." and the extension,
    // whose case is kept.
    EXPECT_EQ(info->grfile, "EGAGRAPH.ck4");
    EXPECT_EQ(info->grstarts, 4);
    EXPECT_EQ(info->ckpatchver, "0.9.1");
    EXPECT_EQ(info->exefile, "KEEN4E.EXE");
    EXPECT_EQ(info->exeImageSize, 0x3A5B0);
    // Written as 0b1010; the binary prefix is read like the hexadecimal one, where 0x18B gives the
    // 395 sprites below.
    EXPECT_EQ(info->exeGrHeadOff, 10);
    EXPECT_EQ(info->exeGrDictOff, 30);
    EXPECT_EQ(info->exeHeaderSize, 40);
    EXPECT_EQ(info->NumChunks, 4751);
    EXPECT_EQ(info->FontCount, 3);
    EXPECT_EQ(info->FontStart, 3);
    // The start of an unused kind is still stored.
    EXPECT_EQ(info->FontMStart, 6);
    EXPECT_EQ(info->PicCount, 115);
    EXPECT_EQ(info->PicInfo, 0);
    EXPECT_EQ(info->PicMStart, 121);
    EXPECT_EQ(info->SpriteCount, 395);
    EXPECT_EQ(info->SpriteInfo, 2);
    EXPECT_EQ(info->Tile16MCount, 2916);
    EXPECT_EQ(info->Tile32MStart, 4735);
    // Taken from the first extern. The later numbers need not rise: TEXT 4800 is followed by DEMO
    // 4738, and both are accepted because neither is below 4735.
    EXPECT_EQ(info->ExternStart, 4735);
    EXPECT_EQ(info->ExternCount, 5);
    ASSERT_EQ(info->Externs.size(), 5u);
    // Names may be plain or negative numbers, and they are kept as text.
    const std::vector<std::pair<int, std::string>> externs = {
        {EXTERN_TERMINATOR, "credits"}, {EXTERN_B800TEXT, "1"}, {EXTERN_TEXT, "help_2"}, {EXTERN_DEMO, "-2"},
        {EXTERN_MISC, "x9"}};
    for (size_t i = 0; i < externs.size(); ++i) {
        EXPECT_EQ(info->Externs[i]->kind, externs[i].first) << i;
        EXPECT_EQ(info->Externs[i]->defname, externs[i].second) << i;
        // Parsing stores only kind and name; the contents are loaded by the import.
        EXPECT_TRUE(info->Externs[i]->data.empty()) << i;
    }
}

TEST_F(DefinitionFile, ReaderDefaultsAndWidths) {
    auto info = Parse("GALAXY EGAGRAPH ..\\DATA\\KDREAMS.EGA # chunk file\nGRAPHICSFORMAT EGA CHUNKS 65535");
    ASSERT_NE(info, nullptr);
    // Backslashes are kept, and the space and comment after the name are not part of it.
    EXPECT_EQ(info->grfile, "..\\DATA\\KDREAMS.EGA");
    EXPECT_EQ(info->NumChunks, 65535);
    // Without externs the start is the chunk count, as if an empty run stood at the end. 65535
    // also shows that the fields are not signed sixteen-bit values, where it would read as -1.
    EXPECT_EQ(info->ExternStart, 65535);
    EXPECT_EQ(info->ExternCount, 0);
    EXPECT_TRUE(info->Externs.empty());

    // A lone GALAXY is a valid definition and gives an object, unlike a file without any
    // statement.
    auto bare = Parse("GALAXY");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->grfile, "");
    EXPECT_EQ(bare->ExternStart, 0);
}

// Null means that there was nothing to read: no statement, no file, or a folder in place of a
// file. A file that starts with some other statement throws instead, so callers have to handle
// both outcomes.
TEST_F(DefinitionFile, FilesWithoutGalaxyGiveNull) {
    EXPECT_EQ(Parse(""), nullptr);
    EXPECT_EQ(Parse("# only comments\n\n   # more\n"), nullptr);
    EXPECT_EQ(fDoc.ParseDrovakDefinition(fDir.File("missing.def")), nullptr);
    EXPECT_EQ(fDoc.ParseDrovakDefinition(fDir.Path()), nullptr);
}

// ---- Writer ----

std::tm FixedClock() {
    // The braces zero the members not set below, which would otherwise be indeterminate.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    // Months count from 0, so 2 is March, just as the year counts from 1900. The day and the time
    // are single digits to show that the header pads them with a zero.
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

// Takes the raw byte so that a test can also build a kind outside the EXTERN constants, such as 7.
// The data stays empty.
TExternPtr MakeExtern(uint8_t kind, const std::string& name) {
    auto entry = std::make_shared<TExtern>();
    entry->kind = kind;
    entry->defname = name;
    return entry;
}

// Pins the two parts of the header that would otherwise vary, the program title and the time, so
// whole files can be compared.
class DefinitionWriter : public DefinitionFile {
protected:
    void SetUp() override {
        SetApplicationTitle("Tavok (BETA Version 1.014)");
        SetClock(FixedClock);
    }
    // The clock is set through a free function and would outlive the fixture; the empty one takes
    // FixedClock out again.
    void TearDown() override { SetClock({}); }
};

TEST_F(DefinitionWriter, WritesTheExactLines) {
    auto info = std::make_shared<TDrovakGraphicsInfo>();
    // In sixteen bits this would become 4465, so the expected line proves that the full value is
    // printed. The picture count of 65535 does the same for a signed field, which would print -1.
    info->NumChunks = 70001;
    info->FontCount = 3;
    info->FontStart = 3;
    info->PicCount = 65535;
    info->PicStart = 6;
    info->PicInfo = 0;
    info->PicMCount = 2;
    info->PicMStart = 121;
    info->PicMInfo = 1;
    info->SpriteCount = 4;
    info->SpriteStart = 124;
    info->SpriteInfo = 2;
    info->Tile8Count = 104;
    info->Tile8Start = 521;
    // A count without a start, and below it a start without a count: each number is written by
    // itself, and unset ones come out as 0.
    info->Tile16MCount = 9;
    info->Tile32Start = 600;
    // The writer numbers the externs upwards from here, so the three get 4735, 4736 and 4737.
    info->ExternStart = 4735;
    info->ckpatchver = "0.9";
    // Externs are taken from the document, not from info. Kind 7 has no keyword of its own and is
    // written as MISC.
    fDoc.Externs = {MakeExtern(EXTERN_TERMINATOR, "credits"), MakeExtern(EXTERN_DEMO, "1"), MakeExtern(7, "odd")};
    fDoc.LastGrstartsValue = 4;
    std::string path = fDir.File("out.def");
    fDoc.WriteDrovakDefinition(path, "CK4", info);
    EXPECT_EQ(ReadFile(path),
              "# Drovak definition file\r\n"
              "# generated by Tavok (BETA Version 1.014) (Date: 07 Mar 2026 - Time: 09:05:03)\r\n"
              "GALAXY\r\n"
              "\tGAMEEXT CK4\r\n"
              "\tGRSTARTS 4\r\n"
              "\tCKPATCHVER 0.9\r\n"
              "\tCHUNKS 70001\r\n"
              "\t\tFONT\t3 3\t#num, start\r\n"
              "\t\tFONTM\t0 0\r\n"
              "\t\tPICS\t65535 6 0\t#num, start, tablestart\r\n"
              "\t\tPICM\t2 121 1\r\n"
              "\t\tSPRITES\t4 124 2\r\n"
              "\t\tTILE8\t104 521\r\n"
              "\t\tTILE8M\t0 0\r\n"
              "\t\tTILE16\t0 0\r\n"
              "\t\tTILE16M\t9 0\r\n"
              "\t\tTILE32\t0 600\r\n"
              "\t\tTILE32M\t0 0\r\n"
              "\r\n"
              "\t\tTERMINATOR\t4735 credits\r\n"
              "\t\tDEMO\t4736 1\r\n"
              "\t\tMISC\t4737 odd\r\n"
              "\r\n"
              "# Thank you for using Tavok :)\r\n");
    // A successful write remembers the extension; the tests of failed writes expect this field to
    // stay empty.
    EXPECT_EQ(fDoc.lastext, "CK4");
}

TEST_F(DefinitionWriter, MendsTheOffsetWidthAndWritesNoExternLines) {
    auto info = std::make_shared<TGraphicsInfo>();
    std::string path = fDir.File("out.def");
    // 0 is not a width the reader accepts, so the writer falls back to 3 and also stores the 3 in
    // the document.
    fDoc.LastGrstartsValue = 0;
    fDoc.WriteDrovakDefinition(path, "KDR", info);
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("\tGRSTARTS 3\r\n"), std::string::npos);
    EXPECT_EQ(text.find("CKPATCHVER"), std::string::npos);
    // The blank lines before and after the extern block both remain, so they meet when the block
    // is empty.
    EXPECT_NE(text.find("\t\tTILE32M\t0 0\r\n\r\n\r\n# Thank you for using Tavok :)\r\n"), std::string::npos);
    EXPECT_EQ(fDoc.LastGrstartsValue, 3);
}

// A stream given by the caller is written from its current position and is not closed, so text can
// be put in front and behind.
TEST_F(DefinitionWriter, WritesIntoAStreamAndLeavesItOpen) {
    TDynamicMemoryStream stream;
    stream.WriteString("head");
    fDoc.WriteDrovakDefinition(TUrl(stream), "CK5", std::make_shared<TGraphicsInfo>());
    stream.WriteString("tail");
    TBytes bytes = stream.ToBytes();
    std::string text(bytes.begin(), bytes.end());
    // 4 characters of "head" plus the 24 of the title line make 28.
    EXPECT_EQ(text.substr(0, 28), "head# Drovak definition file");
    EXPECT_EQ(text.substr(text.size() - 4), "tail");
}

// Names are checked before the output is opened, so a refusal leaves no file behind.
TEST_F(DefinitionWriter, RefusesWhatItCouldNotReadBackBeforeWriting) {
    auto info = std::make_shared<TDrovakGraphicsInfo>();
    std::string path = fDir.File("out.def");
    const std::string prefix = "Cannot write the definition file: the ";
    // Each would split, start a comment or stop early when read. A minus sign is fine only in
    // front of a plain number: "-7" is accepted in the round trip below, "-5a" is not.
    for (const std::string ext : {"a.b", "C K", "-x", "ck4#", "-5a", "a\r"}) {
        EXPECT_EQ(testing::ThrownMessage([&] { fDoc.WriteDrovakDefinition(path, ext, info); }),
                  prefix + "game extension \"" + ext + "\" would not read back as one name")
            << ext;
    }
    for (const std::string name : {"", "two words", "a-b", "#", "x\n"}) {
        // The valid first entry shows that the check goes through the whole list. An empty name is
        // refused here, although an empty extension is allowed.
        fDoc.Externs = {MakeExtern(EXTERN_MISC, "ok"), MakeExtern(EXTERN_TEXT, name)};
        EXPECT_EQ(testing::ThrownMessage([&] { fDoc.WriteDrovakDefinition(path, "CK4", info); }),
                  prefix + "extern name \"" + name + "\" would not read back as one name")
            << name;
    }
    // A null entry is reported like an empty name instead of being dereferenced.
    fDoc.Externs = {MakeExtern(EXTERN_MISC, "ok"), nullptr};
    EXPECT_EQ(testing::ThrownMessage([&] { fDoc.WriteDrovakDefinition(path, "CK4", info); }),
              prefix + "extern name \"\" would not read back as one name");
    // With the faulty externs gone, the CKPATCHVER value is the only thing left to refuse.
    fDoc.Externs.clear();
    info->ckpatchver = "1 2";
    EXPECT_EQ(testing::ThrownMessage([&] { fDoc.WriteDrovakDefinition(path, "CK4", info); }),
              prefix + "CKPATCHVER value \"1 2\" would not read back as one name");
    EXPECT_EQ(GetFileType(path), FILETYPE_NONE);
    EXPECT_EQ(fDoc.lastext, "");
}

TEST_F(DefinitionWriter, FileThatCannotBeCreatedIsAnErrorAndAnOldFileSurvivesIt) {
    // The writer does not create missing folders.
    std::string missing = fDir.File("no/such/folder/out.def");
    EXPECT_EQ(
        testing::ThrownMessage([&] { fDoc.WriteDrovakDefinition(missing, "CK4", std::make_shared<TGraphicsInfo>()); }),
        "cannot open " + missing);
    // The path is an existing folder. Only the exception type is compared here, not the wording.
    EXPECT_THROW(fDoc.WriteDrovakDefinition(fDir.Path(), "CK4", std::make_shared<TGraphicsInfo>()), Message);
    EXPECT_EQ(fDoc.lastext, "");
}

// Every layout the writer can describe reads back to the same values.
TEST_F(DefinitionWriter, WriterAndReaderAgree) {
    // The extension and offset width are kept apart from fill because the writer gets them as an
    // argument and from the document, not from the layout.
    struct TLayout {
        std::string ext;
        int grstarts;
        std::function<void(TGraphicsInfo&)> fill;
        std::vector<TExternPtr> externs;
    };
    // The reader derives ExternStart from the chunk count when there are no externs, so layouts
    // without them must set both to the same value, as the 2 and 2 of "-7" do. The extensions
    // cover a number, a negative number and none at all.
    const std::vector<TLayout> layouts = {
        {"KDR", 4, [](TGraphicsInfo& g) { g = *testing::KeenDreamsLayout(); g.NumChunks = testing::kKeenChunks;
             g.FontCount = 1; g.FontStart = 3; }, {}},
        {"1", 3, [](TGraphicsInfo& g) { g.NumChunks = 9; g.PicCount = 5; g.PicStart = 1; g.ExternStart = 6; },
         {MakeExtern(EXTERN_MISC, "a"), MakeExtern(EXTERN_TERMINATOR, "_T2"), MakeExtern(EXTERN_DEMO, "-3")}},
        {"ck6", 3, [](TGraphicsInfo& g) { g.NumChunks = 65535; g.SpriteCount = 65532; g.SpriteStart = 1;
             // Fills the range to its end: 65532 sprites from 1 end before 65533, and two externs
             // from there reach 65535.
             g.SpriteInfo = 0; g.ExternStart = 65533; },
         {MakeExtern(EXTERN_B800TEXT, "0x1F"), MakeExtern(EXTERN_TEXT, "9lives")}},
        {"-7", 4, [](TGraphicsInfo& g) { g.FontCount = 2; g.NumChunks = 2; g.ExternStart = 2; }, {}},
        {"", 3, [](TGraphicsInfo& g) { g.PicCount = 1; g.PicStart = 1; g.NumChunks = 2; g.ExternStart = 2; }, {}},
    };
    for (const TLayout& layout : layouts) {
        auto written = std::make_shared<TGraphicsInfo>();
        layout.fill(*written);
        // Set in every round, or the externs of the previous layout would be written again.
        fDoc.Externs = layout.externs;
        fDoc.LastGrstartsValue = layout.grstarts;
        std::string path = fDir.File("agree.def");
        fDoc.WriteDrovakDefinition(path, layout.ext, written);
        auto read = fDoc.ParseDrovakDefinition(path);
        ASSERT_NE(read, nullptr) << layout.ext;
        EXPECT_EQ(read->ext, layout.ext);
        EXPECT_EQ(read->grstarts, layout.grstarts);
        const TGraphicsInfo& w = *written;
        const TGraphicsInfo& r = *read;
        // The two lists must name the fields in the same order; a field added to one has to be
        // added at the same place in the other, since a mismatch is reported by index.
        std::vector<int> a = {w.Tile8Count, w.Tile8MCount, w.Tile16Count, w.Tile16MCount, w.Tile32Count,
                              w.Tile32MCount, w.Tile8Start, w.Tile8MStart, w.Tile16Start, w.Tile16MStart,
                              w.Tile32Start, w.Tile32MStart, w.PicCount, w.PicMCount, w.SpriteCount, w.PicStart,
                              w.PicMStart, w.SpriteStart, w.PicInfo, w.PicMInfo, w.SpriteInfo, w.ExternStart,
                              w.FontStart, w.FontCount, w.FontMStart, w.FontMCount, w.NumChunks};
        std::vector<int> b = {r.Tile8Count, r.Tile8MCount, r.Tile16Count, r.Tile16MCount, r.Tile32Count,
                              r.Tile32MCount, r.Tile8Start, r.Tile8MStart, r.Tile16Start, r.Tile16MStart,
                              r.Tile32Start, r.Tile32MStart, r.PicCount, r.PicMCount, r.SpriteCount, r.PicStart,
                              r.PicMStart, r.SpriteStart, r.PicInfo, r.PicMInfo, r.SpriteInfo, r.ExternStart,
                              r.FontStart, r.FontCount, r.FontMStart, r.FontMCount, r.NumChunks};
        EXPECT_EQ(a, b) << layout.ext;
        // Compared with the document's list because that is what the writer used; written has no
        // count set from it.
        EXPECT_EQ(r.ExternCount, layout.externs.size()) << layout.ext;
        ASSERT_EQ(read->Externs.size(), layout.externs.size()) << layout.ext;
        for (size_t i = 0; i < layout.externs.size(); ++i) {
            EXPECT_EQ(read->Externs[i]->kind, layout.externs[i]->kind);
            EXPECT_EQ(read->Externs[i]->defname, layout.externs[i]->defname);
        }
    }
}

// ---- Import ----

TEST_F(DefinitionFile, ImportWithoutDefinitionChangesNothing) {
    // Null from the reader ends the import quietly, so the same object must still be in the list
    // afterwards.
    auto old = MakeExtern(EXTERN_MISC, "keep");
    fDoc.Externs = {old};
    fDoc.DrovakImport(Write("# nothing here"), fDir.Path());
    fDoc.DrovakImport(fDir.File("missing.def"), fDir.Path());
    ASSERT_EQ(fDoc.Externs.size(), 1u);
    EXPECT_EQ(fDoc.Externs[0], old);
}

// The first extern file can be read and the second is missing, so the new list must not replace
// the old one until every file has been loaded.
TEST_F(DefinitionFile, FailedImportKeepsTheOldExterns) {
    auto old = MakeExtern(EXTERN_MISC, "keep");
    old->data = {1, 2, 3};
    fDoc.Externs = {old};
    std::string def = Write("GALAXY GAMEEXT CK4 GRSTARTS 3 CHUNKS 3 MISC 0 a MISC 1 b");
    std::ofstream(fDir.File("CK4_sprites.txt")) << "";
    std::ofstream(fDir.File("CK4_misc_a.bin")) << "AA";
    EXPECT_EQ(testing::ThrownMessage([&] { fDoc.DrovakImport(def, fDir.Path()); }),
              "Cannot read EXTERN file CK4_misc_b.bin");
    ASSERT_EQ(fDoc.Externs.size(), 1u);
    EXPECT_EQ(fDoc.Externs[0], old);
    // The pointer alone would not reveal that the old entry had been filled with new bytes.
    EXPECT_EQ(old->data, (std::vector<uint8_t>{1, 2, 3}));

    // The spelling differs in case from the name in the message above, and the file is still
    // found.
    std::ofstream(fDir.File("ck4_MISC_b.BIN")) << "B";
    fDoc.DrovakImport(def, fDir.Path());
    // Two and not three: the import replaces the old list instead of adding to it.
    ASSERT_EQ(fDoc.Externs.size(), 2u);
    EXPECT_EQ(fDoc.Externs[0]->data, (std::vector<uint8_t>{'A', 'A'}));
    EXPECT_EQ(fDoc.Externs[1]->data, (std::vector<uint8_t>{'B'}));
    EXPECT_EQ(fDoc.lastext, "CK4");
}

}  // namespace
}  // namespace tavok
