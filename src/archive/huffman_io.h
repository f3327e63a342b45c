#pragma once
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// Opening and finishing the small files that the dictionary and the archive records write.
// A target that cannot be created throws Message("cannot open " + path).
TStreamPtr OpenWriteTarget(const TUrl& target);
// Closes the target; a file whose writes or final flush failed throws TStreamWriteException.
void CloseWriteTarget(TStream& stream);

// Bytes left from the stream's position; unlimited when the stream has no position.
int64_t BytesLeft(TStream& stream);

}  // namespace tavok
