// What the two processing toolboxes (the moving-boat program's DischargeToolWindow and
// the stationary program's StationToolboxWindow) share around their pages: the control
// ids, the title row with the toolbar beside it, the page combo, "Apply" and "Apply to
// all" under the pages, and the layout that stacks them. Each function works on the
// window given and keeps nothing. User-interface thread only.
#pragma once

#include <cstdint>

#include "base/localizer.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"

namespace tessaro {

// The controls and commands of a toolbox; the windows derive from it for the names.
struct ToolboxControls {
    static constexpr int kPageCombo = 1027;
    static constexpr int kToolBarPlace = 1093;
    static constexpr int kTitle = 26069;
    static constexpr int kApply = 26070;
    static constexpr int kApplyAll = 26071;
    static constexpr int kLock = 26079;
    static constexpr int kResetToField = 26080;
    static constexpr int kExportMatlab = 26081;
    static constexpr int kToolBarId = 0xE800;
    // The tool window's close command (ToolWindowT::kCommandClose).
    static constexpr int kCloseButton = 32772;
    // The close button's tooltip ("Close the Processing Toolbox"): its face is a letter.
    static constexpr uint32_t kCloseTooltip = 27880;
};

// The title, the toolbar's hidden place beside it, the page combo, "Apply", "Apply to
// all" (hidden unless applyAllShown) and the close button.
void CreateToolboxControls(platform::ui::Window& toolbox, bool applyAllShown);
// The close button's face and its tooltip in the current language.
void LabelToolboxCloseButton(platform::ui::Window& toolbox);
// The toolbar over the place beside the title (larger in tablet mode): "Lock
// Measurement", "Reset to Field" and the two exports (exportAscii: the ASCII export's
// command; exportStyle: the export buttons' style).
void CreateToolboxBar(platform::ui::Window& toolbox, platform::ui::ToolBar& bar, bool tablet,
                      int exportAscii, unsigned exportStyle);
// Every page's title in the combo, the current page chosen (pages: items with titleId).
template <class Pages>
void FillToolboxPageCombo(platform::ui::Window& toolbox, const Pages& pages, int current) {
    if (!toolbox.HasItem(ToolboxControls::kPageCombo)) return;
    toolbox.ResetItemContent(ToolboxControls::kPageCombo);
    for (const auto& p : pages)
        toolbox.AddItemString(ToolboxControls::kPageCombo, Localizer::LoadStringUtf8(p.titleId));
    toolbox.SetCurSel(ToolboxControls::kPageCombo, current);
}
// Places the close button, the toolbar, the combo below the title row and the buttons
// below the pages (maxPageHeight high); answers where the pages go.
platform::ui::Rect LayoutToolbox(platform::ui::Window& toolbox, platform::ui::ToolBar& bar,
                                 int maxPageHeight);
// The buttons for the active measurement (none: disabled) and whether it is locked.
void EnableToolboxButtons(platform::ui::Window& toolbox, platform::ui::ToolBar& bar,
                          bool measurement, bool locked);

}  // namespace tessaro
