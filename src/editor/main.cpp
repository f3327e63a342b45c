#include <cstdio>

#include "core/log.h"
#include "editor/command_line.h"
#include "platform/app.h"
#include "project/entries_init.h"

namespace {

const char kApplicationTitle[] = "Tavok (BETA Version 1.014)";

// Until the editor window exists, a run without a conversion shows how to ask for one.
int PrintUsage() {
    std::fprintf(stderr,
                 "%s\n\n"
                 "usage:\n"
                 "  tavok -import gamedef=<definition file> bmpdir=<bitmap folder> gamedir=<game folder> [palette=<bitmap>]\n"
                 "      writes the bitmap folder described by the definition file as the game's archive files\n"
                 "  tavok -export gamedef=<definition file> bmpdir=<bitmap folder> gamedir=<game folder> [palette=<bitmap>]\n"
                 "      writes the game's archive files as a folder of numbered bitmaps\n",
                 kApplicationTitle);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tavok::SetAppArgs(argc, argv);
    tavok::InitGraphicsDataFile();
    tavok::InitCommandLineFile();
    tavok::SetApplicationTitle(kApplicationTitle);
    int status = argc > 1 ? tavok::RunCommandLine() : tavok::kNoCommandLineRun;
    if (status == tavok::kNoCommandLineRun) status = PrintUsage();
    tavok::RunProgramEndActions();
    return status;
}
