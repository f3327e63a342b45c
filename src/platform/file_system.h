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

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

}  // namespace tavok
