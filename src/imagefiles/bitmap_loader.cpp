/*
 * Asks a chain of bitmap loaders, one after another, to read an in-memory copy of a file, and
 * stops at the first bitmap or at the first loader that finds its own format damaged.
 * ReadBitmapFile does this walk; the picture, bitmap and palette functions are layers over it. The
 * pixmap converter uses it too, unless its stream already carries a bitmap. The chain hangs on one
 * global head, so a loader takes part only in reads made after it was added.
 */
#include "imagefiles/bitmap_loader.h"

namespace tavok {

TBitmapLoaderPtr BitmapLoaders;

void AddBitmapLoader(TBitmapLoaderPtr loader) {
    loader->next_loader = BitmapLoaders;
    BitmapLoaders = std::move(loader);
}

namespace {

// A loader's failure, thrown or returned, means "try the next one", except a damaged file of the
// loader's own format: no other loader has that format.
TBitmapFile TryLoader(TBitmapLoader& loader, TStream& stream) {
    try {
        return {loader.LoadBitmap(stream), false};
    } catch (const TDamagedImage&) {
        return {nullptr, true};
    } catch (...) {
        return {};
    }
}

// A file is read once, into memory: the loaders look at its bytes instead of rewinding it.
TStreamPtr TryOpen(const TUrl& url) {
    try {
        return ReadStreamInMemory(url);
    } catch (...) {
        return nullptr;
    }
}

// Looks through views of views until it meets a wrapper; any other stream, or a view of nothing,
// ends in null. The caller does not own the result.
TBitmapStreamWrapper* FindWrapper(TStream& stream) {
    if (auto* wrapper = dynamic_cast<TBitmapStreamWrapper*>(&stream)) return wrapper;
    if (auto* view = dynamic_cast<TStreamView*>(&stream); view && view->Underlying())
        return FindWrapper(*view->Underlying());
    return nullptr;
}

}  // namespace

TBitmapFile ReadBitmapFile(const TUrl& url) {
    TStreamPtr stream = TryOpen(url);
    if (!stream) return {};
    const int64_t start = stream->Pos();
    TBitmapFile file;
    for (TBitmapLoader* loader = BitmapLoaders.get(); loader && !file.bitmap && !file.damaged;
         loader = loader->next_loader.get()) {
        // A loader that gave up may have read any part of the data, so each one starts from the
        // same position again.
        stream->Seek(start);
        file = TryLoader(*loader, *stream);
    }
    stream->Close();
    return file;
}

TPictureFile ReadPictureFile(TStream& stream) {
    TPictureFile picture{ReadBitmapFile(TUrl(stream)), nullptr};
    if (picture.file.bitmap || picture.file.damaged) return picture;
    // The chain's read may have moved the stream. This goes to byte 0, not to where the caller's
    // stream stood, so the picture must begin there.
    stream.Seek(0);
    picture.pixmap = LoadPixmap(TUrl(stream));
    return picture;
}

TBitmapPtr LoadBitmapFile(const TUrl& url) { return ReadBitmapFile(url).bitmap; }

TPalettePtr LoadBitmapPalette(const TUrl& url) {
    TBitmapPtr bitmap = LoadBitmapFile(url);
    // The table is shared, so it outlives the bitmap dropped here. A bitmap without a table gives
    // the empty one as well.
    if (bitmap && bitmap->fColorTable) return bitmap->fColorTable;
    return std::make_shared<TPalette>();
}

TStreamPtr TBitmapStreamWrapperFactory::CreateStream(const TUrl& url, const std::string&, const std::string&, bool,
                                                     bool writeable) {
    auto bitmap = std::dynamic_pointer_cast<TBitmap>(url.Object());
    if (!bitmap || writeable) return nullptr;
    auto wrapper = std::make_shared<TBitmapStreamWrapper>();
    wrapper->bm = std::move(bitmap);
    return wrapper;
}

TPixmapPtr TBitmapToPixmapConverter::LoadPixmap(TStream& stream) {
    // A wrapper has no bytes to decode, so it is answered here and never reaches the chain, even
    // when it holds no bitmap.
    if (TBitmapStreamWrapper* wrapper = FindWrapper(stream)) return wrapper->bm ? wrapper->bm->ToPixmap(1) : nullptr;
    TBitmapPtr bitmap = LoadBitmapFile(TUrl(stream));
    return bitmap ? bitmap->ToPixmap(1) : nullptr;
}

}  // namespace tavok
