#pragma once
#include <memory>
#include <string>
#include <vector>

#include "editor/tab_page.h"

namespace tavok {

// The "Fonts" page: each item a font, shown and exported as one sheet of 16 x 16 glyph cells;
// Add and Replace cut such a sheet into a new font.
class TFontTab : public TMyTab {
    Q_OBJECT
public:
    TFontTab();

    TEntry LoadFile(const std::string& path) override;
    void HandleExport(const TEntry& entry) override;
    void UpdateVisualization(int index) override;

    // Items "FONT0000", "FONT0001", ... in array order, nothing selected.
    virtual void SetFonts(const std::vector<std::shared_ptr<TFont>>& fonts);
    // The items' fonts in list order; throws a Message for an item that holds no font.
    virtual std::vector<std::shared_ptr<TFont>> GetFonts();
};

}  // namespace tavok
