#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/url.h"

namespace tavok {

struct TImageSize {
    int64_t width = 0, height = 0;
};

// The size the header of a BMP, PNG or GIF file declares (a GIF's logical screen), read without
// decoding anything else; empty for a file of no such header. What tells why a reader refused a
// picture too large for it.
std::optional<TImageSize> ReadDeclaredImageSize(const TUrl& url);

// "" when a picture of that size is within the pixel limit of the readers; otherwise the
// sentence that says the picture of that name is not, with its size and the limit.
std::string PixelLimitText(const std::string& name, const TImageSize& size);

}  // namespace tavok
