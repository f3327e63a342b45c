#pragma once
// The sample game the project carries: a bitmap folder with its definition file.
#include <string>

namespace tavok::testing {

inline const std::string kSampleFolder = std::string(TAVOK_SOURCE_DIR) + "/resources/sample";
inline const std::string kSampleDefinition = kSampleFolder + "/gfxsmp.def";

}  // namespace tavok::testing
