#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace tavok::testing {

// The folder of real game files: $TAVOK_TESTDATA, else ../shared/testdata beside the project.
inline std::string TestDataDir() {
    if (const char* dir = std::getenv("TAVOK_TESTDATA"); dir && *dir) return dir;
    return std::string(TAVOK_SOURCE_DIR) + "/../shared/testdata";
}

// Path of a file below the test data folder, or "" when it is absent.
inline std::string TestDataFile(const std::string& relative) {
    std::string path = TestDataDir() + "/" + relative;
    return GetFileType(path) == FILETYPE_FILE ? path : std::string();
}

}  // namespace tavok::testing

// Skips the current test, saying so, when the named test data file is absent.
#define TAVOK_REQUIRE_TESTDATA(var, relative)                                                   \
    const std::string var = ::tavok::testing::TestDataFile(relative);                          \
    if (var.empty()) GTEST_SKIP() << "test data " << relative << " not found in "             \
                                  << ::tavok::testing::TestDataDir() << "; skipping"
