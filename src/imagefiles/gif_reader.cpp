/*
 * Reads a GIF file block by block and draws its images, in file order, onto a bitmap of the
 * logical screen. TGIFReader::Read checks the signature, lets ReadScreen make the bitmap, then
 * hands image blocks to ReadImage, which picks the canvas, enlarges it if needed and decodes the
 * pixels through TLZWStream. fIndex is the number of the last image accepted and decides when a
 * wanted frame is reached. Extension blocks are skipped, so delays and transparency have no
 * effect. CountFrames walks the same blocks without decoding pixels.
 */
#include <algorithm>
#include <cstdio>
#include <memory>

#include "imagefiles/gif_file.h"
#include "imagefiles/gif_lzw.h"
#include "imagefiles/image_io.h"

namespace tavok {

namespace {

constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
// The same bit marks a global table in the screen's flags and a local one in an image's flags.
constexpr uint8_t kTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;

// The low three bits give the size: 0 means 2 entries, 7 means 256.
int TableEntries(uint8_t flags) { return 2 << (flags & 7); }

bool ReadSignature(TStream& s) {
    constexpr int64_t kSignatureBytes = 6;
    // The length is checked first, so a file shorter than 6 bytes counts as no GIF instead of one
    // that ends early.
    if (BytesLeft(s, kSignatureBytes) < kSignatureBytes || s.ReadString(3) != "GIF") return false;
    const std::string version = s.ReadString(3);
    return version == "87a" || version == "89a";
}

TPalettePtr ReadColourTable(TStream& s, int entries) {
    auto table = std::make_shared<TPalette>(static_cast<size_t>(entries));
    uint8_t rgb[3];
    for (uint32_t& colour : *table) {
        s.ReadBytes(rgb, 3);
        colour = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return table;
}

// Skips data sub-blocks up to the empty one (or the end of the file).
void SkipSubBlocks(TStream& s) {
    while (!s.Eof()) {
        const uint8_t length = s.ReadByte();
        if (length == 0) return;
        s.SkipBytes(length);
    }
}

void ReportUnhandled(uint8_t b, int64_t position) {
    std::fprintf(stderr, "GIF ERROR: unhandled character %d at position %lld!\n", b, static_cast<long long>(position));
}

struct TImageDescriptor {
    int left = 0, top = 0, width = 0, height = 0;
    uint8_t flags = 0;
};

TImageDescriptor ReadImageDescriptor(TStream& s) {
    TImageDescriptor d;
    d.left = s.ReadShort();
    d.top = s.ReadShort();
    d.width = s.ReadShort();
    d.height = s.ReadShort();
    d.flags = s.ReadByte();
    return d;
}

// Rows of an interlaced image in the order they are stored.
std::vector<int> InterlacedRows(int height) {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(height));
    // With a height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
    constexpr int kStarts[4] = {0, 4, 2, 1}, kSteps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStarts[pass]; y < height; y += kSteps[pass]) rows.push_back(y);
    return rows;
}

// The bitmap made larger, its pixels where they were and the new ones 0.
void Enlarge(TBitmap& bitmap, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height), 0);
    // The new size must not be smaller than the old one in either direction, or the copied rows
    // would not fit the new buffer.
    for (int y = 0; y < bitmap.fHeight; ++y)
        std::copy_n(&bitmap.At(0, y), bitmap.fWidth, pixels.begin() + ptrdiff_t(y) * width);
    bitmap.fPixels = std::move(pixels);
    bitmap.fWidth = width;
    bitmap.fHeight = height;
}

class TGIFReader {
public:
    TGIFReader(TStream& stream, int frame, TImageDamage damage) : fStream(stream), fFrame(frame), fDamage(damage) {}

    // Null for a file that is not a GIF; a damaged file goes through ReportDamage, and gives
    // null or what was read.
    TBitmapPtr Read() {
        if (!ReadSignature(fStream)) return nullptr;
        if (!ReadScreen()) return Unreadable("the logical screen is larger than the file could hold");
        bool more = true;
        while (more && !fStream.Eof()) {
            const int64_t position = fStream.Pos();
            const uint8_t introducer = fStream.ReadByte();
            switch (introducer) {
                case kImageIntroducer:
                    if (!ReadImage()) return Unreadable("an image is larger than the file could hold");
                    // In the all-frames mode fFrame is -1, which fIndex can no longer equal once
                    // an image was read, so reading goes on to the trailer or the end.
                    more = fIndex != fFrame;
                    break;
                case kExtensionIntroducer: SkipExtension(); break;
                case kTrailer: more = false; break;
                case 0: break;
                default: ReportUnhandled(introducer, position); break;
            }
        }
        // A missing frame is not fatal with TImageDamage::Keep: the picture as drawn so far is
        // returned, which is the bare screen when the file has no image.
        if (fFrame >= 0 && fIndex != fFrame) {
            std::printf("GIF Warning: desired frame was %d but extracted frame is %d\n", fFrame, fIndex);
            ReportDamage(fDamage, "the file does not hold the frame");
        }
        return fBitmap;
    }

private:
    // A damaged file that gives no picture even when damage is kept.
    TBitmapPtr Unreadable(const std::string& what) {
        ReportDamage(fDamage, what);
        return nullptr;
    }

    bool ReadScreen() {
        const int width = fStream.ReadShort(), height = fStream.ReadShort();
        const uint8_t flags = fStream.ReadByte();
        fStream.SkipBytes(2);  // background colour, aspect ratio
        const int64_t pixels = int64_t(width) * height;
        // Both checks come before the pixels are allocated. A 100 x 100 screen has 10000 pixels,
        // so at least 2 bytes must follow: 4096 * (2 + 1) = 12288, while 1 byte allows only 8192.
        if (!FitsPixelLimit(width, height) || !FitsCompressedData(pixels, BytesLeft(fStream))) return false;
        fBitmap = std::make_shared<TBitmap>();
        fBitmap->Init(width, height);
        fBitmap->fColorTable = flags & kTableFlag ? ReadColourTable(fStream, TableEntries(flags))
                                                  : std::make_shared<TPalette>(TableEntries(flags));
        return true;
    }

    // The bitmap the next image is drawn into: in the all-frames mode a copy of the last one.
    // Null when the frames together would pass the pixel limit.
    TBitmap* NextCanvas() {
        // The first image is drawn into the screen's own bitmap, so that the chain starts at
        // fBitmap, which Read returns.
        if (!fCurrent) {
            fCurrent = fBitmap;
        } else if (fFrame == -1) {
            // Counted before Clone, so that a chain found too large is refused without allocating
            // another frame.
            fChainPixels += fCurrent->fPixels.size();
            if (fChainPixels > kMaxImagePixels) return nullptr;
            fCurrent->fNextFrame = fCurrent->Clone();
            fCurrent = fCurrent->fNextFrame;
        }
        return fCurrent.get();
    }

    bool ReadImage() {
        const TImageDescriptor d = ReadImageDescriptor(fStream);
        TPalettePtr local = d.flags & kTableFlag ? ReadColourTable(fStream, TableEntries(d.flags)) : nullptr;
        // Compared with the bytes left after the local table, before a canvas is cloned or
        // enlarged for the image.
        if (!FitsCompressedData(int64_t(d.width) * d.height, BytesLeft(fStream))) return false;
        TBitmap* canvas = NextCanvas();
        if (!canvas || !HoldsImage(*canvas, d)) return false;
        ++fIndex;
        if (!DecodeImage(*canvas, d)) ReportDamage(fDamage, "an image's code stream breaks off or goes wrong");
        // Only the wanted frame's local table is taken; those of earlier images are dropped, and
        // in the all-frames mode every local table is.
        if (fIndex == fFrame && local) canvas->fColorTable = local;
        return true;
    }

    // An image reaching beyond the logical screen, as some files have, makes the picture larger,
    // so that it is read whole. False when the picture would then pass the limits.
    bool HoldsImage(TBitmap& canvas, const TImageDescriptor& d) {
        // An empty image draws nothing, so its position must not enlarge the picture.
        if (d.width == 0 || d.height == 0) return true;
        const int width = std::max(canvas.fWidth, d.left + d.width), height = std::max(canvas.fHeight, d.top + d.height);
        if (width == canvas.fWidth && height == canvas.fHeight) return true;
        // On a 100 x 100 canvas an image at left 90 and 20 wide gives a width of 110 and 1000
        // added pixels.
        const int64_t added = int64_t(width) * height - int64_t(canvas.fPixels.size());
        if (!FitsPixelLimit(width, height) || !FitsCompressedData(int64_t(width) * height, BytesLeft(fStream)) ||
            fChainPixels + added > kMaxImagePixels)
            return false;
        fChainPixels += added;
        Enlarge(canvas, width, height);
        return true;
    }

    // False when the code stream ended or broke before the image's last pixel.
    bool DecodeImage(TBitmap& canvas, const TImageDescriptor& d) {
        auto lzw = std::make_unique<TLZWStream>();
        lzw->Init(fStream);
        const std::vector<int> rows = d.flags & kInterlaceFlag ? InterlacedRows(d.height) : std::vector<int>();
        for (int i = 0; i < d.height && d.width > 0; ++i) {
            uint8_t* row = &canvas.At(d.left, d.top + (rows.empty() ? i : rows[static_cast<size_t>(i)]));
            if (lzw->IsDone()) {  // the rest of the image is 0
                std::fill_n(row, d.width, 0);
                continue;
            }
            for (int x = 0; x < d.width; ++x) row[x] = lzw->GetByte();
        }
        // GetByte reads the end code only when asked for a pixel past the last one, so a complete
        // image leaves the stream not done.
        const bool whole = !lzw->IsDone();
        // Sub-blocks left over are read even after a broken code stream, so that the block loop
        // goes on behind the image.
        lzw->Flush();
        return whole;
    }

    void SkipExtension() {
        const uint8_t label = fStream.ReadByte();
        std::printf("GIF Warning: skipping extension block (Code: %d, Frame: %d)\n", label, fIndex);
        SkipSubBlocks(fStream);
    }

    TStream& fStream;
    const int fFrame;
    const TImageDamage fDamage;
    int fIndex = -1;
    TBitmapPtr fBitmap;
    TBitmapPtr fCurrent;
    int64_t fChainPixels = 0;
};

// Returns 0 for a file that is not a GIF. Image sizes are not checked, so the count may include
// images that LoadGIF refuses.
int CountFrames(TStream& s) {
    if (!ReadSignature(s)) return 0;
    s.SkipBytes(4);
    const uint8_t flags = s.ReadByte();
    s.SkipBytes(2);
    if (flags & kTableFlag) s.SkipBytes(3 * TableEntries(flags));
    int count = 0;
    while (!s.Eof()) {
        const int64_t position = s.Pos();
        const uint8_t introducer = s.ReadByte();
        if (introducer == kImageIntroducer) {
            ++count;
            s.SkipBytes(8);
            const uint8_t imageFlags = s.ReadByte();
            if (imageFlags & kTableFlag) s.SkipBytes(3 * TableEntries(imageFlags));
            s.SkipBytes(1);  // minimum code size
            SkipSubBlocks(s);
        } else if (introducer == kExtensionIntroducer) {
            s.SkipBytes(1);
            SkipSubBlocks(s);
        } else if (introducer == kTrailer) {
            break;
        } else if (introducer != 0) {
            ReportUnhandled(introducer, position);
        }
    }
    return count;
}

}  // namespace

TBitmapPtr LoadGIF(const TUrl& url, int frame, TImageDamage damage) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return nullptr;
    TBitmapPtr bitmap = ReadRecognisedFile(damage, [&] { return TGIFReader(*stream, frame, damage).Read(); });
    stream->Close();
    return bitmap;
}

bool IsGIF(const TUrl& url) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return false;
    bool result = false;
    try {
        // A source that fails while being read is answered as no GIF instead of passing the stream
        // exception on.
        result = ReadSignature(*stream);
    } catch (const TStreamException&) {
        result = false;
    }
    stream->Close();
    return result;
}

int CountGIFFrames(const TUrl& url) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return 0;
    const int count = CountFrames(*stream);
    stream->Close();
    return count;
}

// Only the first image is loaded; a stream that is not a GIF gives null, while a damaged GIF
// throws.
TBitmapPtr TGifLoader::LoadBitmap(TStream& stream) { return LoadGIF(TUrl(stream), 0, TImageDamage::Refuse); }

}  // namespace tavok
