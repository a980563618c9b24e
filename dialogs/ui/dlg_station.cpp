/*
 * Lets the user edit one station's values and draws the water column beside them. On opening, the
 * dialog reads the values from the header and remembers each one with the text it was shown as; OK
 * and End read the fields back and write the header, while Cancel leaves it alone. The table from
 * StationFields ties this together: its order fixes the rows, the remembered pairs and the list
 * handed to StoreStationValues. Changes of surface type and keyboard focus go to
 * CDepthWindow::SetPicture, which redraws an off-screen bitmap that painting then copies.
 */
#include "dialogs/ui/dlg_station.h"

#include <cmath>
#include <vector>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/parameter_values.h"
#include "dialogs/ui/depth_picture_colors.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

using namespace depth_picture;
constexpr uint32_t kInstrumentBody = 0xFFFFD700;
constexpr uint32_t kInstrumentDark = 0xFF404040;

// Turns edges into origin and size: left 10 and right 30 become x 10 and width 20.
ui::RectF RectOf(const DepthRect& r) {
    return {float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
}

// The instrument (18 x 39): a housing with a darker transducer head at its foot.
ui::Bitmap InstrumentBitmap() {
    // The bitmap starts fully transparent, so the 3 columns on either side of the 12 wide housing
    // let the picture behind show through.
    ui::Bitmap b(kInstrumentBitmapWidth, kInstrumentBitmapHeight, ui::Color(0));
    ui::Graphics g(b);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    g.FillRectangle(ui::Brush::Solid(ui::Color(kInstrumentBody)), {3, 0, 12, 30});
    g.DrawRectangle(ui::Pen(ui::Color(kInstrumentDark)), {3, 0, 12, 30});
    g.FillRectangle(ui::Brush::Solid(ui::Color(kInstrumentDark)), {0, 30, 18, 9});
    return b;
}

// One segment of the mounting pole (2 x 23).
ui::Bitmap PoleBitmap() {
    return ui::Bitmap(kPoleBitmapWidth, kPoleBitmapHeight, ui::Color(kInstrumentDark));
}

// The text starts 4 right of and 2 below the layer's top left corner; red, the sign of a
// highlighted dimension, takes precedence over the given colour.
void Label(ui::Graphics& g, uint32_t textId, const DepthRect& layer, bool red, uint32_t colour) {
    ui::Font font;
    font.family = "Arial";
    font.pointSize = 8;
    font.style = ui::kFontBold;
    g.DrawString(Localizer::LoadStringUtf8(textId), font,
                 ui::Brush::Solid(ui::Color(red ? kRed : colour)),
                 {float(layer.left + 4), float(layer.top + 2), 0, 0});
}

}  // namespace

// ---- the depth picture ----

void CDepthWindow::SetPicture(int surface, int highlight) {
    state_.surface = surface;
    state_.highlight = highlight;
    Redraw();
}

void CDepthWindow::OnSize(int, int) { Redraw(); }

void CDepthWindow::OnPaint(ui::Graphics& g) {
    if (!picture_.IsNull()) g.DrawImage(picture_, 0, 0);
}

void CDepthWindow::Redraw() {
    // Before the window exists, SetPicture just records the state, and a later Redraw picks it up.
    if (!IsWindow()) return;
    const ui::Rect client = GetClientRect();
    // The drawing area leaves a margin of one pixel, so a client width of 2 would give an area
    // from 1 to 1. In that case the previous picture stays as it is.
    if (client.Width() <= 2 || client.Height() <= 2) return;
    picture_ = ui::Bitmap(client.Width(), client.Height(), ui::Color(values_.background));
    {
        // The inner block ends the Graphics before Invalidate asks for a paint that reads the
        // bitmap.
        ui::Graphics g(picture_);
        g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
        DrawPicture(g, {1.0, 1.0, double(client.Width() - 1), double(client.Height() - 1)});
    }
    Invalidate();
}

// Paints from back to front, since later shapes cover earlier ones: water, bottom, ice, slush,
// instrument, arrow. The geometry comes from LayoutDepthPicture; this method just adds colours and
// order.
void CDepthWindow::DrawPicture(ui::Graphics& g, const DepthRect& area) const {
    const DepthLayout l = LayoutDepthPicture(state_, area);
    const auto block = [&](const DepthRect& r, const ui::Brush& fill, uint32_t outline) {
        g.FillRectangle(fill, RectOf(r));
        g.DrawRectangle(ui::Pen(ui::Color(outline)), RectOf(r));
    };
    const auto gradient = [](const DepthRect& r, uint32_t from, uint32_t to) {
        return ui::Brush::Gradient({float(r.left), float(r.top)}, {float(r.left), float(r.bottom)},
                                   ui::Color(from), ui::Color(to));
    };
    block(l.water, gradient(l.water, kSkyBlue, kNavy), kBlue);
    Label(g, kStrWater, l.water, l.waterRed, kWhite);
    block(l.bottom, ui::Brush::Solid(ui::Color(kGrey)), kBlack);
    Label(g, kStrBottom, l.bottom, false, kWhite);
    // The ice may consist of several blocks, but the label goes on the first one alone; slush is
    // handled the same way.
    if (l.ice) {
        for (const DepthRect& r : l.iceBlocks) block(r, gradient(r, kWhite, kSkyBlue), kBlack);
        Label(g, kStrIce, l.iceBlocks[0], l.iceRed, kBlack);
    }
    if (l.slush) {
        for (const DepthRect& r : l.slushBlocks)
            block(r, ui::Brush::Solid(ui::Color(kCyan)), kBlue);
        Label(g, kStrSlush, l.slushBlocks[0], l.slushRed, kBlack);
    }
    if (state_.instrument) {
        const ui::Bitmap pole = PoleBitmap();
        const float poleX = float(l.footX - kPoleBitmapWidth / 2.0);
        // Stacks pole segments upwards from the instrument until one would end at or above the
        // area's top. With the instrument at 60, the area at 1 and segments of 23, they start at
        // 37, 14 and -9; the next, at -32, would end at -9 and is left out.
        for (double y = l.instrument.top - kPoleBitmapHeight; y + kPoleBitmapHeight > area.top;
             y -= kPoleBitmapHeight)
            g.DrawImage(pole, poleX, float(y));
        // Four beams, one per quarter of the instrument's width, with the apex in the middle of
        // its quarter: for a width of 18 at 2.25, 6.75, 11.25 and 15.75 from the left. They widen
        // down to the bottom line.
        for (int b = 0; b < 4; ++b) {
            const double apex =
                l.instrument.left + b * kInstrumentBitmapWidth / 4.0 + kInstrumentBitmapWidth / 8.0;
            const std::vector<ui::PointF> beam = {{float(apex), float(l.footY)},
                                                  {float(l.beamBase[b][0]), float(l.bottomLine)},
                                                  {float(l.beamBase[b][1]), float(l.bottomLine)}};
            g.FillPolygon(ui::Brush::Solid(ui::Color(kBeamFill)), beam);
            g.DrawPolygon(ui::Pen(ui::Color(kWhite)), beam);
        }
        // Drawn after the pole and the beams so that the housing lies over them.
        g.DrawImage(InstrumentBitmap(), float(l.instrument.left), float(l.instrument.top));
    }
    if (l.arrow) {
        ui::Pen pen(ui::Color(kRed), 4);
        pen.startCap = ui::LineCap::ArrowAnchor;
        pen.endCap = ui::LineCap::ArrowAnchor;
        g.DrawLine(pen, {float(l.arrowX), float(l.arrowFrom)}, {float(l.arrowX), float(l.arrowTo)});
    }
}

// ---- the dialog ----

DlgStation::DlgStation(ParameterCatalog& catalog, uint8_t* header, int32_t process, int32_t step)
    : catalog_(catalog), header_(header), process_(process), step_(step) {}

// The picture is a child window of the dialog, so it is destroyed first, while its parent still
// exists.
DlgStation::~DlgStation() {
    picture_.Destroy();
    Destroy();
}

ui::DialogTemplate DlgStation::Template() {
    ui::DialogTemplate t;
    t.caption = "Station";
    t.cx = 377;
    t.cy = 206;
    // Rows are 15 units apart, with a gap after the fifth for the surface type: field 4 sits at
    // 66, the combo box at 82 and field 5 at 104.
    for (size_t i = 0; i < StationFields().size(); ++i) {
        const StationField& f = StationFields()[i];
        // The ice and slush fields sit below the surface type that enables them.
        const int y = i < 5 ? 6 + int(i) * 15 : 104 + int(i - 5) * 15;
        t.items.push_back({ui::ControlKind::Static, f.label, 4, y + 3, 135, 8, ""});
        t.items.push_back({ui::ControlKind::Edit, f.edit, 143, y, 70, 12, ""});
    }
    t.items.push_back({ui::ControlKind::Static, kSurfaceLabel, 4, 85, 135, 8, "conditions"});
    t.items.push_back({ui::ControlKind::ComboBox, kSurface, 143, 82, 70, 12, ""});
    t.items.push_back({ui::ControlKind::Frame, kPictureFrame, 222, 4, 124, 178, "", 0});
    t.items.push_back({ui::ControlKind::DefButton, kOk, 109, 186, 60, 14, "OK"});
    t.items.push_back({ui::ControlKind::Button, kCancel, 185, 187, 60, 14, "Cancel"});
    t.items.push_back({ui::ControlKind::Button, kEnd, 300, 188, 60, 14, "End"});
    return t;
}

bool DlgStation::OnInitDialog() {
    CenterOnParent();
    ApplyTabletItemHeight(*this, {kSurface}, true);
    for (uint32_t s = 0; s < 3; ++s) AddItemString(kSurface, Utf16ToUtf8(FormatSurfaceType(s)));
    for (const StationField& f : StationFields())
        SetItemText(f.label, Utf16ToUtf8(catalog_.GetCaptionById(f.parameter, true, false, 0, 0)));
    picture_.Create(this, GetItemRect(kPictureFrame), "DepthWindow",
                    ui::kStyleChild | ui::kStyleVisible);
    const std::vector<StationValue> values = ReadStationValues(catalog_, header_);
    const Localizer& localizer = catalog_.GetLocalizer();
    shown_.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        const int edit = StationFields()[i].edit;
        // An absent, infinite or NaN value leaves the field empty instead of showing a number.
        if (values[i].present && std::isfinite(values[i].value))
            LocalizerUi::SetDlgItemLocalNumber(
                *this, edit, values[i].value,
                StationShownDecimals(values[i].value, values[i].precision), localizer);
        else SetItemText(edit, "");
        // The text is read back from the control so that Store compares like with like. An absent
        // value is remembered as 0.0, which is what an untouched empty field then stores.
        shown_.emplace_back(values[i].present ? values[i].value : 0.0, GetItemText(edit));
    }
    const uint32_t surface = StationSurfaceType(header_);
    // A stored type above 2 has no entry in the list and selects the first one.
    SetCurSel(kSurface, surface <= 2 ? int(surface) : 0);
    ApplySurfaceType();
    // Must follow the filling of the fields, because the location is read from the first edit.
    ApplyStepTexts();
    return true;
}

// Having no selection counts as type 0. The call also removes the arrow's highlight, as it passes
// 0 for it.
void DlgStation::ApplySurfaceType() {
    const int surface = GetCurSel(kSurface) < 0 ? 0 : GetCurSel(kSurface);
    for (int edit :
         {kStationEditIceThickness, kStationEditSurfaceToIce, kStationEditSurfaceToSlush})
        EnableItem(edit, StationEditEnabled(edit, surface));
    picture_.SetPicture(surface, 0);
}

void DlgStation::ApplyStepTexts() {
    const std::string location = GetItemText(StationFields()[0].edit);
    const StationStepTexts t = StationStepTextsFor(step_, location);
    SetText(t.captionId ? Localizer::LoadStringUtf8(t.captionId) : t.caption);
    ShowItem(kOk, t.okCancel);
    ShowItem(kCancel, t.okCancel);
    ShowItem(kEnd, t.end);
}

void DlgStation::Store() {
    std::vector<double> values;
    const Localizer& localizer = catalog_.GetLocalizer();
    const std::span<const StationField> fields = StationFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // Unchanged text keeps the full precision: 1.23456 shown as 1.23 is stored as 1.23456
        // while the field still reads 1.23. Typing the same text again counts as unchanged too.
        const bool untouched = i < shown_.size() && GetItemText(fields[i].edit) == shown_[i].second;
        values.push_back(
            untouched ? shown_[i].first
                      : LocalizerUi::GetDlgItemLocalNumber(*this, fields[i].edit, localizer));
    }
    const int surface = GetCurSel(kSurface);
    StoreStationValues(catalog_, values, uint32_t(surface < 0 ? 0 : surface), header_);
}

bool DlgStation::OnCommand(int id, int code) {
    // Focus changes are handled before the switch, whichever control sends them: gaining focus
    // highlights that field's dimension, losing it clears the highlight.
    if (code == ui::kEnSetFocus || code == ui::kEnKillFocus) {
        const int surface = GetCurSel(kSurface) < 0 ? 0 : GetCurSel(kSurface);
        picture_.SetPicture(surface, code == ui::kEnSetFocus ? StationHighlightOfEdit(id) : 0);
        return true;
    }
    switch (id) {
        case kSurface:
            if (code == ui::kCbnSelChange) ApplySurfaceType();
            return true;
        case kOk:
            Store();
            EndDialog(ui::kIdOk);
            return true;
        // Saves just as OK does; the different result tells the caller that the series ends here.
        case kEnd:
            Store();
            EndDialog(kStationEnd);
            return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
