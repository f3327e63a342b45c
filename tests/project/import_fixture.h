#pragma once
// A small archive built in memory for the import tests: every kind of chunk, coded with the
// identity dictionary so the stored bytes are the content itself.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "archive/graphics_info.h"
#include "archive/huffman.h"
#include "core/memory_stream.h"
#include "platform/file_system.h"
#include "project/drovak_graphics_info.h"

namespace tavok::testing {

using TFixtureBytes = std::vector<uint8_t>;

inline void PutLE(TFixtureBytes& bytes, int64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(uint8_t((value >> (8 * i)) & 0xFF));
}

inline TFixtureBytes Words(std::initializer_list<int> values) {
    TFixtureBytes bytes;
    for (int v : values) PutLE(bytes, v, 2);
    return bytes;
}

inline void WriteFileBytes(const std::string& path, const TFixtureBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct TTestArchive {
    struct TChunk {
        bool sparse = false;
        bool tile = false;  // stored without the 4-byte expanded length
        TFixtureBytes content;
        int64_t storedLimit = -1;  // >= 0: only this many stored bytes are kept
    };
    std::vector<TChunk> chunks;
    TGraphicsInfo info;

    int Add(TChunk chunk) {
        chunks.push_back(std::move(chunk));
        return int(chunks.size()) - 1;
    }
    int Normal(TFixtureBytes content) { return Add({false, false, std::move(content)}); }
    int Tile(TFixtureBytes content) { return Add({false, true, std::move(content)}); }
    int Sparse() { return Add({true, true, {}}); }

    TFixtureBytes Stored(const TChunk& chunk) const {
        size_t prefix = chunk.tile ? 0 : 4;
        TFixtureBytes stored(prefix + chunk.content.size());
        for (size_t i = 0; i < prefix; ++i) stored[i] = uint8_t((chunk.content.size() >> (8 * i)) & 0xFF);
        std::copy(chunk.content.begin(), chunk.content.end(), stored.begin() + int64_t(prefix));
        if (chunk.storedLimit >= 0) stored.resize(size_t(chunk.storedLimit));
        return stored;
    }
    TFixtureBytes Graph() const {
        TFixtureBytes graph;
        for (const TChunk& chunk : chunks) {
            TFixtureBytes stored = Stored(chunk);
            graph.insert(graph.end(), stored.begin(), stored.end());
        }
        return graph;
    }
    // Chunk offsets and the end entry.
    std::vector<int64_t> Offsets() const {
        std::vector<int64_t> offsets;
        int64_t at = 0;
        for (const TChunk& chunk : chunks) {
            offsets.push_back(chunk.sparse ? -1 : at);
            at += int64_t(Stored(chunk).size());
        }
        offsets.push_back(at);
        return offsets;
    }
    TFixtureBytes Head(int width) const {
        TFixtureBytes head;
        for (int64_t offset : Offsets()) PutLE(head, offset, width);
        return head;
    }
    static TFixtureBytes Dictionary() {
        TDynamicMemoryStream stream;
        SaveHuffTree(stream, CreateDummyHuffTree());
        return stream.ToBytes();
    }
    TFixtureBytes Layout() const {
        TDynamicMemoryStream stream;
        info.SaveToFile(stream);
        return stream.ToBytes();
    }
    // EGAGRAPH, EGAHEAD (width bytes per offset), EGADICT and GFXINFOE in dir, each with the
    // extension ext (none when it is empty).
    void WriteFiles(const std::string& dir, const std::string& ext, int width = 4,
                    bool withLayout = true) const {
        WriteFileBytes(JoinPath(dir, WithExtension("EGAGRAPH", ext)), Graph());
        WriteFileBytes(JoinPath(dir, WithExtension("EGAHEAD", ext)), Head(width));
        WriteFileBytes(JoinPath(dir, WithExtension("EGADICT", ext)), Dictionary());
        if (withLayout) WriteFileBytes(JoinPath(dir, WithExtension("GFXINFOE", ext)), Layout());
    }
};

// A font chunk of two glyphs (65 and 255), 8 pixels wide and 2 rows high.
inline TFixtureBytes FontChunk() {
    TFixtureBytes font = Words({2});
    for (int i = 0; i < 256; ++i) PutLE(font, i == 65 ? 770 : i == 255 ? 772 : 0, 2);
    for (int i = 0; i < 256; ++i) font.push_back(i == 65 || i == 255 ? 8 : 0);
    for (uint8_t row : {0xFF, 0x81, 0x80, 0x01}) font.push_back(row);
    return font;
}

inline TFixtureBytes Repeated(uint8_t value, size_t count) { return TFixtureBytes(count, value); }

// Chunks: 0..2 tables, 3 font, 4 picture, 5 masked picture, 6 sprite, 7 the 8x8 tiles (2),
// 8 the masked 8x8 tile, 9..26 eighteen 16x16 tiles (tile 5 not stored), 27..28 two masked
// 16x16 tiles, 29 a text extern, 30 a binary extern, 31 an extern not stored.
inline TTestArchive SmallArchive() {
    TTestArchive archive;
    archive.Normal(Words({1, 2}));
    archive.Normal(Words({1, 1}));
    archive.Normal(Words({1, 2, 0xFFF0, 32, 0xFFE0, 0, 100, 0x8000, 4}));
    archive.Normal(FontChunk());
    archive.Normal({0x80, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x00});
    archive.Normal({0x0F, 0xFF, 0x00, 0x00, 0x00});
    archive.Normal({0x00, 0xFF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00});
    archive.Tile(Repeated(0x11, 64));
    archive.Tile(Repeated(0x22, 40));
    for (int t = 0; t < 18; ++t) {
        if (t == 5) archive.Sparse();
        else archive.Tile(Repeated(uint8_t(0x30 + t), 128));
    }
    archive.Tile(Repeated(0x44, 160));
    archive.Tile(Repeated(0x45, 160));
    std::string text = "Hello, world\r\n";
    archive.Normal(TFixtureBytes(text.begin(), text.end()));
    archive.Normal({0x00, 0x01, 0x02});
    archive.Sparse();

    TGraphicsInfo& info = archive.info;
    info.Tile8Count = 2;
    info.Tile8MCount = 1;
    info.Tile16Count = 18;
    info.Tile16MCount = 2;
    info.Tile8Start = 7;
    info.Tile8MStart = 8;
    info.Tile16Start = 9;
    info.Tile16MStart = 27;
    info.Tile32Start = 29;
    info.Tile32MStart = 29;
    info.PicCount = 1;
    info.PicMCount = 1;
    info.SpriteCount = 1;
    info.PicStart = 4;
    info.PicMStart = 5;
    info.SpriteStart = 6;
    info.PicInfo = 0;
    info.PicMInfo = 1;
    info.SpriteInfo = 2;
    info.ExternCount = 3;
    info.ExternStart = 29;
    info.FontCount = 1;  // not in the layout file; a definition of the archive declares it
    info.FontStart = 3;
    return archive;
}

// A definition that gives the archive's layout and offset width.
inline std::shared_ptr<TDrovakGraphicsInfo> DefinitionOf(const TTestArchive& archive, int grstarts) {
    auto definition = std::make_shared<TDrovakGraphicsInfo>();
    static_cast<TGraphicsInfo&>(*definition) = archive.info;
    definition->grstarts = grstarts;
    definition->NumChunks = int(archive.chunks.size());
    return definition;
}

}  // namespace tavok::testing
