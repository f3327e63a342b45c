#include "archive/egahead.h"

#include <algorithm>
#include <limits>

#include "platform/write_target.h"
#include "core/log.h"
#include "platform/notices.h"

namespace tavok {

const char* const kIllegalEGAHEADSize = "ERROR: EGAHEAD has illegal file size!";

namespace {

constexpr int32_t kMissing3ByteEntry = 0xFFFFFF;

int64_t TableSize(TStream& stream) {
    int64_t pos = stream.Pos(), size = stream.Size();
    return std::max<int64_t>(pos >= 0 ? size - pos : size, 0);
}

int32_t Read4ByteEntry(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int32_t Read3ByteEntry(const uint8_t* p) {
    int32_t value = int32_t(p[0] | p[1] << 8 | p[2] << 16);
    return value == kMissing3ByteEntry ? -1 : value;
}

// The width a table of size bytes can have: 3 or 4, 0 for neither, kEitherWidth for both.
constexpr int kEitherWidth = 12;
int WidthsForSize(int64_t size) {
    if (size % 3 == 0 && size % 4 != 0) return 3;
    if (size % 4 == 0 && size % 3 != 0) return 4;
    return size % 12 == 0 ? kEitherWidth : 0;
}

// A table that could hold either width is taken as 4-byte entries unless its 4-byte values
// ever decrease (entries of -1 aside).
int WidthOfRisingValues(const std::vector<uint8_t>& table) {
    if (table.size() < 4) throw TStreamReadException();
    int64_t reference = Read4ByteEntry(table.data());
    for (size_t at = 4; at + 4 <= table.size(); at += 4) {
        int32_t value = Read4ByteEntry(table.data() + at);
        if (value == -1) continue;
        if (value - reference < 0) return 3;
        reference = value;
    }
    return 4;
}

// The first maxEntries entries of the table (all when it holds fewer).
std::vector<int32_t> ParseEntries(const std::vector<uint8_t>& table, int entrySize, int64_t maxEntries) {
    std::vector<int32_t> offsets(size_t(std::min<int64_t>(maxEntries, int64_t(table.size()) / entrySize)));
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint8_t* p = table.data() + i * size_t(entrySize);
        offsets[i] = entrySize == 4 ? Read4ByteEntry(p) : Read3ByteEntry(p);
    }
    return offsets;
}

// A table that ends more than 4 bytes before the chunk file's end lacks its end entry.
void AddMissingEndEntry(std::vector<int32_t>& offsets, int64_t graphSize) {
    if (graphSize <= 0 || graphSize > std::numeric_limits<int32_t>::max() || offsets.empty()) return;
    int64_t last = offsets.back();
    if (last >= graphSize - 4) return;
    LogLine("Increasing EGAHEAD entry count from " + std::to_string(offsets.size()) + " to " +
            std::to_string(offsets.size() + 1) + " because final offset was " + std::to_string(graphSize - last) +
            " bytes before end of graphics file.");
    offsets.push_back(int32_t(graphSize));
}

// The entry read last ends the data the layout uses; what follows it is left unread.
void LogUnreadEntries(int entries, int entrySize, int64_t unread) {
    LogLine("EGAHEAD holds more entries than the layout can use: read the first " + std::to_string(entries) +
            " entries of " + std::to_string(entrySize) + " bytes and left the " + std::to_string(unread) +
            " bytes after them unread.");
}

}  // namespace

void TEGAHEAD::ComputeSizes() {
    EntryCount = int(Offsets.size());
    Sizes.assign(Offsets.size(), 0);
    int64_t previous = -1;
    for (size_t i = 0; i < Offsets.size(); ++i) {
        if (Offsets[i] < 0) continue;
        if (previous >= 0) Sizes[size_t(previous)] = Offsets[i] - Offsets[size_t(previous)];
        previous = int64_t(i);
    }
}

void TEGAHEAD::SaveToFile(const TUrl& target) const {
    TStreamPtr output = OpenWriteTarget(target);
    if (entrysize == 3 || entrysize == 4) {
        std::vector<uint8_t> bytes;
        bytes.reserve(Offsets.size() * size_t(entrysize));
        for (int32_t offset : Offsets)
            for (int k = 0; k < entrysize; ++k) bytes.push_back(uint8_t(uint32_t(offset) >> (8 * k)));
        output->WriteBytes(bytes.data(), int64_t(bytes.size()));
    }
    CloseWriteTarget(*output);
}

TEGAHEADPtr LoadEGAHEAD(const TUrl& source, uint8_t mode, int64_t graphSize, int* widthOut, int64_t maxEntries) {
    TStreamPtr input = ReadStream(source);
    if (!input) return nullptr;
    const int64_t size = TableSize(*input);
    int entrySize = mode == EGAHEAD_DETECT ? WidthsForSize(size) : mode == EGAHEAD_4BYTE ? 4 : 3;
    if (entrySize == 0) {
        Notices::Notify(kIllegalEGAHEADSize, true);
        input->Close();
        return nullptr;
    }
    // Entries past those the layout can use are not read, however long the table is. The test
    // of a table that could have either width reads 4-byte values.
    maxEntries = std::clamp<int64_t>(maxEntries, 0, std::numeric_limits<int>::max());
    const int readWidth = entrySize == kEitherWidth ? 4 : entrySize;
    std::vector<uint8_t> table(size_t(std::min(size, maxEntries * readWidth)));
    input->ReadBytes(table.data(), int64_t(table.size()));
    if (entrySize == kEitherWidth) entrySize = WidthOfRisingValues(table);
    auto head = std::make_shared<TEGAHEAD>();
    head->Offsets = ParseEntries(table, entrySize, maxEntries);
    const int held = int(head->Offsets.size());
    head->entrysize = entrySize;
    if (widthOut) *widthOut = entrySize;
    // A table that holds all the entries asked for has its end entry: bytes after it in the
    // chunk file are no chunk.
    if (size / entrySize > maxEntries)
        LogUnreadEntries(held, entrySize, size - int64_t(held) * entrySize);
    else if (held < maxEntries)
        AddMissingEndEntry(head->Offsets, graphSize);
    head->ComputeSizes();
    // An end entry added is not one the table holds: a caller that knows how many entries there
    // must be sees a table cut short.
    head->EntryCount = held;
    input->Close();
    return head;
}

}  // namespace tavok
