/*
 * Holds pixel images in shared memory and loads them through an ordered list of loaders. Pixel
 * addresses are computed from fOffset and fPitch, which lets a window be a TPixmap of its own over
 * its parent's bytes. LoadPixmap reads the url into a stream and tries the loaders until one gives
 * an image.
 */
#include "platform/pixmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tavok {

TPixmap::TPixmap(int width, int height, PixelFormat format)
    : fWidth(std::max(width, 0)), fHeight(std::max(height, 0)), fFormat(format) {
    // Rounds a row up to a multiple of 4: 5 pixels of 3 bytes are 15 bytes and take 16. The 64-bit
    // product cannot overflow before the check below.
    int64_t pitch = (int64_t(fWidth) * BytesPerPixel() + 3) & ~int64_t(3);
    if (pitch > std::numeric_limits<int>::max()) throw std::length_error("pixmap too wide");
    fPitch = int(pitch);
    fData = std::make_shared<std::vector<uint8_t>>(size_t(fPitch) * fHeight);
}

uint32_t TPixmap::ReadPixel(int x, int y) const {
    // Outside the image a read gives 0 and a write does nothing, so callers may run over the
    // edges. PixelPtr makes no such check.
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0;
    const uint8_t* p = PixelPtr(x, y);
    uint32_t alpha = fFormat == PixelFormat::RGBA8888 ? p[3] : 0xFF;
    return alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void TPixmap::WritePixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return;
    uint8_t* p = PixelPtr(x, y);
    p[0] = uint8_t(argb >> 16);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb);
    if (fFormat == PixelFormat::RGBA8888) p[3] = uint8_t(argb >> 24);
}

void TPixmap::ClearPixels(uint32_t argb) {
    for (int y = 0; y < fHeight; ++y)
        for (int x = 0; x < fWidth; ++x) WritePixel(x, y, argb);
}

std::shared_ptr<TPixmap> TPixmap::Window(int x, int y, int width, int height) {
    int x0 = std::clamp(x, 0, fWidth), y0 = std::clamp(y, 0, fHeight);
    auto end = [](int from, int size, int low, int high) {
        // The lower bound is the clamped start, so a size is never negative. In a pixmap 100 wide,
        // x = -10 with width 30 covers 0 to 20, while x = 120 gives an empty window at 100.
        return int(std::clamp<int64_t>(int64_t(from) + std::max(size, 0), low, high));
    };
    int x1 = end(x, width, x0, fWidth), y1 = end(y, height, y0, fHeight);
    std::shared_ptr<TPixmap> window(new TPixmap());
    window->fWidth = x1 - x0;
    window->fHeight = y1 - y0;
    window->fPitch = fPitch;
    window->fFormat = fFormat;
    window->fData = fData;
    // Adding this pixmap's own fOffset makes a window of a window work. The pitch stays the
    // parent's, so a window's rows do not lie end to end. Sharing fData keeps the pixels alive
    // after the parent is gone.
    window->fOffset = fOffset + size_t(y0) * fPitch + size_t(x0) * BytesPerPixel();
    return window;
}

void TPixmap::Paste(const TPixmap& source, int x, int y) {
    for (int sy = 0; sy < source.Height(); ++sy) {
        int dy = y + sy;
        if (dy < 0 || dy >= fHeight) continue;
        for (int sx = 0; sx < source.Width(); ++sx) {
            int dx = x + sx;
            // Going through ReadPixel and WritePixel converts between the two formats. Alpha is
            // copied, not blended.
            if (dx >= 0 && dx < fWidth) WritePixel(dx, dy, source.ReadPixel(sx, sy));
        }
    }
}

std::shared_ptr<TPixmap> TPixmap::XFlip() const {
    auto flipped = std::make_shared<TPixmap>(fWidth, fHeight, fFormat);
    for (int y = 0; y < fHeight; ++y)
        for (int x = 0; x < fWidth; ++x) flipped->WritePixel(fWidth - 1 - x, y, ReadPixel(x, y));
    return flipped;
}

std::shared_ptr<TPixmap> TPixmap::YFlip() const {
    auto flipped = std::make_shared<TPixmap>(fWidth, fHeight, fFormat);
    for (int y = 0; y < fHeight; ++y)
        std::memcpy(flipped->PixelPtr(0, fHeight - 1 - y), PixelPtr(0, y), size_t(fWidth) * BytesPerPixel());
    return flipped;
}

namespace {

std::vector<std::shared_ptr<TPixmapLoader>>& PixmapLoaders() {
    static std::vector<std::shared_ptr<TPixmapLoader>> loaders;
    return loaders;
}

}  // namespace

void AddPixmapLoader(std::shared_ptr<TPixmapLoader> loader) {
    PixmapLoaders().insert(PixmapLoaders().begin(), std::move(loader));
}

void AddFallbackPixmapLoader(std::shared_ptr<TPixmapLoader> loader) {
    PixmapLoaders().push_back(std::move(loader));
}

TPixmapPtr LoadPixmap(const TUrl& url) {
    TStreamPtr stream = ReadStreamInMemory(url);
    if (!stream) return nullptr;
    int64_t start = stream->Pos();
    TPixmapPtr result;
    if (start >= 0) {
        for (auto& loader : PixmapLoaders()) {
            stream->Seek(start);
            try {
                result = loader->LoadPixmap(*stream);
            } catch (const TStreamException&) {
                result = nullptr;
            }
            if (result) break;
        }
    }
    stream->Close();
    return result;
}

}  // namespace tavok
