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
#include "project/entries_init.h"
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

// A fresh document's import of the game; its palette the given one, or its own default for null.
void EngineImport(const TKeenDreamsGame& game, const TPalettePtr& palette) {
    TGrabbedGraphics document;
    if (palette) document.DefaultPalette = palette;
    document.ImportGraphics(game.dir.Path(), "KDR", document.ParseDrovakDefinition(game.definition));
}

void BM_KeenDreamsThroughTheMenus(benchmark::State& state) {
    InitGraphicsDataFile();
    TKeenDreamsGame game;
    if (!game.present) {
        state.SkipWithError("test data keendreams/EGAGRAPH.KDR not found");
        return;
    }
    TShownEditor editor;
    const std::string target = game.dir.File("out");
    fs::create_directory(target);
    double menuImport = 0, engineImport = 0, plainImport = 0, menuExport = 0, engineExport = 0;
    for (auto _ : state) {
        menuImport = BestTime([&] {
            UnsavedChanges = false;
            editor.prompts->openAnswers = {game.definition};
            ImportFromArchive(editor.document, editor.window.tabber);
        }, kRuns);
        // The engine as the editor runs it, in the editor palette, and as the command line does.
        engineImport = BestTime([&] { EngineImport(game, EditorPalette); }, kRuns);
        plainImport = BestTime([&] { EngineImport(game, nullptr); }, kRuns);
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
                 "Keen Dreams, \"Import from EGAGRAPH...\" until every page is filled: %.1f ms, engine import in the "
                 "editor palette %.1f ms, ratio %.2f (limit 1.3); in the 16 EGA colours %.1f ms\n"
                 "Keen Dreams, \"Export as EGAGRAPH...\" with the kept dictionary: %.1f ms, engine export %.1f ms, "
                 "ratio %.2f (limit 1.3)\n",
                 menuImport * 1e3, engineImport * 1e3, menuImport / engineImport, plainImport * 1e3, menuExport * 1e3,
                 engineExport * 1e3, menuExport / engineExport);
}

BENCHMARK(BM_KeenDreamsThroughTheMenus)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavok
