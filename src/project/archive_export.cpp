// Archive export: EGAGRAPH, EGAHEAD, EGADICT and GFXINFOE (and optionally the definition file)
// written all or nothing into the game folder.
#include "project/archive_export.h"

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/log.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/file_transaction.h"
#include "project/grabbed_graphics.h"
#include "project/null_stream.h"

namespace tavok {

namespace {

constexpr int32_t kMaxOffset24 = 0xFFFFFE;  // FF FF FF stands for a chunk that is not stored

// The file of that name in dir, matched without regard to case when the exact name is absent.
std::string GameFilePath(const std::string& dir, const std::string& name) {
    return FindFileCaseInsensitive(dir + "/" + name);
}

// The dictionary of the target folder, or null when it has none that is usable.
THuffTreePtr LoadFolderDictionary(const std::string& path) {
    if (GetFileType(path) != FILETYPE_FILE) return nullptr;
    try {
        THuffTreePtr tree = LoadHuffTree(path);
        return tree && tree->IsOk() ? tree : nullptr;
    } catch (const TStreamException&) {
        return nullptr;  // shorter than a dictionary
    }
}

std::string KeptDictionaryLine(const std::string& path) {
    return "Dictionary: the game folder's \"" + path + "\" is kept.";
}

std::string IdentityDictionaryLine(const std::string& path, bool present) {
    return "Dictionary: " + std::string(present ? "\"" + path + "\" is not a usable dictionary"
                                                : "the game folder holds no \"" + path + "\"") +
           ", so the identity dictionary is written (no compression). To keep a game's dictionary, copy its "
           "EGADICT file into the game folder first.";
}

// The dictionary for a document that holds none: the target folder's when it has a usable one,
// else the identity dictionary, whose chunks are stored uncompressed. The log says which.
THuffTreePtr FolderOrIdentityDictionary(const std::string& path) {
    if (THuffTreePtr tree = LoadFolderDictionary(path)) {
        LogLine(KeptDictionaryLine(path));
        return tree;
    }
    LogLine(IdentityDictionaryLine(path, GetFileType(path) != FILETYPE_NONE));
    return CreateDummyHuffTree();
}

void WriteOffsets(TStream& stream, const std::vector<int32_t>& offsets, bool fourByteOffsets) {
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (fourByteOffsets) {
            stream.WriteInt(offsets[i]);
        } else if (offsets[i] > kMaxOffset24) {
            throw Message(OffsetTooLargeText(static_cast<int>(i), offsets[i], 3));
        } else {
            WriteInt24(stream, offsets[i]);
        }
    }
}

// Every file of an export, made in memory. Whatever refuses the document (its layout, an image
// its table cannot describe, a font, an offset the header cannot hold, a definition file that
// cannot be written) throws here, before any file is created.
std::vector<TFileContents> BuildArchiveFiles(TGrabbedGraphics& doc, const std::string& dir, const std::string& ext,
                                            bool writeDef, bool fourByteOffsets) {
    auto info = std::make_shared<TGraphicsInfo>();
    TAppendingStream chunks;
    THuffmanStream huff;
    huff.hufftree = doc.hufftree;
    const std::vector<int32_t> offsets = doc.WriteChunks(TUrl(chunks), huff, info);
    std::vector<TFileContents> files;
    files.push_back({GameFilePath(dir, WithExtension("EGAGRAPH", ext)), std::move(chunks.bytes)});
    files.push_back({GameFilePath(dir, WithExtension("EGAHEAD", ext)),
                     WrittenBytes([&](TStream& stream) { WriteOffsets(stream, offsets, fourByteOffsets); })});
    files.push_back({GameFilePath(dir, WithExtension("EGADICT", ext)),
                     WrittenBytes([&](TStream& stream) { SaveHuffTree(TUrl(stream), doc.hufftree); })});
    files.push_back({GameFilePath(dir, WithExtension("GFXINFOE", ext)),
                     WrittenBytes([&](TStream& stream) { info->SaveToFile(TUrl(stream)); })});
    if (writeDef) {
        files.push_back({GameFilePath(dir, "gfx" + ext + ".def"), WrittenBytes([&](TStream& stream) {
                             doc.WriteDrovakDefinition(TUrl(stream), ext, info);
                         })});
    }
    return files;
}

}  // namespace

void WriteInt24(TStream& stream, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    stream.WriteBytes(bytes, 3);
}

void TGrabbedGraphics::Export(const std::string& dir, const std::string& ext, bool writeDef, bool fourByteOffsets) {
    if (!hufftree) hufftree = FolderOrIdentityDictionary(GameFilePath(dir, WithExtension("EGADICT", ext)));
    // The definition file states the offset width of this export; a failed export keeps the old.
    const int previousGrstarts = LastGrstartsValue;
    LastGrstartsValue = fourByteOffsets ? 4 : 3;
    try {
        WriteAllOrNothing(BuildArchiveFiles(*this, dir, ext, writeDef, fourByteOffsets));
    } catch (...) {
        LastGrstartsValue = previousGrstarts;
        throw;
    }
    lastext = ext;
}

void TGrabbedGraphics::GetOptimalHuffTree() {
    TFrequencyCounter counter;
    TNullStream sink;
    WriteChunks(TUrl(sink), counter, nullptr);
    THuffTreePtr tree = BuildHuffTree(counter.freqs);
    if (!tree) throw Message("hufftree generation failed!");
    hufftree = tree;
}

}  // namespace tavok
