#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavok {

enum TExternKind : uint8_t {
    EXTERN_MISC = 0,
    EXTERN_TERMINATOR = 1,
    EXTERN_B800TEXT = 2,
    EXTERN_TEXT = 3,
    EXTERN_DEMO = 4,
};

// An extern chunk kept as raw bytes, with its kind and its name in a definition file.
class TExtern {
public:
    std::vector<uint8_t> data;  // the chunk's bytes after Huffman decoding
    uint8_t kind = EXTERN_MISC;
    std::string defname;

    // The extern's file name in a bitmap folder of the game extension ext.
    std::string GetFileName(const std::string& ext) const;
    // "MISC", "TERMINATOR", "B800TEXT", "TEXT" or "DEMO"; any unknown kind is "MISC".
    std::string GetKindName() const;
    // The kind names in kind order.
    static const std::vector<std::string>& KindNames();
};

using TExternPtr = std::shared_ptr<TExtern>;

// Refuses externs of which two (of the same kind and name, or names that differ only in case,
// the same file on the file systems of most game installs) would share one file in a bitmap
// folder of the extension ext. Null entries have no file.
void CheckExternFileNames(const std::vector<TExternPtr>& externs, const std::string& ext);

}  // namespace tavok
