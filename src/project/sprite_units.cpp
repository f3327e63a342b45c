/*
 * Turns the signed 16-bit range check into text for a message, where an empty result means the
 * value fits.
 */
#include "project/sprite_units.h"

namespace tavok {

std::string SpriteValueRefusal(const std::string& name, int64_t value) {
    if (IsSpriteValue(value)) return "";
    return "its " + name + " of " + std::to_string(value) + " lies outside the " + std::to_string(kMinSpriteValue) +
           " to " + std::to_string(kMaxSpriteValue) + " a sprite table entry holds";
}

}  // namespace tavok
