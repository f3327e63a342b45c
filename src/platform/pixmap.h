#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/stream.h"
#include "platform/url.h"

namespace tavok {

enum class PixelFormat { RGB888, RGBA8888 };

// A true-colour image with rows aligned to 4 bytes. Pixels are read and written as 0xAARRGGBB;
// the 24-bit layout has no alpha and reads back as opaque. A window shares its parent's pixels.
class TPixmap {
public:
    TPixmap(int width, int height, PixelFormat format);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    PixelFormat Format() const { return fFormat; }
    int BytesPerPixel() const { return fFormat == PixelFormat::RGBA8888 ? 4 : 3; }
    int Pitch() const { return fPitch; }
    uint8_t* PixelPtr(int x, int y) { return fData->data() + fOffset + size_t(y) * fPitch + size_t(x) * BytesPerPixel(); }
    const uint8_t* PixelPtr(int x, int y) const {
        return fData->data() + fOffset + size_t(y) * fPitch + size_t(x) * BytesPerPixel();
    }

    uint32_t ReadPixel(int x, int y) const;
    void WritePixel(int x, int y, uint32_t argb);
    void ClearPixels(uint32_t argb);
    // A view of a rectangle (clipped to the pixmap) that shares these pixels.
    std::shared_ptr<TPixmap> Window(int x, int y, int width, int height);
    // Copies source into this pixmap with its top-left at (x, y), clipped to both.
    void Paste(const TPixmap& source, int x, int y);
    std::shared_ptr<TPixmap> XFlip() const;
    std::shared_ptr<TPixmap> YFlip() const;

private:
    TPixmap() = default;
    int fWidth = 0, fHeight = 0, fPitch = 0;
    PixelFormat fFormat = PixelFormat::RGBA8888;
    size_t fOffset = 0;
    std::shared_ptr<std::vector<uint8_t>> fData;
};

using TPixmapPtr = std::shared_ptr<TPixmap>;

// A pixmap loader of the platform's list. It may throw TStreamException (the list catches only
// those) or return null when the data is not its format.
class TPixmapLoader {
public:
    virtual ~TPixmapLoader() = default;
    virtual TPixmapPtr LoadPixmap(TStream& stream) = 0;
};

// Puts a loader at the head of the list: the loader added last is tried first.
void AddPixmapLoader(std::shared_ptr<TPixmapLoader> loader);
// Puts a loader at the tail, after every other: the hook for general-purpose image libraries.
void AddFallbackPixmapLoader(std::shared_ptr<TPixmapLoader> loader);

// Opens the url (a file with its bytes in memory, ReadStreamInMemory) and offers it to every
// loader in list order, seeking back before each.
// Null when nothing opens, when the stream cannot tell its position, or when no loader takes it.
TPixmapPtr LoadPixmap(const TUrl& url);

}  // namespace tavok
