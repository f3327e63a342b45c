#pragma once
// Decoding every chunk of an archive from memory: the reference the import benchmarks weigh the
// whole import against.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/egahead.h"
#include "archive/huffman.h"
#include "platform/file_system.h"

namespace tavok {

// An archive's chunk file, offsets and dictionary, read once.
struct TArchiveInMemory {
    std::vector<uint8_t> graph;
    TEGAHEADPtr head;
    THuffTreePtr tree;
    int firstTileChunk = 0;  // chunks from here on are stored without their expanded length
};

inline TArchiveInMemory ReadArchiveInMemory(const std::string& dir, const std::string& ext, int firstTileChunk) {
    TArchiveInMemory archive;
    archive.graph = *ReadWholeFile(JoinPath(dir, WithExtension("EGAGRAPH", ext)));
    archive.head = LoadEGAHEAD(JoinPath(dir, WithExtension("EGAHEAD", ext)), EGAHEAD_DETECT,
                               int64_t(archive.graph.size()));
    archive.tree = LoadHuffTree(JoinPath(dir, WithExtension("EGADICT", ext)));
    archive.firstTileChunk = firstTileChunk;
    return archive;
}

inline int32_t ExpandedLength(const uint8_t* stored) {
    return int32_t(stored[0] | stored[1] << 8 | stored[2] << 16 | uint32_t(stored[3]) << 24);
}

// Decodes every stored chunk once: a normal chunk to the length in front of it, a tile chunk
// until its stored bytes end. Gives the bytes decoded.
inline int64_t DecodeAllChunks(const TArchiveInMemory& archive) {
    std::vector<uint8_t> out;
    int64_t total = 0;
    for (int c = 0; c + 1 < archive.head->EntryCount; ++c) {
        int64_t offset = archive.head->Offsets[c];
        int64_t size = archive.head->Sizes[c];
        if (offset < 0 || size <= 0) continue;
        const uint8_t* stored = archive.graph.data() + offset;
        bool normal = c < archive.firstTileChunk && size >= 4;
        int64_t expanded = normal ? ExpandedLength(stored) : 8 * size;
        if (normal) {
            stored += 4;
            size -= 4;
        }
        out.resize(size_t(std::max<int64_t>(expanded, 1)));
        total += HuffDecodeSpan(*archive.tree, stored, size, out.data(), expanded).produced;
    }
    return total;
}

}  // namespace tavok
