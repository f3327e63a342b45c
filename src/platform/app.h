#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tavok {

// Program arguments; entry 0 is the program's own path.
void SetAppArgs(int argc, char** argv);
void SetAppArgs(std::vector<std::string> args);
std::vector<std::string>& AppArgs();

// Functions run once at program exit (normal return from main or std::exit), newest first.
void OnProgramEnd(std::function<void()> action);
// Runs the registered actions now (each at most once); later exits run nothing more.
void RunProgramEndActions();

}  // namespace tavok
