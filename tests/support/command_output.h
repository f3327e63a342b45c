#pragma once
#include <cstdio>
#include <string>

namespace tavok::testing {

// Runs a shell command and returns what it writes to standard output ("" when it cannot start).
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

}  // namespace tavok::testing
