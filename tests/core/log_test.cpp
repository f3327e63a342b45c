/*
 * Tests the program-wide log, which writes log.txt into the current directory. LogTest gives each
 * test its own directory and a clock it controls, so the complete file can be compared, times
 * included. The log's state outlives the fixture, which is why TearDown resets it for the next
 * test.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/date_time.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

std::tm At(int hour, int minute, int second) {
    // tm counts years from 1900 and months from 0.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;  // March
    t.tm_mday = 5;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Runs each test in a fresh working directory with a clock the test sets.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fOldDir = std::filesystem::current_path();
        std::filesystem::current_path(fDir.Path());
        // The clock reads fNow at each call, so a test moves the time by assigning to it. The
        // lambda refers to the fixture, so TearDown has to replace it before the fixture is gone.
        SetClock([this] { return fNow; });
    }
    void TearDown() override {
        // Comes first because closing writes to the file and needs the test's clock and directory.
        CloseLog();
        SetLogDisabled(false);
        ClearLogSection();
        SetApplicationTitle("Tavok (BETA Version 1.014)");
        SetClock({});
        std::filesystem::current_path(fOldDir);
    }

    static std::string LogContents() {
        auto bytes = ReadWholeFile("log.txt");
        // The marker keeps a missing file distinct from an empty one.
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<no file>");
    }

    static const std::string& Head() {
        // Holds only while a test changes neither the title nor fNow before its first line.
        static const std::string head =
            "Tavok (BETA Version 1.014) - Log File\r\n"
            "=====================================\r\n"
            "Created: 05 Mar 2024 - 09:08:07\r\n"
            "\r\n";
        return head;
    }

    std::tm fNow = At(9, 8, 7);
    testing::TempDir fDir;
    std::filesystem::path fOldDir;
};

TEST_F(LogTest, TheFirstLineCreatesTheFileWithItsHeadAndFlushes) {
    EXPECT_EQ(GetFileType("log.txt"), FILETYPE_NONE);
    LogLine("first");
    // The log is still open here, so the line is visible only if it was flushed.
    EXPECT_EQ(LogContents(), Head() + "first\r\n");
}

TEST_F(LogTest, TheHeadRuleIsAsLongAsTheTitleLine) {
    SetApplicationTitle("Abc");
    LogLine("x");
    EXPECT_EQ(LogContents(), "Abc - Log File\r\n==============\r\nCreated: 05 Mar 2024 - 09:08:07\r\n\r\nx\r\n");
}

TEST_F(LogTest, TextAndLineMakeOneLine) {
    LogText("Checking chunk 5 ... ");
    LogLine("regular chunk");
    EXPECT_EQ(LogContents(), Head() + "Checking chunk 5 ... regular chunk\r\n");
}

TEST_F(LogTest, BlankLineRules) {
    struct Case {
        const char* name;
        void (*logging)();
        const char* expected;  // after the head
    };
    // A blank line is left out when the last line is already empty, but straight after the head
    // one is still added. Open text is ended first, so LogBlankLine then writes two line ends.
    // LogLine("") after text merely ends that text and does not count as an empty line, so a blank
    // one still follows.
    const Case cases[] = {
        {"afterHead", [] { OpenLog(); LogBlankLine(); }, "\r\n"},
        {"afterLineTwice", [] { LogLine("a"); LogBlankLine(); LogBlankLine(); }, "a\r\n\r\n"},
        {"afterText", [] { LogText("a"); LogBlankLine(); }, "a\r\n\r\n"},
        {"afterEmptyLine", [] { LogLine("a"); LogLine(""); LogBlankLine(); }, "a\r\n\r\n"},
        {"emptyLineEndingText", [] { LogText("a"); LogLine(""); LogBlankLine(); }, "a\r\n\r\n"},
        {"okAndError", [] { LogOK(); LogError(); }, "OK\r\nERROR\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.logging();
        EXPECT_EQ(LogContents(), Head() + c.expected);
        // Closing and deleting lets the next case start with a new head; the closing lines vanish
        // with the file.
        CloseLog();
        std::filesystem::remove("log.txt");
    }
}

TEST_F(LogTest, BlankLineNeverCreatesTheFile) {
    LogBlankLine();
    CloseLog();
    EXPECT_EQ(GetFileType("log.txt"), FILETYPE_NONE);
}

TEST_F(LogTest, SectionIsSetOffByEmptyLines) {
    LogLine("a");
    LogSection("Title");
    LogLine("b");
    // Section rules are 40 signs long whatever the title, unlike the rule in the head.
    std::string rule(40, '=');
    EXPECT_EQ(LogContents(), Head() + "a\r\n\r\n" + rule + "\r\nTitle\r\n" + rule + "\r\n\r\nb\r\n");
}

TEST_F(LogTest, CloseEndsWithAnEmptyLineAndTheClosingTime) {
    LogLine("last");
    // The head must keep the time of creation, while the last line takes the time of closing.
    fNow = At(23, 59, 58);
    CloseLog();
    EXPECT_EQ(LogContents(), Head() + "last\r\n\r\nClosed: 05 Mar 2024 - 23:59:58\r\n");
    CloseLog();  // a second close writes nothing more
    EXPECT_EQ(LogContents(), Head() + "last\r\n\r\nClosed: 05 Mar 2024 - 23:59:58\r\n");
}

TEST_F(LogTest, CloseRepeatsTheSectionTitle) {
    LogLine("last");
    // This only stores the title; it is written when the log closes.
    SetLogSection("Summary");
    CloseLog();
    std::string rule(40, '=');
    EXPECT_EQ(LogContents(),
              Head() + "last\r\n\r\n" + rule + "\r\nSummary\r\n" + rule + "\r\n\r\nClosed: 05 Mar 2024 - 09:08:07\r\n");
}

TEST_F(LogTest, DisabledLoggingCreatesNothing) {
    SetLogDisabled(true);
    LogLine("x");
    LogText("y");
    LogSection("z");
    CloseLog();
    EXPECT_EQ(GetFileType("log.txt"), FILETYPE_NONE);
}

TEST_F(LogTest, ARunThatLogsNothingLeavesAnOldLogAlone) {
    {
        // Written with stdio, so that the log itself has not opened anything before CloseLog.
        auto old = std::fopen("log.txt", "wb");
        std::fputs("old", old);
        std::fclose(old);
    }
    CloseLog();
    EXPECT_EQ(LogContents(), "old");
}

TEST_F(LogTest, AnUncreatableLogIsSilentAndRetried) {
    std::filesystem::create_directory("log.txt");  // a folder cannot be opened as the file
    LogLine("lost");
    LogText("lost");
    LogBlankLine();
    std::filesystem::remove("log.txt");
    // The failed attempts must not count as an open log: this line tries again and writes the
    // head. The lost texts are not caught up on.
    LogLine("kept");
    EXPECT_EQ(LogContents(), Head() + "kept\r\n");
}

}  // namespace
}  // namespace tavok
