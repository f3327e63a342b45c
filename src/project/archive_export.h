#pragma once
#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace tavok {

// Writes the low 24 bits of value, low byte first (-1 becomes FF FF FF).
void WriteInt24(TStream& stream, int32_t value);

// The message of an offset that 3-byte offsets cannot hold.
std::string OffsetTooLargeText(int chunk, int64_t offset);

}  // namespace tavok
