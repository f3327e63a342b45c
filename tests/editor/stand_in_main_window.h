#pragma once
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include "editor/editor_state.h"

namespace tavok::testing {

// A plain window shown at the given place and set up as the editor's main window, for the
// dialogs to centre over and be modal to; the unsaved-changes flag is cleared before and after.
class TStandInMainWindow : public ::testing::Test {
protected:
    explicit TStandInMainWindow(QRect geometry) : fGeometry(geometry) {}
    void SetUp() override {
        window.setGeometry(fGeometry);
        window.show();
        MainWindow = &window;
        UnsavedChanges = false;
    }
    void TearDown() override {
        MainWindow = nullptr;
        UnsavedChanges = false;
    }

    QWidget window;

private:
    QRect fGeometry;
};

}  // namespace tavok::testing
