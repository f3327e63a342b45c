#include "project/sprite.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "archive/chunk_tables.h"
#include "core/log.h"

namespace tavok {

namespace {

constexpr uint8_t kTransparent = 16;
constexpr uint8_t kBackground = 8;
constexpr uint8_t kHitbox = 12;

struct TWindow {
    int left = 0, top = 0, width = 8, height = 1;
};

// Pixel step at which the game can place the sprite's pre-shifted copies.
int ShiftStep(int shifts) {
    return (shifts == 1 || shifts == 2 || shifts == 4) ? 8 / shifts : 8;
}

// The smallest window around every pixel that is not fully transparent, widened to whole
// bytes (and to the shift step unless full); 8 x 1 at the origin when there is none.
TWindow ContentWindow(const TBitmap& bm, int shifts, bool full) {
    int minX = bm.fWidth, maxX = -1, minY = bm.fHeight, maxY = -1;
    for (int y = 0; y < bm.fHeight; ++y) {
        for (int x = 0; x < bm.fWidth; ++x) {
            if (bm.At(x, y) == kTransparent) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    TWindow window;
    if (maxX < 0) return window;
    if (!full) {
        int step = ShiftStep(shifts);
        minX = minX / step * step;
        maxX = (maxX / step + 1) * step - 1;
    }
    window.left = minX;
    window.top = minY;
    window.width = (maxX - minX + 1 + 7) / 8 * 8;
    window.height = maxY - minY + 1;
    if (window.left + window.width > bm.fWidth) window.left = std::max(0, bm.fWidth - window.width);
    return window;
}

// Fills the sprite's hitbox, in pixels relative to the image, with the hitbox colour inside the
// part of target that starts at column shiftX.
void DrawHitbox(const TSprite& sprite, TBitmap& target, int shiftX) {
    int64_t x1 = std::max<int64_t>(0, EdgeFromImage(sprite.xl, sprite.xoff)) + shiftX;
    int64_t x2 = std::min<int64_t>(EdgeFromImage(sprite.xh, sprite.xoff) + shiftX, target.fWidth - 1);
    int64_t y1 = std::max<int64_t>(0, EdgeFromImage(sprite.yl, sprite.yoff));
    int64_t y2 = std::min<int64_t>(EdgeFromImage(sprite.yh, sprite.yoff), target.fHeight - 1);
    for (int64_t y = y1; y <= y2; ++y)
        for (int64_t x = x1; x <= x2; ++x) target.At(int(x), int(y)) = kHitbox;
}

// An offset moved by a number of pixels. An offset may span the whole int range; like the
// conversion from pixels, the move wraps around it instead of overflowing.
int MovedBy(int offset, int pixels) { return int(uint32_t(offset) + uint32_t(PixelsToGlobal(pixels))); }

// A bitmap parts times as wide as the image, background everywhere, the image in the first part.
TBitmapPtr SideBySide(const TBitmap& bm, int parts) {
    TBitmapPtr result = CreateBitmap(parts * bm.fWidth, bm.fHeight, bm.fColorTable, kBackground);
    result->Paste(&bm, 0, 0, bm.fWidth, bm.fHeight, 0, 0, 256);
    return result;
}

}  // namespace

int TSprite::GetSize() const {
    if (!bm) return 0;
    int height = bm->fHeight;
    int size = (bm->fWidth / 8) * height * 5;
    if (shifts == 2) size = 2 * size + 5 * height;
    else if (shifts == 4) size = 4 * size + 15 * height;
    return (size + 24 + 15) / 16 * 16;
}

int TSprite::Optimize(bool full) {
    if (!bm) return 0;
    TWindow window = ContentWindow(*bm, shifts, full);
    int gain = (bm->fWidth / 8) * bm->fHeight * 5 - window.height * (window.width / 8) * 5;
    if (gain <= 0) return gain;
    bm = bm->Crop(window.left, window.top, window.width, window.height);
    xoff = MovedBy(xoff, window.left);
    yoff = MovedBy(yoff, window.top);
    return gain;
}

TBitmapPtr TSprite::GetDrovakBitmap() const {
    if (!bm) return nullptr;
    TBitmapPtr result = SideBySide(*bm, 2);
    DrawHitbox(*this, *result, bm->fWidth);
    return result;
}

TBitmapPtr TSprite::GetTarquilBitmap() const {
    if (!bm) return nullptr;
    TBitmapPtr result = SideBySide(*bm, 3);
    int width = bm->fWidth;
    for (int y = 0; y < result->fHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t& pixel = result->At(x, y);
            bool masked = pixel >= 16;
            if (masked) pixel &= 15;
            result->At(width + x, y) = masked ? 15 : 0;
        }
    }
    DrawHitbox(*this, *result, 2 * width);
    return result;
}

std::string TSprite::TableRefusal() const {
    if (bm) {
        const std::string refusal = TableEntryRefusal(bm->fWidth, bm->fHeight);
        if (!refusal.empty()) return refusal;
    }
    const std::pair<const char*, int> values[] = {{"xl", xl}, {"yl", yl}, {"xh", xh},
                                                  {"yh", yh}, {"xoff", xoff}, {"yoff", yoff}};
    for (const auto& [name, value] : values) {
        if (std::string refusal = SpriteValueRefusal(name, value); !refusal.empty()) return refusal;
    }
    return "";
}

TSpriteOptimizationResult OptimizeSprites(const std::vector<TSpritePtr>& sprites, bool full,
                                          const std::function<void(int index)>& beforeSprite) {
    TSpriteOptimizationResult result;
    LogLine("Sprite optimization started. " + std::to_string(sprites.size()) + " sprites total");
    for (size_t i = 0; i < sprites.size(); ++i) {
        const TSpritePtr& sprite = sprites[i];
        if (!sprite || sprite->protected_ != 0) continue;
        if (beforeSprite) beforeSprite(static_cast<int>(i));
        int gain = sprite->Optimize(full);
        if (gain <= 0) continue;
        LogLine("  Sprite " + std::to_string(i) + " optimized. Gained " + std::to_string(gain) +
                " byte(s).");
        result.gained += gain;
        ++result.modified;
    }
    LogLine("Sprite optimization finished. " + std::to_string(result.gained) + " byte(s) gained, " +
            std::to_string(result.modified) + " sprite(s) modifed.");
    return result;
}

}  // namespace tavok
