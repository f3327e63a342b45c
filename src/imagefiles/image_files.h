#pragma once

namespace tavok {

// Installs the image-file loaders, in the start-up order that the program and each test program
// run once: the bitmap stream factory and the bitmap-to-pixmap converter, then the PNG, BMP and
// GIF loaders. Each goes to the head of its list, so image files are tried as GIF, then BMP, then
// PNG, and the platform's pixmap loading tries the BMP pixmap loader, then the converter, then
// the platform's own loaders.
void InstallImageLoaders();

}  // namespace tavok
