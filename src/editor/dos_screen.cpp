#include "editor/dos_screen.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <optional>

#include "editor/virtual_resolution.h"
#include "platform/notices.h"

// Qt's resource macro must be used outside any namespace.
static void InitEditorResources() { Q_INIT_RESOURCE(editor_resources); }

namespace tavok {

namespace {

// The standard CGA and EGA text colours, brown at 6.
constexpr std::array<uint32_t, 16> kTextColors = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

constexpr char kGlyphSheet[] = ":/ascii.png";
constexpr char kGlyphsMissing[] =
    "Error loading glyphs for TDosScreen\n\nProbably caused by missing PNG loader\nor Incbin case sensitivity issues.";
constexpr uint8_t kBlank = 32;
constexpr uint8_t kBlinkBit = 0x80;
// Code page 437 box characters of a double-line frame.
constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr uint8_t kHorizontal = 205, kVertical = 186;

int64_t Wrap(int64_t value, int64_t modulus) {
    value %= modulus;
    return value < 0 ? value + modulus : value;
}

int64_t FloorDiv(int64_t value, int64_t divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

bool OnScreen(int64_t x, int64_t y) {
    return x >= 0 && x < TDosScreen::kColumns && y >= 0 && y < TDosScreen::kLines;
}

// For each byte of 8 glyph pixels (bit 7 the leftmost), all ones for the ink pixels.
const std::array<std::array<uint32_t, 8>, 256>& InkMasks() {
    static const auto masks = [] {
        std::array<std::array<uint32_t, 8>, 256> m{};
        for (size_t bits = 0; bits < 256; ++bits)
            for (size_t x = 0; x < 8; ++x) m[bits][x] = (bits & (0x80u >> x)) ? 0xFFFFFFFFu : 0;
        return m;
    }();
    return masks;
}

QImage NewImage(int height) { return QImage(TDosScreen::kImageWidth, height, QImage::Format_RGB32); }

// The rows of a line image into the screen image from row top on.
void CopyRows(const QImage& from, QImage& to, int top) {
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.scanLine(top + y), from.constScanLine(y), size_t(from.bytesPerLine()));
}

// A read-only image of some rows of another, sharing its pixels and keeping them alive.
QImage RowsOf(const QImage& image, int top, int height) {
    return QImage(
        image.constScanLine(top), image.width(), height, image.bytesPerLine(), image.format(),
        [](void* kept) { delete static_cast<QImage*>(kept); }, new QImage(image));
}

// Per glyph and pixel row, the ink pixels as bits (bit 7 the leftmost): any colour but black.
std::shared_ptr<const TDosScreen::TGlyphRows> InkRows(const TImage& glyphs) {
    auto rows = std::make_shared<TDosScreen::TGlyphRows>();
    for (int code = 0; code < 256; ++code) {
        const QImage& glyph = glyphs.Frame(code);
        for (int y = 0; y < TDosScreen::kGlyphHeight; ++y) {
            auto pixels = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
            uint8_t ink = 0;
            for (int x = 0; x < TDosScreen::kGlyphWidth; ++x)
                if (pixels[x] & 0xFFFFFFu) ink |= uint8_t(0x80 >> x);
            (*rows)[size_t(code)][size_t(y)] = ink;
        }
    }
    return rows;
}

// The embedded sheet, decoded once for every screen; null while it cannot be loaded.
struct GlyphSheet {
    TImagePtr image;
    std::shared_ptr<const TDosScreen::TGlyphRows> inkRows;
};

const GlyphSheet& LoadedGlyphs() {
    static GlyphSheet sheet;
    if (!sheet.image) {
        sheet.image = TImage::FromPixmap(QImage(kGlyphSheet), TDosScreen::kGlyphWidth, TDosScreen::kGlyphHeight, 0,
                                         256, 0);
        if (sheet.image) sheet.inkRows = InkRows(*sheet.image);
    }
    return sheet;
}

}  // namespace

void RegisterEditorResources() { InitEditorResources(); }

TDosScreen::TDosScreen() : Palette(kTextColors), LastTime(MilliSecs()), LastRefresh(LastTime) {
    const GlyphSheet& sheet = LoadedGlyphs();
    Glyphs = sheet.image;
    fGlyphRows = sheet.inkRows ? sheet.inkRows : std::make_shared<const TGlyphRows>();
    if (!Glyphs) Notices::Notify(kGlyphsMissing, true);
}

int TDosScreen::CellAddress(int x, int y) const {
    return int(Wrap((int64_t(y) + LineOffset) * kLineBytes + 2 * x, kMemorySize));
}

// Each pixel is background ^ ((foreground ^ background) & mask): branch-free rows of 8 pixels
// that the compiler turns into vector code.
void TDosScreen::RenderRow(int row, bool hideBlinking, uchar* bits, qsizetype pitch) const {
    const int cells = Is40 ? kColumns / 2 : kColumns, repeat = Is40 ? 2 : 1;
    const auto& masks = InkMasks();
    for (int k = 0; k < cells; ++k) {
        const uint8_t character = RawMemory[size_t(row * kLineBytes + 2 * k)];
        const uint8_t attr = RawMemory[size_t(row * kLineBytes + 2 * k + 1)];
        const uint32_t foreground = Palette[attr & 15];
        const uint32_t background = Palette[HighBitBlinks ? (attr >> 4) & 7 : attr >> 4];
        const uint32_t ink = hideBlinking && HighBitBlinks && (attr & kBlinkBit) ? 0 : foreground ^ background;
        const auto& glyph = (*fGlyphRows)[character];
        for (int y = 0; y < kGlyphHeight; ++y) {
            const auto& mask = masks[glyph[size_t(y)]];
            // Built in a local array, which nothing else can alias, then stored in one go.
            std::array<uint32_t, kGlyphWidth> pixels;
            for (size_t x = 0; x < pixels.size(); ++x) pixels[x] = background ^ (ink & mask[x]);
            uchar* out = bits + y * pitch + k * kGlyphWidth * repeat * sizeof(uint32_t);
            if (repeat == 1) {
                std::memcpy(out, pixels.data(), sizeof(pixels));
            } else {
                std::array<uint32_t, 2 * kGlyphWidth> doubled;
                for (size_t x = 0; x < doubled.size(); ++x) doubled[x] = pixels[x / 2];
                std::memcpy(out, doubled.data(), sizeof(doubled));
            }
        }
    }
}

void TDosScreen::RenderLine(int row, QImage& shown, QImage& blinked, int top) const {
    RenderRow(row, false, shown.scanLine(top), shown.bytesPerLine());
    RenderRow(row, true, blinked.scanLine(top), blinked.bytesPerLine());
}

void TDosScreen::CreateLineImage(uint8_t line) {
    const int row = (line + LineOffset) % kLines;
    QImage shown = NewImage(kGlyphHeight), blinked = NewImage(kGlyphHeight);
    RenderLine(row, shown, blinked, 0);
    LineImages[size_t(row)] = std::make_shared<TImage>(std::vector<QImage>{shown, blinked}, ImageFlags);
    LastRefresh = MilliSecs();
}

// Missing lines are rendered straight into the screen image, and their line images are views of
// its rows, so a whole screen is drawn once and copied nowhere.
void TDosScreen::CreateScreenImage() {
    QImage shown = NewImage(kLines * kGlyphHeight), blinked = NewImage(kLines * kGlyphHeight);
    std::vector<int> rendered;
    for (int line = 0; line < kLines; ++line) {
        const int row = (LineOffset + line) % kLines, top = line * kGlyphHeight;
        if (const TImagePtr& image = LineImages[size_t(row)]) {
            CopyRows(image->Frame(0), shown, top);
            CopyRows(image->Frame(1), blinked, top);
        } else {
            RenderLine(row, shown, blinked, top);
            rendered.push_back(line);
        }
    }
    for (int line : rendered) {
        const int top = line * kGlyphHeight;
        LineImages[size_t((LineOffset + line) % kLines)] = std::make_shared<TImage>(
            std::vector<QImage>{RowsOf(shown, top, kGlyphHeight), RowsOf(blinked, top, kGlyphHeight)}, ImageFlags);
    }
    if (!rendered.empty()) LastRefresh = MilliSecs();
    ScreenImage = std::make_shared<TImage>(std::vector<QImage>{shown, blinked}, ImageFlags);
}

void TDosScreen::RemoveLineImage(uint8_t line) {
    LineImages[size_t((line + LineOffset) % kLines)] = nullptr;
    ScreenImage = nullptr;
}

void TDosScreen::RemoveAllLineImages() {
    LineImages.fill(nullptr);
    ScreenImage = nullptr;
}

void TDosScreen::RemoveScreenImage() { ScreenImage = nullptr; }

void TDosScreen::Draw() {
    if (ScreenImage) {
        DrawImageVirtual(*ScreenImage, 0, 0, BlinkState);
    } else {
        for (int line = 0; line < kLines; ++line) {
            const size_t row = size_t((LineOffset + line) % kLines);
            if (!LineImages[row]) CreateLineImage(uint8_t(line));
            DrawImageVirtual(*LineImages[row], 0, float(line * kGlyphHeight), BlinkState);
        }
    }
    AdvanceBlinking();
    // An unchanged screen is drawn as one image a second after its last change.
    if (!ScreenImage && int64_t(MilliSecs()) - LastRefresh > 1000) CreateScreenImage();
}

// Blinking characters are hidden for BlinkSpeed milliseconds and shown for as long, in turn.
void TDosScreen::AdvanceBlinking() {
    if (!HighBitBlinks) return;
    const int now = MilliSecs();
    int64_t time = std::max<int64_t>(int64_t(BlinkTime) + (int64_t(now) - LastTime), 0);
    LastTime = now;
    const int64_t period = 2 * int64_t(BlinkSpeed);
    if (period <= 0)
        time = 0;
    else if (time > period)
        time = (time - 1) % period + 1;  // whole periods taken off, a time of one period kept
    BlinkTime = int(time);
    BlinkState = BlinkTime < BlinkSpeed ? 1 : 0;
}

void TDosScreen::GotoXY(int x, int y) { CursorPos = static_cast<int>((int64_t(x) + 80 * int64_t(y)) * 2); }

void TDosScreen::Write(const std::string& text, uint8_t keepColors) {
    const uint8_t attr = WritingAttribute();
    int64_t cursor = CursorPos;
    int64_t position = Wrap(cursor + int64_t(LineOffset) * kLineBytes, kMemorySize);
    std::optional<int64_t> firstLine, lastLine;
    for (char c : text) {
        // From an odd cursor (one set between cells) a character in the memory's last byte has
        // its attribute in the first.
        uint8_t& character = RawMemory[size_t(position)];
        uint8_t& attribute = RawMemory[size_t((position + 1) % kMemorySize)];
        const bool changed = character != uint8_t(c) || (!keepColors && attribute != attr);
        character = uint8_t(c);
        if (!keepColors) attribute = attr;
        if (changed) {
            if (!firstLine) firstLine = FloorDiv(cursor, kLineBytes);
            lastLine = FloorDiv(cursor + 2, kLineBytes);
        }
        position = (position + 2) % kMemorySize;
        cursor += 2;
    }
    if (firstLine) {
        if (*lastLine - *firstLine >= kLines - 1)
            RemoveAllLineImages();
        else
            for (int64_t line = *firstLine; line <= *lastLine; ++line) RemoveLineImage(uint8_t(Wrap(line, kLines)));
    }
    const int64_t lastLineStart = (kLines - 1) * kLineBytes;
    if (cursor > lastLineStart) {
        FillRowWithBlanks(int(position));
        const uint8_t offset = uint8_t(Wrap(LineOffset + cursor / kLineBytes - (kLines - 1), kLines));
        if (offset != LineOffset) RemoveScreenImage();
        LineOffset = offset;
        cursor = cursor % kLineBytes + lastLineStart;
    }
    CursorPos = static_cast<int>(cursor);
}

// Blanks in the writing attribute from the memory position to the end of its row, in pairs
// from the position on: from an odd one (a cursor set between cells) the row's last byte is a
// blank, whose attribute would lie in the next row.
void TDosScreen::FillRowWithBlanks(int from) {
    const uint8_t attr = WritingAttribute();
    const int row = from / kLineBytes;
    bool changed = false;
    for (int p = from; p < (row + 1) * kLineBytes; ++p) {
        const uint8_t value = (p - from) % 2 == 0 ? kBlank : attr;
        changed = changed || RawMemory[size_t(p)] != value;
        RawMemory[size_t(p)] = value;
    }
    if (changed) {
        LineImages[size_t(row)] = nullptr;
        ScreenImage = nullptr;
    }
}

void TDosScreen::WriteLn(const std::string& text, uint8_t keepColors) {
    Write(text, keepColors);
    Write(std::string(size_t(kColumns - text.size() % kColumns), ' '), keepColors);
}

void TDosScreen::WriteText(const std::string& text, int x, int y, uint8_t keepColors) {
    GotoXY(x, y);
    Write(text, keepColors);
}

// A box of one line is its top line alone; a box one cell wide is its left border alone.
void TDosScreen::Window(int x, int y, int w, int h) {
    if (x < 0 || y < 0 || w < 1 || h < 1 || int64_t(x) + w > kColumns || int64_t(y) + h > kLines) return;
    const uint8_t attr = WritingAttribute();
    for (int line = y; line < y + h; ++line) {
        RemoveLineImage(uint8_t(line));
        const bool top = line == y, bottom = !top && line == y + h - 1;
        const uint8_t left = top ? kTopLeft : bottom ? kBottomLeft : kVertical;
        const uint8_t right = top ? kTopRight : bottom ? kBottomRight : kVertical;
        const uint8_t middle = top || bottom ? kHorizontal : kBlank;
        for (int k = 0; k < w; ++k) {
            const int address = CellAddress(x + k, line);
            RawMemory[size_t(address)] = k == 0 ? left : k == w - 1 ? right : middle;
            RawMemory[size_t(address + 1)] = attr;
        }
    }
}

// The cells from (x, y) on in screen order; a count past the end of the screen stops at its
// last cell.
void TDosScreen::SwitchColors(int x, int y, int count) {
    if (!OnScreen(x, y) || count < 1) return;
    const int first = y * kColumns + x;
    const int last = int(std::min<int64_t>(int64_t(first) + count, kColumns * kLines) - 1);
    for (int cell = first; cell <= last; ++cell) {
        uint8_t& attr = RawMemory[size_t(CellAddress(cell % kColumns, cell / kColumns) + 1)];
        attr = uint8_t((attr >> 4) | (attr << 4));
        if (HighBitBlinks) attr &= uint8_t(~kBlinkBit);
    }
    for (int line = y; line <= last / kColumns; ++line) RemoveLineImage(uint8_t(line));
}

void TDosScreen::ClearScreen() {
    const uint8_t attr = WritingAttribute();
    for (size_t p = 0; p < RawMemory.size(); p += 2) {
        RawMemory[p] = kBlank;
        RawMemory[p + 1] = attr;
    }
    LineOffset = 0;
    CursorPos = 0;
    RemoveAllLineImages();
}

void TDosScreen::LoadRawScreen(const TUrl& url) {
    if (TStreamPtr stream = ReadStream(url)) {
        try {
            int64_t filled = 0;
            while (filled < kMemorySize) {
                const int64_t count = stream->Read(RawMemory.data() + filled, kMemorySize - filled);
                if (count <= 0) break;
                filled += count;
            }
        } catch (const TStreamException&) {
            // The bytes read so far stay.
        }
        stream->Close();
    }
    RemoveAllLineImages();
    LineOffset = 0;
    CursorPos = 0;
}

void TDosScreen::PutChar(int x, int y, uint8_t character, uint8_t attr) {
    if (!OnScreen(x, y)) return;
    const size_t address = size_t(CellAddress(x, y));
    if (RawMemory[address] == character && RawMemory[address + 1] == attr) return;
    RawMemory[address] = character;
    RawMemory[address + 1] = attr;
    RemoveLineImage(uint8_t(y));
}

uint8_t TDosScreen::GetChar(int x, int y) const { return OnScreen(x, y) ? RawMemory[size_t(CellAddress(x, y))] : 0; }

void TDosScreen::PutText(const std::string& text, int x, int y, uint8_t attr) {
    for (size_t i = 0; i < text.size() && int64_t(x) + int64_t(i) < kColumns; ++i)
        PutChar(int(int64_t(x) + int64_t(i)), y, uint8_t(text[i]), attr);
}

void TDosScreen::PutColor(int x, int y, uint8_t attr) {
    if (!OnScreen(x, y)) return;
    const size_t address = size_t(CellAddress(x, y)) + 1;
    if (RawMemory[address] == attr) return;
    RawMemory[address] = attr;
    RemoveLineImage(uint8_t(y));
}

int TDosScreen::MousePosX() const { return VirtualMouseX() / kGlyphWidth; }

int TDosScreen::MousePosY() const { return VirtualMouseY() / kGlyphHeight; }

// The cell last reported is one for the whole program, whichever screen asks.
bool TDosScreen::MouseMoved(int& x, int& y) const {
    static int reportedX = 0, reportedY = 0;
    x = MousePosX();
    y = MousePosY();
    if (x == reportedX && y == reportedY) return false;
    reportedX = x;
    reportedY = y;
    return true;
}

void TDosScreen::Reset() {
    HighBitBlinks = 1;
    TextColor = 7;
    BackColor = 0;
    Is40 = 0;
    ClearScreen();
}

}  // namespace tavok
