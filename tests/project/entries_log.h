#pragma once
// The text of the log file in the working directory from the last line that holds marker on,
// without carriage returns; "" when the marker is not there.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace tavok::testing {

inline std::string LogSince(const std::string& marker) {
    std::ifstream in("log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string log = text.str();
    std::erase(log, '\r');
    size_t at = log.rfind(marker);
    return at == std::string::npos ? std::string() : log.substr(at);
}

}  // namespace tavok::testing
