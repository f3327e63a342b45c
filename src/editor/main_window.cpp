/*
 * Builds the main window and routes what the user does in it to the pages and the menu commands. A
 * menu click carries its tag to RunMenuCommand, which calls the matching command with the document
 * and the tab strip. Dropped files are queued and reach the current page through AcceptFiles, and
 * closing depends on the pages' edits and the user's answer. Commands, dropped files and the close
 * check all run inside TMyTab::Guarded.
 */
#include "editor/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include "core/log.h"
#include "editor/editor_state.h"
#include "editor/menu_commands.h"
#include "editor/qt_bridge.h"
#include "editor/status_text.h"
#include "editor/tab_page.h"
#include "project/grabbed_graphics.h"

namespace tavok {

namespace {

// Outer size, window frame included; showEvent takes the frame off again.
const QSize kFrameSize(885, 600);
const QSize kMinimumSize(740, 300);

struct TMenuEntry {
    // Must stay within kMenuTitles, since CreateMenus indexes with it unchecked: 2 puts an entry
    // under "&Special".
    int menu;  // index into the menu titles
    const char* text;
    int tag;
};

const char* const kMenuTitles[] = {"&Import", "&Export", "&Special"};
const TMenuEntry kMenuEntries[] = {
    {0, "Import from EGAGRAPH...", MENU_IMPORT_ARCHIVE},
    {0, "Import from bitmap folder...", MENU_IMPORT_FOLDER},
    {1, "Export as EGAGRAPH...", MENU_EXPORT_ARCHIVE},
    {1, "Export to bitmap folder...", MENU_EXPORT_FOLDER},
    {2, "Optimize sprites...", MENU_OPTIMIZE_SPRITES},
};

// The local files among the dropped urls, in their order.
std::vector<std::string> DroppedFiles(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
    return paths;
}

}  // namespace

TMainWindow::TMainWindow(TGrabbedGraphics& document) : document(document) {
    MainWindow = this;
    setWindowTitle(ToQString(ApplicationTitle()));
    move(0, 0);
    resize(kFrameSize);
    setMinimumSize(kMinimumSize);
    setAcceptDrops(true);
    setCentralWidget(new QWidget(this));
    SetStatusText("");
    // The central widget gets its place from the layout: settle it before the pages measure it.
    layout()->activate();
    tabber.CreateTabs(centralWidget());
    // DefaultPalette is dereferenced here, so the document must arrive with a palette.
    EditorPalette = BuildEditorPalette(*document.DefaultPalette);
    document.DefaultPalette = EditorPalette;
    CreateMenus();
}

TMainWindow::~TMainWindow() {
    // Clears the global only while it still points here, so another window that has since taken
    // its place is left alone.
    if (MainWindow == this) MainWindow = nullptr;
}

void TMainWindow::CreateMenus() {
    std::vector<QMenu*> menus;
    for (const char* title : kMenuTitles) menus.push_back(menuBar()->addMenu(title));
    for (const TMenuEntry& entry : kMenuEntries) {
        QAction* action = menus[size_t(entry.menu)]->addAction(entry.text);
        action->setData(entry.tag);
        connect(action, &QAction::triggered, this, [this, tag = entry.tag] { RunMenuCommand(tag); });
    }
}

void TMainWindow::RunMenuCommand(int tag) {
    TMyTab::Guarded([this, tag] {
        switch (tag) {
            case MENU_IMPORT_ARCHIVE: ImportFromArchive(document, tabber); break;
            case MENU_IMPORT_FOLDER: ImportFromBitmapFolder(document, tabber); break;
            case MENU_EXPORT_ARCHIVE: ExportAsArchive(document, tabber); break;
            case MENU_EXPORT_FOLDER: ExportToBitmapFolder(document, tabber); break;
            case MENU_OPTIMIZE_SPRITES: OptimizeSprites(document, tabber); break;
            default: break;
        }
    });
}

void TMainWindow::AcceptFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) TMyTab::Guarded([this, &path] { tabber.AcceptFile(path); });
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Fits the size once only, so hiding and showing the window again keeps a size the user has
    // chosen.
    if (fFrameFitted || !windowHandle()) return;
    fFrameFitted = true;
    // The size asked for is the outer frame's: the frame takes its part once it is known.
    const QMargins frame = windowHandle()->frameMargins();
    // With margins of 1 left, right and below and 30 above, the content becomes 883 x 569.
    resize(kFrameSize.shrunkBy(frame));
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    bool close = false;
    // A page that refuses its commit ends the close before the question is asked. close stays
    // false unless both steps agree, so work that breaks off early keeps the window open.
    TMyTab::Guarded([this, &close] { close = CommitPageEdits(tabber) && ConfirmDiscardChanges(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(*event->mimeData()).empty()) event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
    // The paths are copied out now because the mime data belongs to the drag and may be gone when
    // the queued call runs.
    std::vector<std::string> paths = DroppedFiles(*event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    // The page may open dialogs: not inside the drag-and-drop handling, which holds the pointer.
    QMetaObject::invokeMethod(this, [this, paths] { AcceptFiles(paths); }, Qt::QueuedConnection);
}

}  // namespace tavok
