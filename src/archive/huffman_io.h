#pragma once
#include "platform/stream.h"
#include "platform/url.h"
#include "platform/write_target.h"

namespace tavok {

// Bytes left from the stream's position; unlimited when the stream has no position.
int64_t BytesLeft(TStream& stream);

}  // namespace tavok
