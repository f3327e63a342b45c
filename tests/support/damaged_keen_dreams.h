#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/testdata.h"

namespace tavok::testing {

// One changed byte (or file) that an archive import must not take for a complete archive.
enum class KeenDreamsDamage {
    Chunk4LengthZero,     // the expanded length in front of chunk 4 (the first picture) is 0
    HeadEntry0Sparse,     // entry 0 of EGAHEAD.KDR (the picture table) is FF FF FF FF
    DictionaryAllZero,    // EGADICT.KDR holds only zero bytes
};

inline void WriteBytesTo(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// Copies the Keen Dreams archive from the test data into dir (which must exist) and damages
// the copy; false when the test data is absent.
inline bool WriteDamagedKeenDreams(const std::string& dir, KeenDreamsDamage damage) {
    const std::string graph = TestDataFile("keendreams/EGAGRAPH.KDR");
    if (graph.empty()) return false;
    auto graphBytes = ReadWholeFile(graph);
    auto headBytes = ReadWholeFile(TestDataFile("keendreams/EGAHEAD.KDR"));
    auto dictBytes = ReadWholeFile(TestDataFile("keendreams/EGADICT.KDR"));
    if (!graphBytes || !headBytes || !dictBytes || headBytes->size() < 20) return false;
    switch (damage) {
        case KeenDreamsDamage::Chunk4LengthZero: {
            const std::vector<uint8_t>& head = *headBytes;
            size_t offset = size_t(head[16]) | size_t(head[17]) << 8 | size_t(head[18]) << 16 | size_t(head[19]) << 24;
            for (size_t i = 0; i < 4; ++i) graphBytes->at(offset + i) = 0;
            break;
        }
        case KeenDreamsDamage::HeadEntry0Sparse:
            for (size_t i = 0; i < 4; ++i) (*headBytes)[i] = 0xFF;
            break;
        case KeenDreamsDamage::DictionaryAllZero:
            dictBytes->assign(dictBytes->size(), 0);
            break;
    }
    WriteBytesTo(JoinPath(dir, "EGAGRAPH.KDR"), *graphBytes);
    WriteBytesTo(JoinPath(dir, "EGAHEAD.KDR"), *headBytes);
    WriteBytesTo(JoinPath(dir, "EGADICT.KDR"), *dictBytes);
    return true;
}

// The list an import with the game's own layout gives for a damaged copy, below its heading;
// "" for the damage that is refused outright.
inline std::string MissingFromDamagedKeenDreams(KeenDreamsDamage damage) {
    const std::string lost = "  pictures: 65 declared, 0 found\n  masked pictures: 2 declared, 0 found\n"
                             "  sprites: 297 declared, 0 found";
    switch (damage) {
        case KeenDreamsDamage::Chunk4LengthZero: return lost;
        case KeenDreamsDamage::HeadEntry0Sparse: return "  fonts: 1 declared, 0 found\n" + lost;
        case KeenDreamsDamage::DictionaryAllZero: return "";
    }
    return "";
}

}  // namespace tavok::testing
