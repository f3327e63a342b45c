/*
 * Drives a dialog that edits a sprite's hitbox and origin with mouse and keyboard. MakeSprite
 * turns a Box into a sprite whose edges and offsets count sixteenths of a pixel, while the editor
 * works in whole image pixels. Some tests build THitboxEditor directly and send events to its
 * canvas. Those that check what is written back arm WhenModal first, then call ShowHitboxEditor
 * and compare its result and the sprite. Painting the canvas refreshes the hitbox line, so after a
 * change the tests grab the canvas before they read that text.
 */
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/editor_state.h"
#include "editor/hitbox_editor.h"
#include "editor/modal_driver.h"
#include "editor/stand_in_main_window.h"

namespace tavok {
namespace {

using testing::WhenModal;

constexpr uint32_t kBlue = 0xFF0000AA;

// Edges are relative to the origin and inclusive, in sixteenths of a pixel: 32 to 144 covers
// pixels 2 to 9. The offsets default to 0, so a case may give four numbers or six.
struct Box {
    int xl, yl, xh, yh, xoff = 0, yoff = 0;
};

// A 16 x 8 sprite of opaque blue but for a transparent top-left pixel.
TSpritePtr MakeSprite(Box box) {
    // Index 1 has alpha 0xFF and fills the bitmap. Index 16 has alpha 0, and its colour bytes
    // equal the green that the canvas test expects as background.
    auto palette = NewPalette(32);
    (*palette)[1] = kBlue;
    (*palette)[16] = 0x00CCFFCC;
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = CreateBitmap(16, 8, palette, 1);
    sprite->bm->At(0, 0) = 16;
    sprite->xl = box.xl, sprite->yl = box.yl, sprite->xh = box.xh, sprite->yh = box.yh;
    sprite->xoff = box.xoff, sprite->yoff = box.yoff;
    sprite->shifts = 1;
    return sprite;
}

// The values are matched by position, so their order must follow the fields of Box.
Box BoxOf(const TSprite& sprite) {
    return {sprite.xl, sprite.yl, sprite.xh, sprite.yh, sprite.xoff, sprite.yoff};
}

bool operator==(const Box& a, const Box& b) {
    return a.xl == b.xl && a.yl == b.yl && a.xh == b.xh && a.yh == b.yh && a.xoff == b.xoff && a.yoff == b.yoff;
}

// GoogleTest prints a Box through this operator when a comparison fails, and the cases also stream
// it as their label.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.xl << "," << b.yl << "," << b.xh << "," << b.yh << " off " << b.xoff << "," << b.yoff;
}

// Canvas position inside image pixel (px, py) at the opening zoom 4 and view (100, 100).
QPoint At(int px, int py) { return {100 + 4 * px + 1, 100 + 4 * py + 1}; }

class HitboxEditorTest : public testing::TStandInMainWindow {
protected:
    HitboxEditorTest() : TStandInMainWindow({100, 100, 885, 600}) {}

    // The editor shown without its own loop, for driving the canvas directly.
    static void Show(THitboxEditor& editor) {
        editor.show();
        // A failed ASSERT leaves only this helper; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    // The grab makes the canvas paint itself, and painting rewrites the line with the size added.
    // Reading the label without it would give the text from before the last change.
    static QString HitboxLine(THitboxEditor& editor) {
        editor.canvas->grab();
        return editor.hitboxline->text();
    }
    // Both points are canvas positions and may lie outside the picture, or map to pixels beyond
    // the range a sprite can hold.
    static void Drag(THitboxCanvas* canvas, QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }
};

TEST_F(HitboxEditorTest, OpensWithThePixelValuesOfTheSprite) {
    // Division by sixteen drops the fraction towards zero: 20 becomes 1, -20 and -31 both become
    // -1, and 15 becomes 0.
    struct Case {
        Box box;
        const char* hitbox;
        const char* offset;
    } cases[] = {
        {{32, 16, 144, 96}, "left=2 top=1 right=9 bottom=6", "xoff=0 yoff=0"},
        {{20, 16, 144, 96}, "left=1 top=1 right=9 bottom=6", "xoff=0 yoff=0"},
        {{-20, -31, 15, 17}, "left=-1 top=-1 right=0 bottom=1", "xoff=0 yoff=0"},
        // Relative to the image: the origin lies at image pixel (8, 16).
        {{0, 0, 32, 16, -128, -256}, "left=8 top=16 right=10 bottom=17", "xoff=-8 yoff=-16"},
    };
    for (const Case& c : cases) {
        // The sprite is a temporary that ends with this declaration, so an editor built this way
        // has to work from what its constructor took out of it. Nothing has been painted yet,
        // hence the expected text has no size part.
        THitboxEditor editor(*MakeSprite(c.box));
        EXPECT_EQ(editor.hitboxline->text(), c.hitbox) << c.box;
        EXPECT_EQ(editor.offsetline->text(), c.offset) << c.box;
    }
}

TEST_F(HitboxEditorTest, TheWindowIsSizedAndCentredFromTheMainWindowAndPaintingAddsTheSize) {
    THitboxEditor editor(*MakeSprite({32, 16, 144, 96}));
    EXPECT_EQ(editor.windowTitle(), "Select Hitbox");
    EXPECT_EQ(editor.parentWidget(), &window);
    // The dialog is 32 smaller than the 885 x 600 main window in each direction.
    EXPECT_EQ(editor.size(), QSize(853, 568));
    EXPECT_EQ(editor.geometry().center(), window.geometry().center());
    // Everything above the status bar is laid out upwards from this height: the last 60 pixels
    // hold four text rows of 15, and the canvas takes the rest. A status bar of another height
    // moves all of them together.
    const int ch = 568 - editor.statusbar->height();
    EXPECT_EQ(editor.statusbar->geometry(), QRect(0, ch, 853, 568 - ch));
    EXPECT_EQ(editor.canvas->geometry(), QRect(0, 0, 853, ch - 60));
    EXPECT_EQ(editor.helpline->geometry(), QRect(0, ch - 60, 853, 15));
    EXPECT_EQ(editor.modeline->geometry(), QRect(150, ch - 45, 698, 15));
    EXPECT_EQ(editor.hitboxline->geometry(), QRect(5, ch - 30, 400, 15));
    EXPECT_EQ(editor.offsetline->geometry(), QRect(5, ch - 15, 400, 15));
    EXPECT_EQ(editor.okbtn->geometry(), QRect(410, ch - 25, 100, 20));
    EXPECT_EQ(editor.cancelbtn->geometry(), QRect(515, ch - 25, 100, 20));
    EXPECT_EQ(editor.okbtn->text(), "OK");
    EXPECT_EQ(editor.cancelbtn->text(), "Cancel");
    EXPECT_EQ(editor.helpline->text(),
              "Left-click and drag to draw the hitbox. Right-click to select origin. [+] and [-] on the "
              "numerical block zoom in and out. ");
    EXPECT_EQ(editor.modeline->text(), "[1] to [4] change mode. Current mode: arrow keys scroll view");
    EXPECT_EQ(editor.focusWidget(), editor.canvas);
    EXPECT_TRUE(editor.canvas->hasMouseTracking());
    // This has to be checked before the first HitboxLine call, whose grab paints the canvas and
    // sets the flag.
    EXPECT_FALSE(editor.canvas->painted);

    EXPECT_EQ(HitboxLine(editor), "left=2 top=1 right=9 bottom=6 (size=8x6)");
    EXPECT_TRUE(editor.canvas->painted);
}

TEST_F(HitboxEditorTest, ASmallMainWindowGivesTheMinimumSizeKeptOnScreen) {
    window.setGeometry(-200, 10, 500, 300);
    THitboxEditor editor(*MakeSprite({0, 0, 0, 0}));
    // Centred on the main window's middle, a 640 x 480 dialog would start at negative coordinates,
    // so its corner is held at (0, 0).
    EXPECT_EQ(editor.geometry(), QRect(0, 0, 640, 480));
}

TEST_F(HitboxEditorTest, DraggingInAnyDirectionLeavesTheBoxInOrder) {
    THitboxEditor editor(*MakeSprite({32, 16, 144, 96}));
    Show(editor);
    THitboxCanvas* canvas = editor.canvas;

    QTest::mousePress(canvas, Qt::LeftButton, {}, At(10, 10));
    QTest::mouseMove(canvas, At(3, 4));
    EXPECT_TRUE(canvas->dragging);
    // During the drag the corners stay as drawn, right below left, and only the release sorts
    // them. The size is already taken from the distance: 10 to 3 gives 7 + 1 = 8.
    EXPECT_EQ(HitboxLine(editor), "left=10 top=10 right=3 bottom=4 (size=8x7)");
    EXPECT_EQ(editor.statusbar->currentMessage(), "X=3, Y=4");
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, At(3, 4));
    EXPECT_FALSE(canvas->dragging);
    EXPECT_EQ(HitboxLine(editor), "left=3 top=4 right=10 bottom=10 (size=8x7)");

    // Both edges are inclusive, so a click without movement still makes a box of one pixel.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At(5, 6));
    EXPECT_EQ(HitboxLine(editor), "left=5 top=6 right=5 bottom=6 (size=1x1)");

    // Left of and above the picture.
    Drag(canvas, At(1, 1), QPoint(95, 99));
    // Positions before the picture round down, not towards zero: (95 - 100) / 4 = -1.25 gives -2,
    // and (99 - 100) / 4 = -0.25 gives -1.
    EXPECT_EQ(HitboxLine(editor), "left=-2 top=-1 right=1 bottom=1 (size=4x3)");
}

TEST_F(HitboxEditorTest, ARightClickMovesTheOriginAndKeepsTheBoxOnTheImage) {
    auto sprite = MakeSprite({32, 16, 144, 96});
    // The handler is armed before ShowHitboxEditor because that call returns only once the dialog
    // has closed.
    WhenModal([](QDialog& dialog) {
        auto& editor = static_cast<THitboxEditor&>(dialog);
        QTest::mouseClick(editor.canvas, Qt::RightButton, {}, At(5, 7));
        EXPECT_EQ(HitboxLine(editor), "left=2 top=1 right=9 bottom=6 (size=8x6)");
        EXPECT_EQ(editor.offsetline->text(), "xoff=-5 yoff=-7");
        QTest::mouseClick(editor.okbtn, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowHitboxEditor(sprite));
    // The box keeps its place on the image, so its stored edges shift against the new origin: left
    // is (2 - 5) * 16 = -48, top is (1 - 7) * 16 = -96, and the offsets are -5 * 16 and -7 * 16.
    EXPECT_EQ(BoxOf(*sprite), (Box{-48, -96, 64, -16, -80, -112}));
    EXPECT_TRUE(UnsavedChanges);
}

TEST_F(HitboxEditorTest, OkWritesTheValuesBackAndCancelLeavesTheSprite) {
    // The unsaved flag follows whether the stored values changed, not whether OK was pressed. An
    // unchanged box returns true with the flag clear, while 20 rounded to 16 sets it. The
    // rejecting cases must leave even the unrounded 20 in place.
    struct Case {
        const char* what;
        Box before;
        std::function<void(THitboxEditor&)> close;
        bool result;
        Box after;
        bool unsaved;
    } cases[] = {
        {"OK unchanged", {32, 16, 144, 96}, [](THitboxEditor& e) { QTest::mouseClick(e.okbtn, Qt::LeftButton); },
         true, {32, 16, 144, 96}, false},
        {"Enter rounds to pixels", {20, 16, 144, 96, -20, 0},
         [](THitboxEditor& e) { QTest::keyClick(e.canvas, Qt::Key_Return); }, true, {16, 16, 144, 96, -16, 0}, true},
        {"keypad Enter", {32, 16, 144, 96}, [](THitboxEditor& e) {
             QTest::keyClick(e.canvas, Qt::Key_Right);
             QTest::keyClick(e.canvas, Qt::Key_Enter, Qt::KeypadModifier);
         }, true, {32, 16, 144, 96}, false},
        // Held while Enter is pressed, the drag ends as the release would end it.
        {"Enter while dragging", {32, 16, 144, 96}, [](THitboxEditor& e) {
             QTest::mousePress(e.canvas, Qt::LeftButton, {}, At(10, 10));
             QTest::mouseMove(e.canvas, At(3, 4));
             QTest::keyClick(e.canvas, Qt::Key_Return);
         }, true, {48, 64, 160, 160}, true},
        {"Escape", {32, 16, 144, 96}, [](THitboxEditor& e) {
             Drag(e.canvas, At(1, 1), At(4, 4));
             QTest::keyClick(e.canvas, Qt::Key_Escape);
         }, false, {32, 16, 144, 96}, false},
        {"Cancel", {32, 16, 144, 96}, [](THitboxEditor& e) {
             Drag(e.canvas, At(1, 1), At(4, 4));
             QTest::mouseClick(e.cancelbtn, Qt::LeftButton);
         }, false, {32, 16, 144, 96}, false},
        {"closing the window", {20, 16, 144, 96}, [](THitboxEditor& e) { e.close(); }, false, {20, 16, 144, 96}, false},
    };
    for (const Case& c : cases) {
        // The flag is global, so a case that sets it would otherwise leak into the next one.
        UnsavedChanges = false;
        auto sprite = MakeSprite(c.before);
        WhenModal([&c](QDialog& dialog) { c.close(static_cast<THitboxEditor&>(dialog)); });
        EXPECT_EQ(ShowHitboxEditor(sprite), c.result) << c.what;
        EXPECT_EQ(BoxOf(*sprite), c.after) << c.what;
        EXPECT_EQ(UnsavedChanges, c.unsaved) << c.what;
    }
    // No modal handler is armed here, so a null sprite has to be turned down without waiting for a
    // dialog.
    EXPECT_FALSE(ShowHitboxEditor(nullptr));
}

TEST_F(HitboxEditorTest, ArrowKeysActByModeAndNeverTurnTheBoxInsideOut) {
    struct State {
        int viewx, viewy, ox, oy, left, top, right, bottom;
    };
    struct Case {
        // Modes 3 and 4 each move one corner. With left and right both 2, Right in mode 3 would
        // put left past right and is ignored, while Right in mode 4 widens the box to 3.
        Qt::Key modeKey;
        Qt::Key arrow;
        State expected;
    } cases[] = {
        // The box starts as one pixel at (2, 1), so every shrinking key is at its limit.
        {Qt::Key_1, Qt::Key_Left, {104, 100, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_1, Qt::Key_Right, {96, 100, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_1, Qt::Key_Up, {100, 104, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_1, Qt::Key_Down, {100, 96, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_2, Qt::Key_Left, {100, 100, 1, 0, 2, 1, 2, 1}},
        {Qt::Key_2, Qt::Key_Right, {100, 100, -1, 0, 2, 1, 2, 1}},
        {Qt::Key_2, Qt::Key_Up, {100, 100, 0, 1, 2, 1, 2, 1}},
        {Qt::Key_2, Qt::Key_Down, {100, 100, 0, -1, 2, 1, 2, 1}},
        {Qt::Key_3, Qt::Key_Left, {100, 100, 0, 0, 1, 1, 2, 1}},
        {Qt::Key_3, Qt::Key_Right, {100, 100, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_3, Qt::Key_Up, {100, 100, 0, 0, 2, 0, 2, 1}},
        {Qt::Key_3, Qt::Key_Down, {100, 100, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_4, Qt::Key_Left, {100, 100, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_4, Qt::Key_Right, {100, 100, 0, 0, 2, 1, 3, 1}},
        {Qt::Key_4, Qt::Key_Up, {100, 100, 0, 0, 2, 1, 2, 1}},
        {Qt::Key_4, Qt::Key_Down, {100, 100, 0, 0, 2, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        THitboxEditor editor(*MakeSprite({32, 16, 32, 16}));
        THitboxCanvas* canvas = editor.canvas;
        // The mode key must come first, since the canvas reads an arrow according to the mode then
        // in force.
        QTest::keyClick(canvas, c.modeKey);
        QTest::keyClick(canvas, c.arrow);
        State s{canvas->viewx, canvas->viewy, canvas->ox, canvas->oy,
                canvas->left, canvas->top, canvas->right, canvas->bottom};
        const State& e = c.expected;
        EXPECT_TRUE(s.viewx == e.viewx && s.viewy == e.viewy && s.ox == e.ox && s.oy == e.oy && s.left == e.left &&
                    s.top == e.top && s.right == e.right && s.bottom == e.bottom)
            << "mode key " << c.modeKey - Qt::Key_0 << ", arrow " << c.arrow;
        canvas->grab();
        // Qt's digit key codes are consecutive, so the subtraction turns keys 1 to 4 into mode
        // numbers 0 to 3.
        EXPECT_EQ(editor.modeline->text().toStdString(),
                  std::string("[1] to [4] change mode. Current mode: arrow keys ") + HitboxModeName(c.modeKey - Qt::Key_1));
    }
}

// The sprite fields hold -32768..32767 global units: pixels -2048..2047 from the origin. The
// view is moved (at zoom 1) so that the mouse reaches past them.
TEST_F(HitboxEditorTest, TheMouseAndTheKeysKeepEveryValueWithinWhatTheSpriteHolds) {
    const auto viewAt = [](THitboxEditor& e, int view) {
        // At zoom 1 a canvas position minus the view is the image pixel itself, which lets a short
        // mouse move reach thousands of pixels away.
        e.canvas->zoom = 1;
        e.canvas->viewx = e.canvas->viewy = view;
    };
    const auto keys = [](THitboxEditor& e, std::initializer_list<Qt::Key> pressed) {
        for (Qt::Key key : pressed) QTest::keyClick(e.canvas, key);
    };
    struct Case {
        const char* what;
        Box before;
        std::function<void(THitboxEditor&)> act;
        Box after;
    } cases[] = {
        {"drag past the right and bottom", {0, 0, 0, 0}, [&](THitboxEditor& e) {
             // The press lands on pixel 10 + 1900 = 1910, stored as 30560. The release would be
             // pixel 2700 by 2350, and both are held at 2047, stored as 32752.
             viewAt(e, -1900);
             Drag(e.canvas, QPoint(10, 10), QPoint(800, 450));
         }, {30560, 30560, 32752, 32752}},
        {"drag past the left and top", {0, 0, 0, 0}, [&](THitboxEditor& e) {
             // The press gives pixels -1400 and -1750, stored as -22400 and -28000; the release at
             // -2190 is held at -2048.
             viewAt(e, 2200);
             Drag(e.canvas, QPoint(800, 450), QPoint(10, 10));
         }, {-32768, -32768, -22400, -28000}},
        {"right-click far left and up", {0, 0, 144, 0}, [&](THitboxEditor& e) {
             // The click is at pixel -2990, but the limit covers the box as well as the offset.
             // The box reaches 9 pixels right of its left edge, so the x offset stops at 2047 - 9
             // = 2038, stored as 32608. The box has no extra height, so y goes up to 2047.
             viewAt(e, 3000);
             QTest::mouseClick(e.canvas, Qt::RightButton, {}, QPoint(10, 10));
         }, {32608, 32752, 32752, 32752, 32608, 32752}},
        {"right-click far right and down", {0, 0, 144, 0}, [&](THitboxEditor& e) {
             // Here the left edge meets the limit first: the offset stops at -2048, and the right
             // edge lands on -2048 + 9 = -2039, stored as -32624.
             viewAt(e, -3000);
             QTest::mouseClick(e.canvas, Qt::RightButton, {}, QPoint(10, 10));
         }, {-32768, -32768, -32624, -32768, -32768, -32768}},
        {"origin keys at the limit", {0, 0, 0, 0, -32768, -32768},
         [&](THitboxEditor& e) { keys(e, {Qt::Key_2, Qt::Key_Right, Qt::Key_Down}); }, {0, 0, 0, 0, -32768, -32768}},
        {"corner keys at the limit", {-32768, -32768, 32752, 32752}, [&](THitboxEditor& e) {
             keys(e, {Qt::Key_3, Qt::Key_Left, Qt::Key_Up, Qt::Key_4, Qt::Key_Right, Qt::Key_Down});
         }, {-32768, -32768, 32752, 32752}},
    };
    for (const Case& c : cases) {
        auto sprite = MakeSprite(c.before);
        WhenModal([&c](QDialog& dialog) {
            auto& editor = static_cast<THitboxEditor&>(dialog);
            c.act(editor);
            QTest::mouseClick(editor.okbtn, Qt::LeftButton);
        });
        ASSERT_TRUE(ShowHitboxEditor(sprite)) << c.what;
        EXPECT_EQ(BoxOf(*sprite), c.after) << c.what;
    }
}

TEST_F(HitboxEditorTest, ModesComeFromTheMainKeyboardDigitsOnly) {
    THitboxEditor editor(*MakeSprite({0, 0, 0, 0}));
    THitboxCanvas* canvas = editor.canvas;
    QTest::keyClick(canvas, Qt::Key_3);
    EXPECT_EQ(canvas->mode, MODE_TOPLEFT);
    // Neither a keypad 2 nor an unassigned digit may change the mode, so it is still the one set
    // by key 3.
    QTest::keyClick(canvas, Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(canvas, Qt::Key_5);
    EXPECT_EQ(canvas->mode, MODE_TOPLEFT);
    QTest::keyClick(canvas, Qt::Key_2);
    EXPECT_EQ(canvas->mode, MODE_ORIGIN);
    QTest::keyClick(canvas, Qt::Key_4);
    EXPECT_EQ(canvas->mode, MODE_BOTTOMRIGHT);
}

TEST_F(HitboxEditorTest, TheKeypadZoomsAboutTheCanvasCornerDownToOne) {
    THitboxEditor editor(*MakeSprite({0, 0, 0, 0}));
    THitboxCanvas* canvas = editor.canvas;
    // The steps build on each other. The view scales with the zoom so that the canvas corner stays
    // over the same image point: 100 * 5 / 4 = 125. The plus and minus of the main keyboard do
    // nothing, and at zoom 1 a further minus leaves the view alone too.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int zoom, view;
    } steps[] = {
        {Qt::Key_Plus, Qt::KeypadModifier, 5, 125}, {Qt::Key_Plus, {}, 5, 125},
        {Qt::Key_Minus, {}, 5, 125},                {Qt::Key_Minus, Qt::KeypadModifier, 4, 100},
        {Qt::Key_Minus, Qt::KeypadModifier, 3, 75}, {Qt::Key_Minus, Qt::KeypadModifier, 2, 50},
        {Qt::Key_Minus, Qt::KeypadModifier, 1, 25}, {Qt::Key_Minus, Qt::KeypadModifier, 1, 25},
        {Qt::Key_Plus, Qt::KeypadModifier, 2, 50},
    };
    for (const Step& step : steps) {
        QTest::keyClick(canvas, step.key, step.modifiers);
        EXPECT_EQ(canvas->zoom, step.zoom);
        EXPECT_EQ(canvas->viewx, step.view);
        EXPECT_EQ(canvas->viewy, step.view);
    }
    // The pixel under the mouse follows the zoom.
    EXPECT_EQ(canvas->PixelAt(QPoint(50 + 2 * 7, 50 + 2 * 3)), QPoint(7, 3));
    // Before the picture the division rounds down: -1 / 2 gives -1 and -3 / 2 gives -2.
    EXPECT_EQ(canvas->PixelAt(QPoint(49, 47)), QPoint(-1, -2));
}

// Alpha is stripped because ExpectNear compares only the three colour channels.
QRgb PixelOf(const QImage& image, QPoint at) { return image.pixel(at) & 0xFFFFFF; }

// Each channel within one step of the expected blend, whichever way Qt rounds a half.
void ExpectNear(QRgb actual, QRgb expected, const char* what) {
    EXPECT_NEAR(qRed(actual), qRed(expected), 1) << what;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), 1) << what;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), 1) << what;
}

TEST_F(HitboxEditorTest, TheCanvasShowsThePictureTheHalfRedBoxAndTheCrossHair) {
    THitboxEditor editor(*MakeSprite({32, 16, 144, 96, -128, -64}));
    QImage shot = editor.canvas->grab().toImage();
    // The probes are widget coordinates, so they are valid only if the grab has one image pixel
    // per canvas pixel.
    ASSERT_EQ(shot.size(), editor.canvas->size());
    const QRgb green = qRgb(204, 255, 204), black = 0, blue = kBlue & 0xFFFFFF;
    // The origin at image pixel (8, 4), canvas (132, 116); the box covers image pixels 10..17 x 5..10.
    struct Probe {
        // The expected blends fit an overlay of (255, 85, 85) at half strength: over blue (0, 0,
        // 170) it gives (127, 42, 127), and over the green about (229, 170, 144). Adding (2, 2) to
        // At reaches the last canvas pixel of an image pixel, which checks that the right edges
        // are inclusive.
        QPoint at;
        QRgb colour;
        const char* what;
    } probes[] = {
        {{50, 50}, green, "background"},
        {{132, 50}, black, "vertical line above the picture"},
        {{132, 400}, black, "vertical line below the picture"},
        {{50, 116}, black, "horizontal line left of the picture"},
        {{132, 110}, blue, "picture over the vertical line"},
        {At(0, 0), green, "transparent picture pixel"},
        {At(15, 0) + QPoint(2, 2), blue, "last picture column"},
        {QPoint(100 + 64, 110), green, "right of the picture"},
        {At(1, 7), blue, "picture outside the box"},
        {At(10, 5), qRgb(127, 42, 127), "box corner over the picture"},
        {At(17, 8) + QPoint(2, 2), qRgb(229, 170, 144), "box over the background"},
        {At(18, 3), green, "right of the box"},
    };
    for (const Probe& p : probes) ExpectNear(PixelOf(shot, p.at), p.colour, p.what);
}

}  // namespace
}  // namespace tavok
