#pragma once
#include <cstdint>
#include <string>

namespace tavok {

// A sprite keeps its hitbox and offsets in global units, 16 to a pixel; the sprite table holds
// them, and the shift count, as signed 16-bit values.
constexpr int kGlobalPerPixel = 16;
constexpr int kMinSpriteValue = INT16_MIN, kMaxSpriteValue = INT16_MAX;

// Global units to whole pixels, toward zero (-20 gives -1), in the type of the value given.
template <class Integer>
constexpr Integer GlobalToPixels(Integer global) {
    return global / kGlobalPerPixel;
}

// A hitbox edge in whole pixels from the image's top-left, toward zero: the edge and the image's
// offset both count from the origin. 64 bits, since the difference of two int values does not
// always fit in one.
constexpr int64_t EdgeFromImage(int edge, int offset) { return GlobalToPixels(int64_t(edge) - offset); }

// Pixels to global units. A pixel value beyond the sprite's range (only one a sprite came with
// from elsewhere can be) wraps around the int range instead of overflowing.
constexpr int PixelsToGlobal(int64_t pixels) { return int(uint32_t(pixels * kGlobalPerPixel)); }

// True when the value is a whole number of pixels, so that pixels give it back unchanged.
constexpr bool IsWholePixels(int global) { return global % kGlobalPerPixel == 0; }

// The whole pixels a sprite value can hold: -2048 to 2047.
constexpr int kMinSpritePixels = GlobalToPixels(kMinSpriteValue);
constexpr int kMaxSpritePixels = GlobalToPixels(kMaxSpriteValue);

constexpr bool IsSpriteValue(int64_t value) { return value >= kMinSpriteValue && value <= kMaxSpriteValue; }

// Why the sprite table cannot hold the value named ("its xh of 32880 lies outside the -32768 to
// 32767 a sprite table entry holds"); "" when it can.
std::string SpriteValueRefusal(const std::string& name, int64_t value);

}  // namespace tavok
