/*
 * Runs an import or export of graphics straight from the program's arguments, without the editor.
 * RunCommandLine picks the direction from the switches, checks the paths, loads an optional
 * palette and hands one document to the import or export step. Problems on the way are thrown as
 * exceptions and turned into a single closing notice and exit status 1. The switch lookups share
 * one case flag, which has to be set before the first lookup.
 */
#include "editor/command_line.h"

#include <algorithm>
#include <cctype>

#include "core/log.h"
#include "core/string_util.h"
#include "imagefiles/bitmap_loader.h"
#include "platform/app.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "platform/notices.h"
#include "platform/stop_signals.h"
#include "project/drovak_graphics_info.h"
#include "project/grabbed_graphics.h"

namespace tavok {

namespace {

bool ArgsCaseInsensitive = false;

const char kBothSwitches[] = "ERROR: cannot export and import at the same time!";
const char kRunFailed[] = "An exception occurred while handling Drovak command-line parameters.";

std::string Upper(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 127 may be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string MatchedName(const std::string& name) { return ArgsCaseInsensitive ? Upper(name) : name; }

// The argument without its leading '/' and '-' characters.
std::string WithoutLeaders(const std::string& arg) { return arg.substr(std::min(arg.find_first_not_of("/-"), arg.size())); }

void CheckPaths(const std::string& gamedef, const std::string& bmpdir, const std::string& gamedir,
                const std::string& palette) {
    // The paths are checked before the document is created, so a mistyped one stops the run before
    // any graphics are read or written. The palette alone may be left out.
    if (GetFileType(gamedef) != FILETYPE_FILE)
        throw Message("Cannot find definition file " + Quoted(gamedef));
    if (GetFileType(bmpdir) != FILETYPE_DIR)
        throw Message("Bitmap directory " + Quoted(bmpdir) + " does not exist!");
    if (!palette.empty() && GetFileType(palette) != FILETYPE_FILE)
        throw Message("Palette bitmap " + Quoted(palette) + " does not exist!");
    if (GetFileType(gamedir) != FILETYPE_DIR)
        throw Message("Game directory " + Quoted(gamedir) + " does not exist!");
}

void LoadPalette(TGrabbedGraphics& document, const std::string& palette) {
    if (palette.empty()) return;
    TBitmapPtr bitmap = LoadBitmapFile(palette);
    if (!bitmap) throw Message("Cannot load bitmap from " + Quoted(palette));
    // Only the bitmap's colour table is used, not its pixels.
    document.DefaultPalette = bitmap->fColorTable;
}

// The notice that ends a run, saying so when the log file could not be written.
void NotifyRunEnd(std::string text, bool serious) {
    const std::string logFailure = LogFailureText();
    if (!logFailure.empty()) text += "\n\n" + logFailure;
    Notices::Notify(text, serious);
}

void RunImport(TGrabbedGraphics& document, const std::string& gamedef, const std::string& bmpdir,
               const std::string& gamedir) {
    auto info = ParseDefinitionOrFail(document, gamedef);
    // The bitmaps have to be in the document before Export writes it to the game directory.
    document.DrovakImport(info, bmpdir);
    document.Export(gamedir, document.lastext, false, info->grstarts == 4);
    NotifyRunEnd("Import finished.", false);
}

void RunExport(TGrabbedGraphics& document, const std::string& gamedef, const std::string& bmpdir,
               const std::string& gamedir) {
    auto info = ParseDefinitionOrFail(document, gamedef);
    // The folder is made for an import with the same definition: what that import would refuse
    // is refused before anything is read.
    CheckFolderDefinition(*info);
    document.ImportGraphics(gamedir, info->ext, info);
    // A folder without the entries the archive lost would pass for a complete one.
    if (!document.ImportShortfall.empty()) throw Message(document.ImportShortfall);
    // The returned text is empty when there is nothing to add; otherwise it is appended to the
    // closing notice.
    const std::string rounded = document.DrovakExport(bmpdir, info->ext);
    NotifyRunEnd(rounded.empty() ? "Export finished." : "Export finished.\n\n" + rounded, false);
}

}  // namespace

std::shared_ptr<TDrovakGraphicsInfo> ParseDefinitionOrFail(TGrabbedGraphics& document, const std::string& gamedef) {
    auto info = document.ParseDrovakDefinition(gamedef);
    if (!info) throw Message("The definition file " + Quoted(gamedef) + " holds no \"GALAXY\" statement.");
    return info;
}

void SetArgsCaseInsensitive(bool flag) { ArgsCaseInsensitive = flag; }

// The whole argument has to match: "-export" and "/export" count, "-export=1" does not.
bool HasSwitch(const std::string& name) {
    const auto& args = AppArgs();
    std::string wanted = MatchedName(name);
    // The min keeps the start within range when the argument list is empty.
    return std::any_of(args.begin() + std::min<size_t>(1, args.size()), args.end(),
                       [&](const std::string& arg) { return MatchedName(WithoutLeaders(arg)) == wanted; });
}

std::string GetSwitchValue(const std::string& name) {
    const auto& args = AppArgs();
    std::string wanted = MatchedName(name);
    for (size_t i = 1; i < args.size(); ++i) {
        std::string rest = WithoutLeaders(args[i]);
        // The size test comes first, so the character after the name exists when it is compared
        // with '='. A bare "-gamedef" is passed over.
        if (rest.size() > wanted.size() && MatchedName(rest.substr(0, wanted.size())) == wanted &&
            rest[wanted.size()] == '=')
            return rest.substr(wanted.size() + 1);
    }
    return "";
}

bool HasAnySwitch(const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return HasSwitch(name); });
}

std::string JoinArgs() {
    const auto& args = AppArgs();
    std::string joined;
    for (size_t i = 1; i < args.size(); ++i) {
        if (i > 1) joined += ' ';
        joined += Quoted(args[i]);
    }
    return joined;
}

int RunCommandLine() {
    // Set before the lookups below, so "/IMPORT" and "-import" are the same switch.
    SetArgsCaseInsensitive(true);
    bool import = HasSwitch("import");
    bool exportRun = HasSwitch("export");
    if (import && exportRun) {
        Notices::Notify(kBothSwitches, true);
        return 1;
    }
    // Returned before the signal handling is changed, so a normal editor start is not affected by
    // it.
    if (!import && !exportRun) return kNoCommandLineRun;
    // Ctrl-C, a closed terminal or a kill puts back the files of an export it interrupts.
    CatchStopSignals();
    try {
        std::string gamedef = GetSwitchValue("gamedef"), bmpdir = GetSwitchValue("bmpdir");
        std::string gamedir = GetSwitchValue("gamedir"), palette = GetSwitchValue("palette");
        CheckPaths(gamedef, bmpdir, gamedir, palette);
        // The document lives inside the try block, so it is already destroyed when a handler shows
        // the failure notice.
        TGrabbedGraphics document;
        LoadPalette(document, palette);
        if (import)
            RunImport(document, gamedef, bmpdir, gamedir);
        else
            RunExport(document, gamedef, bmpdir, gamedir);
        return 0;
    } catch (const std::exception& error) {
        std::string text = kRunFailed;
        // An exception with an empty message adds no blank lines to the notice.
        if (*error.what()) text += std::string("\n\n") + error.what();
        NotifyRunEnd(text, true);
        return 1;
    }
}

}  // namespace tavok
