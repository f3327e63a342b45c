#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/file_system.h"

namespace tavok::testing {

// The lead of every message of a command-line run that failed.
inline const char kCommandLineHeading[] = "An exception occurred while handling Drovak command-line parameters.";

// The file's bytes as text; "" when it cannot be read.
inline std::string FileText(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the built program in folder dir with no display, collecting its exit status and output;
// a launcher (a command and its arguments) runs the program when one is given.
inline ProgramRun RunProgram(const std::string& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& launcher = {}) {
    std::string command = "cd " + ShellQuoted(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY";
    for (const auto& word : launcher) command.append(" ").append(ShellQuoted(word));
    command.append(" ").append(ShellQuoted(TAVOK_PROGRAM));
    for (const auto& arg : args) command.append(" ").append(ShellQuoted(arg));
    command += " >" + ShellQuoted(dir + "/.out") + " 2>" + ShellQuoted(dir + "/.err") + " </dev/null";
    int raw = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = FileText(dir + "/.out");
    run.err = FileText(dir + "/.err");
    std::remove((dir + "/.out").c_str());
    std::remove((dir + "/.err").c_str());
    return run;
}

}  // namespace tavok::testing
