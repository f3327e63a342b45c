#pragma once
// Small synthetic archives for tests: chunks coded with a chosen dictionary, the offset table,
// and readers set up on them.
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/egahead.h"
#include "archive/graphics_info.h"
#include "archive/graphics_reader.h"
#include "archive/huffman.h"
#include "archive/huffman_stream.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"

namespace tavok::testing {

inline void PutInt32(TBytes& bytes, int32_t value) {
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(uint32_t(value) >> (8 * k)));
}

inline void PutUInt16(TBytes& bytes, int value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

inline TBytes Concat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes whose values follow a skewed distribution (small values frequent), reproducibly.
inline TBytes SkewedBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::geometric_distribution<int> skew(0.08);
    TBytes bytes(count);
    for (auto& b : bytes) b = uint8_t(std::min(skew(random), 255));
    return bytes;
}

// A real compressing dictionary in which every byte value has a code word.
inline THuffTreePtr SkewedDictionary() {
    std::vector<int64_t> counts(256);
    for (int i = 0; i < 256; ++i) counts[size_t(i)] = 1 + (i < 64 ? (64 - i) * 40 : 0);
    return BuildHuffTree(counts);
}

const TBytes kZeroByte = {0};
const TBytes kIDSignature = {0x21, 0x49, 0x44, 0x21};

// Builds a chunk file chunk by chunk, coding with the dictionary (the identity dictionary when
// none is given).
class TArchiveBuilder {
public:
    explicit TArchiveBuilder(THuffTreePtr dictionary = nullptr)
        : fDict(dictionary ? std::move(dictionary) : CreateDummyHuffTree()) {}

    // The coded form of the content, whole bytes (the last one padded with zero bits).
    TBytes Encode(const TBytes& content) const {
        if (content.empty()) return {};
        auto in = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(content));
        TDynamicMemoryStream out;
        HuffCompress(*in, out, fDict);
        return out.ToBytes();
    }

    // A normal chunk: expanded length, coded content, then the trailer bytes.
    int AddNormal(const TBytes& content, const TBytes& trailer = {}) {
        TBytes stored;
        PutInt32(stored, int32_t(content.size()));
        return AddStored(Concat(Concat(stored, Encode(content)), trailer));
    }

    // A tile chunk: coded content without a length, then the trailer bytes.
    int AddTile(const TBytes& content, const TBytes& trailer = {}) {
        return AddStored(Concat(Encode(content), trailer));
    }

    int AddSparse() {
        fOffsets.push_back(-1);
        return int(fOffsets.size()) - 1;
    }

    int AddStored(const TBytes& stored) {
        fOffsets.push_back(int32_t(fData->size()));
        fData->insert(fData->end(), stored.begin(), stored.end());
        return int(fOffsets.size()) - 1;
    }

    int ChunkCount() const { return int(fOffsets.size()); }
    TBytesPtr Data() const { return fData; }
    THuffTreePtr Dict() const { return fDict; }

    // The offset table with its end entry, 4-byte entries.
    TEGAHEADPtr Head() const {
        auto head = std::make_shared<TEGAHEAD>();
        head->Offsets = fOffsets;
        head->Offsets.push_back(int32_t(fData->size()));
        head->entrysize = 4;
        head->ComputeSizes();
        return head;
    }

    template <typename Reader = TEGAGraphReader>
    std::shared_ptr<Reader> MakeReader(TGraphicsInfoPtr info = nullptr) const {
        auto reader = std::make_shared<Reader>();
        reader->head = Head();
        reader->dict = fDict;
        reader->info = std::move(info);
        reader->in = CreateReadOnlyMemoryStream(std::make_shared<TBytes>(*fData));
        return reader;
    }

    // EGAGRAPH.<ext>, EGAHEAD.<ext> and EGADICT.<ext> in the folder.
    void WriteFiles(const std::string& dir, const std::string& ext) const {
        WriteFile(JoinPath(dir, "EGAGRAPH." + ext), *fData);
        Head()->SaveToFile(JoinPath(dir, "EGAHEAD." + ext));
        SaveHuffTree(JoinPath(dir, "EGADICT." + ext), fDict);
    }

    static void WriteFile(const std::string& path, const TBytes& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }

private:
    THuffTreePtr fDict;
    TBytesPtr fData = std::make_shared<TBytes>();
    std::vector<int32_t> fOffsets;
};

// ---- Chunk contents

inline TBytes PictureTable(const std::vector<std::pair<int, int>>& sizes) {
    TBytes table;
    for (auto [w, h] : sizes) {
        PutUInt16(table, w);
        PutUInt16(table, h);
    }
    return table;
}

struct TSpriteEntry {
    int width, height, xoff = 0, yoff = 0, left = 0, top = 0, right = 0, bottom = 0, shifts = 4;
};

inline TBytes SpriteTable(const std::vector<TSpriteEntry>& sprites) {
    TBytes table;
    for (const auto& s : sprites)
        for (int v : {s.width, s.height, s.xoff, s.yoff, s.left, s.top, s.right, s.bottom, s.shifts})
            PutUInt16(table, v);
    return table;
}

// A font chunk of one-bit glyphs 8 pixels wide for the given characters, every row 0xF0. A glyph
// votes for its coding only when the next glyph has an image: give consecutive characters.
inline TBytes FontChunk(const std::string& characters, int height) {
    TBytes font;
    PutUInt16(font, height);
    std::vector<int> offsets(256, 0), widths(256, 0);
    int next = 770;
    for (unsigned char c : characters) {
        offsets[c] = next;
        widths[c] = 8;
        next += height;
    }
    for (int o : offsets) PutUInt16(font, o);
    for (int w : widths) font.push_back(uint8_t(w));
    font.resize(size_t(next), 0xF0);
    return font;
}

// ---- A small game archive

// The layout of MiniGame(), as Init must find it.
struct TMiniGameLayout {
    static constexpr int PicCount = 3, PicStart = 4, PicMCount = 1, PicMStart = 7, SpriteCount = 2, SpriteStart = 8;
    static constexpr int Tile8Start = 10, Tile8Count = 72, Tile8MStart = 11, Tile8MCount = 36;
    static constexpr int Tile16Start = 12, Tile16Count = 18, Tile16MStart = 30, Tile16MCount = 36;
    static constexpr int ExternStart = 66, Chunks = 67;
    static constexpr int SparseTile16 = 14, SparseTile16M = 65;
};

// Tables at 0, 1 and 2, one font at 3, three pictures, one masked picture, two sprites, the
// 8x8 and masked 8x8 chunks, 18 + 36 sixteen-pixel tiles (two of them sparse) and one text
// extern, coded with a compressing dictionary.
inline TArchiveBuilder MiniGame() {
    using L = TMiniGameLayout;
    TArchiveBuilder b(SkewedDictionary());
    const std::vector<std::pair<int, int>> pics = {{2, 8}, {1, 4}, {3, 2}};
    const std::vector<std::pair<int, int>> picms = {{2, 4}};
    const std::vector<TSpriteEntry> sprites = {{2, 8, 16, -32}, {1, 16, 0, 0, 1, 2, 3, 4, 2}};
    b.AddNormal(PictureTable(pics));
    b.AddNormal(PictureTable(picms));
    b.AddNormal(SpriteTable(sprites));
    b.AddNormal(FontChunk("ABC", 8));
    uint32_t seed = 100;
    for (auto [w, h] : pics) b.AddNormal(SkewedBytes(size_t(w) * h * 4, seed++));
    for (auto [w, h] : picms) b.AddNormal(SkewedBytes(size_t(w) * h * 5, seed++));
    for (const auto& s : sprites) b.AddNormal(SkewedBytes(size_t(s.width) * s.height * 5, seed++));
    b.AddTile(SkewedBytes(size_t(L::Tile8Count) * 32, seed++));
    b.AddTile(SkewedBytes(size_t(L::Tile8MCount) * 40, seed++));
    for (int i = 0; i < L::Tile16Count; ++i) {
        if (L::Tile16Start + i == L::SparseTile16) b.AddSparse();
        else b.AddTile(SkewedBytes(128, seed++));
    }
    for (int i = 0; i < L::Tile16MCount; ++i) {
        if (L::Tile16MStart + i == L::SparseTile16M) b.AddSparse();
        else b.AddTile(SkewedBytes(160, seed++));
    }
    const std::string text = "HELLO WORLD\r\n";
    b.AddNormal(TBytes(text.begin(), text.end()));
    return b;
}

// A layout record holding exactly what MiniGame() has.
inline TGraphicsInfoPtr MiniGameInfo() {
    using L = TMiniGameLayout;
    auto info = std::make_shared<TGraphicsInfo>();
    info->Tile8Count = L::Tile8Count;
    info->Tile8Start = L::Tile8Start;
    info->Tile8MCount = L::Tile8MCount;
    info->Tile8MStart = L::Tile8MStart;
    info->Tile16Count = L::Tile16Count;
    info->Tile16Start = L::Tile16Start;
    info->Tile16MCount = L::Tile16MCount;
    info->Tile16MStart = L::Tile16MStart;
    info->PicCount = L::PicCount;
    info->PicStart = L::PicStart;
    info->PicMCount = L::PicMCount;
    info->PicMStart = L::PicMStart;
    info->SpriteCount = L::SpriteCount;
    info->SpriteStart = L::SpriteStart;
    info->PicInfo = 0;
    info->PicMInfo = 1;
    info->SpriteInfo = 2;
    info->ExternStart = L::ExternStart;
    info->ExternCount = L::Chunks - L::ExternStart;
    return info;
}

}  // namespace tavok::testing
