// The editor's test program: one QApplication for every test, drawing offscreen under CTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "editor/dos_screen.h"
#include "editor/editor_font.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tavok::UseEditorFont();
    tavok::InitDosScreenFile();
    return RUN_ALL_TESTS();
}
