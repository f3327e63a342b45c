#pragma once
// The sample game the project carries: a bitmap folder with its definition file.
#include <filesystem>
#include <string>

namespace tavok::testing {

inline const std::string kSampleFolder = std::string(TAVOK_SOURCE_DIR) + "/resources/sample";
inline const std::string kSampleDefinition = kSampleFolder + "/gfxsmp.def";

// Copies the sample folder into a new folder target, without the files whose names start with
// leftOut (as "SMP_pic_" for its pictures, "SMP_tile8m." for a tile set); "" copies every file.
inline void CopySampleFolder(const std::string& target, const std::string& leftOut = "") {
    std::filesystem::create_directory(target);
    for (const auto& entry : std::filesystem::directory_iterator(kSampleFolder)) {
        const std::string name = entry.path().filename().string();
        if (leftOut.empty() || name.rfind(leftOut, 0) != 0)
            std::filesystem::copy_file(entry.path(), std::filesystem::path(target) / name);
    }
}

}  // namespace tavok::testing
