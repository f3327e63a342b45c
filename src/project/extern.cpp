/*
 * Gives each extern its file name in a bitmap folder, built from its kind, defname and the game
 * extension, and refuses a set in which two externs get the same name. The check calls GetFileName
 * itself, so both follow one naming rule.
 */
#include "project/extern.h"

#include <cctype>
#include <map>

#include "platform/file_system.h"
#include "platform/message.h"

namespace tavok {

const std::vector<std::string>& TExtern::KindNames() {
    // GetKindName indexes this list by kind, so its order must follow the values of TExternKind.
    static const std::vector<std::string> names = {"MISC", "TERMINATOR", "B800TEXT", "TEXT", "DEMO"};
    return names;
}

std::string TExtern::GetKindName() const {
    const std::vector<std::string>& names = KindNames();
    return kind < names.size() ? names[kind] : names[EXTERN_MISC];
}

std::string TExtern::GetFileName(const std::string& ext) const {
    switch (kind) {
        case EXTERN_TERMINATOR: return ext + "_terminator_" + defname + ".bmp";
        case EXTERN_B800TEXT: return ext + "_ansi_" + defname + ".bin";
        case EXTERN_TEXT: return ext + "_txt_" + defname + ".txt";
        case EXTERN_DEMO: return WithExtension("DEMO" + defname, ext);
        default: return ext + "_misc_" + defname + ".bin";
    }
}

void CheckExternFileNames(const std::vector<TExternPtr>& externs, const std::string& ext) {
    std::map<std::string, std::string> seen;
    for (const TExternPtr& entry : externs) {
        if (!entry) continue;
        std::string name = entry->GetFileName(ext);
        std::string folded = name;
        // Without the cast to unsigned char, tolower would be undefined for bytes that are
        // negative as plain char.
        for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A failed emplace keeps the first entry, so the message shows both names in their own
        // spelling.
        auto [it, added] = seen.emplace(folded, name);
        if (!added) throw Message("Two externs would be written to the same file: " + it->second + " and " + name);
    }
}

}  // namespace tavok
