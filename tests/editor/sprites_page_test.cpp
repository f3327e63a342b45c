/*
 * Drives the sprites page through its widgets and checks what reaches the sprites, the labels and
 * the notices. The fixture puts two sprites in the page and shows the first; scripted prompts
 * answer requesters and record messages, while the focus tests at the end use an active window and
 * real message boxes. A typed value waits in its field until LostFocus, CommitPendingEdits or the
 * hitbox button stores it, and a new selection reaches the page through a queued event. Hitboxes
 * are in global units, 16 to a pixel. UnsavedChanges, LastSpriteExportFormat and MainWindow are
 * shared state outside the page, so tests set them or put them back.
 */
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include <gtest/gtest.h>

#include "editor/hitbox_editor.h"
#include "editor/modal_driver.h"
#include "editor/page_fixture.h"
#include "editor/sprites_page.h"
#include "editor/status_text.h"
#include "support/thrown_message.h"

namespace tavok {
namespace {

using testing::EditorBitmap;
using testing::WhenModal;

// Whole notice lists are compared with these texts, so a change of wording in the page has to be
// made here as well.
const char kNotANumber[] = "You must enter a number between -32768 and 32767!";
const char kShiftsWarning[] =
    "Warning:\n\nThe unmodified Id Engine only supports shift values 1, 2 and 4.\n"
    "The game might crash while loading this sprite.";

// A sprite's seven numbers as one comparable value. Rows are written as plain braces, so the order
// of the fields matters: left, top, right and bottom of the hitbox, then the offsets, then the
// shifts. The protected flag is not part of it and has to be checked separately.
struct Values {
    int xl, yl, xh, yh, xoff, yoff, shifts;
    bool operator==(const Values&) const = default;
};

// GoogleTest finds this operator by the argument's type and prints the numbers of both sides when
// a comparison fails.
std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << v.xl << "," << v.yl << "," << v.xh << "," << v.yh << " off " << v.xoff << "," << v.yoff
               << " shifts " << v.shifts;
}

Values ValuesOf(const TSprite& s) { return {s.xl, s.yl, s.xh, s.yh, s.xoff, s.yoff, s.shifts}; }

// A 16 x 8 sprite in the editor's colours, transparent around a block of colour in columns
// 2..9 of rows 1..6, some of it masked.
TSpritePtr MakeSprite(Values v) {
    auto sprite = std::make_shared<TSprite>();
    sprite->bm = EditorBitmap(16, 8, [](int x, int y) {
        if (x < 2 || x > 9 || y < 1 || y > 6) return 16;
        // Column 4 is transparent with a colour left underneath: row 3 gives 19, which is 16 plus
        // colour 3. Its neighbour in column 5 gives 8, a visible pixel. Code that drops the colour
        // under a transparent pixel changes these values.
        return x == 4 ? 16 + y : (x + y) % 16;
    });
    sprite->xl = v.xl, sprite->yl = v.yl, sprite->xh = v.xh, sprite->yh = v.yh;
    sprite->xoff = v.xoff, sprite->yoff = v.yoff, sprite->shifts = v.shifts;
    return sprite;
}

// The page holding two sprites, the first shown.
class SpritesPage : public testing::TPageFixture<TSpritesTab> {
protected:
    // The hitboxes, offsets and shifts differ between the two, so a value shown from or stored in
    // the wrong sprite is noticed.
    TSpritePtr first = MakeSprite({0, 16, 160, 96, -32, -48, 2});
    TSpritePtr second = MakeSprite({16, 32, 48, 64, 0, 0, 1});

    // The base class has to set up first, before sprites go into the page. A fatal failure here
    // keeps the test body from running, so tests can rely on the first sprite being shown.
    void SetUp() override {
        TPageFixture::SetUp();
        page.SetSprites({first, second});
        Select(0);
        ASSERT_EQ(page.currentsprite, first);
    }

    // Replaces the field's text by typing, as the user does.
    static void Type(QLineEdit* field, const QString& text) {
        // Keystrokes mark the field as modified, while setText would clear that mark; a later test
        // reads it to see that a value is pending. Backspace on the selected text also makes an
        // empty string work, as the field is then left empty.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Requesters, choices and questions are recorded in the same list, so they are filtered out
    // here; the order of the notices is kept.
    std::vector<std::string> Notices() const {
        std::vector<std::string> texts;
        for (const auto& call : prompts->calls)
            if (call.kind == "notify") texts.push_back(call.text);
        return texts;
    }
    static QString Text(QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
        // The widget has to be a button by now, because the cast is unchecked. A checkbox
        // qualifies, since it is an abstract button too.
        return static_cast<QAbstractButton*>(widget)->text();
    }
};

TEST_F(SpritesPage, ControlsStandAtTheirPlacesAndFollowTheBottomLeftCorner) {
    // Rectangles are given by their distance from the bottom, with 550 as the height at the start.
    const int ch = 550;
    struct Control {
        QWidget* widget;
        QRect rect;
        const char* text;
        const char* tooltip;
    } const controls[] = {
        {page.editxl, {205, ch - 50, 50, 20}, "0", "Left edge of hitbox, in global units"},
        {page.edityl, {275, ch - 50, 50, 20}, "16", "Top edge of hitbox, in global units"},
        {page.editxh, {345, ch - 50, 50, 20}, "160", "Right edge of hitbox, in global units"},
        {page.edityh, {415, ch - 50, 50, 20}, "96", "Bottom edge of hitbox, in global units"},
        {page.editxoff, {215, ch - 25, 50, 20}, "-32", "X offset of sprite image, in global units"},
        {page.edityoff, {300, ch - 25, 50, 20}, "-48", "Y offset of sprite image, in global units"},
        {page.editshifts, {415, ch - 25, 50, 20}, "2", "Game loads this many (shifted) copies into memory"},
        {page.labelxl, {185, ch - 47, 20, 17}, "xl:", ""},
        {page.labelyl, {255, ch - 47, 20, 17}, "yl:", ""},
        {page.labelxh, {325, ch - 47, 20, 17}, "xh:", ""},
        {page.labelyh, {395, ch - 47, 20, 17}, "yh:", ""},
        {page.labelxoff, {190, ch - 22, 25, 17}, "xoff:", ""},
        {page.labelyoff, {275, ch - 22, 25, 17}, "yoff:", ""},
        {page.labelshifts, {375, ch - 22, 40, 17}, "shifts:", ""},
        {page.labelmidx, {540, ch - 22, 70, 17}, "midx: 80",
         "Middle of the hitbox, in global units\n(position that touches the floor/ceiling)"},
        {page.labelmem, {615, ch - 22, 80, 17}, "mem: ", "Memory taken up by this sprite in the game, in bytes"},
        {page.hitboxbtn, {470, ch - 50, 90, 20}, "Select Hitbox...", "Edit the hitbox in the Hitbox Editor"},
        {page.copyhitboxbtn, {565, ch - 50, 40, 20}, "Copy", "Copy hitbox values (xl,yl,xh,yh)"},
        {page.pastehitboxbtn, {610, ch - 50, 40, 20}, "Paste", "Paste hitbox values (xl,yl,xh,yh)"},
        {page.protectbox, {470, ch - 25, 60, 20}, "protect",
         "Do not perform any optimizations on this sprite\n(for the score box sprite)"},
    };
    EXPECT_EQ(page.requestfiletitle, "Add Sprite...");
    EXPECT_EQ(page.picpanel->geometry(), QRect(190, 5, 885 - 195, ch - 60));
    for (const Control& c : controls) {
        EXPECT_EQ(c.widget->geometry(), c.rect) << c.text;
        EXPECT_EQ(c.widget->toolTip(), c.tooltip) << c.text;
        // The memory row holds just the beginning of its text; the number depends on the sprite
        // and is compared after the loop.
        if (std::string(c.text) != "mem: ") {
            EXPECT_EQ(Text(c.widget), c.text);
        }
    }
    EXPECT_EQ(Text(page.labelmem), "mem: " + QString::number(first->GetSize()));
    EXPECT_EQ(page.labelxoff->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    window.show();
    // The picture panel grows by 100 both ways, from 690 x 490 to 790 x 590, while the controls
    // move down by 100 and keep their left edges and sizes.
    window.resize(985, 650);
    EXPECT_EQ(page.picpanel->geometry(), QRect(190, 5, 985 - 195, ch + 100 - 60));
    for (const Control& c : controls) EXPECT_EQ(c.widget->geometry(), c.rect.translated(0, 100)) << c.text;
}

// In the editor's font every caption fits the fixed rectangle it is drawn in.
TEST_F(SpritesPage, CaptionsFitTheirFixedRectangles) {
    ASSERT_TRUE(QFontMetrics(page.protectbox->font()).inFont('A'));
    // The width left for the text: a label's contents rectangle, or for buttons the area the style
    // leaves inside the frame or beside the check mark.
    const auto room = [](QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget)) return label->contentsRect().width();
        QStyleOptionButton option;
        option.initFrom(widget);
        const bool box = qobject_cast<QCheckBox*>(widget) != nullptr;
        return widget->style()
            ->subElementRect(box ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, widget)
            .width();
    };
    // The midx and mem labels are left out, since their text grows with the number shown.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             page.labelxl, page.labelyl, page.labelxh, page.labelyh, page.labelxoff, page.labelyoff,
             page.labelshifts, page.hitboxbtn, page.copyhitboxbtn, page.pastehitboxbtn, page.protectbox}) {
        const QString text = Text(widget);
        EXPECT_LE(QFontMetrics(widget->font()).horizontalAdvance(text), room(widget)) << FromQString(text);
    }
}

TEST_F(SpritesPage, ShowingASpriteFillsAndEnablesTheControlsAndNoneClearsThem) {
    // The flag is written behind the page's back, so the page must be told to refresh before its
    // checkbox can show it.
    first->protected_ = 1;
    page.UpdateVisualization(0);
    QWidget* fields[] = {page.editxl, page.edityl, page.editxh, page.edityh, page.editxoff, page.edityoff, page.editshifts};
    for (QWidget* field : fields) EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(page.hitboxbtn->isEnabled());
    EXPECT_TRUE(page.copyhitboxbtn->isEnabled());
    // No hitbox has been copied yet, so there is nothing to paste.
    EXPECT_FALSE(page.pastehitboxbtn->isEnabled());
    EXPECT_TRUE(page.protectbox->isEnabled());
    EXPECT_TRUE(page.protectbox->isChecked());
    EXPECT_EQ(Shown(), QSize(16, 8));

    // An index of -1 stands for no selection: the current sprite is dropped, the fields are
    // emptied and disabled, and no picture is shown.
    page.UpdateSelection(-1);
    EXPECT_EQ(page.currentsprite, nullptr);
    for (QWidget* field : fields) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_EQ(Text(field), "");
    }
    for (QWidget* control : {static_cast<QWidget*>(page.hitboxbtn), static_cast<QWidget*>(page.copyhitboxbtn),
                             static_cast<QWidget*>(page.pastehitboxbtn), static_cast<QWidget*>(page.protectbox)})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(page.protectbox->isChecked());
    EXPECT_EQ(Text(page.labelmidx), "midx: ");
    EXPECT_EQ(Text(page.labelmem), "mem: ");
    EXPECT_EQ(Shown(), QSize(0, 0));
}

TEST_F(SpritesPage, SpritesGoInAndComeOutAsTheSameObjects) {
    EXPECT_TRUE(page.HasSprites());
    EXPECT_EQ(page.HasProtectedSprites(), 0);
    second->protected_ = 1;
    EXPECT_EQ(page.HasProtectedSprites(), 1);
    EXPECT_EQ(ItemText(0), "SPRITE0000");
    EXPECT_EQ(ItemText(1), "SPRITE0001");
    // Shared pointers compare by address, so equal lists mean that the same objects came back, not
    // copies.
    EXPECT_EQ(page.GetSprites(), (std::vector<TSpritePtr>{first, second}));

    // An entry holding a bare bitmap is not a sprite. GetSprites throws and names its index, 2
    // after the two sprites, while HandleExport reports it in one serious notice and asks for
    // neither a format nor a path.
    page.AddItem("odd", first->bm);
    EXPECT_EQ(testing::ThrownMessage([&] { page.GetSprites(); }), "Null sprite at index 2\n\n(how did THAT happen?)");
    page.HandleExport(first->bm);
    ASSERT_EQ(prompts->calls.size(), 1u);
    EXPECT_EQ(prompts->calls[0].text, "ERROR: Not a sprite!\n\n(How did THAT happen?)");
    EXPECT_TRUE(prompts->calls[0].serious);

    page.SetSprites({});
    EXPECT_FALSE(page.HasSprites());
    EXPECT_TRUE(page.GetSprites().empty());
    EXPECT_EQ(page.currentsprite, nullptr);
}

TEST_F(SpritesPage, AFieldTakesExactlyThePlainDecimalFormsOf16BitNumbers) {
    // A value passes when it is in range and spelled as the number would be printed, so a plus
    // sign, spaces, a leading zero and -0 are refused. 65541 is 65536 + 5 and would turn into 5 if
    // it were cut to 16 bits before the range check; 99999999999 does not even fit in 32 bits.
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"32767", true}, {"-32768", true}, {"0", true},     {"-5", true},   {"16", true},
        {"32768", false}, {"-32769", false}, {"65541", false}, {"+5", false}, {" 5", false},
        {"5 ", false},   {"05", false},     {"-0", false},    {"1.5", false}, {"", false},
        {"0x10", false}, {"abc", false},    {"99999999999", false},
    };
    for (const auto& c : cases) {
        // Each case starts from 16 again, so a refused value can be seen to fall back to 16, and
        // typing 16 itself must leave the unsaved mark alone.
        first->yl = 16;
        page.UpdateVisualization(0);
        UnsavedChanges = false;
        prompts->calls.clear();
        Type(page.edityl, c.typed);
        // True says that the widget is one of the page's fields, whether or not its value was
        // accepted; the list and the copy button below give false.
        EXPECT_TRUE(page.LostFocus(page.edityl));
        if (c.accepted) {
            EXPECT_EQ(first->yl, std::stoi(c.typed)) << c.typed;
            EXPECT_EQ(Text(page.edityl), c.typed);
            EXPECT_TRUE(Notices().empty()) << c.typed;
            EXPECT_EQ(UnsavedChanges, first->yl != 16) << c.typed;
        } else {
            EXPECT_EQ(first->yl, 16) << c.typed;
            EXPECT_EQ(Text(page.edityl), "16") << c.typed;
            ASSERT_EQ(Notices(), std::vector<std::string>{kNotANumber}) << c.typed;
            EXPECT_FALSE(prompts->calls[0].serious);
            EXPECT_FALSE(UnsavedChanges) << c.typed;
        }
    }
    EXPECT_FALSE(page.LostFocus(page.list));
    EXPECT_FALSE(page.LostFocus(page.copyhitboxbtn));
}

TEST_F(SpritesPage, EachFieldStoresItsValueInTheSpriteItWasTypedFor) {
    const std::pair<QLineEdit*, const char*> typed[] = {
        {page.editxl, "-7"},  {page.edityl, "-6"},   {page.editxh, "-5"},    {page.edityh, "-4"},
        {page.editxoff, "-3"}, {page.edityoff, "-2"}, {page.editshifts, "4"},
    };
    // The seven texts are typed before one is stored, so storing a field must not overwrite what
    // still waits in the others.
    for (const auto& [field, text] : typed) Type(field, text);
    // Another item clicked: the page shows it only once the queued events have run.
    page.list->setCurrentRow(1);
    // The list already stands on the second row, but the page still holds the first sprite, so the
    // values must go there and leave the second sprite as it was.
    for (const auto& [field, text] : typed) EXPECT_TRUE(page.LostFocus(field));
    EXPECT_EQ(ValuesOf(*first), (Values{-7, -6, -5, -4, -3, -2, 4}));
    EXPECT_EQ(ValuesOf(*second), (Values{16, 32, 48, 64, 0, 0, 1}));
    EXPECT_TRUE(Notices().empty());
    // Delivers the queued selection change now, and only then does the page show the second
    // sprite.
    QCoreApplication::sendPostedEvents(&page, EVENT_UPDATESELECTION);
    EXPECT_EQ(page.currentsprite, second);
    EXPECT_EQ(Text(page.editxl), "16");
}

TEST_F(SpritesPage, AShiftCountTheGameDoesNotKnowWarnsAndIsStored) {
    // An unusual count is a warning, not a refusal: unlike a text that is no number, 3, 0, -1 and
    // 8 are stored along with the notice.
    const struct {
        const char* typed;
        bool warns;
    } cases[] = {{"1", false}, {"2", false}, {"4", false}, {"3", true}, {"0", true}, {"-1", true}, {"8", true}};
    for (const auto& c : cases) {
        prompts->calls.clear();
        Type(page.editshifts, c.typed);
        page.LostFocus(page.editshifts);
        EXPECT_EQ(first->shifts, std::stoi(c.typed));
        EXPECT_EQ(Notices(), c.warns ? std::vector<std::string>{kShiftsWarning} : std::vector<std::string>{})
            << c.typed;
        EXPECT_EQ(Text(page.labelmem), "mem: " + QString::number(first->GetSize())) << c.typed;
    }
    // Three copies are not loaded: the memory is that of one.
    TSprite one = *first;
    one.shifts = 1;
    first->shifts = 3;
    EXPECT_EQ(first->GetSize(), one.GetSize());
}

TEST_F(SpritesPage, TheMiddleLabelFollowsTheLeftAndRightEdges) {
    // The steps build on each other. The expected numbers fit xl + (xh - xl) / 2, rounded toward
    // zero: with 10 and -5 the half of -15 is -7, which gives 3, where halving the sum would give
    // 2. With -32768 and -5 it is -32768 + 16381 = -16387. The top edge has no part in it, and the
    // refused x leaves the old right edge in force.
    const struct {
        QLineEdit* field;
        const char* typed;
        const char* midx;
    } steps[] = {
        {nullptr, nullptr, "midx: 80"},     {page.editxl, "32", "midx: 96"}, {page.edityl, "0", "midx: 96"},
        {page.editxh, "x", "midx: 96"},     {page.editxl, "10", "midx: 85"}, {page.editxh, "-5", "midx: 3"},
        {page.editxl, "-32768", "midx: -16387"},
    };
    for (const auto& step : steps) {
        if (step.field) {
            Type(step.field, step.typed);
            page.LostFocus(step.field);
        }
        EXPECT_EQ(Text(page.labelmidx), step.midx);
    }
}

// The three layouts a sprite file may have: image | mask | hitbox, image | hitbox, and a plain image.
TEST_F(SpritesPage, LoadingTakesTheImageAndHitboxOfEachLayout) {
    // Three parts of 16 columns. The mask part has its 15 at (17,1), which belongs to image pixel
    // (1,1). In the last part 12 marks the hitbox on a ground of 8: columns 35 to 37 are columns 3
    // to 5 of the image, so xl is 48 and xh is 80.
    const TBitmapPtr threePart = EditorBitmap(48, 16, [](int x, int y) {
        if (x < 16) return (x + y) % 16;
        if (x < 32) return (x == 17 && y == 1) ? 15 : 0;
        return (x >= 35 && x <= 37 && y >= 4 && y <= 9) ? 12 : 8;
    });
    // A second half filled with 8 marks no hitbox, so the hitbox is taken from the visible pixels:
    // columns 2 to 9 and rows 1 to 6 give 32,16,144,96.
    const TBitmapPtr twoPartNoHitbox = EditorBitmap(32, 16, [](int x, int y) {
        if (x >= 16) return 8;
        return (x >= 2 && x <= 9 && y >= 1 && y <= 6) ? 5 + (x == 3 ? 16 : 0) : 16;
    });
    // The ratio of width to height does not decide the layout: this 32 x 4 picture is split in
    // two, while the plain 16 x 8 one below stays whole.
    const TBitmapPtr twoPartHitbox = EditorBitmap(32, 4, [](int x, int y) {
        if (x < 16) return 3;
        return (x >= 17 && x <= 18 && y >= 1 && y <= 2) ? 12 : 8;
    });
    const TBitmapPtr plain = EditorBitmap(16, 8, [](int x, int y) { return x >= 2 && x <= 9 && y >= 1 && y <= 6 ? 7 : 16; });
    // With no visible pixel the hitbox covers the whole picture, and here the far edges are the
    // size itself, 24 * 16 = 384 and 10 * 16 = 160, not the position of the last pixel.
    const TBitmapPtr empty = EditorBitmap(24, 10, [](int, int) { return 16; });
    const struct {
        const char* name;
        TBitmapPtr file;
        QSize size;
        Values values;
    } cases[] = {
        {"three.bmp", threePart, {16, 16}, {48, 64, 80, 144, 0, 0, 1}},
        {"two.bmp", twoPartNoHitbox, {16, 16}, {32, 16, 144, 96, 0, 0, 1}},
        {"twohitbox.bmp", twoPartHitbox, {16, 4}, {16, 16, 32, 32, 0, 0, 1}},
        {"plain.bmp", plain, {16, 8}, {32, 16, 144, 96, 0, 0, 1}},
        {"empty.bmp", empty, {24, 10}, {0, 0, 384, 160, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        TSpritePtr sprite = EntryAs<TSprite>(page.LoadFile(Write(c.name, c.file)));
        ASSERT_TRUE(sprite) << c.name;
        ASSERT_EQ(QSize(sprite->bm->fWidth, sprite->bm->fHeight), c.size) << c.name;
        EXPECT_EQ(ValuesOf(*sprite), c.values) << c.name;
        EXPECT_EQ(sprite->protected_, 0);
    }
    EXPECT_TRUE(Notices().empty());

    // The mask third's 15 makes the image pixel transparent over its own colour.
    TSpritePtr three = EntryAs<TSprite>(page.LoadFile(dir.File("three.bmp")));
    ASSERT_TRUE(three);
    // Image pixel (1,1) has colour 2, and the mask adds the transparent bit: 2 | 16 = 18. Its
    // neighbour has 0 in the mask and stays 3.
    EXPECT_EQ(three->bm->At(1, 1), 2 | 16);
    EXPECT_EQ(three->bm->At(2, 1), 3);
    // Entry 18 is read next, so the table must be known to reach that far. It has to hold colour 2
    // with its alpha cleared.
    ASSERT_GE(three->bm->fColorTable->size(), 32u);
    EXPECT_EQ((*three->bm->fColorTable)[18], (*EditorPalette)[2] & 0xFFFFFF);
    TSpritePtr two = EntryAs<TSprite>(page.LoadFile(dir.File("two.bmp")));
    ASSERT_TRUE(two);
    // This is 5 + 16: in a file without a mask part the transparent bit comes from the pixel
    // itself.
    EXPECT_EQ(two->bm->At(3, 1), 21);
}

TEST_F(SpritesPage, LoadingRefusesWidthsThatAreNotMultiplesOf8AndUnreadableFiles) {
    const std::string narrow = Write("narrow.bmp", EditorBitmap(20, 4, [](int, int) { return 1; }));
    // Divided in three, 36 columns give parts of 12, which is no multiple of 8 either.
    const std::string threePart36 = Write("three36.bmp", EditorBitmap(36, 4, [](int x, int) { return x < 12 ? 1 : x < 24 ? 0 : 8; }));
    const std::string junk = dir.File("junk.bmp");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the page reads it.
    std::ofstream(junk) << "not a picture";
    for (const std::string& path : {narrow, threePart36}) {
        prompts->calls.clear();
        EXPECT_TRUE(IsNullEntry(page.LoadFile(path)));
        EXPECT_EQ(Notices(), std::vector<std::string>{"ERROR: Cannot import bitmap from the following file:\n" + path +
                                                      "\n\nBitmap width is not divisable by 8!"});
    }
    prompts->calls.clear();
    EXPECT_TRUE(IsNullEntry(page.LoadFile(junk)));
    EXPECT_EQ(Notices(), std::vector<std::string>{"ERROR: Cannot load bitmap from the following file:\n" + junk});
}

// The sprite table holds hitbox and offsets in 16 signed bits: a picture whose hitbox reaches
// past 32767 global units (2047 pixels) is no sprite the game files can hold.
TEST_F(SpritesPage, LoadingRefusesPicturesWhoseHitboxTheSpriteTableCannotHold) {
    // Content that ends in column 2055 gives xh = 2055 * 16 = 32880. For a transparent picture the
    // size counts instead: 2049 * 16 = 32784 is refused, and 2040 * 16 = 32640 still fits.
    const struct {
        const char* name;
        int width, height, pixel;
        const char* refusal;  // "" when taken
    } cases[] = {
        {"content up to column 2055", 2056, 1, 1,
         "The bitmap is 2056 x 1 pixels: its xh of 32880 lies outside the -32768 to 32767 a sprite table entry holds."},
        {"all transparent, 2049 rows", 8, 2049, 16,
         "The bitmap is 8 x 2049 pixels: its yh of 32784 lies outside the -32768 to 32767 a sprite table entry holds."},
        {"all transparent, 2040 columns", 2040, 1, 16, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->calls.clear();
        const std::string path = Write("big.bmp", EditorBitmap(c.width, c.height, [&c](int, int) { return c.pixel; }));
        const TEntry entry = page.LoadFile(path);
        if (*c.refusal) {
            EXPECT_TRUE(IsNullEntry(entry));
            EXPECT_EQ(Notices(), std::vector<std::string>{"ERROR: Cannot import bitmap from the following file:\n" +
                                                          path + "\n\n" + c.refusal});
        } else {
            ASSERT_TRUE(EntryAs<TSprite>(entry));
            EXPECT_EQ(EntryAs<TSprite>(entry)->xh, 32640);
            EXPECT_TRUE(Notices().empty());
        }
    }
}

TEST_F(SpritesPage, EachExportLayoutReadsBackAsTheSprite) {
    // Offsets of 0 and one shift are what loading sets, so other values could not come back from a
    // file. The hitbox differs from the visible area on purpose: the plain format does not carry
    // it, and the sprite returns with 32,16,144,96 instead.
    TSpritePtr sprite = MakeSprite({16, 16, 64, 48, 0, 0, 1});
    const struct {
        int format;
        TBitmapPtr expected;
        Values back;
    } cases[] = {
        {0, sprite->GetDrovakBitmap(), ValuesOf(*sprite)},
        {1, sprite->GetTarquilBitmap(), ValuesOf(*sprite)},
        {2, sprite->bm, {32, 16, 144, 96, 0, 0, 1}},
    };
    LastSpriteExportFormat = 0;
    // Each export must offer the format chosen in the one before it.
    int previous = 0;
    for (const auto& c : cases) {
        const std::string path = dir.File("export" + std::to_string(c.format) + ".bmp");
        prompts->calls.clear();
        prompts->selectAnswers = {c.format};
        prompts->saveAnswers = {path};
        page.HandleExport(sprite);
        ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"select", "save"}));
        EXPECT_EQ(prompts->calls[0].title, "Select Sprite Bitmap Format");
        EXPECT_EQ(prompts->calls[0].options, (std::vector<std::string>{"Drovak (sprite + hitbox)",
                                                                       "Tarquil (sprite + mask + hitbox)",
                                                                       "Plain (sprite only)"}));
        EXPECT_EQ(prompts->calls[0].preselected, previous);
        EXPECT_EQ(prompts->calls[1].title, "Export Sprite...");
        EXPECT_EQ(prompts->calls[1].filter, "Bitmap files:bmp");
        EXPECT_EQ(LastSpriteExportFormat, c.format);
        previous = c.format;

        // Read without the page first, to compare the raw layout before the import takes it apart
        // again.
        TBitmapPtr written = LoadBMP(path);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->fWidth, c.expected->fWidth);
        EXPECT_EQ(written->fPixels, c.expected->fPixels) << "format " << c.format;
        TSpritePtr back = EntryAs<TSprite>(page.LoadFile(path));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->bm->fPixels, sprite->bm->fPixels) << "format " << c.format;
        EXPECT_EQ(ValuesOf(*back), c.back) << "format " << c.format;
    }
    EXPECT_FALSE(UnsavedChanges);
}

TEST_F(SpritesPage, ACancelledExportWritesNothingAndKeepsTheLastChoice) {
    LastSpriteExportFormat = 1;
    // The -1 cancels the choice, so no path is asked for and the remembered format stays 1.
    prompts->selectAnswers = {-1};
    page.HandleExport(first);
    ASSERT_EQ(prompts->Kinds(), std::vector<std::string>{"select"});
    EXPECT_EQ(prompts->calls[0].preselected, 1);
    EXPECT_EQ(LastSpriteExportFormat, 1);

    // No path is queued, so the save requester counts as cancelled; format 2 is remembered even
    // so, and the next export offers it.
    prompts->selectAnswers = {2};
    page.HandleExport(first);
    prompts->calls.clear();
    page.HandleExport(second);
    ASSERT_FALSE(prompts->calls.empty());
    EXPECT_EQ(prompts->calls[0].preselected, 2);
    // Put back because the setting outlives the page and would reach later tests.
    LastSpriteExportFormat = 0;
}

TEST_F(SpritesPage, ReplaceKeepsTheValuesOnYesTakesTheFileOnNoAndNothingOnCancel) {
    // The one visible pixel is (5,2), so the file's own hitbox has equal edges: 80,32,80,32.
    const std::string path = Write("new.bmp", EditorBitmap(24, 4, [](int x, int y) { return x == 5 && y == 2 ? 9 : 16; }));
    const std::string question =
        "Do you wish to keep the current hitbox and offset settings?\n\nSelecting \"Yes\" keeps the old setting.\n"
        "Selecting \"No\" uses the hitbox from the new bitmap and resets the offset.\nSelecting \"Cancel\" aborts "
        "the operation and keeps the old sprite intact.";
    const Values old = ValuesOf(*first);
    const TBitmapPtr oldBitmap = first->bm;
    // Yes puts the new bitmap into the old object, so hitbox, offsets, shifts and protection
    // survive. No puts another object in the list, with the file's hitbox, offsets of 0, one shift
    // and no protection.
    const struct {
        const char* what;
        bool fileChosen;
        int answer;
        bool sameObject;
        Values values;
        QSize shown;
        bool unsaved;
    } cases[] = {
        {"Yes", true, 1, true, old, {24, 4}, true},
        {"No", true, 0, false, {80, 32, 80, 32, 0, 0, 1}, {24, 4}, true},
        {"Cancel", true, -1, true, old, {16, 8}, false},
        {"no file", false, 1, true, old, {16, 8}, false},
    };
    for (const auto& c : cases) {
        // Earlier cases leave traces: Yes has exchanged the bitmap inside the first sprite, and No
        // has put another sprite in the list. Both are undone before the next click.
        first->bm = oldBitmap;
        first->protected_ = 1;
        page.SetItemEntry(0, first);
        page.UpdateVisualization(0);
        UnsavedChanges = false;
        prompts->calls.clear();
        // An empty path is a cancelled requester; the queued answer 1 must then not lead to a
        // replacement.
        prompts->openAnswers = {c.fileChosen ? path : std::string()};
        prompts->proceedAnswers = {c.answer};
        page.replacebtn->click();

        ASSERT_FALSE(prompts->calls.empty()) << c.what;
        EXPECT_EQ(prompts->calls[0].title, "Add Sprite...") << c.what;
        EXPECT_EQ(prompts->calls[0].filter, "Image Files:png,gif,bmp;All Files:*");
        if (c.fileChosen) {
            ASSERT_EQ(prompts->Kinds(), (std::vector<std::string>{"open", "proceed"})) << c.what;
            EXPECT_EQ(prompts->calls[1].text, question);
            EXPECT_FALSE(prompts->calls[1].serious);
        }
        TSpritePtr now = EntryAs<TSprite>(page.ItemEntry(0));
        ASSERT_TRUE(now);
        EXPECT_EQ(now == first, c.sameObject) << c.what;
        EXPECT_EQ(ValuesOf(*now), c.values) << c.what;
        EXPECT_EQ(now->protected_, c.sameObject ? 1 : 0) << c.what;
        EXPECT_EQ(Shown(), c.shown) << c.what;
        EXPECT_EQ(Text(page.editxl), QString::number(c.values.xl)) << c.what;
        EXPECT_EQ(UnsavedChanges, c.unsaved) << c.what;
    }
}

TEST_F(SpritesPage, PasteCopiesTheFourHitboxValuesOnly) {
    EXPECT_FALSE(page.pastehitboxbtn->isEnabled());
    page.copyhitboxbtn->click();
    EXPECT_TRUE(page.pastehitboxbtn->isEnabled());
    EXPECT_FALSE(UnsavedChanges);
    first->xl = 999;  // what was copied stays copied

    Select(1);
    EXPECT_TRUE(page.pastehitboxbtn->isEnabled());
    page.pastehitboxbtn->click();
    EXPECT_EQ(ValuesOf(*second), (Values{0, 16, 160, 96, 0, 0, 1}));
    EXPECT_EQ(Text(page.editxh), "160");
    EXPECT_TRUE(UnsavedChanges);

    // Pasting the values the sprite already has still sets the unsaved mark.
    UnsavedChanges = false;
    page.pastehitboxbtn->click();
    EXPECT_TRUE(UnsavedChanges);

    // The copied hitbox does not belong to the sprite list, so it can still be pasted after the
    // list is exchanged.
    page.SetSprites({MakeSprite({1, 2, 3, 4, 5, 6, 1})});
    Select(0);
    EXPECT_TRUE(page.pastehitboxbtn->isEnabled());
}

TEST_F(SpritesPage, ProtectIsKeptWithTheSpriteAndLeavesTheFlag) {
    // The click writes the flag straight into the sprite, without waiting for LostFocus.
    page.protectbox->click();
    EXPECT_EQ(first->protected_, 1);
    Select(1);
    EXPECT_FALSE(page.protectbox->isChecked());
    Select(0);
    EXPECT_TRUE(page.protectbox->isChecked());
    page.protectbox->click();
    EXPECT_EQ(first->protected_, 0);
    EXPECT_FALSE(UnsavedChanges);
}

TEST_F(SpritesPage, OptimizingSkipsProtectedSpritesAndSaysWhatItGained) {
    QMainWindow main;
    // Points at a local window, so it has to be null again before that window goes.
    MainWindow = &main;
    TSpritePtr loose = MakeSprite({0, 0, 0, 0, 0, 0, 1});
    TSpritePtr guarded = MakeSprite({0, 0, 0, 0, 0, 0, 1});
    guarded->protected_ = 1;
    const TBitmapPtr guardedBitmap = guarded->bm;
    // A copy is optimized first to learn the right result. The loose and the guarded sprite hold
    // the same picture and values, so protection alone explains why one changes and the other does
    // not.
    TSprite expected = *loose;
    const int gain = expected.Optimize(false);
    ASSERT_GT(gain, 0);
    page.SetSprites({loose, guarded});
    Select(0);

    page.Optimize(false);
    EXPECT_EQ(guarded->bm, guardedBitmap);
    EXPECT_EQ(guarded->xoff, 0);
    EXPECT_EQ(loose->bm->fPixels, expected.bm->fPixels);
    // The optimized sprite is the one on show, so its fields have to be filled again.
    EXPECT_EQ(Text(page.edityoff), QString::number(expected.yoff));
    EXPECT_TRUE(UnsavedChanges);
    EXPECT_EQ(StatusText(), "Sprite optimization done!");
    EXPECT_EQ(Notices(), std::vector<std::string>{"Sprite optimization reduced total sprite data by " +
                                                  std::to_string(gain) + " byte(s)\nand modified 1 sprite(s)."});

    // Without sprites the notice still appears, with zeros, and the unsaved mark stays clear.
    prompts->calls.clear();
    UnsavedChanges = false;
    page.SetSprites({});
    page.Optimize(true);
    EXPECT_EQ(Notices(), std::vector<std::string>{"Sprite optimization reduced total sprite data by 0 byte(s)\n"
                                                  "and modified 0 sprite(s)."});
    EXPECT_FALSE(UnsavedChanges);
    MainWindow = nullptr;
}

TEST_F(SpritesPage, TheHitboxEditorGetsTheTypedValuesAndItsOkShowsTheNewOnes) {
    Type(page.editxl, "48");
    WhenModal([](QDialog& dialog) {
        auto& editor = static_cast<THitboxEditor&>(dialog);
        // The editor counts in pixels of the picture, so the offset is taken off first: left is
        // (48 + 32) / 16 = 5 and top is (16 + 48) / 16 = 4. The 5 also shows that the value still
        // waiting in the field was stored before the editor opened.
        EXPECT_TRUE(editor.hitboxline->text().startsWith("left=5 top=4 right=12 bottom=9")) << editor.hitboxline->text().toStdString();
        // After the 4 key the arrow moves the right edge by one pixel, from 160 to 176, and Return
        // accepts the result.
        QTest::keyClick(editor.canvas, Qt::Key_4);
        QTest::keyClick(editor.canvas, Qt::Key_Right);
        QTest::keyClick(editor.canvas, Qt::Key_Return);
    });
    page.hitboxbtn->click();
    EXPECT_EQ(first->xl, 48);
    EXPECT_EQ(first->xh, 176);
    EXPECT_EQ(Text(page.editxh), "176");
    EXPECT_EQ(Text(page.labelmidx), "midx: 112");

    UnsavedChanges = false;
    // Escape drops what the arrow key moved, so the sprite and the unsaved mark stay as they were.
    WhenModal([](QDialog& dialog) {
        QTest::keyClick(static_cast<THitboxEditor&>(dialog).canvas, Qt::Key_Left);
        QTest::keyClick(static_cast<THitboxEditor&>(dialog).canvas, Qt::Key_Escape);
    });
    page.hitboxbtn->click();
    EXPECT_EQ(ValuesOf(*first), (Values{48, 16, 176, 96, -32, -48, 2}));
    EXPECT_FALSE(UnsavedChanges);
}

// Closes every message box that opens, counting them.
class TBoxCounter {
public:
    // The handler is connected to the timer, a member declared after texts and so destroyed before
    // it; no tick can reach a list that is gone.
    TBoxCounter() {
        // An interval of 0 fires on each pass of the event loop, including the loop a modal box
        // runs, so a box is closed while the code that opened it still waits.
        fTimer.setInterval(0);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->accept();
            }
        });
        fTimer.start();
    }
    std::vector<std::string> texts;

private:
    QTimer fTimer;
};

// The page in an active window, with the real message boxes.
class SpritesPageFocus : public SpritesPage {
protected:
    // Built after the base fixture's members and destroyed before them, so this scope nests inside
    // theirs. Real boxes are needed because they take the focus away, which scripted prompts do
    // not.
    TPromptScope qtPrompts{std::make_shared<TQtPrompts>()};
    // A widget has the keyboard focus just while its window is active, hence the wait; a window
    // that does not become active ends the test here.
    void SetUp() override {
        SpritesPage::SetUp();
        MainWindow = &window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The pointer is cleared before the base class tears down.
    void TearDown() override {
        MainWindow = nullptr;
        SpritesPage::TearDown();
    }
};

TEST_F(SpritesPageFocus, AValueTypedBeforeAClickOnAnotherItemGoesToTheSpriteItWasTypedFor) {
    page.editxl->setFocus();
    ASSERT_TRUE(page.editxl->hasFocus());
    Type(page.editxl, "48");
    TBoxCounter boxes;
    // Positions from visualItemRect count from the viewport, so the click is sent there and not to
    // the list. It takes the focus from the field, which stores the 48 while the page still holds
    // the first sprite.
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, page.list->visualItemRect(page.list->item(1)).center());
    EXPECT_TRUE(page.list->hasFocus());
    EXPECT_EQ(first->xl, 48);
    EXPECT_EQ(second->xl, 16);
    EXPECT_TRUE(UnsavedChanges);
    QCoreApplication::sendPostedEvents(&page, EVENT_UPDATESELECTION);
    EXPECT_EQ(page.currentsprite, second);
    EXPECT_EQ(Text(page.editxl), "16");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SpritesPageFocus, ARefusedValueShowsOneBoxWhateverTakesTheFocus) {
    page.edityl->setFocus();
    Type(page.edityl, "1.5");
    TBoxCounter boxes;
    QTest::mouseClick(page.list->viewport(), Qt::LeftButton, {}, page.list->visualItemRect(page.list->item(1)).center());
    // Gives a second box the chance to open and be counted before the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{kNotANumber});
    EXPECT_EQ(first->yl, 16);
}

TEST_F(SpritesPageFocus, APopupOrAnotherWindowLeavesTheValuePendingUntilACommandCommitsIt) {
    page.editxl->setFocus();
    ASSERT_TRUE(page.editxl->hasFocus());
    TBoxCounter boxes;
    Type(page.editxl, "abc");
    // The events are sent straight to the field, so the focus does not really move and the reason
    // alone is tested. For a popup, another window or the menu bar the value must stay pending.
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason, Qt::MenuBarFocusReason}) {
        QFocusEvent away(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(page.editxl, &away);
    }
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(page.editxl->isModified());

    // The box takes the focus from the window: that is not checked again.
    EXPECT_FALSE(page.CommitPendingEdits());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{kNotANumber});
    // A refusal makes the commit give false, and the field returns to the stored 0.
    EXPECT_EQ(Text(page.editxl), "0");
    EXPECT_EQ(first->xl, 0);

    Type(page.editxl, "64");
    // Two fields now wait at once. The warning about 3 shifts does not stop the commit, which
    // stores both values and gives true.
    Type(page.editshifts, "3");
    EXPECT_TRUE(page.CommitPendingEdits());
    EXPECT_EQ(first->xl, 64);
    EXPECT_EQ(first->shifts, 3);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{kNotANumber, kShiftsWarning}));
    // With nothing pending the commit succeeds without a box, so the warning is not repeated.
    EXPECT_TRUE(page.CommitPendingEdits());
    EXPECT_EQ(boxes.texts.size(), 2u);
}

}  // namespace
}  // namespace tavok
