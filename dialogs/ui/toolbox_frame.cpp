/*
 * Builds and arranges the controls around a toolbox's pages, leaving the captions other than the
 * close button's empty. CreateToolboxControls has to run first, because CreateToolboxBar and
 * LayoutToolbox both read the rectangle of the hidden place control to position the toolbar. The
 * rectangles given at creation are partly provisional: LayoutToolbox recomputes positions from the
 * client area and the toolbar's real size, and can be run again after a resize.
 */
#include "dialogs/ui/toolbox_frame.h"

#include <algorithm>

#include "base/ui/draw_help.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr int kToolboxFrameMargin = 4;
constexpr int kToolboxFrameButtonHeight = 24;

}  // namespace

void CreateToolboxControls(ui::Window& toolbox, bool applyAllShown) {
    using C = ToolboxControls;
    constexpr int m = kToolboxFrameMargin;
    constexpr int h = kToolboxFrameButtonHeight;
    toolbox.CreateControl(ui::ControlKind::Static, C::kTitle, {m, m + 4, 140, m + 22}, "",
                          ui::kStyleVisible);
    // Created without the visible style, since it serves as a position marker for the toolbar.
    toolbox.CreateControl(ui::ControlKind::Frame, C::kToolBarPlace, {140, m, 240, m + 24}, "", 0);
    toolbox.CreateControl(ui::ControlKind::ComboBox, C::kPageCombo, {m, 34, 240, 58}, "",
                          ui::kStyleVisible);
    toolbox.CreateControl(ui::ControlKind::Button, C::kApply, {m, 240, m + 100, 240 + h}, "",
                          ui::kStyleVisible);
    // Created even when not shown, so that layout and enabling can address it by id without a
    // special case.
    toolbox.CreateControl(ui::ControlKind::Button, C::kApplyAll, {m + 108, 240, m + 208, 240 + h},
                          "", applyAllShown ? ui::kStyleVisible : 0u);
    toolbox.CreateControl(ui::ControlKind::Button, C::kCloseButton, {0, 0, 20, 20}, "x",
                          ui::kStyleVisible);
}

void LabelToolboxCloseButton(ui::Window& toolbox) {
    toolbox.SetItemText(ToolboxControls::kCloseButton, "x");
    toolbox.SetItemTooltip(ToolboxControls::kCloseButton,
                           Localizer::LoadStringUtf8(ToolboxControls::kCloseTooltip));
}

void CreateToolboxBar(ui::Window& toolbox, ui::ToolBar& bar, bool tablet, int exportAscii,
                      unsigned exportStyle) {
    const int size = tablet ? 32 : 16;
    ui::ImageList images(size, size);
    const ui::Color colour = ui::Color::Rgb(0x46, 0x64, 0x95);
    // The order fixes the image indexes passed to AddButton below: L is 0, F is 1, M is 2 and A is
    // 3.
    for (const char* label : {"L", "F", "M", "A"})
        images.Add(DrawHelp::LabelTile(colour, label, size));
    ui::Rect place = toolbox.GetItemRect(ToolboxControls::kToolBarPlace);
    if (tablet) {
        // Grows to the left with the right edge fixed, so a place of 140..240 becomes 90..240.
        place.left = place.right - place.Width() * 3 / 2;
        place.bottom = place.top + place.Height() * 3 / 2;
    }
    bar.Create(&toolbox, ToolboxControls::kToolBarId, place, images);
    bar.AddButton(ToolboxControls::kLock, 0, ui::kTbCheck);
    bar.AddButton(ToolboxControls::kResetToField, 1);
    bar.AddButton(ToolboxControls::kExportMatlab, 2, exportStyle);
    bar.AddButton(exportAscii, 3, exportStyle);
    bar.Show(true);
}

ui::Rect LayoutToolbox(ui::Window& toolbox, ui::ToolBar& bar, int maxPageHeight) {
    using C = ToolboxControls;
    const ui::Rect c = toolbox.GetClientRect();
    toolbox.MoveItem(C::kCloseButton, {c.right - 22, 2, c.right - 2, 22});
    const ui::Rect place = toolbox.GetItemRect(C::kToolBarPlace);
    // Ends 4 units left of the close button, which starts at c.right - 22.
    bar.Move({c.right - 26 - bar.Width(), place.top, c.right - 26, place.top + bar.ButtonHeight()});
    // The combo below the title row (the tablet toolbar is taller than the row).
    ui::Rect combo = toolbox.GetItemRect(C::kPageCombo);
    // With the place at top 4, a button height of 24 gives 34, while 36 pushes the combo down to
    // 46.
    const int comboTop = std::max(34, place.top + bar.ButtonHeight() + 6);
    combo = {c.left + kToolboxFrameMargin, comboTop, c.right - kToolboxFrameMargin,
             comboTop + combo.Height()};
    toolbox.MoveItem(C::kPageCombo, combo);
    const int pageTop = combo.bottom + 10;
    // Leaves 10 units under the pages: a combo bottom of 58 and a page height of 300 put the pages
    // at 68..368 and the buttons at 378.
    const int buttonsTop = combo.bottom + maxPageHeight + 20;
    for (int id : {C::kApply, C::kApplyAll}) {
        const ui::Rect b = toolbox.GetItemRect(id);
        toolbox.MoveItem(id, {b.left, buttonsTop, b.right, buttonsTop + b.Height()});
    }
    return {c.left, pageTop, c.right, pageTop + maxPageHeight};
}

// The locked flag sets the check mark alone; what is enabled depends on the measurement.
void EnableToolboxButtons(ui::Window& toolbox, ui::ToolBar& bar, bool measurement, bool locked) {
    toolbox.EnableItem(ToolboxControls::kApply, measurement);
    toolbox.EnableItem(ToolboxControls::kApplyAll, measurement);
    bar.EnableButton(ToolboxControls::kLock, measurement);
    bar.CheckButton(ToolboxControls::kLock, locked);
}

}  // namespace tessaro
