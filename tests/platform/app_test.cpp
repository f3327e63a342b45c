/*
 * Checks that setting the program arguments replaces the earlier ones, and that actions registered
 * for the program's end run once, newest first.
 */
#include "platform/app.h"

#include <gtest/gtest.h>

namespace tavok {
namespace {

TEST(AppTest, Arguments) {
    char program[] = "/bin/tavok", first[] = "-import";
    char* argv[] = {program, first};
    SetAppArgs(2, argv);
    EXPECT_EQ(AppArgs(), (std::vector<std::string>{"/bin/tavok", "-import"}));
    SetAppArgs({"x"});
    EXPECT_EQ(AppArgs().size(), 1u);
}

TEST(AppTest, EndActionsRunNewestFirstAndOnce) {
    std::vector<int> order;
    // The actions refer to the local vector, so they must have run before the test returns.
    OnProgramEnd([&] { order.push_back(1); });
    OnProgramEnd([&] { order.push_back(2); });
    RunProgramEndActions();
    RunProgramEndActions();
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(AppTest, AnActionAddedWhileEndingStillRuns) {
    std::vector<int> order;
    OnProgramEnd([&] { OnProgramEnd([&] { order.push_back(2); }); order.push_back(1); });
    RunProgramEndActions();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace tavok
