#pragma once
#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace tavok {
class TGraphicsInfo;
}

namespace tavok {

// Writes the low 24 bits of value, low byte first (-1 becomes FF FF FF).
void WriteInt24(TStream& stream, int32_t value);

// The message of a chunk offset that an EGAHEAD entry of width bytes cannot hold.
std::string OffsetTooLargeText(int entry, int64_t offset, int width);

// Refuses a definition's layout that an export could not write as it declares: a kind that
// starts inside the chunks of the kinds before it (in archive order: the picture, masked-picture
// and sprite tables, fonts, pictures, masked pictures, sprites, 8x8, masked 8x8, 16x16 and
// masked 16x16 tiles, externs) or whose chunks end beyond its CHUNKS. externStatement is the
// keyword of the first extern line, which names the externs.
void CheckDeclaredLayout(const TGraphicsInfo& declared, const std::string& externStatement);

}  // namespace tavok
