#include "project/extern.h"

#include "platform/file_system.h"

namespace tavok {

const std::vector<std::string>& TExtern::KindNames() {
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

}  // namespace tavok
