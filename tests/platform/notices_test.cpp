/*
 * Checks that the static Notices functions reach whichever handler is installed, and how the
 * scripted and console handlers answer. The current handler is shared by the whole process, so
 * each test installs its own through a TNoticeScope, which puts the previous one back when it
 * ends.
 */
#include "platform/notices.h"

#include <gtest/gtest.h>

namespace tavok {
namespace {

TEST(NoticesTest, ScriptedNoticesRecordAndAnswerFromTheirQueues) {
    auto scripted = std::make_shared<TScriptedNotices>();
    scripted->confirmAnswers = {true};
    // Answers are taken from the front: -1, then 1, and 0 once the queue has run dry.
    scripted->proceedAnswers = {-1, 1};
    TNoticeScope scope(scripted);
    Notices::Notify("info");
    Notices::Notify("bad", true);
    EXPECT_TRUE(Notices::Confirm("sure?"));
    EXPECT_FALSE(Notices::Confirm("again?"));  // empty queue: the safe answer
    EXPECT_EQ(Notices::Proceed("go on?"), -1);
    EXPECT_EQ(Notices::Proceed("go on?"), 1);
    EXPECT_EQ(Notices::Proceed("go on?"), 0);
    // Two notifies, two confirms and three proceeds make seven; calls answered from an empty queue
    // are recorded too.
    ASSERT_EQ(scripted->calls.size(), 7u);
    EXPECT_EQ(scripted->calls[1].kind, "notify");
    EXPECT_EQ(scripted->calls[1].text, "bad");
    EXPECT_TRUE(scripted->calls[1].serious);
    EXPECT_EQ(scripted->calls[2].kind, "confirm");
    EXPECT_EQ(scripted->calls[6].kind, "proceed");
}

TEST(NoticesTest, AScopeRestoresThePreviousHandler) {
    auto outer = std::make_shared<TScriptedNotices>();
    TNoticeScope outerScope(outer);
    {
        auto inner = std::make_shared<TScriptedNotices>();
        // The inner scope must end before the outer handler is used again; its own notice must not
        // show up in outer->calls.
        TNoticeScope innerScope(inner);
        Notices::Notify("inner");
        EXPECT_EQ(inner->calls.size(), 1u);
    }
    Notices::Notify("outer");
    ASSERT_EQ(outer->calls.size(), 1u);
    EXPECT_EQ(outer->calls[0].text, "outer");
}

TEST(NoticesTest, ConsoleNoticesPrintAndAnswerSafely) {
    TNoticeScope scope(std::make_shared<TConsoleNotices>());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Notices::Notify("plain");
    Notices::Notify("serious", true);
    EXPECT_FALSE(Notices::Confirm("ok?"));
    // The console cannot ask anyone, so it prints the question and returns the neutral 0; the true
    // sends the text to stderr, as it does for Notify.
    EXPECT_EQ(Notices::Proceed("yes?", true), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("plain\n"), std::string::npos);
    EXPECT_NE(out.find("ok?\n"), std::string::npos);
    EXPECT_EQ(out.find("serious"), std::string::npos);
    EXPECT_NE(err.find("serious\n"), std::string::npos);
    EXPECT_NE(err.find("yes?\n"), std::string::npos);
}

TEST(NoticesTest, InstallingNullGivesTheConsole) {
    auto scripted = std::make_shared<TScriptedNotices>();
    TNoticeScope scope(scripted);
    Notices::Install(nullptr);
    // Current() returns a reference, so there has to be a handler even after null was installed.
    EXPECT_NE(dynamic_cast<TConsoleNotices*>(&Notices::Current()), nullptr);
}

}  // namespace
}  // namespace tavok
