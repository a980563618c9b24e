/*
 * Lays out and runs three modal dialogs. In each one Template() describes the controls,
 * OnInitDialog fills them once the window exists, and OnCommand ends the dialog or passes ids it
 * doesn't handle to the base class. Results leave by different routes: the access level through
 * the caller's pointer, the interval through a member to be read after kIdOk, and nothing from the
 * About box. Each destructor calls Destroy() itself, while virtual calls still reach the class's
 * own overrides.
 */
#include "dialogs/ui/about_dlg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/ui/program_icon.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

// ---- About ----

CAboutDlg::~CAboutDlg() { Destroy(); }

ui::DialogTemplate CAboutDlg::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 372;
    t.cy = 143;
    t.items = {
        {ui::ControlKind::Static, kTitle, 47, 29, 220, 10, ""},
        {ui::ControlKind::Static, kProduct, 14, 70, 344, 8, ""},
        {ui::ControlKind::Static, kVersion, 14, 82, 344, 8, ""},
        {ui::ControlKind::Static, kMaker, 14, 94, 344, 8, ""},
        {ui::ControlKind::Static, kRights, 14, 106, 344, 8, ""},
        {ui::ControlKind::DefButton, kOk, 315, 122, 50, 14, "OK"},
    };
    return t;
}

bool CAboutDlg::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    // kVersion serves as both control id and string id, with version_ as the string's argument.
    // Coming after the translation pass, this text is the one that stays.
    SetItemText(kVersion, Localizer::LoadStringUtf8(kVersion, version_));
    return true;
}

bool CAboutDlg::OnCommand(int id, int code) {
    if (id == kOk || id == ui::kIdOk || id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

void CAboutDlg::OnPaint(ui::Graphics& g) {
    // Takes a position and a size in dialog units, while MapDialogRect wants corners. Going
    // through it keeps the drawing in step with the controls, which are laid out in the same
    // units.
    const auto rect = [this](int x, int y, int cx, int cy) {
        const ui::Rect r = MapDialogRect({x, y, x + cx, y + cy});
        return ui::RectF{float(r.left), float(r.top), float(r.Width()), float(r.Height())};
    };
    // The etched frame around the title band.
    const ui::RectF frame = rect(7, 7, 358, 55);
    g.DrawRectangle(ui::Pen(ui::Color::Rgb(0xA0, 0xA0, 0xA0), 1.0f), frame);
    // Drawn second and one pixel right and down, so the white line lies beside the grey one and
    // the pair looks like a groove.
    g.DrawRectangle(ui::Pen(ui::Color::Rgb(0xFF, 0xFF, 0xFF), 1.0f),
                    {frame.x + 1, frame.y + 1, frame.width, frame.height});
    // The program's picture.
    const ui::RectF icon = rect(16, 23, 24, 24);
    // 24 by 24 dialog units need not be square in pixels, so the shorter side sets the picture's
    // size.
    const int side = int(std::min(icon.width, icon.height));
    g.DrawImage(DrawProgramIcon(side), icon.x, icon.y);
    // The maker's logo: a wordmark over three waves.
    const ui::RectF logo = rect(276, 14, 81, 39);
    g.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0x0B, 0x3C, 0x6E)), logo);
    const ui::Pen wave(ui::Color::Rgb(0x6F, 0xC3, 0xF0), 2.0f);
    for (int row = 0; row < 3; ++row) {
        std::vector<ui::PointF> pts;
        const float y = logo.y + logo.height * (0.66f + 0.1f * float(row));
        for (int i = 0; i <= 24; ++i) {
            const float x = logo.x + 4 + (logo.width - 8) * float(i) / 24.0f;
            // Points go two up, two down, and each row starts one step later: row 0 begins up, up,
            // down, down and row 1 up, down, down, up.
            pts.push_back({x, y + 2.5f * float((i + row) % 4 < 2 ? -1 : 1)});
        }
        g.DrawLines(wave, pts);
    }
    ui::Font font;
    font.style = ui::kFontBold;
    font.pixelSize = true;
    // With pixelSize set this is a height in pixels; the minimum of 12 applies to logos lower than
    // 37.5 pixels.
    font.pointSize = std::max(12.0f, logo.height * 0.32f);
    ui::StringFormat f;
    f.align = ui::StringAlignment::Center;
    f.lineAlign = ui::StringAlignment::Center;
    g.DrawString("BRAVIK", font, ui::Brush::Solid(ui::Color::Rgb(0xFF, 0xFF, 0xFF)),
                 {logo.x, logo.y + 2, logo.width, logo.height * 0.55f}, f);
}

// ---- administrator mode ----

DlgAdminMode::~DlgAdminMode() { Destroy(); }

ui::DialogTemplate DlgAdminMode::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 195;
    t.cy = 54;
    t.items = {
        {ui::ControlKind::Static, kLabel, 7, 9, 100, 8, "Enter code:"},
        {ui::ControlKind::Edit, kCode, 110, 7, 78, 14, "", ui::kStyleVisible | ui::kCtlPassword},
        {ui::ControlKind::DefButton, kOk, 37, 33, 50, 14, "OK"},
        {ui::ControlKind::Button, kCancel, 95, 33, 50, 14, "Cancel"},
    };
    return t;
}

bool DlgAdminMode::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    FocusItem(kCode);
    // False because the focus was placed here; true would let the dialog choose the first control
    // itself.
    return false;
}

bool DlgAdminMode::OnCommand(int id, int code) {
    switch (id) {
        case kOk:
            // A code that grants nothing still closes with kIdOk and overwrites the caller's level
            // with 0, so the return value alone doesn't show success.
            if (level_) *level_ = codes_.LevelOf(GetItemText(kCode));
            SetItemText(kCode, "");
            EndDialog(ui::kIdOk);
            return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- tab-cycling interval ----

DlgTimeElapse::~DlgTimeElapse() { Destroy(); }

ui::DialogTemplate DlgTimeElapse::Template() {
    ui::DialogTemplate t;
    t.caption = "Enter Time between tabs";
    t.cx = 170;
    t.cy = 64;
    t.items = {
        {ui::ControlKind::Static, kLabel, 5, 14, 78, 8, "Time Elapsed (ms)"},
        {ui::ControlKind::Edit, kInterval, 85, 11, 40, 14, ""},
        {ui::ControlKind::DefButton, ui::kIdOk, 30, 47, 50, 14, "OK"},
        {ui::ControlKind::Button, ui::kIdCancel, 90, 47, 50, 14, "&Cancel"},
    };
    return t;
}

bool DlgTimeElapse::OnInitDialog() {
    CenterOnParent();
    SetItemInt(kInterval, interval_);
    return true;
}

bool DlgTimeElapse::OnCommand(int id, int code) {
    if (id == ui::kIdOk) {
        // Clamped before narrowing: 4294968296 would otherwise wrap to 1000, but becomes
        // 2147483647.
        interval_ = int32_t(std::clamp<int64_t>(GetItemInt(kInterval), INT32_MIN, INT32_MAX));
        // A refused value leaves the dialog open for another try.
        if (CycleIntervalAccepted(interval_)) EndDialog(ui::kIdOk);
        else LocalizerUi::MessageBox(this, kTooShort, "", ui::kMbOk);
        return true;
    }
    if (id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

}  // namespace tessaro
