#include "imagefiles/image_files.h"

#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"

namespace tavok {

void InitImageFiles() {
    InitBitmapFile();
    InitPNGFile();
    InitBMPFile();
    InitGIFFile();
}

}  // namespace tavok
