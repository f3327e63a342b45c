#include "platform/file_system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tavok {

namespace fs = std::filesystem;

FileType GetFileType(const std::string& path) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) return FILETYPE_NONE;
    if (fs::is_directory(status)) return FILETYPE_DIR;
    if (fs::exists(status)) return FILETYPE_FILE;
    return FILETYPE_NONE;
}

std::string ExtractDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string StripDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractExt(const std::string& path) {
    std::string name = StripDir(path);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string StripExt(const std::string& path) {
    std::string name = StripDir(path);
    auto dot = name.find_last_of('.');
    if (dot == std::string::npos) return path;
    return path.substr(0, path.size() - (name.size() - dot));
}

std::string WithExtension(const std::string& name, const std::string& ext) {
    return ext.empty() ? name : name + "." + ext;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

static std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string FindFileCaseInsensitive(const std::string& path) {
    if (GetFileType(path) != FILETYPE_NONE) return path;
    std::string dir = ExtractDir(path);
    std::string wanted = Lower(StripDir(path));
    std::vector<std::string> matches;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (Lower(name) == wanted) matches.push_back(name);
    }
    if (matches.empty()) return path;
    std::sort(matches.begin(), matches.end());
    return dir.empty() ? matches.front() : JoinPath(dir, matches.front());
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    if (GetFileType(path) != FILETYPE_FILE) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tavok
