/*
 * Builds exact-length, integer and text transfers on a stream's virtual Read and Write. Nearly
 * everything passes through ReadBytes and WriteBytes, which move the full count or throw, so the
 * functions above them need no checks of their own. ReadLine calls Read directly, because the end
 * of the stream is a normal end for a line.
 */
#include "platform/stream.h"

#include <algorithm>
#include <vector>

namespace tavok {

void TStream::ReadBytes(void* buffer, int64_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        int64_t got = Read(out, count);
        // A short read is continued, but 0 or less ends in an exception. The bytes read before it
        // are already consumed and in the buffer.
        if (got <= 0) throw TStreamReadException();
        out += got;
        count -= got;
    }
}

void TStream::WriteBytes(const void* buffer, int64_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        int64_t put = Write(in, count);
        if (put <= 0) throw TStreamWriteException();
        in += put;
        count -= put;
    }
}

void TStream::SkipBytes(int64_t count) {
    uint8_t scratch[4096];
    while (count > 0) {
        // Skipping reads and discards instead of seeking, so running past the end throws as any
        // other read does.
        int64_t step = std::min<int64_t>(count, sizeof scratch);
        ReadBytes(scratch, step);
        count -= step;
    }
}

uint8_t TStream::ReadByte() {
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

uint16_t TStream::ReadShort() {
    uint8_t b[2];
    ReadBytes(b, 2);
    // Low byte first: 0x34, 0x12 gives 0x1234. The BE variants take the high byte first.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

int32_t TStream::ReadInt() {
    uint8_t b[4];
    ReadBytes(b, 4);
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // shift into the sign of an int.
    return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

int64_t TStream::ReadLong() {
    // Without the cast to uint32_t a negative low half would be sign-extended and overwrite the
    // high half with ones. Separate statements fix the order: low half first.
    uint64_t low = static_cast<uint32_t>(ReadInt());
    uint64_t high = static_cast<uint32_t>(ReadInt());
    return static_cast<int64_t>(low | high << 32);
}

uint16_t TStream::ReadShortBE() {
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<uint16_t>(b[1] | (b[0] << 8));
}

int32_t TStream::ReadIntBE() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return static_cast<int32_t>(uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24);
}

void TStream::WriteByte(int value) {
    uint8_t b = static_cast<uint8_t>(value);
    WriteBytes(&b, 1);
}

void TStream::WriteShort(int value) {
    // Only the low 16 bits are stored: 70000 is written as 4464.
    uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    WriteBytes(b, 2);
}

void TStream::WriteInt(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBytes(b, 4);
}

void TStream::WriteLong(int64_t value) {
    uint64_t v = static_cast<uint64_t>(value);
    WriteInt(static_cast<int32_t>(v & 0xFFFFFFFFu));
    WriteInt(static_cast<int32_t>(v >> 32));
}

void TStream::WriteShortBE(int value) {
    uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    WriteBytes(b, 2);
}

void TStream::WriteIntBE(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    WriteBytes(b, 4);
}

std::string TStream::ReadString(int64_t count) {
    // Grows piece by piece, so a damaged count cannot allocate more than the stream holds.
    constexpr int64_t kPiece = 65536;
    std::string text;
    while (count > 0) {
        // A count of 100000 is read as 65536 and then 34464 bytes.
        int64_t step = std::min(count, kPiece);
        size_t at = text.size();
        text.resize(at + static_cast<size_t>(step));
        ReadBytes(text.data() + at, step);
        count -= step;
    }
    return text;
}

void TStream::WriteString(const std::string& text) {
    WriteBytes(text.data(), static_cast<int64_t>(text.size()));
}

std::string TStream::ReadLine() {
    std::string line;
    uint8_t c;
    while (Read(&c, 1) == 1) {
        // A line ends at a newline, a zero byte or the end of the stream. Carriage returns are
        // dropped wherever they stand. An empty result can be a blank line or the end; the caller
        // cannot tell which.
        if (c == '\n' || c == 0) break;
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

void TStream::WriteLine(const std::string& text) {
    WriteString(text);
    WriteBytes("\r\n", 2);
}

void CopyBytes(TStream& from, TStream& to, int64_t count, int bufferSize) {
    // At least one byte of buffer, so that each step makes progress even for a size of 0 or less.
    // If a step throws, to keeps what was copied before.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(bufferSize, 1)));
    while (count > 0) {
        int64_t step = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        from.ReadBytes(buffer.data(), step);
        to.WriteBytes(buffer.data(), step);
        count -= step;
    }
}

}  // namespace tavok
