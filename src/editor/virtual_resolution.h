#pragma once
// Drawing in a fixed virtual resolution on the current graphics area, stretched over the whole
// area or kept at a fixed aspect ratio with borders on the two sides left over. Positions are
// mapped here (virtual coordinate x ratio, relative to the picture's corner, which is the area's
// origin); sizes through the area's scale, kept at ratio x virtual scale. One set of state for
// the program, belonging to the area that drawing currently goes to; with no current area the
// drawing operations do nothing and the area counts as 0 x 0.
#include <QFont>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/graphics_area.h"

namespace tavok {

// Mapping and mouse.
void SetVirtualResolution(int width, int height);
void SetVirtualResolutionAspect(int width, int height, double aspect);
// After the area's size changed: the mapping again, with borders when it had them.
void ReapplyVirtualResolution(int width, int height);
double GetVirtualAspect();
bool HasBorders();
int VirtualMouseX();
int VirtualMouseY();
void SetVirtualScale(float x, float y);

// Borders and pixmaps. A null pixmap is a missing one.
void SetBorderImages(const QImage& left, const QImage& right, const QImage& top, const QImage& bottom, int flags);
void UpdateBorderScales();
void InstallBorderHook(bool topBottom);
void RemoveBorderHook();
void DrawSideBorders();
void DrawTopBottomBorders();
QImage GrabPixmapWithOffset(int x, int y, int width, int height);
void DrawPixmapWithOffset(const QImage& pixmap, int x, int y);
// The picture without its borders.
QImage GrabVirtualScreen();

// Viewports.
void SetVirtualViewport(int x, int y, int width, int height);
void ResetVirtualViewport();
void SetLeftBorderViewport();
void SetRightBorderViewport();
void SetTopBorderViewport();
void SetBottomBorderViewport();

// Drawing in virtual units.
void DrawImageVirtual(const TImage& image, float x, float y, int frame);
void DrawRectVirtual(float x, float y, float width, float height);
void DrawLineVirtual(float x1, float y1, float x2, float y2, int drawLast);
void DrawFrameVirtual(float x, float y, float width, float height, float thickness);
void TileImageVirtual(const TImage& image, float x, float y, int frame);
// Colours as 0xRRGGBB.
int GetDrawColorRGB();
int GetClsColorRGB();
void SetDrawColorRGB(int rgb);
void SetClsColorRGB(int rgb);

// Texts and frames. The outline kinds: 0 none, 1 the eight neighbours, 2 the four beside the
// text; halign 0 left, 1 right, 2 centre; valign 0 top, 1 bottom, 2 middle.
void SetTextFont(const QFont& font);
std::vector<std::string> WrapText(const std::string& text, float width);
void DrawTextOutlined(const std::string& text, float x, float y, uint8_t kind, int rgb);
void DrawTextBordered(const std::string& text, float x, float y, int rgb);
void DrawTextBlock(const std::string& text, float x, float y, float width, float height, uint8_t halign,
                   uint8_t valign, uint8_t kind, int rgb);
// Flips at most fps frames per second (0: no limit).
void FlipLimited(uint8_t fps);

}  // namespace tavok
