#pragma once
#include <QCoreApplication>
#include <QListWidget>
#include <QWidget>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/palettes.h"
#include "editor/editor_state.h"
#include "editor/image_panel.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "editor/scripted_prompts.h"
#include "editor/tab_page.h"
#include "imagefiles/bmp_file.h"
#include "support/temp_dir.h"

namespace tavok::testing {

// A bitmap in the editor's colours, pixel (x, y) = pixel(x, y).
template <class Fn>
TBitmapPtr EditorBitmap(int width, int height, Fn pixel) {
    TBitmapPtr bitmap = CreateBitmap(width, height, std::make_shared<TPalette>(*EditorPalette));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap->At(x, y) = uint8_t(pixel(x, y));
    return bitmap;
}

// A test of the editor's pages and their loading: a test folder, scripted prompts, the editor
// palette of the EGA colours and the unsaved-changes flag cleared; palette and flag restored after.
class TEditorTest : public ::testing::Test {
public:
    TempDir dir;
    std::shared_ptr<TScriptedPrompts> prompts = std::make_shared<TScriptedPrompts>();
    TPromptScope scope{prompts};
    std::shared_ptr<std::vector<uint32_t>> savedPalette = EditorPalette;

    void SetUp() override {
        InstallQtPixmapLoader();
        EditorPalette = BuildEditorPalette(*DefaultEGAPalette());
        UnsavedChanges = false;
    }
    void TearDown() override {
        EditorPalette = savedPalette;
        UnsavedChanges = false;
    }

    // The bitmap as a BMP file of the test folder (8 bits when it holds values beyond 15).
    std::string Write(const std::string& name, const TBitmapPtr& bitmap) {
        const std::string path = dir.File(name);
        SaveBMP(bitmap, path, 4, true);
        return path;
    }
    // The size of the picture the page's view shows, unzoomed; 0 x 0 for none.
    static QSize ShownOn(const TMyTab& page) {
        const QSize zoomed = page.picpanel->ImageRect().size();
        const double zoom = page.picpanel->Zoom();
        return QSize(int(zoomed.width() / zoom), int(zoomed.height() / zoom));
    }
};

// A page of type Page built in a window of the main window's client size, shown.
template <class Page>
class TPageFixture : public TEditorTest {
protected:
    QWidget window;
    Page page;

    void SetUp() override {
        TEditorTest::SetUp();
        window.resize(885, 550);
        page.CreateGadgets(&window);
        page.Show();
        UnsavedChanges = false;
    }

    // Selects the item as a click does, and lets the deferred selection run.
    void Select(int index) {
        page.list->setCurrentRow(index);
        QCoreApplication::sendPostedEvents(&page, EVENT_UPDATESELECTION);
    }
    std::string ItemText(int index) const { return FromQString(page.list->item(index)->text()); }
    QSize Shown() const { return ShownOn(page); }
};

}  // namespace tavok::testing
