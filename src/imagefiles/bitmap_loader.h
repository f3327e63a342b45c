#pragma once
#include <memory>
#include <string>

#include "core/bitmap.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

// One image-file format's reader in the chain that LoadBitmapFile walks.
class TBitmapLoader {
public:
    virtual ~TBitmapLoader() = default;
    // A new bitmap, or null when the data is not of this format; may also throw. The stream is
    // positioned at the start of the data and must not be closed.
    virtual TBitmapPtr LoadBitmap(TStream& stream) = 0;

    std::shared_ptr<TBitmapLoader> next_loader;
};

using TBitmapLoaderPtr = std::shared_ptr<TBitmapLoader>;

// What a reader gives for an image whose data breaks off or goes wrong before every pixel is
// decoded: the picture with what it decoded (the rest 0), or nothing. The loaders refuse, so
// that no damaged file is taken for a picture that happens to be black at the bottom.
enum class TPartialImage { Keep, Refuse };

// Head of the chain (null until a loader is added); the loader added last is tried first.
extern TBitmapLoaderPtr BitmapLoaders;
void AddBitmapLoader(TBitmapLoaderPtr loader);

// The bitmap of the first loader that reads the url (a path, an open stream or an object the
// stream factories open), or null. Never throws; a passed stream stays open.
TBitmapPtr LoadBitmapFile(const TUrl& url);
// The colour table of LoadBitmapFile(url), or an empty table when nothing loads.
TPalettePtr LoadBitmapPalette(const TUrl& url);

// A stream without bytes that carries a bitmap from the url opener to the pixmap converter.
class TBitmapStreamWrapper : public TStream {
public:
    // 0, not -1: the platform's pixmap loading gives up on a stream without a position.
    int64_t Pos() override { return 0; }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }

    TBitmapPtr bm;
};

// Opens a TBitmap passed as a url, for reading only, as a TBitmapStreamWrapper.
class TBitmapStreamWrapperFactory : public TStreamFactory {
public:
    TStreamPtr CreateStream(const TUrl& url, const std::string& protocol, const std::string& path, bool readable,
                            bool writeable) override;
};

// The platform pixmap loader that serves wrapped bitmaps and every file LoadBitmapFile reads.
class TBitmapToPixmapConverter : public TPixmapLoader {
public:
    TPixmapPtr LoadPixmap(TStream& stream) override;
};

// Runs once: creates the stream factory and the pixmap converter.
void InitBitmapFile();

}  // namespace tavok
