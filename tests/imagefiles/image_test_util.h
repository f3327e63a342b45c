#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bitmap.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "support/command_output.h"
#include "platform/url.h"

namespace tavok::testing {

// The test pattern of tests/imagefiles/make_fixtures.py: index of pixel (x, y) of an n-colour
// picture, and the colour of an index in a palette rotated by rotation entries.
inline int Pattern(int x, int y, int n) { return (x + 2 * y + (x * y) / 3) % n; }

inline uint32_t PatternColour(int index, int rotation = 0) {
    const int i = (index + rotation) % 256;
    return 0xFF000000u | uint32_t((i * 37 + 11) % 256) << 16 | uint32_t((i * 91 + 3) % 256) << 8 |
           uint32_t((i * 53 + 7) % 256);
}

inline int AlphaAt(int x, int y) { return (x * 19 + y * 7 + 5) % 256; }

inline std::string FixturePath(const std::string& name) {
    return std::string(TAVOK_SOURCE_DIR) + "/tests/imagefiles/fixtures/" + name;
}

inline std::vector<uint8_t> FixtureBytes(const std::string& name) {
    auto bytes = ReadWholeFile(FixturePath(name));
    EXPECT_TRUE(bytes.has_value()) << "missing fixture " << name;
    return bytes.value_or(std::vector<uint8_t>());
}

inline std::shared_ptr<TMemoryStream> MemoryStreamOf(const std::vector<uint8_t>& bytes) {
    return CreateReadOnlyMemoryStream(std::make_shared<TBytes>(bytes));
}

// What a writer puts into a stream, as bytes.
inline std::vector<uint8_t> WrittenBytes(const std::function<void(TStream&)>& write) {
    TDynamicMemoryStream stream;
    write(stream);
    return stream.ToBytes();
}

// A bitmap of the given size whose pixels come from a function, with a table of n colours.
inline TBitmapPtr MakeBitmap(int width, int height, int colours, const std::function<int(int, int)>& pixel) {
    auto bitmap = std::make_shared<TBitmap>();
    bitmap->fWidth = width;
    bitmap->fHeight = height;
    bitmap->fPixels.resize(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = static_cast<uint8_t>(pixel(x, y));
    bitmap->fColorTable = std::make_shared<TPalette>(colours);
    for (int i = 0; i < colours; ++i) (*bitmap->fColorTable)[i] = PatternColour(i);
    return bitmap;
}

inline TBitmapPtr PatternBitmap(int width, int height, int colours) {
    return MakeBitmap(width, height, colours, [colours](int x, int y) { return Pattern(x, y, colours); });
}

// Expects every pixel's colour to be that of the pattern (colour tables may be reordered).
inline void ExpectPatternColours(const TBitmap& bitmap, int width, int height, int colours) {
    ASSERT_EQ(bitmap.fWidth, width);
    ASSERT_EQ(bitmap.fHeight, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(bitmap.ColorOf(bitmap.At(x, y)) | 0xFF000000u, PatternColour(Pattern(x, y, colours)))
                << "at " << x << "," << y;
}

inline void ExpectPatternIndices(const TBitmap& bitmap, int width, int height, int colours) {
    ASSERT_EQ(bitmap.fWidth, width);
    ASSERT_EQ(bitmap.fHeight, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(bitmap.At(x, y), Pattern(x, y, colours)) << "at " << x << "," << y;
}

// Debian's python3 with PIL, the independent reader of the writers' files; "" when absent.
inline std::string PillowPython() {
    const char* python = "/usr/bin/python3";
    if (GetFileType(python) != FILETYPE_FILE) return "";
    return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0 ? python : "";
}

// Runs a Python snippet with PIL on a file and returns what it prints.
inline std::string RunPillow(const std::string& script, const std::string& file) {
    return testing::CommandOutput("/usr/bin/python3 -c '" + script + "' '" + file + "'");
}

// The fixture of the image tests: the test program's main installs the loaders before any test.
using ImageFilesTest = ::testing::Test;

}  // namespace tavok::testing
