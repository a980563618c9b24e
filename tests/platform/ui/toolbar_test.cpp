/*
 * Tests a toolbar and a splitter inside real parent windows. A pressed button travels from the bar
 * to the frame, as a command or as a drop-down notification, and the frame records it. Tooltip
 * text goes the other way: the bar sends a notification and reads the answer the frame wrote into
 * it. The splitter test moves the bar, hides and restores a pane, and then destroys the whole
 * group.
 */
#include <gtest/gtest.h>

#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

#include <map>

#include "platform/ui/toolbar.h"
#include "platform/ui/ui_private.h"

namespace ui = platform::ui;

namespace {

class Frame : public ui::Window {
public:
    std::vector<int> commands;
    std::vector<ui::Notify> dropDowns;
    // Has no entry for 302, so that button has to fall back on the string source.
    std::map<int, std::string> tips{{301, "Open a file"}, {303, "Load a method file"}};

protected:
    bool OnCommand(int id, int code) override {
        commands.push_back(id);
        return true;
    }
    int64_t OnNotify(int id, ui::Notify& n) override {
        // 77 is the id given to the bar in Create; notifications from other children are ignored.
        if (id != 77) return 0;
        if (n.code == ui::kTbnDropDown) dropDowns.push_back(n);
        // The reply goes back through the reference. count is asked first because operator[] would
        // insert an empty entry for an unknown id.
        if (n.code == ui::kTtnGetDispInfo) n.text = tips.count(n.item) ? tips[n.item] : "";
        return 0;
    }
};

TEST(ToolBar, ClicksDropDownsAndTooltipsReachTheParent) {
    Frame frame;
    ASSERT_TRUE(frame.Create(nullptr, {0, 0, 400, 200}, "frame", ui::kStyleVisible));
    ui::ImageList images;
    // Three images give indexes 0 to 2, the second argument of the AddButton calls below.
    for (int i = 0; i < 3; ++i) images.Add(ui::Bitmap(16, 16, ui::Color::Rgb(uint8_t(80 * i), 0, 0)));
    ui::ToolBar bar;
    ASSERT_TRUE(bar.Create(&frame, 77, {10, 5, 300, 30}, images));
    bar.AddButton(301, 0);
    bar.AddSeparator();
    bar.AddButton(302, 1, ui::kTbCheck);
    bar.AddButton(303, 2, ui::kTbWholeDropDown);
    // The separator counts as a button: three buttons and one separator make 4.
    EXPECT_EQ(bar.ButtonCount(), 4);
    EXPECT_EQ(bar.Width(), bar.ButtonRect(303).right);
    EXPECT_GT(bar.ButtonRect(302).left, bar.ButtonRect(301).right);  // the separator's gap

    bar.PressButton(301);
    // A check button changes its state and still sends its command, so 302 appears in the list
    // below.
    bar.PressButton(302);
    EXPECT_TRUE(bar.IsButtonChecked(302));
    bar.EnableButton(301, false);
    bar.PressButton(301);  // disabled: nothing
    EXPECT_EQ(frame.commands, (std::vector<int>{301, 302}));

    bar.PressButton(303);
    ASSERT_EQ(frame.dropDowns.size(), 1u);
    EXPECT_EQ(frame.dropDowns[0].item, 303);
    const ui::Rect r = bar.ButtonRect(303);
    // The notification carries the button's rectangle in the parent's coordinates: the bar sits at
    // (10, 5), so those offsets are added to the bar's own.
    EXPECT_EQ(frame.dropDowns[0].rect, (ui::Rect{r.left + 10, r.top + 5, r.right + 10, r.bottom + 5}));
    EXPECT_EQ(frame.commands.size(), 2u);  // a drop-down is no command

    EXPECT_EQ(bar.TooltipText(303), "Load a method file");
    // Without a text from the parent the string of the command id is shown.
    ui::SetStringSource([](uint32_t id) { return id == 302 ? std::string("Record") : std::string(); });
    EXPECT_EQ(bar.TooltipText(302), "Record");
    ui::SetStringSource(nullptr);
    // Hovering asks the parent as well.
    auto* button = static_cast<QToolButton*>(nullptr);
    // The native button is found by its left edge, which differs for each button in the row.
    for (QToolButton* b : ui::NativeWidget(bar)->findChildren<QToolButton*>())
        if (b->geometry().left() == bar.ButtonRect(301).left) button = b;
    ASSERT_NE(button, nullptr);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "Open a file");
    // Qt keeps one tooltip for the whole application, so it is hidden before the next test.
    QToolTip::hideText();
}

TEST(Splitter, PanesFollowTheBarAndSinglePaneMode) {
    ui::Window top;
    ASSERT_TRUE(top.Create(nullptr, {0, 0, 300, 300}, "top", ui::kStyleVisible));
    ui::Splitter split;
    ASSERT_TRUE(split.Create(&top, {0, 0, 200, 200}, true));
    ui::Window a, b;
    ASSERT_TRUE(a.Create(&split, {}, "", ui::kStyleChild | ui::kStyleVisible));
    ASSERT_TRUE(b.Create(&split, {}, "", ui::kStyleChild | ui::kStyleVisible));
    split.SetPanes(&a, &b);
    split.SetSplitterPos(50);
    EXPECT_EQ(a.GetClientRect().Height(), 50);
    // The second pane gets what the first pane and the bar leave of the 200 units of height.
    EXPECT_EQ(b.GetClientRect().Height(), 200 - 50 - ui::Splitter::kBarSize);
    split.SetSinglePane(0);
    EXPECT_EQ(a.GetClientRect().Height(), 200);
    EXPECT_FALSE(b.IsVisible());
    // -1 ends single-pane mode and shows the hidden pane again.
    split.SetSinglePane(-1);
    EXPECT_TRUE(b.IsVisible());
    split.SetSplitterPos(1000);  // kept inside the splitter
    EXPECT_EQ(split.GetSplitterPos(), 200 - ui::Splitter::kBarSize);
    // Destroying the splitter takes its panes with it.
    split.Destroy();
    // The pane objects live on the stack and outlast their native windows, so they can still be
    // asked.
    EXPECT_FALSE(a.IsWindow());
    EXPECT_FALSE(b.IsWindow());
}

}  // namespace
