#pragma once
#include <string>
#include <vector>

#include <QMainWindow>

#include "editor/tabber.h"

namespace tavok {

class TGrabbedGraphics;

inline constexpr char kApplicationTitle[] = "Tavok (BETA Version 1.014)";

// The menu entries' tags, which name their commands.
enum TMenuTag {
    MENU_IMPORT_ARCHIVE = 101,
    MENU_IMPORT_FOLDER = 102,
    MENU_EXPORT_ARCHIVE = 201,
    MENU_EXPORT_FOLDER = 202,
    MENU_OPTIMIZE_SPRITES = 301,
};

// The editor's one window: the application title, 885 x 600 at (0, 0), at least 740 x 300, the
// six pages in a tab strip, the menus "&Import", "&Export" and "&Special", and a status bar.
// Made as the program starts it: it becomes MainWindow, and the editor palette is built from
// the document's colours and becomes the document's palette. Files dropped on it go to the page
// shown; closing it asks first when edits are unexported.
class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainWindow(TGrabbedGraphics& document);
    ~TMainWindow() override;

    // Runs the command the tag names; other tags do nothing.
    void RunMenuCommand(int tag);
    // Hands each file to the current page.
    void AcceptFiles(const std::vector<std::string>& paths);

    TGrabbedGraphics& document;
    TMyTabber tabber;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenus();

    bool fFrameFitted = false;
};

}  // namespace tavok
