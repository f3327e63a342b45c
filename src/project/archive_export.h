#pragma once
#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace tavok {

// Writes the low 24 bits of value, low byte first (-1 becomes FF FF FF).
void WriteInt24(TStream& stream, int32_t value);

// The message of a chunk offset that an EGAHEAD entry of width bytes cannot hold.
std::string OffsetTooLargeText(int entry, int64_t offset, int width);

}  // namespace tavok
