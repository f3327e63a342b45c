/*
 * Checks how BuildEditorPalette turns document palettes of different lengths into 256 entries, and
 * that AllocateUserEvent gives one number per name within Qt's user range.
 */
#include <QEvent>

#include <gtest/gtest.h>

#include "core/palettes.h"
#include "editor/editor_state.h"

namespace tavok {
namespace {

struct PaletteCase {
    const char* name;
    std::vector<uint32_t> document;
    std::vector<std::pair<int, uint32_t>> expected;  // entry, colour
};

std::vector<uint32_t> Filled(size_t count, uint32_t colour) { return std::vector<uint32_t>(count, colour); }

TEST(EditorPalette, BuildsMaskEntriesOfEveryDocumentPalette) {
    // Entries 17 to 31 mix entry n - 16 half and half with the mask colour CCFFCC, rounded down:
    // for 17, entry 1 gives (CC + 00) / 2 = 66, (FF + 00) / 2 = 7F and (CC + AA) / 2 = BB. Entry
    // 16 is the mask colour itself. A missing document entry counts as 0 yet mixes to an opaque
    // 667F66.
    const std::vector<PaletteCase> cases = {
        {"EGA colours",
         *DefaultEGAPalette(),
         {{0, 0xFF000000}, {1, 0xFF0000AA}, {15, 0xFFFFFFFF}, {16, 0xFFCCFFCC}, {17, 0xFF667FBB},
          {31, 0xFFE5FFE5}, {32, 0xFFCCFFCC}, {255, 0xFFCCFFCC}}},
        {"longer than 256, cut", Filled(300, 0xFF102030), {{15, 0xFF102030}, {16, 0xFFCCFFCC}, {17, 0xFF6E8F7E}}},
        {"four entries, filled with 0", {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA},
         {{3, 0xFF00AAAA}, {4, 0x00000000}, {15, 0x00000000}, {19, 0xFF66D4BB}, {20, 0xFF667F66}}},
        {"empty", {}, {{0, 0x00000000}, {16, 0xFFCCFFCC}, {31, 0xFF667F66}}},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto palette = BuildEditorPalette(c.document);
        ASSERT_EQ(palette->size(), 256u);
        for (auto [entry, colour] : c.expected) EXPECT_EQ((*palette)[entry], colour) << "entry " << entry;
    }
}

TEST(EditorState, UpdateSelectionIsOneUserEventType) {
    EXPECT_GE(EVENT_UPDATESELECTION, int(QEvent::User));
    EXPECT_LE(EVENT_UPDATESELECTION, int(QEvent::MaxUser));
    EXPECT_EQ(AllocateUserEvent("UpdateSelection"), EVENT_UPDATESELECTION);
    int other = AllocateUserEvent("SomethingElse");
    EXPECT_NE(other, EVENT_UPDATESELECTION);
    EXPECT_EQ(AllocateUserEvent("SomethingElse"), other);
}

}  // namespace
}  // namespace tavok
