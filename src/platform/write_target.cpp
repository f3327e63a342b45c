/*
 * Opens a target for writing or throws, and reports a file's failure at closing.
 */
#include "platform/write_target.h"

#include "platform/file_stream.h"
#include "platform/message.h"

namespace tavok {

TStreamPtr OpenWriteTarget(const TUrl& target) {
    TStreamPtr stream = WriteStream(target);
    if (!stream) throw Message("cannot open " + target.Path());
    return stream;
}

void CloseWriteTarget(TStream& stream) {
    stream.Flush();
    stream.Close();
    // Checked after Close so that a failure during closing counts too.
    if (auto* file = dynamic_cast<TFileStream*>(&stream); file && file->Failed()) throw TStreamWriteException();
}

}  // namespace tavok
