#include "imagefiles/image_io.h"

#include "platform/file_stream.h"
#include "platform/message.h"

namespace tavok {

TStreamPtr OpenImageSource(const TUrl& url) {
    try {
        return ReadStream(url);
    } catch (const TStreamException&) {
        return nullptr;
    }
}

TStreamPtr OpenImageTarget(const TUrl& url) {
    TStreamPtr stream = WriteStream(url);
    if (!stream) throw Message("cannot open " + url.Path());
    return stream;
}

void CloseImageTarget(TStream& stream) {
    stream.Flush();
    stream.Close();
    if (auto* file = dynamic_cast<TFileStream*>(&stream); file && file->Failed()) throw TStreamWriteException();
}

}  // namespace tavok
