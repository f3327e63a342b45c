/*
 * Maps virtual coordinates to the current graphics area and draws images, shapes and text through
 * that mapping. SetVirtualResolution and SetVirtualResolutionAspect fill gState with ratios and
 * offsets, which the mouse, viewport, grab and drawing functions then read, so the mapping must be
 * set before these and again when the area changes size. With a fixed aspect, a flip hook paints
 * the strips beside the picture, then puts scale and viewport back. Text wrapping relies on
 * character widths that SetTextFont measures into the same state.
 */
#include "editor/virtual_resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace tavok {

namespace {

// The ratios of 1 leave positions unchanged until a resolution is set. The offsets are the
// picture's corner in area pixels; at most one is nonzero, since borders lie either at the sides
// or above and below.
struct VirtualState {
    int width = 0, height = 0;
    double scaleX = 1, scaleY = 1;
    double ratioX = 1, ratioY = 1;
    double fixedAspect = 0;
    int xOffset = 0, yOffset = 0;
    int borderHook = 0;  // flip-hook id; 0 when none is installed
    TImagePtr leftBorder, rightBorder, topBorder, bottomBorder;
    double leftScale = 0, rightScale = 0, topScale = 0, bottomScale = 0;
    bool pixmapsWithOffset = false;  // grabs go through GrabPixmapWithOffset
    std::array<uint8_t, 256> charWidths{};
    uint8_t charHeight = 0;
    // The font that charWidths and charHeight belong to; empty until SetTextFont first runs.
    std::optional<QFont> measuredFont;
    int lastFlipTime = 0;
    bool flipped = false;
};

VirtualState gState;

int AreaWidth() { return CurrentGraphicsArea() ? CurrentGraphicsArea()->Width() : 0; }
int AreaHeight() { return CurrentGraphicsArea() ? CurrentGraphicsArea()->Height() : 0; }

// Truncation toward zero that saturates at the ends of int, and gives 0 for what is not a number.
int Truncate(double v) {
    if (std::isnan(v)) return 0;
    // Converting a double outside the range of int is undefined in C++, so both ends are caught
    // before the cast.
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(v);
}

int Round(double v) { return Truncate(v + 0.5); }

int ClampToInt(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void SetAreaScale(double x, double y) {
    if (TGraphicsArea* area = CurrentGraphicsArea()) area->SetScale(x, y);
}

void SetAreaViewport(int64_t x, int64_t y, int64_t width, int64_t height) {
    if (TGraphicsArea* area = CurrentGraphicsArea())
        area->SetViewport(ClampToInt(x), ClampToInt(y), ClampToInt(width), ClampToInt(height));
}

QImage PlatformGrab(int x, int y, int width, int height) {
    return CurrentGraphicsArea() ? CurrentGraphicsArea()->GrabPixmap(x, y, width, height) : QImage();
}

// One border of a pair: the image drawn with its scale at the position, or the viewport cleared.
void DrawBorder(const TImagePtr& image, double scale, double x, double y) {
    TGraphicsArea* area = CurrentGraphicsArea();
    if (!area) return;
    if (image) {
        area->SetScale(scale, scale);
        area->DrawImage(*image, x, y, 0);
    } else {
        area->Cls();
    }
}

// Drawing a border changes the area's scale and viewport; both are derived again from gState, so
// that the next frame's drawing finds the picture's mapping.
void EndBorders() {
    SetAreaScale(gState.scaleX * gState.ratioX, gState.scaleY * gState.ratioY);
    ResetVirtualViewport();
}

// Both images of a pair from the given ones, a missing one mirrored from its partner; the first
// gets its handle at the edge that touches the picture.
void SetBorderPair(QImage first, QImage second, bool horizontal, int flags, TImagePtr& firstImage,
                   TImagePtr& secondImage) {
    // With neither image given, the pair set earlier stays in place.
    if (first.isNull() && second.isNull()) return;
    // A left/right pair is mirrored horizontally, a top/bottom pair vertically, so the edge that
    // touches the picture is the same in both images.
    if (first.isNull()) first = second.mirrored(horizontal, !horizontal);
    if (second.isNull()) second = first.mirrored(horizontal, !horizontal);
    firstImage = TImage::FromPixmap(first, flags);
    secondImage = TImage::FromPixmap(second, flags);
    firstImage->SetHandle(horizontal ? first.width() : 0, horizontal ? 0 : first.height());
}

// Draws the text at the offsets (in units of the ratio) in colour rgb, then restores the colour.
void DrawOutline(TGraphicsArea& area, const std::string& text, double x, double y, int rgb,
                 const std::vector<std::pair<int, int>>& offsets) {
    QRgb color = area.Color();
    SetDrawColorRGB(rgb);
    // Scaling the offsets by the ratio makes the outline one virtual pixel thick, for example 2
    // area pixels at a ratio of 2.
    for (auto [i, j] : offsets) area.DrawText(text, x + i * gState.ratioX, y + j * gState.ratioY);
    area.SetColor(color);
}

}  // namespace

void SetVirtualResolution(int width, int height) {
    gState.width = width;
    gState.height = height;
    gState.ratioX = double(AreaWidth()) / width;
    gState.ratioY = double(AreaHeight()) / height;
    // The offsets must be zero before ResetVirtualViewport below, which adds them to the
    // viewport's corner.
    gState.xOffset = gState.yOffset = 0;
    if (TGraphicsArea* area = CurrentGraphicsArea()) {
        area->SetScale(gState.ratioX, gState.ratioY);
        area->SetOrigin(0, 0);
    }
    gState.pixmapsWithOffset = false;
    ResetVirtualViewport();
    RemoveBorderHook();
}

// Fits a picture of the given aspect into the area, centred. An area of 1920 x 1080 with 320 x 240
// at 4:3 gets a picture 1440 wide, ratios of 4.5 and an xOffset of 240. A wider aspect than the
// area's leaves strips above and below: 800 x 600 with 320 x 200 at 1.6 gets a picture 500 high,
// ratios of 2.5 and a yOffset of 50.
void SetVirtualResolutionAspect(int width, int height, double aspect) {
    double areaWidth = AreaWidth(), areaHeight = AreaHeight();
    double screenAspect = areaWidth / areaHeight;
    gState.fixedAspect = aspect;
    gState.xOffset = gState.yOffset = 0;
    if (aspect == screenAspect) {
        // This also removes a border hook left from an earlier aspect; the common steps after the
        // branches then set the same values once more.
        SetVirtualResolution(width, height);
    } else if (aspect > screenAspect) {
        float pictureHeight = float(areaWidth / aspect);
        gState.ratioX = areaWidth / width;
        gState.ratioY = pictureHeight / height;
        gState.yOffset = Truncate((areaHeight - pictureHeight) / 2);
        gState.pixmapsWithOffset = true;
        InstallBorderHook(true);
    } else {
        float pictureWidth = float(areaHeight * aspect);
        gState.ratioX = pictureWidth / width;
        gState.ratioY = areaHeight / height;
        gState.xOffset = Truncate((areaWidth - pictureWidth) / 2);
        gState.pixmapsWithOffset = true;
        InstallBorderHook(false);
    }
    gState.width = width;
    gState.height = height;
    if (TGraphicsArea* area = CurrentGraphicsArea()) {
        area->SetOrigin(gState.xOffset, gState.yOffset);
        area->SetScale(gState.ratioX, gState.ratioY);
    }
    ResetVirtualViewport();
    UpdateBorderScales();
}

void ReapplyVirtualResolution(int width, int height) {
    if (HasBorders())
        SetVirtualResolutionAspect(width, height, gState.fixedAspect);
    else
        SetVirtualResolution(width, height);
}

double GetVirtualAspect() { return gState.fixedAspect; }

// Offsets are whole pixels, so strips narrower than one pixel count as no borders.
bool HasBorders() { return gState.xOffset != 0 || gState.yOffset != 0; }

int VirtualMouseX() {
    int mouse = CurrentGraphicsArea() ? CurrentGraphicsArea()->MouseX() : 0;
    // Undoes the mapping: with an offset of 240 and a ratio of 4.5, mouse 690 gives 100. Nothing
    // is clamped, so over the left border the result is negative, -53 for mouse 0.
    return Truncate((mouse - gState.xOffset) / gState.ratioX);
}

int VirtualMouseY() {
    int mouse = CurrentGraphicsArea() ? CurrentGraphicsArea()->MouseY() : 0;
    return Truncate((mouse - gState.yOffset) / gState.ratioY);
}

void SetVirtualScale(float x, float y) {
    gState.scaleX = x;
    gState.scaleY = y;
    SetAreaScale(x * gState.ratioX, y * gState.ratioY);
}

void SetBorderImages(const QImage& left, const QImage& right, const QImage& top, const QImage& bottom, int flags) {
    SetBorderPair(left, right, true, flags, gState.leftBorder, gState.rightBorder);
    SetBorderPair(top, bottom, false, flags, gState.topBorder, gState.bottomBorder);
    UpdateBorderScales();
}

void UpdateBorderScales() {
    double areaWidth = AreaWidth(), areaHeight = AreaHeight();
    // In an area without extent the scales would become 0, so the earlier ones are kept.
    if (areaWidth * areaHeight == 0) return;
    // Side images are fitted to the full area height, top and bottom images to its full width: an
    // image 300 high in an area 600 high gets scale 2.
    if (gState.leftBorder) gState.leftScale = areaHeight / gState.leftBorder->Height();
    if (gState.rightBorder) gState.rightScale = areaHeight / gState.rightBorder->Height();
    if (gState.topBorder) gState.topScale = areaWidth / gState.topBorder->Width();
    if (gState.bottomBorder) gState.bottomScale = areaWidth / gState.bottomBorder->Width();
}

void InstallBorderHook(bool topBottom) {
    // Removing the old hook first keeps at most one installed when the mapping is set repeatedly
    // or the borders change sides.
    RemoveBorderHook();
    gState.borderHook = AddFlipHook(0, topBottom ? DrawTopBottomBorders : DrawSideBorders);
}

void RemoveBorderHook() {
    if (gState.borderHook) RemoveFlipHook(gState.borderHook);
    // The zero id makes a second removal do nothing.
    gState.borderHook = 0;
}

void DrawSideBorders() {
    // The viewport goes first, because a missing image makes DrawBorder clear whatever the
    // viewport covers, which must not include the picture.
    SetLeftBorderViewport();
    DrawBorder(gState.leftBorder, gState.leftScale, 0, 0);
    SetRightBorderViewport();
    // Positions count from the area's origin, which is the picture's corner, so this is the
    // picture's right edge.
    DrawBorder(gState.rightBorder, gState.rightScale, gState.width * gState.ratioX, 0);
    EndBorders();
}

void DrawTopBottomBorders() {
    SetTopBorderViewport();
    DrawBorder(gState.topBorder, gState.topScale, 0, 0);
    SetBottomBorderViewport();
    DrawBorder(gState.bottomBorder, gState.bottomScale, 0, gState.height * gState.ratioY);
    EndBorders();
}

QImage GrabPixmapWithOffset(int x, int y, int width, int height) {
    // The sum is formed in 64 bits, so a coordinate near the end of int is clamped and doesn't
    // overflow.
    return PlatformGrab(ClampToInt(int64_t(x) + gState.xOffset), ClampToInt(int64_t(y) + gState.yOffset), width, height);
}

void DrawPixmapWithOffset(const QImage& pixmap, int x, int y) {
    if (TGraphicsArea* area = CurrentGraphicsArea())
        area->DrawPixmap(pixmap, ClampToInt(int64_t(x) + gState.xOffset), ClampToInt(int64_t(y) + gState.yOffset));
}

QImage GrabVirtualScreen() {
    int width = Truncate(gState.width * gState.ratioX), height = Truncate(gState.height * gState.ratioY);
    return gState.pixmapsWithOffset ? GrabPixmapWithOffset(0, 0, width, height) : PlatformGrab(0, 0, width, height);
}

void SetVirtualViewport(int x, int y, int width, int height) {
    // Both edges are rounded and the size is their difference, so adjoining viewports share an
    // edge without gap or overlap. At a ratio of 1.5, x 1 with width 1 covers pixels 2 to 3, and x
    // 2 with width 1 covers 3 to 5.
    int64_t x0 = Round(x * gState.ratioX), y0 = Round(y * gState.ratioY);
    int64_t x1 = Round((int64_t(x) + width) * gState.ratioX), y1 = Round((int64_t(y) + height) * gState.ratioY);
    SetAreaViewport(gState.xOffset + x0, gState.yOffset + y0, x1 - x0, y1 - y0);
}

void ResetVirtualViewport() { SetVirtualViewport(0, 0, gState.width, gState.height); }

void SetLeftBorderViewport() { SetAreaViewport(0, 0, gState.xOffset, AreaHeight()); }

void SetRightBorderViewport() {
    // Takes all that remains right of the picture, including the pixel that truncating xOffset can
    // leave: an area 1921 wide with a picture of 1440 has 240 on the left and 241 here.
    int64_t x = Round(gState.xOffset + gState.width * gState.ratioX);
    SetAreaViewport(x, 0, AreaWidth() - x, AreaHeight());
}

void SetTopBorderViewport() { SetAreaViewport(0, 0, AreaWidth(), gState.yOffset); }

void SetBottomBorderViewport() {
    int64_t y = Round(gState.yOffset + gState.height * gState.ratioY);
    SetAreaViewport(0, y, AreaWidth(), AreaHeight() - y);
}

void DrawImageVirtual(const TImage& image, float x, float y, int frame) {
    if (TGraphicsArea* area = CurrentGraphicsArea()) area->DrawImage(image, x * gState.ratioX, y * gState.ratioY, frame);
}

void DrawRectVirtual(float x, float y, float width, float height) {
    // Only the position is multiplied here; the area's own scale already stretches width and
    // height.
    if (TGraphicsArea* area = CurrentGraphicsArea()) area->DrawRect(x * gState.ratioX, y * gState.ratioY, width, height);
}

void DrawLineVirtual(float x1, float y1, float x2, float y2, int drawLast) {
    TGraphicsArea* area = CurrentGraphicsArea();
    if (!area) return;
    // The end points are already in area pixels, so the line is drawn at scale 1.
    area->SetScale(1, 1);
    area->DrawLine(x1 * gState.ratioX, y1 * gState.ratioY, x2 * gState.ratioX, y2 * gState.ratioY, drawLast != 0);
    area->SetScale(gState.ratioX, gState.ratioY);
}

void DrawFrameVirtual(float x, float y, float width, float height, float thickness) {
    DrawRectVirtual(x, y, width, thickness);
    DrawRectVirtual(x, y, thickness, height);
    // Sizes grow with the virtual scale but positions don't, so the distance to the far edge is
    // scaled here. With y 10, height 50, thickness 2 and scaleY 2, the bottom bar starts at 106
    // and ends at 110, where the frame ends.
    DrawRectVirtual(x, float(y + (height - thickness) * gState.scaleY), width, thickness);
    DrawRectVirtual(float(x + (width - thickness) * gState.scaleX), y, thickness, height);
}

// Steps below one pixel would never end a row; such an image is not tiled.
void TileImageVirtual(const TImage& image, float x, float y, int frame) {
    int stepX = Truncate(image.Width() * gState.scaleX), stepY = Truncate(image.Height() * gState.scaleY);
    if (stepX < 1 || stepY < 1) return;
    // Into (-step, 0] by whole steps.
    auto intoFirstStep = [](double v, int step) {
        // Starting at or before the picture's edge leaves no gap there: with a step of 32, 10
        // becomes -22 and -40 becomes -8.
        v = std::fmod(v, step);
        return v > 0 ? v - step : v;
    };
    for (double row = intoFirstStep(y, stepY); row < gState.height; row += stepY)
        for (double column = intoFirstStep(x, stepX); column < gState.width; column += stepX)
            DrawImageVirtual(image, float(column), float(row), frame);
}

int GetDrawColorRGB() { return CurrentGraphicsArea() ? int(CurrentGraphicsArea()->Color() & 0xFFFFFFu) : 0; }

int GetClsColorRGB() { return CurrentGraphicsArea() ? int(CurrentGraphicsArea()->ClsColor() & 0xFFFFFFu) : 0; }

void SetDrawColorRGB(int rgb) {
    // qRgb sets full opacity, so only the low 24 bits of rgb matter.
    if (TGraphicsArea* area = CurrentGraphicsArea()) area->SetColor(qRgb((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
}

void SetClsColorRGB(int rgb) {
    if (TGraphicsArea* area = CurrentGraphicsArea())
        area->SetClsColor(qRgb((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
}

void SetTextFont(const QFont& font) {
    if (TGraphicsArea* area = CurrentGraphicsArea()) area->SetImageFont(font);
    gState.measuredFont = font;
    // Measuring each byte value once lets WrapText add up widths without measuring text again.
    for (int code = 0; code < 256; ++code)
        gState.charWidths[size_t(code)] = uint8_t(TextWidth(font, std::string(1, char(code))));
    gState.charHeight = uint8_t(TextHeight(font));
}

// Breaks at the last blank before the width is exceeded, and drops that blank. With characters 10
// wide and a width of 50, "aa bb cc" gives "aa bb" and "cc". A word without a blank before it is
// not split, and empty text gives no lines.
std::vector<std::string> WrapText(const std::string& text, float width) {
    QFont current = CurrentGraphicsArea() ? CurrentGraphicsArea()->ImageFont() : gState.measuredFont.value_or(QFont());
    // Measures again when the area's font was changed elsewhere, and on first use; afterwards
    // measuredFont holds a value, which DrawTextBlock relies on.
    if (gState.measuredFont != current) SetTextFont(current);
    std::vector<std::string> lines;
    size_t start = 0;
    std::optional<size_t> breakAt;
    double run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') breakAt = i;
        int charWidth = gState.charWidths[uint8_t(c)];
        // A newline has just set breakAt to itself, so breakAt holds a position on either way into
        // this branch.
        if ((run + charWidth > width && breakAt) || c == '\n') {
            lines.push_back(text.substr(start, *breakAt - start));
            start = *breakAt + 1;
            breakAt.reset();
            run = 0;
        } else {
            run += charWidth;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void DrawTextOutlined(const std::string& text, float x, float y, uint8_t kind, int rgb) {
    TGraphicsArea* area = CurrentGraphicsArea();
    if (!area) return;
    double left = x * gState.ratioX, top = y * gState.ratioY;
    if (kind == 1)
        DrawOutline(*area, text, left, top, rgb, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}});
    else if (kind == 2)
        DrawOutline(*area, text, left, top, rgb, {{-1, 0}, {0, -1}, {0, 1}, {1, 0}});
    // Drawn after the outline so that the text covers it; any kind other than 1 or 2 comes
    // straight here.
    area->DrawText(text, left, top);
}

void DrawTextBordered(const std::string& text, float x, float y, int rgb) {
    int color = GetDrawColorRGB();
    SetDrawColorRGB(rgb);
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            if (i != 0 || j != 0) DrawTextOutlined(text, x + i, y + j, 0, rgb);
    // The eight shifted copies are done, so the caller's colour returns before the text itself
    // goes on top.
    SetDrawColorRGB(color);
    DrawTextOutlined(text, x, y, 0, rgb);
}

void DrawTextBlock(const std::string& text, float x, float y, float width, float height, uint8_t halign,
                   uint8_t valign, uint8_t kind, int rgb) {
    // Must come first: wrapping refreshes the line height and the measured font used below.
    std::vector<std::string> lines = WrapText(text, width);
    int lineHeight = gState.charHeight;
    // The free height goes above the text: three lines of 16 in a height of 100 leave 52, halved
    // to 26 for the middle. Text taller than the block gives a negative value and starts above it.
    int dy = valign == 0 ? 0 : Truncate(height - double(lines.size()) * lineHeight);
    if (valign == 2) dy /= 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        int dx = halign == 0 ? 0 : Truncate(width - (TextWidth(*gState.measuredFont, lines[i]) - 1));
        if (halign == 2) dx /= 2;
        DrawTextOutlined(lines[i], x + dx, float(y + dy + double(i) * lineHeight), kind, rgb);
    }
}

void FlipLimited(uint8_t fps) {
    // The first call has no earlier flip to measure from and doesn't wait; an fps of 0 must not
    // reach the division.
    if (gState.flipped && fps != 0) {
        // Whole milliseconds: 60 fps gives 16, so after 10 ms the wait is 6.
        int frameTime = 1000 / fps;
        // A clock that went back counts as no time passed.
        int64_t passed = std::max<int64_t>(int64_t(MilliSecs()) - gState.lastFlipTime, 0);
        if (passed < frameTime) Delay(int(frameTime - passed));
    }
    Flip();
    // Taken after the flip, so the time spent inside Flip is not counted towards the next frame.
    gState.lastFlipTime = MilliSecs();
    gState.flipped = true;
}

}  // namespace tavok
