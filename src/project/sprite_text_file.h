#pragma once
#include <string>
#include <vector>

#include "platform/stream.h"
#include "project/parser.h"
#include "project/sprite.h"

namespace tavok {

// The sprite definition file of a bitmap folder: per sprite its hitbox and image offset in
// pixels and its shift count, one line each:
//   index: [left, top, right, bottom], [xoff, yoff], shifts
// The hitbox is relative to the image's top-left pixel, the offset relative to the origin.

// The line of one sprite; global units are divided by 16, truncating toward zero.
std::string SpriteTextLine(int index, const TSprite& sprite);
// True when a write and read would change the sprite's values (one is not a multiple of 16).
bool SpriteTextLoses(const TSprite& sprite);
// Writes one line per sprite in index order (a null entry as a sprite of zeros), logging a
// warning for every sprite whose values are truncated. Gives the indices of those sprites.
std::vector<int> WriteSpriteText(TStream& stream, const std::vector<TSpritePtr>& sprites);
// Reads entries until the end into the sprites (all non-null), which must have exactly one
// each. Throws a Message for a syntax error, a sprite number out of range, a second entry for a
// sprite (naming its line) and a sprite without one (naming the file).
void ReadSpriteText(TParser& parser, const std::vector<TSpritePtr>& sprites);

}  // namespace tavok
