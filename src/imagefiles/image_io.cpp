#include "imagefiles/image_io.h"


namespace tavok {

TStreamPtr OpenImageSource(const TUrl& url) {
    try {
        return ReadStream(url);
    } catch (const TStreamException&) {
        return nullptr;
    }
}

}  // namespace tavok
