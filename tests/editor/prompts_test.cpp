/*
 * Checks how file filters turn into Qt's form, how installed prompts nest, and when a choice is
 * really put to the user. Scripted prompts stand in for the dialogs: a test fills the answer
 * queues, makes its requests, then reads the recorded calls. Requests go to the innermost prompt
 * scope still alive.
 */
#include <gtest/gtest.h>

#include "editor/dialogs.h"
#include "editor/prompts.h"
#include "editor/scripted_prompts.h"

namespace tavok {
namespace {

using testing::TScriptedPrompts;

// Patterns come as written, followed by their upper-case forms. CK4 and 001 have no lower-case
// letters, so they appear once, and * stands without a dot.
TEST(QtFileFilter, TranslatesEveryChoice) {
    const std::pair<std::string, QString> cases[] = {
        {"Image Files:png,gif,bmp;All Files:*", "Image Files (*.png *.gif *.bmp *.PNG *.GIF *.BMP);;All Files (*)"},
        {"Bitmap files:bmp", "Bitmap files (*.bmp *.BMP)"},
        {"Definition Files:def;All Files:*", "Definition Files (*.def *.DEF);;All Files (*)"},
        {"Archives:CK4,001", "Archives (*.CK4 *.001)"},
        {"", ""},
    };
    for (const auto& [filter, expected] : cases) EXPECT_EQ(QtFileFilter(filter), expected) << filter;
}

TEST(Prompts, InstalledPromptsAreTheNoticesTooUntilTheScopeEnds) {
    auto outer = std::make_shared<TScriptedPrompts>();
    auto inner = std::make_shared<TScriptedPrompts>();
    TPromptScope outerScope(outer);
    {
        TPromptScope innerScope(inner);
        inner->proceedAnswers = {1};
        EXPECT_EQ(Notices::Proceed("Continue the import?", true), 1);
        EXPECT_EQ(Prompts::Current().OpenFile("Open...", "Bitmap files:bmp"), "");
    }
    // The inner scope has ended, so the outer prompts receive these two calls.
    Notices::Notify("after");
    Prompts::Current().Folder("Pick a folder", "/tmp");

    ASSERT_EQ(inner->Kinds(), (std::vector<std::string>{"proceed", "open"}));
    EXPECT_TRUE(inner->calls[0].serious);
    EXPECT_EQ(inner->calls[1].title, "Open...");
    EXPECT_EQ(inner->calls[1].filter, "Bitmap files:bmp");
    ASSERT_EQ(outer->Kinds(), (std::vector<std::string>{"notify", "folder"}));
    EXPECT_EQ(outer->calls[0].text, "after");
    EXPECT_EQ(outer->calls[1].text, "/tmp");
}

TEST(Prompts, ChoicesOfFewerThanTwoOptionsAskNobody) {
    auto prompts = std::make_shared<TScriptedPrompts>();
    TPromptScope scope(prompts);
    // The four requests with fewer than two options must not use up these answers: the first real
    // choice takes 1 and gives 16x16, the second takes 5, and the third finds the queue empty and
    // gets -1.
    prompts->selectAnswers = {1, 5};
    const std::vector<std::string> two = {"8x8", "16x16"};

    EXPECT_EQ(prompts->Select("none", {}, 0), -1);
    EXPECT_EQ(prompts->Select("one", {"only"}, -1), 0);
    EXPECT_EQ(ShowSelectDialogText("one", {"only"}), "only");
    EXPECT_EQ(ShowSelectDialogText("none", {}), "");
    EXPECT_EQ(ShowSelectDialogText("Select Tile Set:", two), "16x16");
    EXPECT_EQ(ShowSelectDialogText("Select Tile Set:", two), "") << "an answer beyond the options";
    EXPECT_EQ(ShowSelectDialogText("Select Tile Set:", two), "") << "cancelled";

    ASSERT_EQ(prompts->calls.size(), 3u);
    EXPECT_EQ(prompts->calls[0].title, "Select Tile Set:");
    EXPECT_EQ(prompts->calls[0].options, two);
    EXPECT_EQ(prompts->calls[0].preselected, 0) << "the first option is chosen at first";
}

}  // namespace
}  // namespace tavok
