#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavok {

enum FileType { FILETYPE_NONE = 0, FILETYPE_FILE = 1, FILETYPE_DIR = 2 };

FileType GetFileType(const std::string& path);
// "dir/name.ext" gives "dir" (no trailing "/"; "" without a folder).
std::string ExtractDir(const std::string& path);
// The extension without its dot ("" without one).
std::string ExtractExt(const std::string& path);
std::string StripDir(const std::string& path);
std::string StripExt(const std::string& path);
// name + "." + ext; the name alone when ext is empty (a game without an extension).
std::string WithExtension(const std::string& name, const std::string& ext);
// Joins a folder and a name with "/" ("" folder gives the name).
std::string JoinPath(const std::string& dir, const std::string& name);

// The path itself when it exists; otherwise the one entry of its folder whose name matches
// without regard to case (the first in name order when several do); otherwise the path as given.
std::string FindFileCaseInsensitive(const std::string& path);

// Opens a file by a name the program built, as FindFileCaseInsensitive finds it: open(path) for
// the exact name, and when that gives nothing, open of the matching name if that is another;
// path becomes the name opened. The folder is searched only when the exact name does not open,
// so a file that is there takes nothing but its own open.
template <typename TOpen>
auto OpenCaseInsensitive(std::string& path, TOpen&& open) -> decltype(open(path)) {
    if (auto opened = open(path)) return opened;
    std::string found = FindFileCaseInsensitive(path);
    if (found == path) return {};
    path = std::move(found);
    return open(path);
}

constexpr int64_t kNoSizeLimit = INT64_MAX;

// The bytes of the file at path, opened, measured and read in one go; nullopt when it does not
// open or read, for a folder, and for a file larger than maxBytes (with a limit, only regular
// files are read).
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, int64_t maxBytes = kNoSizeLimit);

}  // namespace tavok
