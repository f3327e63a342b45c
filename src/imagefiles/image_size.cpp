/*
 * Recognises a picture format by the first 8 bytes of the source, rewinds to just behind the
 * format's own signature and lets one of three small parsers read the width and height. An unknown
 * signature, a source that does not open and a failed read end alike, as an empty result. The
 * second function turns such a size into the message for the user.
 */
#include "imagefiles/image_size.h"

#include "imagefiles/bmp_header.h"
#include "imagefiles/image_io.h"

namespace tavok {

namespace {

const char kPNGSignature[] = "\x89PNG\r\n\x1A\n";

std::optional<TImageSize> BMPSize(TStream& stream) {
    TBMPHeader h;
    ReadBMPFileHeader(stream, h);
    if (!IsKnownBMPHeaderSize(h.headerSize)) return std::nullopt;
    // The position is now behind the 14 bytes of file header and the 4 bytes of header size, so
    // going back 18 gives the offset where "BM" stood.
    ReadBMPInfoHeader(stream, stream.Pos() - 18, h);
    return TImageSize{h.width, h.height};
}

std::optional<TImageSize> PNGSize(TStream& stream) {
    stream.SkipBytes(4);  // the IHDR chunk's length
    if (stream.ReadString(4) != "IHDR") return std::nullopt;
    // Going through uint32_t keeps a side of 2^31 or more positive instead of letting it turn
    // negative.
    const int64_t width = static_cast<uint32_t>(stream.ReadIntBE());
    const int64_t height = static_cast<uint32_t>(stream.ReadIntBE());
    return TImageSize{width, height};
}

std::optional<TImageSize> GIFSize(TStream& stream) {
    const int64_t width = stream.ReadShort();
    const int64_t height = stream.ReadShort();
    return TImageSize{width, height};
}

}  // namespace

std::optional<TImageSize> ReadDeclaredImageSize(const TUrl& url) {
    TStreamPtr stream = OpenImageSource(url);
    if (!stream) return std::nullopt;
    std::optional<TImageSize> size;
    try {
        const int64_t start = stream->Pos();
        const std::string head = stream->ReadString(8);  // no header of these is shorter
        if (head.compare(0, 2, "BM") == 0) {
            stream->Seek(start + 2);
            size = BMPSize(*stream);
        } else if (head.compare(0, 6, "GIF87a") == 0 || head.compare(0, 6, "GIF89a") == 0) {
            stream->Seek(start + 6);
            size = GIFSize(*stream);
        } else if (head == std::string(kPNGSignature, 8)) {
            // No seek here: the 8 bytes read are exactly the signature, so the stream already
            // stands at the IHDR length.
            size = PNGSize(*stream);
        }
    } catch (const TStreamException&) {
        size.reset();
    }
    stream->Close();
    return size;
}

std::string PixelLimitText(const std::string& name, const TImageSize& size) {
    // A negative side is damage, not size: the reader's own refusal says so.
    if (size.width < 0 || size.height < 0 || FitsPixelLimit(size.width, size.height)) return "";
    return name + " is " + std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels, more than the " +
           std::to_string(kMaxImagePixels) + " pixels (16384 x 16384) a picture may have.";
}

}  // namespace tavok
