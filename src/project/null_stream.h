#pragma once
#include "platform/stream.h"

namespace tavok {

// Discards everything written to it; every write succeeds.
class TNullStream : public TStream {
public:
    int64_t Write(const void* /*buffer*/, int64_t count) override { return count; }
};

}  // namespace tavok
