/*
 * Registers the image loaders in lists where the latest addition is tried first, so moving a line
 * here changes which loader gets the first look at a file.
 */
#include "imagefiles/image_files.h"

#include <memory>

#include "imagefiles/bitmap_loader.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/gif_file.h"
#include "imagefiles/png_file.h"

namespace tavok {

void InstallImageLoaders() {
    AddStreamFactory(std::make_shared<TBitmapStreamWrapperFactory>());
    AddPixmapLoader(std::make_shared<TBitmapToPixmapConverter>());
    AddBitmapLoader(std::make_shared<TPngLoader>());
    AddPixmapLoader(std::make_shared<TPixmapLoaderBMP2>());
    AddBitmapLoader(std::make_shared<TBmpLoader>());
    AddBitmapLoader(std::make_shared<TGifLoader>());
}

}  // namespace tavok
