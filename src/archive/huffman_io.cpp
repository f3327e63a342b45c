/*
 * Bounds reads by what a stream still holds.
 */
#include "archive/huffman_io.h"

#include <algorithm>
#include <limits>


namespace tavok {

int64_t BytesLeft(TStream& stream) {
    int64_t pos = stream.Pos();
    if (pos < 0) return std::numeric_limits<int64_t>::max();
    // Size 10 at position 12 gives 0, not -2.
    return std::max<int64_t>(stream.Size() - pos, 0);
}

}  // namespace tavok
