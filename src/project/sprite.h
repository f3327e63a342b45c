#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "project/sprite_units.h"

namespace tavok {

// A sprite: its image with origin offsets, hitbox and shift count. Offsets and hitbox are in
// global units (pixels x 16) relative to the sprite's origin; xh and yh are inclusive.
class TSprite {
public:
    // Pixel values 0..15 opaque, 16 transparent, 17..31 transparent over colour value - 16;
    // the width is always a multiple of 8.
    TBitmapPtr bm;
    int xoff = 0, yoff = 0;
    int xl = 0, yl = 0, xh = 0, yh = 0;
    int shifts = 0;
    // Non-zero keeps the sprite out of the sprite optimisation.
    int protected_ = 0;

    // Bytes the game needs for the sprite with its pre-shifted copies; 0 without a bitmap.
    int GetSize() const;
    // Crops the image to its content (aligned to the shift step unless full) and moves the
    // offsets so the image stays in place. Returns the bytes gained; <= 0 means unchanged.
    int Optimize(bool full);
    // Image and hitbox side by side (background 8, hitbox 12).
    TBitmapPtr GetDrovakBitmap() const;
    // Image, mask (0 opaque, 15 transparent) and hitbox side by side.
    TBitmapPtr GetTarquilBitmap() const;

    // Why the sprite table cannot hold the sprite ("its xh of 32880 lies outside the -32768 to
    // 32767 a sprite table entry holds", or its image is too large for an entry); "" when it can.
    std::string TableRefusal() const;
};

using TSpritePtr = std::shared_ptr<TSprite>;

struct TSpriteOptimizationResult {
    int gained = 0;    // bytes gained over all sprites
    int modified = 0;  // sprites that gained bytes
};

// Optimises every sprite that is not null and not protected, logging the run: a start line, one
// line per sprite that gained bytes, a finish line. beforeSprite (may be empty) is told the index
// of each sprite about to be optimised.
TSpriteOptimizationResult OptimizeSprites(const std::vector<TSpritePtr>& sprites, bool full,
                                          const std::function<void(int index)>& beforeSprite);

}  // namespace tavok
