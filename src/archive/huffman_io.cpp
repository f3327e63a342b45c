#include "archive/huffman_io.h"

#include <algorithm>
#include <limits>

#include "platform/file_stream.h"
#include "platform/message.h"

namespace tavok {

TStreamPtr OpenWriteTarget(const TUrl& target) {
    TStreamPtr stream = WriteStream(target);
    if (!stream) throw Message("cannot open " + target.Path());
    return stream;
}

void CloseWriteTarget(TStream& stream) {
    stream.Close();
    if (auto* file = dynamic_cast<TFileStream*>(&stream); file && file->Failed()) throw TStreamWriteException();
}

int64_t BytesLeft(TStream& stream) {
    int64_t pos = stream.Pos();
    if (pos < 0) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(stream.Size() - pos, 0);
}

}  // namespace tavok
