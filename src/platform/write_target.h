#pragma once
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// Opens a file or stream that a writer fills; one that cannot be created throws
// Message("cannot open " + path).
TStreamPtr OpenWriteTarget(const TUrl& target);
// Flushes and closes a written target; a file whose writes or final flush failed throws
// TStreamWriteException, so a short file is never reported as written.
void CloseWriteTarget(TStream& stream);

}  // namespace tavok
