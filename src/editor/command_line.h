#pragma once
#include <memory>
#include <string>
#include <vector>

namespace tavok {

class TGrabbedGraphics;
class TDrovakGraphicsInfo;

// Argument matching over the program's arguments (after entry 0, the program's own path):
// leading '/' and '-' characters are skipped; while case-insensitive, names compare upper-cased.
void SetArgsCaseInsensitive(bool flag);
bool HasSwitch(const std::string& name);
// The text after "name=" of the first argument that gives it; "" when none does.
std::string GetSwitchValue(const std::string& name);
bool HasAnySwitch(const std::vector<std::string>& names);
// The arguments after the program's path, each in double quotes, joined with blanks.
std::string JoinArgs();

// Exit status of a command-line run, or kNoCommandLineRun when the arguments name neither
// "import" nor "export" (the editor starts then).
constexpr int kNoCommandLineRun = -1;
// Runs the conversion the arguments ask for and shows its one notice: 0 when it finished,
// 1 when it failed.
int RunCommandLine();

// The definition the file gives; throws a Message naming the file when it gives none (no "GALAXY"
// statement): such a file describes no game, so nothing is to be read or written with it.
std::shared_ptr<TDrovakGraphicsInfo> ParseDefinitionOrFail(TGrabbedGraphics& document, const std::string& gamedef);

}  // namespace tavok
