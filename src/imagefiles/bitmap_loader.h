#pragma once
#include <memory>
#include <stdexcept>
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
    // A new bitmap, or null when the data is not of this format; may also throw (TDamagedImage
    // for a file of this format that is damaged). The stream is positioned at the start of the
    // data and must not be closed.
    virtual TBitmapPtr LoadBitmap(TStream& stream) = 0;

    std::shared_ptr<TBitmapLoader> next_loader;
};

using TBitmapLoaderPtr = std::shared_ptr<TBitmapLoader>;

// What a reader does with a file of its format that is damaged (its data breaks off or goes
// wrong before every pixel is decoded, a checksum or a value the format fixes is wrong): keep
// the picture with what it decoded (the rest 0), or refuse it by throwing TDamagedImage. The
// loaders refuse, so that no damaged file is taken for a picture that happens to be black at
// the bottom, and no other reader is asked to make a picture of it.
enum class TImageDamage { Keep, Refuse };

// A reader recognised its format by the signature and found the file damaged; what() says how.
class TDamagedImage : public std::runtime_error {
public:
    explicit TDamagedImage(const std::string& what) : std::runtime_error(what) {}
};

// Head of the chain (null until a loader is added); the loader added last is tried first.
extern TBitmapLoaderPtr BitmapLoaders;
void AddBitmapLoader(TBitmapLoaderPtr loader);

// What the loader chain made of a file: the bitmap of the first loader that reads it, or none;
// damaged is set when a loader recognised its format and refused the file as damaged. Such a
// file must not go on to any other reader (the platform's pixmap loaders among them): those are
// for formats no reader of the chain handles.
struct TBitmapFile {
    TBitmapPtr bitmap;
    bool damaged = false;
};

// The url (a path, an open stream or an object the stream factories open) through the chain;
// a file is read into memory once (ReadStreamInMemory). Never throws; a passed stream stays open.
TBitmapFile ReadBitmapFile(const TUrl& url);
// A picture file read once, from its start: what the chain made of it, and when no reader of the
// chain took it and it is not damaged, the pixmap of the platform's pixmap loaders (or null).
struct TPictureFile {
    TBitmapFile file;
    TPixmapPtr pixmap;
};
TPictureFile ReadPictureFile(TStream& stream);
// The bitmap of ReadBitmapFile, or null.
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

}  // namespace tavok
