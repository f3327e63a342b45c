#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/url.h"

namespace tavok {

// Width modes of LoadEGAHEAD: detect, 4-byte entries; any other value means 3-byte entries.
constexpr uint8_t EGAHEAD_DETECT = 0;
constexpr uint8_t EGAHEAD_4BYTE = 1;
constexpr uint8_t EGAHEAD_3BYTE = 2;

// The most entries of an offset table that are read when the layout does not say how many chunks
// there are: a layout names its chunks by 16-bit numbers.
constexpr int64_t kMaxEGAHEADEntries = 65536;

extern const char* const kIllegalEGAHEADSize;  // "ERROR: EGAHEAD has illegal file size!"

// The chunk offset table of an archive. The last offset is the end of the data, so the archive
// has one chunk less than offsets; -1 marks a chunk that is not stored.
class TEGAHEAD {
public:
    virtual ~TEGAHEAD() = default;

    // The entries the table holds: for one read from a file, its whole entries (up to the most
    // read). Offsets holds one more when the file lacked its end entry and it was added.
    int EntryCount = 0;
    std::vector<int32_t> Offsets;
    // Stored length of each chunk: the distance to the next entry that is not negative; 0 for
    // negative entries and for the last entry that is not negative.
    std::vector<int32_t> Sizes;
    int entrysize = 0;  // 3 or 4, the width read; 0 in a new record

    // Recomputes Sizes from Offsets (and EntryCount from their number).
    void ComputeSizes();
    // Writes Offsets as a ?GAHEAD file of entrysize-wide entries (nothing for another width);
    // throws "cannot open " + path.
    virtual void SaveToFile(const TUrl& target) const;
};
using TEGAHEADPtr = std::shared_ptr<TEGAHEAD>;

// Reads an offset table from the source's position. Null when the source cannot be opened, or
// (after the serious notice kIllegalEGAHEADSize) when detection finds a size that is a multiple
// of neither 3 nor 4. graphSize > 0 is the chunk file's size: a table whose last offset lies
// more than 4 bytes before it gains it as end entry in Offsets (logged), not in EntryCount; a
// partial entry at the file's end is not read. widthOut receives the width read.
// At most maxEntries entries are read; the bytes after them are not (the log says how many), and
// the last entry read is then the end entry.
TEGAHEADPtr LoadEGAHEAD(const TUrl& source, uint8_t mode, int64_t graphSize, int* widthOut = nullptr,
                        int64_t maxEntries = kMaxEGAHEADEntries);

}  // namespace tavok
