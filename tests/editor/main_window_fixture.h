#pragma once
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.h"
#include "editor/editor_state.h"
#include "editor/externs_page.h"
#include "editor/fonts_page.h"
#include "editor/main_window.h"
#include "editor/scripted_prompts.h"
#include "editor/sprites_page.h"
#include "editor/tab_page.h"
#include "editor/tiles_page.h"
#include "project/grabbed_graphics.h"
#include "support/sample_game.h"
#include "support/temp_dir.h"

namespace tavok::testing {

// Every text the status bar painted, in order (a text painted twice in a row counted once), and
// whether the wait cursor was up while it was painted.
class TStatusRecorder : public QObject {
public:
    struct Shown {
        std::string text;
        bool waiting;
    };

    explicit TStatusRecorder(QLabel* label) : fLabel(label) { label->installEventFilter(this); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Shown& shown : fShown) texts.push_back(shown.text);
        return texts;
    }
    bool WaitingWhileShown(const std::string& text) const {
        for (const Shown& shown : fShown)
            if (shown.text == text) return shown.waiting;
        ADD_FAILURE() << "never shown: " << text;
        return false;
    }
    void Clear() { fShown.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fLabel && event->type() == QEvent::Paint) {
            std::string text = fLabel->text().toStdString();
            const QCursor* cursor = QApplication::overrideCursor();
            bool waiting = cursor && cursor->shape() == Qt::WaitCursor;
            if (fShown.empty() || fShown.back().text != text) fShown.push_back({text, waiting});
        }
        return false;
    }

private:
    QLabel* fLabel;
    std::vector<Shown> fShown;
};

// The editor's window as the program starts it, shown, over a fresh document, with scripted
// prompts; the unsaved-changes flag and the editor palette are put back afterwards.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        SetApplicationTitle(kApplicationTitle);
        UnsavedChanges = false;
        window = std::make_unique<TMainWindow>(document);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        status = std::make_unique<TStatusRecorder>(window->statusBar()->findChild<QLabel*>("StatusText"));
    }
    ~MainWindowTest() override {
        status.reset();
        window.reset();
        UnsavedChanges = false;
        EditorPalette = fPalette;
    }

    TMyTabber& tabber() { return window->tabber; }
    // The item counts of the six pages.
    std::vector<int> PageCounts() {
        std::vector<int> counts;
        for (TMyTab* page : tabber().tabs) counts.push_back(page->ItemCount());
        return counts;
    }
    std::string Status() const {
        return window->statusBar()->findChild<QLabel*>("StatusText")->text().toStdString();
    }

    std::shared_ptr<TScriptedPrompts> prompts = std::make_shared<TScriptedPrompts>();
    TPromptScope scope{prompts};
    TGrabbedGraphics document;
    std::unique_ptr<TMainWindow> window;
    std::unique_ptr<TStatusRecorder> status;

private:
    std::shared_ptr<std::vector<uint32_t>> fPalette = EditorPalette;
};

// The names and contents of the files of a folder.
inline std::map<std::string, std::vector<char>> FolderFiles(const std::string& dir) {
    std::map<std::string, std::vector<char>> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// The two folders hold files of the same names with the same bytes.
inline void ExpectSameFiles(const std::string& expectedDir, const std::string& dir) {
    auto expected = FolderFiles(expectedDir), actual = FolderFiles(dir);
    std::vector<std::string> expectedNames, names;
    for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
    for (const auto& [name, bytes] : actual) names.push_back(name);
    ASSERT_EQ(names, expectedNames);
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(actual[name] == bytes) << name << " differs";
}

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace tavok::testing
