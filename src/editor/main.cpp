/*
 * Starts the program and chooses between a command-line run and the editor window. Process-wide
 * setup comes first, then RunCommandLine gets its turn when there are arguments. The result
 * kNoCommandLineRun, which is also the starting value of status, sends control on to the window.
 * Both routes meet again at RunProgramEndActions, and status becomes the exit code.
 */
#include <QApplication>
#include <cstdio>
#include <memory>

#include "core/log.h"
#include "editor/command_line.h"
#include "editor/command_line_notices.h"
#include "editor/display.h"
#include "editor/dos_screen.h"
#include "editor/editor_font.h"
#include "editor/main_window.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "imagefiles/image_files.h"
#include "platform/app.h"
#include "platform/stop_signals.h"
#include "project/grabbed_graphics.h"

namespace {

int SayDisplayNeeded() {
    std::fprintf(stderr,
                 "%s\n\n"
                 "The editor needs a display. Without one, convert from the command line:\n"
                 "  tavok -import gamedef=<definition file> bmpdir=<bitmap folder> gamedir=<game folder> [palette=<bitmap>]\n"
                 "      writes the bitmap folder described by the definition file as the game's archive files\n"
                 "  tavok -export gamedef=<definition file> bmpdir=<bitmap folder> gamedir=<game folder> [palette=<bitmap>]\n"
                 "      writes the game's archive files as a folder of numbered bitmaps\n",
                 tavok::kApplicationTitle);
    return 1;
}

int RunEditor() {
    tavok::Prompts::Install(std::make_shared<tavok::TQtPrompts>());
    tavok::InstallQtPixmapLoader();
    tavok::UseEditorFont();
    // The window holds a reference to the document, so the document is declared first and outlives
    // it.
    tavok::TGrabbedGraphics document;
    tavok::TMainWindow window(document);
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    tavok::IgnoreFileSizeSignal();
    tavok::SetAppArgs(argc, argv);
    tavok::InstallImageLoaders();
    tavok::RegisterEditorResources();
    tavok::SetApplicationTitle(tavok::kApplicationTitle);
    const bool display = tavok::HasUsableDisplay();
    // Declared outside both branches so that an application made for notice boxes is reused by the
    // editor. At most one QApplication is ever constructed.
    std::unique_ptr<QApplication> application;
    int status = tavok::kNoCommandLineRun;
    if (argc > 1) {
        const bool boxes = tavok::NoticesNeedBoxes(display);
        if (boxes) application = std::make_unique<QApplication>(argc, argv);
        tavok::Notices::Install(std::make_shared<tavok::TCommandLineNotices>(boxes));
        status = tavok::RunCommandLine();
    }
    // Reached with no arguments, or with arguments that RunCommandLine did not take as a run of
    // its own.
    if (status == tavok::kNoCommandLineRun) {
        if (!display) {
            status = SayDisplayNeeded();
        } else {
            if (!application) application = std::make_unique<QApplication>(argc, argv);
            status = RunEditor();
        }
    }
    tavok::RunProgramEndActions();
    return status;
}
