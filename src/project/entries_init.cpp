#include "project/entries_init.h"

#include "archive/graphics_info.h"
#include "archive/lzexe.h"

namespace tavok {

void InitGraphicsProjectFile() {
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    InitGraphicsArchiveFile();
    InitUnLZEXEFile();
}

}  // namespace tavok
