/*
 * Holds the state the editor's pages share and builds the palette they show pictures in.
 */
#include "editor/editor_state.h"

#include <QEvent>
#include <algorithm>
#include <map>
#include <string>

#include "core/palettes.h"

namespace tavok {

namespace {

constexpr uint32_t kMaskColour = 0xFFCCFFCC;
constexpr size_t kEditorPaletteSize = 256;

}  // namespace

bool UnsavedChanges = false;
std::shared_ptr<std::vector<uint32_t>> EditorPalette = std::make_shared<std::vector<uint32_t>>(kEditorPaletteSize, 0);
const int EVENT_UPDATESELECTION = AllocateUserEvent("UpdateSelection");
QWidget* MainWindow = nullptr;

int AllocateUserEvent(const char* description) {
    // Local to the function, so it is ready when the initialiser of EVENT_UPDATESELECTION calls in
    // before main runs.
    static std::map<std::string, int> allocated;
    auto [entry, isNew] = allocated.try_emplace(description, 0);
    if (isNew) entry->second = QEvent::registerEventType();
    return entry->second;
}

std::shared_ptr<std::vector<uint32_t>> BuildEditorPalette(const std::vector<uint32_t>& documentPalette) {
    auto palette = std::make_shared<std::vector<uint32_t>>(kEditorPaletteSize, 0);
    std::copy_n(documentPalette.begin(), std::min(documentPalette.size(), kEditorPaletteSize), palette->begin());
    // Overwrites whatever a longer document palette put at 16 and above. The next line needs this
    // done first: it reads entry 16 + i as the mask colour to blend with, so entry 17 mixes colour
    // 1 with it.
    std::fill(palette->begin() + 16, palette->end(), kMaskColour);
    for (int i = 1; i < 16; ++i) (*palette)[16 + i] = 0xFF000000 | BlendColours((*palette)[i], (*palette)[16 + i]);
    return palette;
}

}  // namespace tavok
