#pragma once
// A picture of a PC colour text screen of 80 x 25 cells: the screen memory (a character byte and
// an attribute byte per cell, 25 rows kept as a ring that scrolls by moving LineOffset), the 16
// text colours, blinking and the code page 437 glyphs of the embedded sheet ":/ascii.png". The
// rendered lines and the whole screen are kept as two-frame images (frame 0 shows every
// character, frame 1 hides the blinking ones) until a change of their cells drops them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/graphics_area.h"
#include "platform/url.h"

namespace tavok {

// Registers the embedded files of the editor, the glyph sheet among them: run once at start-up,
// before the first screen is made.
void RegisterEditorResources();

class TDosScreen {
public:
    static constexpr int kColumns = 80;
    static constexpr int kLines = 25;
    static constexpr int kLineBytes = 2 * kColumns;
    static constexpr int kMemorySize = kLines * kLineBytes;
    static constexpr int kGlyphWidth = 8;
    static constexpr int kGlyphHeight = 16;
    static constexpr int kImageWidth = kColumns * kGlyphWidth;
    // Per glyph and pixel row, the ink pixels as bits (bit 7 the leftmost).
    using TGlyphRows = std::array<std::array<uint8_t, kGlyphHeight>, 256>;

    TDosScreen();

    std::array<uint32_t, 16> Palette;
    std::array<uint8_t, kMemorySize> RawMemory{};
    uint8_t LineOffset = 0;
    int CursorPos = 0;
    uint8_t TextColor = 7;
    uint8_t BackColor = 0;
    uint8_t HighBitBlinks = 1;
    uint8_t BlinkState = 0;
    int BlinkTime = 0;
    int BlinkSpeed = 250;
    int LastTime = 0;
    TImagePtr Glyphs;
    std::array<TImagePtr, kLines> LineImages;
    TImagePtr ScreenImage;
    int ImageFlags = kFilteredImage;
    int LastRefresh = 0;
    int Is40 = 0;

    void CreateLineImage(uint8_t line);
    void CreateScreenImage();
    void RemoveLineImage(uint8_t line);
    void RemoveAllLineImages();
    void RemoveScreenImage();
    void Draw();
    void GotoXY(int x, int y);
    void WriteLn(const std::string& text, uint8_t keepColors);
    void Write(const std::string& text, uint8_t keepColors);
    void WriteText(const std::string& text, int x, int y, uint8_t keepColors);
    void Window(int x, int y, int w, int h);
    void SwitchColors(int x, int y, int count);
    void ClearScreen();
    void LoadRawScreen(const TUrl& url);
    void PutChar(int x, int y, uint8_t character, uint8_t attr);
    uint8_t GetChar(int x, int y) const;
    void PutText(const std::string& text, int x, int y, uint8_t attr);
    void PutColor(int x, int y, uint8_t attr);
    int MousePosX() const;
    int MousePosY() const;
    bool MouseMoved(int& x, int& y) const;
    void Reset();

private:
    // Byte offset of the cell's character in RawMemory; the cell must be on the screen.
    int CellAddress(int x, int y) const;
    uint8_t WritingAttribute() const { return uint8_t(BackColor * 16 + (TextColor & 15)); }
    // One memory row into pixel rows from bits on; hideBlinking draws blinking cells blank.
    void RenderRow(int row, bool hideBlinking, uchar* bits, qsizetype pitch) const;
    // Both frames of a memory row into the two images from pixel row top on.
    void RenderLine(int row, QImage& shown, QImage& blinked, int top) const;
    void AdvanceBlinking();
    void FillRowWithBlanks(int from);

    // Read from Glyphs; all clear when there are none.
    std::shared_ptr<const TGlyphRows> fGlyphRows;
};

}  // namespace tavok
