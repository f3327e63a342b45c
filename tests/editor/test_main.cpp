// The editor's test program: one QApplication for every test, drawing offscreen under CTest,
// started as the program starts, with the image loaders in their order and the editor's
// embedded files.
#include <QApplication>
#include <gtest/gtest.h>

#include "editor/dos_screen.h"
#include "editor/editor_font.h"
#include "imagefiles/image_files.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tavok::UseEditorFont();
    tavok::InstallImageLoaders();
    tavok::RegisterEditorResources();
    return RUN_ALL_TESTS();
}
