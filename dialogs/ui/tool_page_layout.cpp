/*
 * Builds, fills, reads and enables the thresholds controls for whichever page passes in its ids,
 * and holds two smaller helpers that line up value columns and make toggle bars. A form goes
 * through ShowThresholdsForm into the controls and comes back through ReadThresholdsForm, so
 * between the two the controls themselves hold the values. Creation works in dialog units, whereas
 * the column alignment moves existing controls in pixels. A zero compositeTracks id leaves that
 * box out of creation, showing and reading alike.
 */
#include "dialogs/ui/tool_page_layout.h"

#include <algorithm>
#include <cmath>

#include "base/ui/draw_help.h"
#include "base/ui/localizer_ui.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Takes a position and a size but hands the mapping the edges: (132, 4, 44, 12) becomes left 132,
// top 4, right 176, bottom 16.
ui::Rect ToolPageLayoutDu(int x, int y, int cx, int cy) {
    return ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
}

}  // namespace

void AlignToolPageRightColumn(ui::Window& page, const std::vector<ToolPageRow>& rows, int width,
                              int margin) {
    for (const ToolPageRow& row : rows) {
        if (!page.HasItem(row.control)) continue;
        ui::Rect r = page.GetItemRect(row.control);
        const int w = r.Width();
        // The max keeps the left edge from going negative on a very narrow page. With width 300,
        // margin 8 and a control 60 wide, right is 292 and left 232; with width 50, right stays 60
        // and left 0.
        r.right = std::max(w, width - margin);
        r.left = r.right - w;
        page.MoveItem(row.control, r);
        if (row.label && page.HasItem(row.label)) {
            ui::Rect l = page.GetItemRect(row.label);
            // Half a margin separates label and control: with left 232 and margin 8 the label ends
            // at 228. It keeps at least 10 pixels, even if it then reaches the control.
            l.right = std::max(l.left + 10, r.left - margin / 2);
            page.MoveItem(row.label, l);
        }
    }
}

void MakeToolPageCheckBar(ui::ToolBar& bar, ui::Window& page, int id, const ui::Rect& place,
                          std::initializer_list<std::pair<int, const char*>> buttons) {
    ui::ImageList images(16, 16);
    const ui::Color colour = ui::Color::Rgb(0x46, 0x64, 0x95);
    // The button loop below counts its image index up in this same list order, so both loops must
    // walk the list alike.
    for (const auto& b : buttons) images.Add(DrawHelp::LabelTile(colour, b.second, 16));
    bar.Create(&page, id, place, images);
    int image = 0;
    for (const auto& b : buttons) bar.AddButton(b.first, image++, ui::kTbCheck);
    bar.Show(true);
}

void CreateThresholdsControls(ui::Window& page, const ThresholdsControlIds& ids, int strengthMax) {
    const auto text = [&page](int id, int y) {
        page.CreateControl(ui::ControlKind::Static, id, ToolPageLayoutDu(12, y + 2, 100, 10), "",
                           ui::kStyleVisible);
    };
    const auto edit = [&page](int id, int y) {
        page.CreateControl(ui::ControlKind::Edit, id, ToolPageLayoutDu(132, y, 44, 12), "",
                           ui::kStyleVisible);
    };
    page.CreateControl(ui::ControlKind::Static, ids.minBeamSnrText, ToolPageLayoutDu(4, 6, 108, 10),
                       "", ui::kStyleVisible);
    edit(ids.minBeamSnr, 4);
    page.CreateControl(ui::ControlKind::CheckBox, ids.cellScreening,
                       ToolPageLayoutDu(4, 20, 170, 10), "", ui::kStyleVisible);
    int y = 36;  // the top of the correlation group
    if (ids.compositeTracks) {
        page.CreateControl(ui::ControlKind::CheckBox, ids.compositeTracks,
                           ToolPageLayoutDu(4, 34, 170, 10), "", ui::kStyleVisible);
        // The group and its contents are placed relative to y, so the extra box moves them all
        // down, from 36 to 50.
        y += 14;
    }
    page.CreateControl(ui::ControlKind::GroupBox, ids.correlationGroup,
                       ToolPageLayoutDu(2, y, 182, 112), "", ui::kStyleVisible);
    page.CreateControl(ui::ControlKind::CheckBox, ids.correlationScreening,
                       ToolPageLayoutDu(10, y + 14, 160, 10), "", ui::kStyleVisible);
    text(ids.methodText, y + 30);
    page.CreateControl(ui::ControlKind::ComboBox, ids.method, ToolPageLayoutDu(116, y + 30, 60, 12),
                       "", ui::kStyleVisible);
    text(ids.minimumText, y + 48);
    edit(ids.minimum, y + 48);
    text(ids.maximumText, y + 66);
    edit(ids.maximum, y + 66);
    text(ids.strengthText, y + 84);
    page.CreateControl(ui::ControlKind::Slider, ids.strengthBar,
                       ToolPageLayoutDu(10, y + 96, 106, 12), "", ui::kStyleVisible);
    page.CreateControl(ui::ControlKind::Edit, ids.strength, ToolPageLayoutDu(132, y + 96, 44, 12),
                       "", ui::kStyleVisible | ui::kCtlReadOnly);
    page.SetRange(ids.strengthBar, 0, strengthMax);
}

void ShowThresholdsForm(ui::Window& page, const ThresholdsControlIds& ids, const ThresholdsForm& f,
                        const Localizer& language) {
    LocalizerUi::SetDlgItemLocalNumber(page, ids.minBeamSnr, f.minBeamSnr, 1, language);
    page.CheckItem(ids.cellScreening, f.cellScreening);
    if (ids.compositeTracks) page.CheckItem(ids.compositeTracks, f.compositeTracks);
    page.CheckItem(ids.correlationScreening, f.correlationScreening);
    page.SetCurSel(ids.method, f.method);
    page.SetItemInt(ids.minimum, f.minimum);
    page.SetItemInt(ids.maximum, f.maximum);
    page.SetItemInt(ids.strength, f.strength);
    page.SetPos(ids.strengthBar, f.strength);
}

ThresholdsForm ReadThresholdsForm(const ui::Window& page, const ThresholdsControlIds& ids,
                                  const Localizer& language) {
    const auto whole = [&](int id) {
        // Drops the fraction towards zero, so 12.9 gives 12 and -12.9 gives -12.
        return int(std::trunc(LocalizerUi::GetDlgItemLocalNumber(page, id, language)));
    };
    ThresholdsForm f;
    f.minBeamSnr = LocalizerUi::GetDlgItemLocalNumber(page, ids.minBeamSnr, language);
    f.cellScreening = page.IsItemChecked(ids.cellScreening);
    if (ids.compositeTracks) f.compositeTracks = page.IsItemChecked(ids.compositeTracks);
    f.correlationScreening = page.IsItemChecked(ids.correlationScreening);
    // A negative index, as from a list with no selection, is read as 0, the first entry.
    f.method = std::max(0, page.GetCurSel(ids.method));
    f.minimum = whole(ids.minimum);
    f.maximum = whole(ids.maximum);
    // Taken from the slider, since the strength edit is read-only and just repeats its position.
    f.strength = page.GetPos(ids.strengthBar);
    return f;
}

void ApplyThresholdsEnables(ui::Window& page, const ThresholdsControlIds& ids,
                            const ThresholdsEnables& e) {
    EnableChildWindows(page, e.all);
    for (int id : {ids.correlationGroup, ids.correlationScreening, ids.methodText, ids.method,
                   ids.minimumText, ids.minimum, ids.maximumText, ids.maximum, ids.strengthText,
                   ids.strengthBar, ids.strength})
        page.ShowItem(id, e.showCorrelation);
    // Visibility depends on showCorrelation alone, but the finer enabling below must be skipped on
    // a disabled page, or it could switch single controls on again.
    if (!e.all) return;
    for (int id : {ids.methodText, ids.method, ids.minimumText, ids.minimum})
        page.EnableItem(id, e.methodAndMinimum);
    for (int id : {ids.maximumText, ids.maximum, ids.strengthText, ids.strengthBar})
        page.EnableItem(id, e.maximumAndStrength);
    // EnableChildWindows has enabled this readout along with the rest, so it is disabled again
    // last.
    page.EnableItem(ids.strength, false);
}

}  // namespace tessaro
