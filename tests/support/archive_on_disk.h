#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/egahead.h"
#include "archive/huffman.h"
#include "platform/file_system.h"

namespace tavok::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes FileBytes(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    EXPECT_TRUE(bytes) << path;
    return bytes ? *bytes : Bytes();
}

// An archive on disk, decoded chunk by chunk.
class TArchiveOnDisk {
public:
    TArchiveOnDisk(const std::string& dir, const std::string& ext, uint8_t headMode) {
        fGraph = FileBytes(dir + "/EGAGRAPH." + ext);
        fHead = LoadEGAHEAD(dir + "/EGAHEAD." + ext, headMode, int64_t(fGraph.size()));
        fTree = LoadHuffTree(dir + "/EGADICT." + ext);
        EXPECT_TRUE(fHead && fTree);
    }

    int Chunks() const { return fHead ? fHead->EntryCount - 1 : 0; }
    int32_t Offset(int c) const { return fHead->Offsets[c]; }
    const Bytes& Graph() const { return fGraph; }

    int32_t StoredLength(int c) const {
        int32_t v;
        std::memcpy(&v, fGraph.data() + Offset(c), 4);
        return v;
    }
    // The expanded bytes of a normal chunk (expanded -1) or of a tile chunk of that size; empty
    // for a chunk that is not stored.
    Bytes Chunk(int c, int expanded = -1) const {
        if (Offset(c) < 0) return {};
        int64_t at = Offset(c);
        if (expanded < 0) {
            expanded = StoredLength(c);
            at += 4;
        }
        Bytes out(static_cast<size_t>(expanded));
        auto result = HuffDecodeSpan(*fTree, fGraph.data() + at, int64_t(fGraph.size()) - at, out.data(), expanded);
        EXPECT_EQ(result.produced, expanded) << "chunk " << c;
        return out;
    }

private:
    Bytes fGraph;
    TEGAHEADPtr fHead;
    THuffTreePtr fTree;
};

}  // namespace tavok::testing
