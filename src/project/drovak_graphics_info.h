#pragma once
#include <memory>
#include <string>
#include <vector>

#include "archive/graphics_info.h"
#include "project/extern.h"

namespace tavok {

// The archive layout widened by what a Drovak definition file gives. An empty string means the
// definition did not give the value.
class TDrovakGraphicsInfo : public TGraphicsInfo {
public:
    std::string ext;         // GAMEEXT
    std::string grtype;      // GRAPHICSFORMAT: prefix of the archive file names ("EGA")
    std::string grfile;      // EGAGRAPH: chunk file relative to the game folder
    std::string ckpatchver;  // CKPATCHVER, kept to be written back
    std::string exefile;     // EXEINFO: game executable relative to the game folder
    int exeImageSize = 0;    // load-image size the executable must have
    int exeHeaderSize = 0;   // expected MZ header size in bytes
    int exeGrHeadOff = 0;    // offset of the chunk offset table inside the load image
    int exeGrDictOff = 0;    // offset of the Huffman dictionary inside the load image
    int grstarts = 0;        // width of a chunk offset: 3 or 4
    // One per extern line, in file order, with kind and defname set and data empty.
    std::vector<TExternPtr> Externs;
    // The chunk number each extern line gives, in file order.
    std::vector<int> ExternChunks;
};

using TDrovakGraphicsInfoPtr = std::shared_ptr<TDrovakGraphicsInfo>;

// Refuses a definition that neither conversion can carry out, before anything is read or
// written: an offset width other than 3 or 4, two externs that would share one folder file.
// The archive import with a definition and the bitmap-folder import both call it, so that the
// folder import accepts no definition that the export of its archive would refuse.
void CheckDefinition(const TDrovakGraphicsInfo& info);

// Refuses, before anything is read or written, a definition whose bitmap folder cannot be
// written into an archive as it declares: what CheckDefinition refuses, kinds that overlap or do
// not fit in CHUNKS, extern lines not numbered as their externs lie. The bitmap-folder import
// calls it, and so does the command-line export, whose folder is made for an import with the same
// definition. The archive import takes partial definitions, whose gaps the detection fills.
void CheckFolderDefinition(const TDrovakGraphicsInfo& info);

}  // namespace tavok
