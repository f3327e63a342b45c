/*
 * Checks how switches and name=value arguments are found in the argument list held by the
 * application. Each test stores a list through SetAppArgs and then queries it by name. The list
 * and the case setting outlive a single call, so the fixture resets the setting before each test
 * and empties the list after it.
 */
#include <gtest/gtest.h>

#include "editor/command_line.h"
#include "platform/app.h"

namespace tavok {
namespace {

class CommandLineArgs : public ::testing::Test {
protected:
    void SetUp() override { SetArgsCaseInsensitive(true); }
    void TearDown() override { SetAppArgs(std::vector<std::string>{}); }
    static void Args(std::vector<std::string> args) {
        // The lookups skip the first element as the program path; without this the first real
        // argument would be ignored.
        args.insert(args.begin(), "/usr/bin/tavok");
        SetAppArgs(std::move(args));
    }
};

TEST_F(CommandLineArgs, SwitchesMatchAfterAnyLeadingSlashesAndDashes) {
    // After the leading slashes and dashes the whole argument must equal the name, so "import=1"
    // and "importx" do not match, and "--/-" leaves nothing to compare.
    struct Case {
        std::vector<std::string> args;
        std::string name;
        bool expected;
    } cases[] = {
        {{"import"}, "import", true},
        {{"-IMPORT"}, "import", true},
        {{"/-/import"}, "import", true},
        {{"--Export"}, "export", true},
        {{"import=1"}, "import", false},
        {{"importx"}, "import", false},
        {{"--/-"}, "import", false},
        {{"gamedir=x"}, "import", false},
        {{}, "import", false},
    };
    for (const auto& c : cases) {
        Args(c.args);
        // One case has no arguments, so args[0] is read only when the list is not empty.
        EXPECT_EQ(HasSwitch(c.name), c.expected) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST_F(CommandLineArgs, TheProgramPathIsNeverAnArgument) {
    SetAppArgs(std::vector<std::string>{"import"});
    EXPECT_FALSE(HasSwitch("import"));
    SetAppArgs(std::vector<std::string>{"gamedef=x.def"});
    EXPECT_EQ(GetSwitchValue("gamedef"), "");
}

TEST_F(CommandLineArgs, ValuesKeepTheirCaseAndEverythingAfterTheFirstEquals) {
    // The first argument with the exact name wins. A missing argument, a bare name and an empty
    // value all give empty text, so callers cannot tell them apart here.
    struct Case {
        std::vector<std::string> args;
        std::string name;
        std::string expected;
    } cases[] = {
        {{"GAMEDEF=D:\\Game\\Gfx.def"}, "gamedef", "D:\\Game\\Gfx.def"},
        {{"--gamedef=a=b"}, "gamedef", "a=b"},
        {{"gamedef"}, "gamedef", ""},
        {{"palette="}, "palette", ""},
        {{"gamedef=first", "gamedef=second"}, "gamedef", "first"},
        {{"gamedefx=1", "gamedef=2"}, "gamedef", "2"},
        {{"bmpdir=x"}, "gamedef", ""},
    };
    for (const auto& c : cases) {
        Args(c.args);
        EXPECT_EQ(GetSwitchValue(c.name), c.expected) << c.args[0];
    }
}

TEST_F(CommandLineArgs, CaseSensitiveMatchingWhenAskedFor) {
    SetArgsCaseInsensitive(false);
    Args({"-Import", "GameDef=x"});
    EXPECT_FALSE(HasSwitch("import"));
    EXPECT_TRUE(HasSwitch("Import"));
    EXPECT_EQ(GetSwitchValue("gamedef"), "");
    EXPECT_EQ(GetSwitchValue("GameDef"), "x");
}

TEST_F(CommandLineArgs, AnySwitchAndJoinedArguments) {
    Args({"-export", "gamedir=a b"});
    EXPECT_TRUE(HasAnySwitch({"import", "export"}));
    // "gamedir=a b" carries a value and so does not count as the switch "gamedir".
    EXPECT_FALSE(HasAnySwitch({"import", "gamedir"}));
    // Each argument is quoted separately with its dash kept, and the program path is left out.
    EXPECT_EQ(JoinArgs(), "\"-export\" \"gamedir=a b\"");
    Args({});
    EXPECT_EQ(JoinArgs(), "");
}

}  // namespace
}  // namespace tavok
