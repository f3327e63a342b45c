#pragma once
// The main of a test program whose tests read image files through the loaders.
#include <gtest/gtest.h>

#include "imagefiles/image_files.h"

namespace tavok::testing {

// Installs the image loaders once, in the order the program installs them at start-up, then
// runs every test.
inline int RunTestsWithImageLoaders(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InstallImageLoaders();
    return RUN_ALL_TESTS();
}

}  // namespace tavok::testing
