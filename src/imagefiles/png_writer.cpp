/*
 * Writes a bitmap as an indexed PNG with 8 bits per pixel, unfiltered and not interlaced. Chunk
 * data is gathered in the chunk writer's buffer first, because length and CRC are known only when
 * it is complete; ending the chunk then puts everything on the stream. Each chunk therefore needs
 * a begin and an end call, in the order the format prescribes.
 */
#include <algorithm>
#include <vector>

#include <zlib.h>

#include "core/checksums.h"
#include "imagefiles/image_io.h"
#include "platform/write_target.h"
#include "imagefiles/png_file.h"

namespace tavok {

namespace {

void PutIntBE(std::vector<uint8_t>& data, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(value >> shift));
}

// The table covers every pixel value (PNG readers refuse indices beyond it), at least one entry
// and at most 256.
size_t PaletteEntries(const TBitmap& bitmap) {
    size_t entries = bitmap.fColorTable ? bitmap.fColorTable->size() : 0;
    // A picture with a 16-entry table and a pixel of value 200 gets 201 entries.
    if (!bitmap.fPixels.empty()) entries = std::max<size_t>(entries, *std::max_element(bitmap.fPixels.begin(), bitmap.fPixels.end()) + 1u);
    return std::clamp<size_t>(entries, 1, 256);
}

std::vector<uint8_t> Scanlines(const TBitmap& bitmap) {
    std::vector<uint8_t> lines;
    // One filter byte and fWidth pixel bytes per row.
    lines.reserve(size_t(bitmap.fWidth + 1) * size_t(bitmap.fHeight));
    for (int y = 0; y < bitmap.fHeight; ++y) {
        lines.push_back(0);  // filter type None
        auto row = bitmap.fPixels.begin() + ptrdiff_t(y) * bitmap.fWidth;
        lines.insert(lines.end(), row, row + bitmap.fWidth);
    }
    return lines;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    // Holds the buffer's capacity going into compress and the real size coming out, hence the
    // resize afterwards.
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(length);
    if (compress(out.data(), &length, data.data(), static_cast<uLong>(data.size())) != Z_OK) throw TStreamWriteException();
    out.resize(length);
    return out;
}

void WriteHeader(TPNGChunkWriter& writer, const TBitmap& bitmap) {
    writer.BeginPNGChunk(PNGChunkType("IHDR"));
    PutIntBE(writer.Data(), static_cast<uint32_t>(bitmap.fWidth));
    PutIntBE(writer.Data(), static_cast<uint32_t>(bitmap.fHeight));
    writer.Data().insert(writer.Data().end(), {8, 3, 0, 0, 0});  // depth, indexed, methods, no interlace
    writer.EndPNGChunk();
}

void WritePalette(TPNGChunkWriter& writer, const TBitmap& bitmap, size_t entries) {
    writer.BeginPNGChunk(PNGChunkType("PLTE"));
    for (size_t i = 0; i < entries; ++i) {
        const uint32_t colour = bitmap.ColorOf(static_cast<int>(i));
        writer.Data().insert(writer.Data().end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
    }
    writer.EndPNGChunk();
}

void WriteTransparency(TPNGChunkWriter& writer, const TBitmap& bitmap, size_t entries) {
    writer.BeginPNGChunk(PNGChunkType("tRNS"));
    // One alpha per palette entry, so the chunk is as long as the palette and never longer, which
    // PNG forbids.
    for (size_t i = 0; i < entries; ++i) writer.Data().push_back(uint8_t(bitmap.ColorOf(static_cast<int>(i)) >> 24));
    writer.EndPNGChunk();
}

}  // namespace

uint32_t PNGChunkCRC(uint32_t type, const uint8_t* data, size_t size) {
    const uint8_t typeBytes[4] = {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type)};
    // The register starts with all bits set and is inverted at the end. The inner call's result
    // feeds the outer one, so type and data count as one run of bytes.
    return ~UpdateCRC(UpdateCRC(0xFFFFFFFFu, typeBytes, 4), data, int64_t(size));
}

void TPNGChunkWriter::BeginPNGChunk(uint32_t type) {
    fType = type;
    // The buffer is reused, so data left from the previous chunk would otherwise be written again.
    fData.clear();
}

void TPNGChunkWriter::EndPNGChunk() {
    uint8_t typeBytes[4];
    for (int i = 0; i < 4; ++i) typeBytes[i] = static_cast<uint8_t>(fType >> (24 - 8 * i));
    // The length field is not part of the CRC.
    const uint32_t crc = PNGChunkCRC(fType, fData.data(), fData.size());
    PNGOutStream.WriteIntBE(static_cast<int32_t>(fData.size()));
    PNGOutStream.WriteBytes(typeBytes, 4);
    PNGOutStream.WriteBytes(fData.data(), static_cast<int64_t>(fData.size()));
    PNGOutStream.WriteIntBE(static_cast<int32_t>(crc));
}

void SavePNG(const TBitmapPtr& bitmap, const TUrl& url, bool writeTransparency) {
    // Returns before the target is opened, so a null bitmap leaves an existing file untouched.
    if (!bitmap) return;
    TStreamPtr stream = OpenWriteTarget(url);
    TPNGChunkWriter writer(*stream);
    stream->WriteBytes(PNGSignature.data(), static_cast<int64_t>(PNGSignature.size()));
    const size_t entries = PaletteEntries(*bitmap);
    WriteHeader(writer, *bitmap);
    WritePalette(writer, *bitmap, entries);
    // PNG wants tRNS after PLTE and before the first IDAT.
    if (writeTransparency) WriteTransparency(writer, *bitmap, entries);
    writer.BeginPNGChunk(PNGChunkType("IDAT"));
    writer.Data() = Compress(Scanlines(*bitmap));
    writer.EndPNGChunk();
    writer.BeginPNGChunk(PNGChunkType("IEND"));
    writer.EndPNGChunk();
    CloseWriteTarget(*stream);
}

}  // namespace tavok
