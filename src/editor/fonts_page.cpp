/*
 * Moves fonts between the item list and sheet pictures. LoadFile turns a picture into a font and
 * returns an empty entry after reporting any failure; UpdateVisualization and HandleExport go the
 * other way, both through FontSheet, so the exported file is the sheet seen on the page.
 */
#include "editor/fonts_page.h"

#include "editor/image_panel.h"
#include "editor/prompts.h"
#include "imagefiles/bmp_file.h"
#include "project/conversions.h"
#include "project/font.h"

namespace tavok {

namespace {

// The sheet of a font in its first glyph's colours.
TBitmapPtr FontSheet(const TFont& font) {
    return font.ToBitmap(std::make_shared<TPalette>());
}

}  // namespace

TFontTab::TFontTab() {
    requestfiletitle = "Add Font...";
}

TEntry TFontTab::LoadFile(const std::string& path) {
    const std::string failure = "ERROR: Cannot load font from the following file:\n" + path;
    TBitmapPtr sheet = LoadPicture(path, failure + "\n\nUnsupported file format");
    if (!sheet) return {};
    TFontPtr font = BitmapToFont(sheet);
    if (!font) {
        ReportFailure("ERROR: Cannot load font from Bitmap\n\n"
                      "Font bitmap must consist of 16x16 symbols of the same size.\n"
                      "(Width and height of the bitmap must be divisable by 16!)");
        return {};
    }
    // A sheet can be cut properly and still give a font that does not fit its chunk, so this is
    // asked of the finished font, and a refused one is dropped before it reaches the list.
    const std::string refusal = font->ChunkRefusal();
    if (!refusal.empty()) {
        ReportFailure(failure + "\n\n" + SizeRefusal(*sheet, refusal));
        return {};
    }
    return font;
}

void TFontTab::HandleExport(const TEntry& entry) {
    TFontPtr font = EntryToExport<TFont>(entry, "a font");
    if (!font) return;
    // Made before the file dialog, so a font that cannot be drawn is reported without asking for a
    // name first.
    TBitmapPtr sheet = FontSheet(*font);
    if (!sheet) {
        Prompts::Current().Notify("ERROR: cannot convert font to bitmap!", true);
        return;
    }
    std::string path = Prompts::Current().SaveFile("Export Font as bitmap", "Bitmap files:bmp");
    if (!path.empty()) SaveBMP(sheet, path, 4, true, false);
}

void TFontTab::UpdateVisualization(int index) {
    TFontPtr font = EntryAs<TFont>(ItemEntry(index));
    // Without a font the image view is left as it is, not cleared.
    if (!font || !picpanel) return;
    if (TBitmapPtr sheet = FontSheet(*font)) picpanel->SetBitmap(sheet);
}

void TFontTab::SetFonts(const std::vector<std::shared_ptr<TFont>>& fonts) {
    FillItems("FONT", fonts);
}

std::vector<std::shared_ptr<TFont>> TFontTab::GetFonts() {
    return EntriesAs<TFont>("font");
}

}  // namespace tavok
