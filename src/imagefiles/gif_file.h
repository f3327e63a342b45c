#pragma once
#include <cstdint>

#include "core/bitmap.h"
#include "imagefiles/bitmap_loader.h"
#include "platform/url.h"

namespace tavok {

// A GIF 87a/89a file as a bitmap of the logical screen's size, made larger where an image
// reaches beyond the screen. frame k >= 0: the picture that images 0..k drawn over one another
// give (with image k's local colour table); -1: every image as a chain of frames linked by
// fNextFrame. Null when the file is not a GIF, or when its pictures are larger than the file
// could hold or larger than 2^28 pixels (all frames together). A file that ends inside a block
// throws TStreamReadException (so does CountGIFFrames). An image whose code stream ends or
// breaks before its last pixel, or a frame the file does not hold, is kept as far as it was
// decoded. With TImageDamage::Refuse each of these throws TDamagedImage instead.
TBitmapPtr LoadGIF(const TUrl& url, int frame = 0, TImageDamage damage = TImageDamage::Keep);
bool IsGIF(const TUrl& url);
int CountGIFFrames(const TUrl& url);

// Writes a frame chain as a GIF 89a file: the first frame whole, each later one as the
// rectangle in which it differs from the frame before. fastLookup trades 2 MiB of tables
// for speed; the bytes written are the same. Throws Message("cannot open " + path) when the
// target cannot be created.
void SaveGIF(const TBitmapPtr& bitmap, const TUrl& url, bool fastLookup = true);

class TGifLoader : public TBitmapLoader {
public:
    TBitmapPtr LoadBitmap(TStream& stream) override;
};

}  // namespace tavok
