// The menu commands' speed on Keen Dreams: "Import from EGAGRAPH..." through the main window until
// every page is filled, against the engine's import of the same files, and "Export as
// EGAGRAPH..." with the kept dictionary against the engine's export.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWindow>

#include "best_time.h"
#include "editor/editor_state.h"
#include "editor/main_window.h"
#include "editor/menu_commands.h"
#include "editor/scripted_prompts.h"
#include "editor/status_text.h"
#include "project/drovak_graphics_info.h"
#include "project/grabbed_graphics.h"
#include "support/keen_dreams.h"
#include "support/temp_dir.h"
#include "support/testdata.h"

namespace tavok {
namespace {

namespace fs = std::filesystem;

// Runs per figure: each takes milliseconds, and the shortest of many is the least disturbed.
constexpr int kRuns = 25;

// A copy of Keen Dreams' archive beside the definition file of its graphics header.
struct TKeenDreamsGame {
    testing::TempDir dir;
    std::string definition = dir.File("kdreams.def");
    bool present = false;
    TKeenDreamsGame() {
        const std::string graph = testing::TestDataFile("keendreams/EGAGRAPH.KDR");
        if (graph.empty()) return;
        for (const char* name : {"EGAGRAPH.KDR", "EGAHEAD.KDR", "EGADICT.KDR"})
            fs::copy_file(fs::path(graph).parent_path() / name, dir.File(name));
        std::ofstream(definition) << testing::KeenDreamsDefinition(72, 36);
        present = true;
    }
};

// The editor's window over its document, shown, answering from scripted prompts.
struct TShownEditor {
    std::shared_ptr<testing::TScriptedPrompts> prompts = std::make_shared<testing::TScriptedPrompts>();
    TPromptScope scope{prompts};
    TGrabbedGraphics document;
    TMainWindow window{document};
    TShownEditor() {
        window.show();
        while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
    }
};

// The engine's import into a document that already holds the same import, as the editor's
// document does on every import but its first: the new entries are built while the old ones live,
// and the old ones are freed when the new take their place. Its palette the given one, or its own
// default for null.
class TEngineDocument {
public:
    TEngineDocument(const TKeenDreamsGame& game, const TPalettePtr& palette) : fGame(game) {
        if (palette) fDocument.DefaultPalette = palette;
        Import();
    }
    void Import() {
        fDocument.ImportGraphics(fGame.dir.Path(), "KDR", fDocument.ParseDrovakDefinition(fGame.definition));
    }

private:
    const TKeenDreamsGame& fGame;
    TGrabbedGraphics fDocument;
};

// The menu command with the prompts' answers it needs.
void ImportThroughTheMenu(TShownEditor& editor, const TKeenDreamsGame& game) {
    UnsavedChanges = false;
    editor.prompts->openAnswers = {game.definition};
    ImportFromArchive(editor.document, editor.window.tabber);
}

void BM_KeenDreamsThroughTheMenus(benchmark::State& state) {
    TKeenDreamsGame game;
    if (!game.present) {
        state.SkipWithError("test data keendreams/EGAGRAPH.KDR not found");
        return;
    }
    TShownEditor editor;
    const std::string target = game.dir.File("out");
    fs::create_directory(target);
    // Both sides replace a previous import of the same files in every timed run.
    ImportThroughTheMenu(editor, game);
    // The engine as the editor runs it, in the editor palette, and as the command line does.
    TEngineDocument inEditorPalette(game, EditorPalette), inOwnPalette(game, nullptr);
    double menuImport = 0, engineImport = 0, plainImport = 0, menuExport = 0, engineExport = 0;
    for (auto _ : state) {
        menuImport = BestTime([&] { ImportThroughTheMenu(editor, game); }, kRuns);
        engineImport = BestTime([&] { inEditorPalette.Import(); }, kRuns);
        plainImport = BestTime([&] { inOwnPalette.Import(); }, kRuns);
        menuExport = BestTime([&] {
            editor.prompts->saveAnswers = {target + "/EGAGRAPH.KDR"};
            editor.prompts->selectAnswers = {0, 1};  // the kept dictionary, 4-byte offsets
            ExportAsArchive(editor.document, editor.window.tabber);
        }, kRuns);
        engineExport = BestTime([&] { editor.document.Export(target, "KDR", false, true); }, kRuns);
    }
    if (StatusText() != "Export successful!") state.SkipWithError(("the export said " + StatusText()).c_str());
    state.counters["import_ratio"] = menuImport / engineImport;
    state.counters["export_ratio"] = menuExport / engineExport;
    std::fprintf(stderr,
                 "Keen Dreams, \"Import from EGAGRAPH...\" over the same import until every page is filled: %.2f ms, "
                 "engine import over the same import in the editor palette %.2f ms, ratio %.2f (limit 1.3); in the "
                 "16 EGA colours %.2f ms\n"
                 "Keen Dreams, \"Export as EGAGRAPH...\" with the kept dictionary: %.1f ms, engine export %.1f ms, "
                 "ratio %.2f (limit 1.3)\n",
                 menuImport * 1e3, engineImport * 1e3, menuImport / engineImport, plainImport * 1e3, menuExport * 1e3,
                 engineExport * 1e3, menuExport / engineExport);
}

BENCHMARK(BM_KeenDreamsThroughTheMenus)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
