// A bitmap-folder export says which sprites its sprite file holds rounded to whole pixels.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "core/palettes.h"
#include "project/grabbed_graphics.h"
#include "project/sprite.h"
#include "support/temp_dir.h"

namespace tavok {
namespace {

// Sprites of 8 x 8 pixels, each with the values (global units) given: xoff, yoff, xl, yl, xh, yh.
std::vector<TSpritePtr> Sprites(const std::vector<std::array<int, 6>>& values) {
    std::vector<TSpritePtr> sprites;
    for (const auto& v : values) {
        auto sprite = std::make_shared<TSprite>();
        sprite->bm = CreateBitmap(8, 8, DefaultEGAPalette(), 3);
        sprite->xoff = v[0], sprite->yoff = v[1], sprite->xl = v[2], sprite->yl = v[3], sprite->xh = v[4], sprite->yh = v[5];
        sprite->shifts = 1;
        sprites.push_back(sprite);
    }
    return sprites;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FolderRounding, TheExportNamesTheSpritesWrittenRoundedAndHowMany) {
    const std::array<int, 6> whole = {-128, 16, 0, 0, 160, 96};
    // (Sprite 0 is never rounded here: the sprite text test looks for its warning in log.txt.)
    const struct {
        const char* what;
        std::vector<std::array<int, 6>> values;
        std::string note;
        std::string line;  // a line the sprite file holds
    } cases[] = {
        {"all whole pixels", {whole, whole}, "", "1: [8, -1, 18, 5], [-8, 1], 1"},
        {"an offset of -99", {whole, {-99, 0, 0, 0, 0, 0}},
         "The hitbox or offset values of 1 sprite (1) are not multiples of 16: SMP_sprites.txt holds them rounded "
         "toward zero to whole pixels.",
         "1: [6, 0, 6, 0], [-6, 0], 1"},
        {"runs of sprites",
         {whole, {0, 0, 8, 0, 0, 0}, whole, {0, -99, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 17}, {0, 0, 0, 1, 0, 0}, whole,
          {15, 0, 0, 0, 0, 0}},
         "The hitbox or offset values of 5 sprites (1, 3-5, 7) are not multiples of 16: SMP_sprites.txt holds them "
         "rounded toward zero to whole pixels.",
         "1: [0, 0, 0, 0], [0, 0], 1"},
    };
    for (const auto& c : cases) {
        testing::TempDir folder;
        TGrabbedGraphics document;
        document.Sprites = Sprites(c.values);
        EXPECT_EQ(document.DrovakExport(folder.Path(), "SMP"), c.note) << c.what;
        EXPECT_NE(FileText(folder.File("SMP_sprites.txt")).find(c.line + "\r\n"), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace tavok
