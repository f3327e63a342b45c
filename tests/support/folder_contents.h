#pragma once
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "platform/file_system.h"

namespace tavok::testing {

// Every entry of a folder with its bytes ("<dir>" for a folder).
inline std::map<std::string, std::string> FolderContents(const std::string& dir) {
    std::map<std::string, std::string> contents;
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        auto bytes = ReadWholeFile(entry.path().string());
        contents[entry.path().filename().string()] =
            bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<dir>");
    }
    return contents;
}

// What sets found apart from expected, a few names of each kind ("" when they are the same):
// readable where a comparison of whole folders would print every file.
inline std::string FolderDifference(const std::map<std::string, std::string>& found,
                                    const std::map<std::string, std::string>& expected) {
    std::string missing, extra, changed;
    auto note = [](std::string& list, const std::string& name) {
        if (std::count(list.begin(), list.end(), ' ') < 5) list += " " + name;
    };
    for (const auto& [name, bytes] : expected) {
        auto it = found.find(name);
        if (it == found.end()) note(missing, name);
        else if (it->second != bytes) note(changed, name);
    }
    for (const auto& [name, bytes] : found) {
        if (!expected.count(name)) note(extra, name);
    }
    std::string text;
    if (!missing.empty()) text += "missing:" + missing + ". ";
    if (!extra.empty()) text += "extra:" + extra + ". ";
    if (!changed.empty()) text += "changed:" + changed + ".";
    return text;
}

}  // namespace tavok::testing
