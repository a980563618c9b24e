/*
 * Checks the drawing helpers on real windows and in-memory bitmaps: picture boxes, frames, keyed
 * images, off-screen painting, a mirrored edit field and tablet row heights. Timer ticks, clicks
 * and edit notifications are fed straight to the helpers, so no result depends on elapsed time or
 * a real mouse. Drawing is checked by reading single pixels back from a white bitmap, after the
 * Graphics that drew on it has gone out of scope. Commands that a box posts to its parent show up
 * only after the pending events have been processed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ui/draw_help.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Lets the test fire the box's timer without waiting for it.
class TickedBox : public DrawHelp::PictureBox {
public:
    // Passes the box's own id, since two animated boxes never share one in these tests.
    void Tick() { OnTimer(TimerId()); }
};

TEST(PictureBox, AnimatesTheFramesThatTheParameterNames) {
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 200, 100}, "parent", ui::kStyleCaption));
    ASSERT_TRUE(parent.CreateControl(ui::ControlKind::Static, 431, {10, 10, 45, 45}, ""));
    TickedBox box, other;
    // The box takes the place of control 431 and hides it: the control spans 10 to 45, hence the
    // client width of 35 below. An id that the parent does not have makes CreateOver fail.
    ASSERT_TRUE(box.CreateOver(parent, 431));
    EXPECT_FALSE(parent.IsItemVisible(431));
    EXPECT_EQ(box.GetClientRect().Width(), 35);
    EXPECT_FALSE(TickedBox().CreateOver(parent, 999));

    box.Setup(1306, false, DrawHelp::PictureBox::kModeAnimate, 0x3012C, 0xFFFFFF);
    // Starts with the image shown before the first tick, so five ticks give six samples.
    std::vector<uint32_t> frames{box.CurrentImage()};
    for (int i = 0; i < 5; ++i) {
        box.Tick();
        frames.push_back(box.CurrentImage());
    }
    // The cycle is four images long: after 1309 the next tick goes back to the base image 1306.
    EXPECT_EQ(frames, (std::vector<uint32_t>{1306, 1307, 1308, 1309, 1306, 1307}));
    // Every animated box has a timer of its own.
    ASSERT_TRUE(other.Create(&parent, {60, 10, 95, 45}, "", ui::kStyleChild));
    other.Setup(1306, false, DrawHelp::PictureBox::kModeAnimate, 0x3012C, 0xFFFFFF);
    EXPECT_NE(other.TimerId(), box.TimerId());
    EXPECT_EQ(DrawHelp::Image(1309).Width(), 35);
    // An id without an image gives a null bitmap, which callers can test for.
    EXPECT_TRUE(DrawHelp::Image(1).IsNull());
}

// The frame on (0, 0, 10, 10): without a colour light on column 1 and row 1, dark on
// column 9 and row 9; with a colour a second ring one pixel further in.
TEST(DrawFrame, DrawsTheRaisedFrameOrTheTwoPixelColouredOne) {
    struct Case {
        int64_t colour;
        int x, y;
        uint32_t expected;  // 0: untouched (white)
    };
    // Pixels read back as ARGB, but the colour argument carries red in its low byte and blue in
    // its third: 0xFF0000 passed in comes out as 0xFF0000FF.
    const uint32_t light = 0xFFEBEBEB, dark = 0xFF787878, blue = 0xFF0000FF;
    // Without a colour, the corner at column 1, row 9 belongs to both a light and a dark side;
    // dark wins. Column 0 and row 0 stay untouched in both styles.
    const Case cases[] = {
        {DrawHelp::kNoColour, 1, 5, light},
        {DrawHelp::kNoColour, 5, 1, light},
        {DrawHelp::kNoColour, 9, 5, dark},
        {DrawHelp::kNoColour, 5, 9, dark},
        {DrawHelp::kNoColour, 1, 9, dark},
        {DrawHelp::kNoColour, 0, 5, 0},
        {DrawHelp::kNoColour, 2, 5, 0},
        {DrawHelp::kNoColour, 5, 5, 0},
        {0xFF0000, 1, 5, blue},
        {0xFF0000, 2, 5, blue},
        {0xFF0000, 8, 5, blue},
        {0xFF0000, 9, 9, blue},
        {0xFF0000, 3, 5, 0},
        {0xFF0000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colour << " at " << c.x << "," << c.y);
        // Two pixels larger than the frame's rectangle, so that its right and bottom sides at 9
        // lie well inside the bitmap.
        ui::Bitmap bmp(12, 12, ui::Color(0xFFFFFFFFu));
        {
            ui::Graphics g(bmp);
            DrawHelp::DrawFrame(g, {0, 0, 10, 10}, c.colour);
        }
        EXPECT_EQ(bmp.GetPixel(c.x, c.y).argb, c.expected ? c.expected : 0xFFFFFFFFu);
    }
}

TEST(DrawImage, LeavesTheTransparentColourUndrawnAndPaintsOffScreen) {
    // The searching frame has a transparent background and blue dots: keying out
    // nothing draws the dots; the off-screen painter lands them at the area's place.
    ui::Bitmap plain(35, 35, ui::Color(0xFFFFFFFFu));
    {
        ui::Graphics g(plain);
        DrawHelp::DrawImage(g, 1306, {0, 0, 35, 35}, {0, 0, 35, 35}, DrawHelp::kNoColour, false);
    }
    const ui::Bitmap source = DrawHelp::Image(1306);
    int x = 0, y = 0;
    // Looks for the first opaque pixel, row by row. The body sets the position that the next round
    // tests, so i = 36 leads to (1, 1), and the last position (34, 34) is tested only by the
    // assertion below.
    for (int i = 0; i < 35 * 35 && source.GetPixel(x, y).A() != 255; ++i) x = i % 35, y = i / 35;
    ASSERT_EQ(source.GetPixel(x, y).A(), 255);
    EXPECT_EQ(plain.GetPixel(x, y), source.GetPixel(x, y));
    const ui::Color key = source.GetPixel(x, y);
    ui::Bitmap keyed(35, 35, ui::Color(0xFFFFFFFFu));
    {
        ui::Graphics g(keyed);
        // Packs the key with red in the low byte, the order DrawImage expects, not the ARGB order
        // of the pixel.
        DrawHelp::DrawImage(g, 1306, {0, 0, 35, 35}, {0, 0, 35, 35},
                            int64_t(key.R()) | int64_t(key.G()) << 8 | int64_t(key.B()) << 16,
                            false);
    }
    EXPECT_EQ(keyed.GetPixel(x, y).argb, 0xFFFFFFFFu);

    ui::Bitmap window(60, 60, ui::Color(0xFFFFFFFFu));
    DrawHelp::sIndirectPaint paint;
    // The area is left, top, right, bottom, while the fill below gives x, y, width, height; both
    // cover 20 to 39 across and 10 to 29 down. The painter works in window coordinates, so nothing
    // is shifted to the area's origin by hand.
    paint.area = {20, 10, 40, 30};
    ui::Graphics& memory = paint.BeginPaint();
    memory.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0, 128, 0)), {20, 10, 20, 20});
    {
        ui::Graphics g(window);
        paint.EndPaint(g);
    }
    EXPECT_EQ(window.GetPixel(20, 10), ui::Color::Rgb(0, 128, 0));
    EXPECT_EQ(window.GetPixel(39, 29), ui::Color::Rgb(0, 128, 0));
    EXPECT_EQ(window.GetPixel(40, 30).argb, 0xFFFFFFFFu);
}

// A parent that records the system commands its picture boxes post.
class CommandParent : public ui::Window {
public:
    std::vector<int64_t> commands;

protected:
    // Only the command code is kept. Setting handled claims the close command for the test, so the
    // parent is still there for the checks that follow.
    int64_t OnMessage(uint32_t id, int64_t a, int64_t, bool& handled) override {
        if (id == DrawHelp::kMsgSysCommand) {
            commands.push_back(a);
            handled = true;
        }
        return 0;
    }
};

TEST(PictureBox, TheMinimiseBoxMinimisesLeftOfAQuarterAndClosesRightOfIt) {
    // The box is 100 pixels wide, and these two neighbouring positions pin the border between the
    // halves: 26 still minimises, 27 already closes.
    for (const int x : {26, 27}) {
        SCOPED_TRACE(x);
        CommandParent parent;
        ASSERT_TRUE(parent.Create(nullptr, {0, 0, 300, 100}, "parent",
                                  ui::kStyleCaption | ui::kStyleVisible));
        DrawHelp::PictureBox box;
        ASSERT_TRUE(
            box.Create(&parent, {10, 10, 110, 30}, "", ui::kStyleChild | ui::kStyleVisible));
        box.Setup(1323, false, DrawHelp::PictureBox::kModeMinimise, 0, 0xFFFFFF);
        box.Click(x);
        // The close command is posted, not sent, so the list stays empty until the queue is
        // processed.
        ui::Application::Instance()->ProcessPendingEvents();
        EXPECT_EQ(parent.IsMinimized(), x == 26);
        // Minimising does not pass through the recorded command: at 26 the window is minimised and
        // the list is still empty.
        EXPECT_EQ(parent.commands,
                  x == 26 ? std::vector<int64_t>{} : std::vector<int64_t>{DrawHelp::kScClose});
        parent.Restore();
        EXPECT_FALSE(parent.IsMinimized());
    }
    // A still box does nothing on a click.
    CommandParent parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 300, 100}, "parent", ui::kStyleCaption));
    DrawHelp::PictureBox still;
    ASSERT_TRUE(still.Create(&parent, {10, 10, 110, 30}, "", ui::kStyleChild));
    still.Setup(1316, false, DrawHelp::PictureBox::kModeStill, 0, 0xFFFFFF);
    still.Click(80);
    ui::Application::Instance()->ProcessPendingEvents();
    EXPECT_TRUE(parent.commands.empty());
}

TEST(EditBoxUsgsHack, MirrorsTheNumberPlusTheOffsetAfterAChange) {
    struct Case {
        const char* text;
        double offset;
        bool metric;
        const char* expected;
    };
    // Leading blanks and trailing text around a number are ignored and exponents are read: "
    // -1.5e1 ft" gives -15.00. The result has two decimals.
    const Case cases[] = {
        {"10", 0.5, false, "11.64"},  // 10 + 0.5 m in feet (1.64042)
        {"10", 0.5, true, "10.50"},  {"  -1.5e1 ft", 0.0, true, "-15.00"},
        {"abc", 0.5, true, "0.50"},  // no number: the offset alone
        {"", 0.25, true, "0.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawHelp::EditBoxUsgsHack::MirroredText(c.text, c.offset, c.metric), c.expected)
            << c.text;

    ui::Window dialog;
    ASSERT_TRUE(dialog.Create(nullptr, {0, 0, 200, 100}, "d", ui::kStyleCaption));
    ASSERT_TRUE(dialog.CreateControl(ui::ControlKind::Edit, 1, {0, 0, 80, 20}, "0.3"));
    ASSERT_TRUE(dialog.CreateControl(ui::ControlKind::Edit, 2, {0, 30, 80, 20}, "target"));
    DrawHelp::EditBoxUsgsHack hack;
    // Control 1 is the source and control 2 receives the mirrored text.
    hack.Attach(dialog, 1, 2, 0.5, "note", false, "0.3");
    EXPECT_FALSE(hack.OnEditCommand(7, ui::kEnChange));  // another control
    dialog.SetItemText(1, "10");
    // Gaining the focus remembers the current text, here "10"; a later change notification counts
    // only if the text differs from it.
    EXPECT_TRUE(hack.OnEditCommand(1, ui::kEnSetFocus));  // the focus alone changes nothing
    EXPECT_EQ(dialog.GetItemText(2), "target");
    hack.OnEditCommand(1, ui::kEnChange);  // no change since the focus came
    EXPECT_EQ(dialog.GetItemText(2), "target");
    dialog.SetItemText(1, "12");
    hack.OnEditCommand(1, ui::kEnChange);
    // 12 plus 0.5 m in feet: 12 + 1.64042, cut to two decimals.
    EXPECT_EQ(dialog.GetItemText(2), "13.64");
    EXPECT_EQ(hack.NoteText(), "note");

    EnableChildWindows(dialog, false);
    EXPECT_FALSE(dialog.IsItemEnabled(1));
    EXPECT_FALSE(dialog.IsItemEnabled(2));
    EnableChildWindows(dialog, true);
    EXPECT_TRUE(dialog.IsItemEnabled(2));
}

TEST(TabletItemHeight, ChangesListsAndCombosInTabletModeOnly) {
    ui::Window w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 200, 100}, "w", ui::kStyleCaption));
    ASSERT_TRUE(w.CreateControl(ui::ControlKind::ComboBox, 1027, {0, 0, 80, 20}, ""));
    ASSERT_TRUE(w.CreateControl(ui::ControlKind::ListBox, 1028, {0, 30, 80, 60}, ""));
    // Outside tablet mode the call must leave the items alone; 0 is what a control reports with no
    // height set.
    ApplyTabletItemHeight(false, w, {1027, 1028});
    EXPECT_EQ(w.GetItemHeight(1027), 0);
    // 5555 names no control in the window; such ids must not disturb the others in the list.
    ApplyTabletItemHeight(true, w, {1027, 1028, 5555});
    EXPECT_EQ(w.GetItemHeight(1027), DrawHelp::kTabletItemHeight);
    EXPECT_EQ(w.GetItemHeight(1028), DrawHelp::kTabletItemHeight);
}

}  // namespace

}  // namespace tessaro
