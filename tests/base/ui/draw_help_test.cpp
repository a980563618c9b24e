#include <gtest/gtest.h>

#include <vector>

#include "base/ui/draw_help.h"
#include "platform/ui/window.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Lets the test fire the box's timer without waiting for it.
class TickedBox : public DrawHelp::PictureBox {
public:
    void Tick() { OnTimer(TimerId()); }
};

TEST(PictureBox, AnimatesTheFramesThatTheParameterNames) {
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 200, 100}, "parent", ui::kStyleCaption));
    ASSERT_TRUE(parent.CreateControl(ui::ControlKind::Static, 431, {10, 10, 45, 45}, ""));
    TickedBox box, other;
    ASSERT_TRUE(box.CreateOver(parent, 431));
    EXPECT_FALSE(parent.IsItemVisible(431));
    EXPECT_EQ(box.GetClientRect().Width(), 35);
    EXPECT_FALSE(TickedBox().CreateOver(parent, 999));

    box.Setup(1306, false, DrawHelp::PictureBox::kModeAnimate, 0x3012C, 0xFFFFFF);
    std::vector<uint32_t> frames{box.CurrentImage()};
    for (int i = 0; i < 5; ++i) {
        box.Tick();
        frames.push_back(box.CurrentImage());
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{1306, 1307, 1308, 1309, 1306, 1307}));
    // Every animated box has a timer of its own.
    ASSERT_TRUE(other.Create(&parent, {60, 10, 95, 45}, "", ui::kStyleChild));
    other.Setup(1306, false, DrawHelp::PictureBox::kModeAnimate, 0x3012C, 0xFFFFFF);
    EXPECT_NE(other.TimerId(), box.TimerId());
    EXPECT_EQ(DrawHelp::Image(1309).Width(), 35);
    EXPECT_TRUE(DrawHelp::Image(1).IsNull());
}

TEST(TabletItemHeight, ChangesListsAndCombosInTabletModeOnly) {
    ui::Window w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 200, 100}, "w", ui::kStyleCaption));
    ASSERT_TRUE(w.CreateControl(ui::ControlKind::ComboBox, 1027, {0, 0, 80, 20}, ""));
    ASSERT_TRUE(w.CreateControl(ui::ControlKind::ListBox, 1028, {0, 30, 80, 60}, ""));
    ApplyTabletItemHeight(false, w, {1027, 1028});
    EXPECT_EQ(w.GetItemHeight(1027), 0);
    ApplyTabletItemHeight(true, w, {1027, 1028, 5555});
    EXPECT_EQ(w.GetItemHeight(1027), DrawHelp::kTabletItemHeight);
    EXPECT_EQ(w.GetItemHeight(1028), DrawHelp::kTabletItemHeight);
}

}  // namespace

}  // namespace tessaro
