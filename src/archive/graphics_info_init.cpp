#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "core/log.h"
#include "imagefiles/png_file.h"

namespace tavok {

// The PNG loader is the first image loader made: the order of the loader chain follows from it.
void InitGraphicsArchiveFile() {
    static bool done = false;
    if (done) return;
    done = true;
    InitLogFile();
    InitPNGFile();
    InitGraphicsReaderFile();
}

}  // namespace tavok
