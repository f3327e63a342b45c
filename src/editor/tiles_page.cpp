#include "editor/tiles_page.h"

#include <QIcon>
#include <QListWidget>
#include <algorithm>
#include <cctype>

#include "core/bit_set.h"
#include "editor/dialogs.h"
#include "editor/editor_state.h"
#include "editor/prompts.h"
#include "editor/qt_bridge.h"
#include "platform/file_system.h"
#include "platform/message.h"
#include "project/conversions.h"

namespace tavok {

namespace {

struct TTileSetKind {
    const char* name;
    int side;
    bool masked;
};

// In the order SetTiles and GetTiles take the sets.
constexpr TTileSetKind kTileSets[] = {
    {"TILE8", 8, false},
    {"TILE8M", 8, true},
    {"TILE16", 16, false},
    {"TILE16M", 16, true},
};
constexpr int kTileSetCount = int(std::size(kTileSets));

// The place of the set of that name in kTileSets, -1 for none.
int TileSetIndex(const std::string& name) {
    for (int i = 0; i < kTileSetCount; ++i)
        if (name == kTileSets[i].name) return i;
    return -1;
}

bool SidesAreMultiplesOf(const TBitmap& bitmap, int side) {
    return bitmap.fWidth % side == 0 && bitmap.fHeight % side == 0;
}

// A set's name as Replace compares it: upper case, surrounding blanks removed.
std::string NormalisedName(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    std::string name = first < last ? std::string(first, last) : std::string();
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The file's picture as a tile set: image|mask files become masked; null when nothing reads it
// (which is said).
TBitmapPtr LoadTileSet(const std::string& path) {
    TBitmapPtr bitmap = LoadPicture(path, CannotLoadText(path));
    return bitmap ? ImageMaskToMasked(bitmap) : nullptr;
}

// Why the archive cannot store the bitmap as the set: its tiles are counted in 16 bits.
std::string CountRefusal(const TBitmap& bitmap, const TTileSetKind& set, const std::string& path) {
    const std::string reason = TileSetRefusal(bitmap, set.side);
    if (reason.empty()) return "";
    return CannotImportText(path, SizeRefusal(bitmap, reason));
}

// The sets a bitmap may become: its kind of pixels, 16 x 16 only when its sides allow, and only
// sets whose tiles the archive can count. refusal tells why the last set left out for its count was.
std::vector<std::string> OfferedSets(const TBitmap& bitmap, const std::string& path, std::string& refusal) {
    const bool masked = IsMasked(bitmap);
    std::vector<std::string> offered;
    for (const TTileSetKind& set : kTileSets) {
        if (set.masked != masked || !SidesAreMultiplesOf(bitmap, set.side)) continue;
        const std::string why = CountRefusal(bitmap, set, path);
        if (why.empty()) offered.push_back(set.name);
        else refusal = why;
    }
    return offered;
}

// Why the bitmap of the file path cannot replace the set of that name, or "" when it can.
std::string ReplaceRefusal(const std::string& name, const TBitmap& bitmap, const std::string& path) {
    const int index = TileSetIndex(name);
    if (index < 0) return "ERROR: unsupported tileset type: " + name;
    const TTileSetKind& set = kTileSets[index];
    if (!SidesAreMultiplesOf(bitmap, set.side))
        return "ERROR: Bitmap width and height must be divisable by " + std::to_string(set.side) + "!";
    if (IsMasked(bitmap) != set.masked)
        return set.masked ? "ERROR: Cannot use an unmasked bitmap for a masked tileset!"
                          : "ERROR: Cannot use a masked bitmap for an unmasked tileset!";
    return CountRefusal(bitmap, set, path);
}

// Whether the user lets the set's tiles go for those of the file: asked only when it holds some.
bool MayReplaceSet(const std::string& name, const TBitmap& present, const TBitmap& bitmap, const std::string& path) {
    const int side = kTileSets[TileSetIndex(name)].side;
    const int64_t held = TileCount(present, side);
    if (held == 0) return true;
    return Prompts::Current().Proceed("WARNING: \"" + name + "\" already holds " + std::to_string(held) +
                                          " tiles.\n\nDo you want to replace them with the " +
                                          std::to_string(TileCount(bitmap, side)) +
                                          " tiles of the following file?\n" + path,
                                      true) == 1;
}

}  // namespace

TTilesTab::TTilesTab() {
    requestfiletitle = "Add Tileset...";
}

void TTilesTab::AcceptFile(const std::string& path) {
    TBitmapPtr bitmap = LoadTileSet(path);
    if (!bitmap) return;
    if (!SidesAreMultiplesOf(*bitmap, 8)) {
        ReportFailure("ERROR: Tileset bitmap width and height must be divisable by 8!");
        return;
    }
    std::string refusal;
    const std::vector<std::string> offered = OfferedSets(*bitmap, path, refusal);
    if (offered.empty()) {
        ReportFailure(refusal);
        return;
    }
    const std::string chosen = ShowSelectDialogText("Select Tile Set for \"" + StripDir(path) + "\":", offered);
    if (chosen.empty()) return;
    const int index = FindItem(chosen);
    const TBitmapPtr present = index < 0 ? nullptr : EntryAs<TBitmap>(ItemEntry(index));
    if (present && !MayReplaceSet(chosen, *present, *bitmap, path)) return;
    if (index < 0) {
        AddItem(chosen, bitmap);
    } else {
        SetItemEntry(index, bitmap);
        list->item(index)->setIcon(QIcon());
        list->item(index)->setToolTip(QString());
        if (index == SelectedIndex()) UpdateSelection(index);
    }
    UnsavedChanges = true;
}

TEntry TTilesTab::HandleReplace(const TEntry& old) {
    const std::string path = Prompts::Current().OpenFile(requestfiletitle, filter);
    if (path.empty()) return {};
    TBitmapPtr bitmap = LoadTileSet(path);
    if (!bitmap) return {};
    std::string name;
    for (int i = 0; i < ItemCount() && name.empty(); ++i)
        if (ItemEntry(i) == old) name = NormalisedName(FromQString(list->item(i)->text()));
    const std::string refusal = ReplaceRefusal(name, *bitmap, path);
    if (!refusal.empty()) {
        ReportFailure(refusal, true);
        return {};
    }
    return bitmap;
}

void TTilesTab::SetTiles(TBitmapPtr tile8, TBitmapPtr tile8m, TBitmapPtr tile16, TBitmapPtr tile16m) {
    ClearItems();
    UpdateSelection(-1);
    const TBitmapPtr sets[kTileSetCount] = {tile8, tile8m, tile16, tile16m};
    for (int i = 0; i < kTileSetCount; ++i)
        if (sets[i]) AddItem(kTileSets[i].name, sets[i]);
    fGivenTile16 = tile16;
    fGivenTile16M = tile16m;
}

void TTilesTab::GetTiles(TBitmapPtr& tile8, TBitmapPtr& tile8m, TBitmapPtr& tile16, TBitmapPtr& tile16m,
                         std::shared_ptr<TSet>& usedTile16, std::shared_ptr<TSet>& usedTile16m) {
    // Collected first, so an item of another name leaves every set as it was.
    TBitmapPtr sets[kTileSetCount];
    for (int i = 0; i < ItemCount(); ++i) {
        const std::string text = FromQString(list->item(i)->text());
        const int set = TileSetIndex(text);
        if (set < 0) throw Message("Unhandled Tiles entry \"" + text + "\"\n\n(how did THAT happen?)");
        if (!sets[set]) sets[set] = EntryAs<TBitmap>(ItemEntry(i));
    }
    tile8 = sets[0];
    tile8m = sets[1];
    tile16 = sets[2];
    tile16m = sets[3];
    if (tile16 != fGivenTile16.lock()) usedTile16.reset();
    if (tile16m != fGivenTile16M.lock()) usedTile16m.reset();
}

int TTilesTab::FindItem(const std::string& name) const {
    for (int i = 0; i < ItemCount(); ++i)
        if (FromQString(list->item(i)->text()) == name) return i;
    return -1;
}

}  // namespace tavok
