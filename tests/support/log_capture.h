#pragma once
// The program's log as a test sees it: only what was logged while the test ran.
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"

namespace tavok::testing {

// The text the log received since the capture began.
class TLogCapture {
public:
    TLogCapture() {
        SetLogDisabled(false);
        OpenLog();
        LogBlankLine();  // also flushes what opening the log wrote
        fStart = Contents().size();
    }
    std::string Text() const { return Contents().substr(fStart); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    // The captured lines without their CR LF ends.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    static std::string Contents() {
        std::ifstream in("log.txt", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t fStart = 0;
};

}  // namespace tavok::testing
