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
    PictureByteA1,        // byte 13910 (in picture 30, chunk 34) is A1: the tile values must be detected
    HeadTruncated,        // EGAHEAD.KDR holds its first 2,000 entries only
    HeadWithoutEndEntry,  // EGAHEAD.KDR lacks its last entry (12,064 bytes, 3,016 entries)
    HeadCutInEndEntry,    // EGAHEAD.KDR ends 2 bytes into its last entry (12,066 bytes)
};

// Where the damage of PictureByteA1 and HeadTruncated lies.
constexpr size_t kKeenDamagedPictureByte = 13910;
constexpr size_t kKeenTruncatedHeadEntries = 2000;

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
        case KeenDreamsDamage::PictureByteA1:
            graphBytes->at(kKeenDamagedPictureByte) = 0xA1;
            break;
        case KeenDreamsDamage::HeadTruncated:
            headBytes->resize(4 * kKeenTruncatedHeadEntries);
            break;
        case KeenDreamsDamage::HeadWithoutEndEntry:
            headBytes->resize(headBytes->size() - 4);
            break;
        case KeenDreamsDamage::HeadCutInEndEntry:
            headBytes->resize(headBytes->size() - 2);
            break;
    }
    WriteBytesTo(JoinPath(dir, "EGAGRAPH.KDR"), *graphBytes);
    WriteBytesTo(JoinPath(dir, "EGAHEAD.KDR"), *headBytes);
    WriteBytesTo(JoinPath(dir, "EGADICT.KDR"), *dictBytes);
    return true;
}

// The list an import with the game's own layout gives for a damaged copy, below its heading;
// "" for the damage that is refused outright. Detection that runs because a picture chunk no
// longer looks like one takes two pictures for the 8x8 chunks: that is listed, not kept silent.
inline std::string MissingFromDamagedKeenDreams(KeenDreamsDamage damage) {
    const std::string lost = "  pictures: 65 declared, 0 found\n  masked pictures: 2 declared, 0 found\n"
                             "  sprites: 297 declared, 0 found";
    switch (damage) {
        case KeenDreamsDamage::Chunk4LengthZero:
            return lost + "\n  8x8 tiles: 72 declared at chunk 368, 21 found at chunk 4"
                          "\n  masked 8x8 tiles: 36 declared at chunk 369, 23 found at chunk 37";
        case KeenDreamsDamage::HeadEntry0Sparse: return "  fonts: 1 declared, 0 found\n" + lost;
        case KeenDreamsDamage::PictureByteA1:
            return "  8x8 tiles: 72 declared at chunk 368, 29 found at chunk 36\n"
                   "  masked 8x8 tiles: 36 declared at chunk 369, 23 found at chunk 37";
        case KeenDreamsDamage::DictionaryAllZero:
        case KeenDreamsDamage::HeadTruncated:
        case KeenDreamsDamage::HeadWithoutEndEntry:
        case KeenDreamsDamage::HeadCutInEndEntry: return "";
    }
    return "";
}

// The file that an import refuses as "truncated or damaged" for the damage; "" when the import
// goes on and lists what is missing.
inline std::string RefusedFileOfDamagedKeenDreams(KeenDreamsDamage damage) {
    switch (damage) {
        case KeenDreamsDamage::DictionaryAllZero: return "EGADICT.KDR";
        case KeenDreamsDamage::HeadTruncated:
        case KeenDreamsDamage::HeadWithoutEndEntry:
        case KeenDreamsDamage::HeadCutInEndEntry: return "EGAHEAD.KDR";
        default: return "";
    }
}

}  // namespace tavok::testing
