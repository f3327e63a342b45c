#pragma once

namespace tavok {

// Runs the initialisers of the image-file modules in start-up order (bitmap loader objects,
// PNG, BMP, GIF), so that image files are tried as GIF, then BMP, then PNG.
void InitImageFiles();

}  // namespace tavok
