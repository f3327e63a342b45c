// Archive export: EGAGRAPH, EGAHEAD, EGADICT and GFXINFOE (and optionally the definition file)
// written all or nothing into the game folder.
#include "project/archive_export.h"

#include <functional>

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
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

// Creates path in the transaction and runs write on it; a stream failure becomes a message
// that names the file.
void WriteFile(TFileTransaction& files, const std::string& path, const std::function<void(TStream&)>& write) {
    TStream& stream = files.Create(path);
    try {
        write(stream);
    } catch (const TStreamException&) {
        throw Message(TFileTransaction::WriteErrorText(path));
    }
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

// Writes every file of an export into a transaction and commits it.
void WriteArchiveFiles(TGrabbedGraphics& doc, const std::string& dir, const std::string& ext, bool writeDef,
                       bool fourByteOffsets) {
    auto info = std::make_shared<TGraphicsInfo>();
    TFileTransaction files;
    std::vector<int32_t> offsets;
    WriteFile(files, GameFilePath(dir, WithExtension("EGAGRAPH", ext)), [&](TStream& stream) {
        // Gathered in memory: the coding stream flushes its output after every chunk.
        TDynamicMemoryStream chunks;
        THuffmanStream huff;
        huff.hufftree = doc.hufftree;
        offsets = doc.WriteChunks(TUrl(chunks), huff, info);
        const TBytes bytes = chunks.ToBytes();
        stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
    });
    WriteFile(files, GameFilePath(dir, WithExtension("EGAHEAD", ext)),
              [&](TStream& stream) { WriteOffsets(stream, offsets, fourByteOffsets); });
    WriteFile(files, GameFilePath(dir, WithExtension("EGADICT", ext)),
              [&](TStream& stream) { SaveHuffTree(TUrl(stream), doc.hufftree); });
    WriteFile(files, GameFilePath(dir, WithExtension("GFXINFOE", ext)),
              [&](TStream& stream) { info->SaveToFile(TUrl(stream)); });
    if (writeDef) {
        WriteFile(files, GameFilePath(dir, "gfx" + ext + ".def"),
                  [&](TStream& stream) { doc.WriteDrovakDefinition(TUrl(stream), ext, info); });
    }
    files.Commit();
}

}  // namespace

void WriteInt24(TStream& stream, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const uint8_t bytes[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    stream.WriteBytes(bytes, 3);
}

void TGrabbedGraphics::Export(const std::string& dir, const std::string& ext, bool writeDef, bool fourByteOffsets) {
    if (!hufftree) hufftree = LoadFolderDictionary(GameFilePath(dir, WithExtension("EGADICT", ext)));
    if (!hufftree) hufftree = CreateDummyHuffTree();
    // The definition file states the offset width of this export; a failed export keeps the old.
    const int previousGrstarts = LastGrstartsValue;
    LastGrstartsValue = fourByteOffsets ? 4 : 3;
    try {
        WriteArchiveFiles(*this, dir, ext, writeDef, fourByteOffsets);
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
