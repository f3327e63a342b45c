/*
 * Keeps the program's arguments and a list of exit actions in function-local statics, which are
 * constructed on first use and so do not depend on the initialisation order of other files.
 */
#include "platform/app.h"

#include <cstdlib>

namespace tavok {

namespace {

std::vector<std::function<void()>>& EndActions() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

}  // namespace

void SetAppArgs(int argc, char** argv) { AppArgs().assign(argv, argv + argc); }

void SetAppArgs(std::vector<std::string> args) { AppArgs() = std::move(args); }

std::vector<std::string>& AppArgs() {
    static std::vector<std::string> args;
    return args;
}

void OnProgramEnd(std::function<void()> action) {
    auto& actions = EndActions();  // constructed before the handler is registered, so it outlives it
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(RunProgramEndActions);
    }
    actions.push_back(std::move(action));
}

void RunProgramEndActions() {
    auto& actions = EndActions();
    while (!actions.empty()) {
        auto action = std::move(actions.back());
        // Removed before it runs, so an action that calls back in here is not run twice, and one
        // that registers another gets it run by this loop.
        actions.pop_back();
        action();
    }
}

}  // namespace tavok
