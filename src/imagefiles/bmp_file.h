#pragma once
#include <cstdint>

#include "core/bitmap.h"
#include "imagefiles/bitmap_loader.h"
#include "platform/pixmap.h"
#include "platform/url.h"

namespace tavok {

// Results of the last LoadBMP (BMPLastError).
constexpr int BMP_OK = 0;
constexpr int BMP_FAILED = 1;
constexpr int BMP_UNSUPPORTED_BITS = 0xF00B;

// An uncompressed, RLE8 or RLE4 BMP of 1, 4 or 8 bits with the file's colour table. Takes the
// 12-byte header and the 40-byte one with its longer successors (108 and 124 bytes, as today's
// tools write). Throws Message("Not a bitmap!") without the "BM" signature and
// TStreamReadException for data that ends early; returns null for a BMP it cannot read
// (BMPLastError tells why): BMP_UNSUPPORTED_BITS for a depth other than 1, 4 and 8, BMP_FAILED
// for a damaged file, also when the image is larger than the file could hold, when its rows
// do not fill the pixel data (a width, height or depth other than the file's), when its pixel
// data starts inside its headers or the colour table they declare (whatever the depth), when
// its compression is not none or the run-length coding of its depth, and when a pixel lies
// beyond its colour table.
TBitmapPtr LoadBMP(const TUrl& url);

// Writes an uncompressed BMP of 1, 4 or 8 bits (any other value means 1 with widening). With
// widenIfNeeded a pixel value beyond the colours of that depth makes it an 8-bit file. The
// colour table written covers every pixel value written, with black beyond the bitmap's table.
// Throws Message("cannot open " + path) when the target cannot be created.
void SaveBMP(const TBitmapPtr& bitmap, const TUrl& url, int bits, bool widenIfNeeded = false,
             bool topDown = false);

bool IsBMP(const TUrl& url);
int BMPLastError();

// LoadBMP in the loader chain: a damaged file throws TDamagedImage.
class TBmpLoader : public TBitmapLoader {
public:
    TBitmapPtr LoadBitmap(TStream& stream) override;
};

// BMP files of 1 to 32 bits per pixel (uncompressed or bit fields) as true-colour pixmaps;
// null for compressed data, which the indexed reader takes through the converter, and for a
// file without one plane, whose pixel data starts inside its headers or colour table, or whose
// rows do not fill its pixel data.
class TPixmapLoaderBMP2 : public TPixmapLoader {
public:
    TPixmapPtr LoadPixmap(TStream& stream) override;
};

}  // namespace tavok
