/*
 * Writes a chain of frames as one GIF stream: the screen with the first frame's colour table, an
 * image block for each frame, then the trailer. SaveGIF checks the sizes and opens the target,
 * then passes each later frame with its predecessor to ChangedRect, whose rectangle WriteImage
 * codes through TGIFLZWWriter. This works because images are drawn over one another, so pixels
 * outside the rectangle keep the earlier frame's value. All frames share the one table, since no
 * local ones are written.
 */
#include <algorithm>
#include <bit>
#include <memory>

#include "imagefiles/gif_file.h"
#include "imagefiles/gif_lzw.h"
#include "imagefiles/image_io.h"
#include "platform/write_target.h"
#include "platform/message.h"

namespace tavok {

namespace {

const char kFrameSizesDiffer[] = "GIF ERROR: every frame must have the size of the first frame!";
const char kImageTooLarge[] = "GIF ERROR: a GIF image is at most 65535 pixels wide and high!";

struct TRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// S of the screen flags: the global table has 2^(S+1) entries and covers the first frame's table.
int TableBits(const TBitmap& bitmap) {
    const size_t entries = bitmap.fColorTable ? bitmap.fColorTable->size() : 0;
    // 5 entries give bit_width(4) = 3, so S = 2 and the file's table has 8; 256 entries give 8, so
    // S = 7 and the table has 256.
    const int k = entries == 0 ? 0 : std::bit_width(entries - 1);
    return std::max(0, k - 1) % 8;
}

void WriteScreen(TStream& s, const TBitmap& first, int tableBits) {
    s.WriteString("GIF89a");
    s.WriteShort(first.fWidth);
    s.WriteShort(first.fHeight);
    s.WriteByte(0xF0 | tableBits);
    s.WriteByte(0);  // background colour
    s.WriteByte(0);  // aspect ratio
    for (int i = 0; i < 2 << tableBits; ++i) {
        const uint32_t colour = first.ColorOf(i);
        s.WriteByte(colour >> 16 & 0xFF);
        s.WriteByte(colour >> 8 & 0xFF);
        s.WriteByte(colour & 0xFF);
    }
}

void WriteLoopBlock(TStream& s) {
    s.WriteBytes("\x21\xFF\x0B", 3);
    s.WriteString("NETSCAPE2.0");
    s.WriteBytes("\x03\x01\x00\x00\x00", 5);
}

void WriteControlBlock(TStream& s) { s.WriteBytes("\x21\xF9\x04\x00\x00\x00\x00\x00", 8); }

// The smallest rectangle holding every pixel that differs from the frame before; 1 x 1 at
// (0, 0) when none does (an empty frame has an empty rectangle).
TRect ChangedRect(const TBitmap& frame, const TBitmap& previous) {
    int left = frame.fWidth, top = frame.fHeight, right = -1, bottom = -1;
    for (int y = 0; y < frame.fHeight; ++y)
        for (int x = 0; x < frame.fWidth; ++x)
            if (frame.At(x, y) != previous.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right stays -1 when no pixel differs; the 1 x 1 image then still stands for the frame, so
    // the file keeps one image per frame.
    if (right < 0) return frame.fPixels.empty() ? TRect{} : TRect{0, 0, 1, 1};
    // Changes at (3, 2) and (5, 7) give left 3, top 2, width 3 and height 6.
    return {left, top, right - left + 1, bottom - top + 1};
}

void WriteImage(TStream& s, const TBitmap& frame, const TRect& r, uint8_t minCodeSize, bool fast) {
    s.WriteByte(0x2C);
    s.WriteShort(r.left);
    s.WriteShort(r.top);
    s.WriteShort(r.width);
    s.WriteShort(r.height);
    s.WriteByte(0);  // no local table, not interlaced
    auto lzw = std::make_unique<TGIFLZWWriter>();
    lzw->Init(s, minCodeSize, fast);
    for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x) lzw->PutByte(frame.At(x, y));
    lzw->Close();
}

// The screen's 16-bit size fields would silently wrap.
void CheckFrameSizes(const TBitmap& first) {
    if (first.fWidth > 0xFFFF || first.fHeight > 0xFFFF) throw Message(kImageTooLarge);
    // Equal sizes let ChangedRect read both frames at the same coordinates, and make the limit
    // checked above hold for the whole chain.
    for (const TBitmap* f = &first; f; f = f->fNextFrame.get())
        if (f->fWidth != first.fWidth || f->fHeight != first.fHeight) throw Message(kFrameSizesDiffer);
}

}  // namespace

void SaveGIF(const TBitmapPtr& bitmap, const TUrl& url, bool fastLookup) {
    if (!bitmap) return;
    // Checked before the target is opened, so a refused chain leaves no partly written file.
    CheckFrameSizes(*bitmap);
    TStreamPtr stream = OpenWriteTarget(url);
    const int tableBits = TableBits(*bitmap);
    // GIF needs a minimum code size of at least 2, even for a table of 2 colours; 256 colours give
    // 8.
    const uint8_t minCodeSize = static_cast<uint8_t>(std::max(2, tableBits + 1));
    const bool animated = bitmap->fNextFrame != nullptr;
    WriteScreen(*stream, *bitmap, tableBits);
    if (animated) WriteLoopBlock(*stream);
    const TBitmap* previous = nullptr;
    for (const TBitmap* frame = bitmap.get(); frame; frame = frame->fNextFrame.get()) {
        if (animated) WriteControlBlock(*stream);
        const TRect whole = {0, 0, frame->fWidth, frame->fHeight};
        WriteImage(*stream, *frame, previous ? ChangedRect(*frame, *previous) : whole, minCodeSize, fastLookup);
        previous = frame;
    }
    stream->WriteByte(0x3B);
    CloseWriteTarget(*stream);
}

}  // namespace tavok
