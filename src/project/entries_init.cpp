#include "project/entries_init.h"

#include "archive/graphics_info.h"
#include "archive/lzexe.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"

namespace tavok {

// The archive modules come first: they make the PNG loader, and the BMP and GIF loaders made
// after it are tried before it.
void InitGraphicsDataFile() {
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    InitGraphicsArchiveFile();
    InitBMPFile();
    InitGIFFile();
    InitUnLZEXEFile();
}

}  // namespace tavok
