// The track plot's mouse, wheel and key handling, its context menu and the CTD tooltip.
#include <algorithm>
#include <cmath>

#include "base/ctd_cast.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "measurement/session.h"
#include "platform/ui/menu.h"
#include "plot/element_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "plot/track_legend_layer.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Used only for the sound speed in the CTD tooltip: 1500 m/s shows as 4921.26 ft/s.
constexpr double kInteractionFeetPerMetre = 3.28084;
// Both ids are read from the transect's setup in RunTrackCommand, to find the measurement's own
// track; a value missing there counts as 0.
constexpr int32_t kInteractionCoordinatesId = 20004;
constexpr int32_t kInteractionTrackReferenceId = 20005;

// Splits decimal degrees by cutting off the whole part and multiplying the rest by 60, twice.
// 32.5125 gives 32, then 0.5125 x 60 = 30.75 gives 30 minutes, then 0.75 x 60 gives 45 seconds.
std::string DegreesMinutesSeconds(double v) {
    // The sign apart from the digits, so that a value between -1 and 0 keeps it.
    const double a = std::fabs(v);
    const int d = int(a);
    const double m = (a - d) * 60;
    const int mi = int(m);
    const double s = (m - mi) * 60;
    char degrees[24];
    std::snprintf(degrees, sizeof degrees, "%s%d", v < 0 ? "-" : "", d);
    char out[96];
    // The two escaped bytes are the degree sign in UTF-8. The space after them also ends the hex
    // escape, which would otherwise take in a following hex digit.
    std::snprintf(out, sizeof out, "%3s\xC2\xB0 %2d' %s\"", degrees, mi,
                  PlainNumberText(s, 2).c_str());
    return out;
}

}  // namespace

// Takes screen coordinates, as the wheel handler passes them; the button and move handlers work in
// the plot window's own coordinates and must not use it.
bool TrackBase::IsInPlot(int screenX, int screenY) const {
    const IGraph* g = GetGraph();
    if (!g) return false;
    const ui::Point p = g->ScreenToClient({screenX, screenY});
    return g->plotRect().Contains(p);
}

// ---- dragging ----------------------------------------------------------------------

int32_t TrackBase::OnLButtonDown(int x, int y, bool*) {
    IGraph* g = GetGraph();
    if (!g || !GetCatalog()) return 0;
    const int32_t hit = g->HitTest(x, y);
    // A press on the plot or on anything with a hit code of 0 or more starts a drag; other
    // negative codes do not. With AutoRotate on there is no dragging, just as Zoom does nothing.
    if ((hit < 0 && hit != kHitPlot) || GetCatalog()->GetDisplaySettings().autoRotate) return 0;
    // The press point stays fixed for the whole drag. Moves and the release measure from it, so
    // rounding or skipped moves cannot add up.
    dragX_ = x;
    dragY_ = y;
    dragging_ = true;
    const ui::Rect plot = g->plotRect();
    // EndDrag releases this capture.
    g->SetCapture(&plot);
    // Both pictures once per drag: every move only lays them over each other.
    g->RenderInto(baseSnapshot_, kRenderBase);
    g->RenderInto(overlaySnapshot_, kRenderOverlay);
    g->SetCursor(ui::CursorKind::Move);
    return 0;
}

// Builds one drag picture from the two snapshots, shifted by the distance from the press. The
// ranges are not touched here; they move once, in OnLButtonUp.
void TrackBase::ShowDragFrame(int dx, int dy) {
    IGraph* g = GetGraph();
    if (!g || baseSnapshot_.IsNull()) return;
    ui::Bitmap frame(baseSnapshot_.Width(), baseSnapshot_.Height());
    {
        // The block ends the painter before the frame it draws into is moved away.
        ui::Graphics painter(frame);
        // The unshifted picture goes down first, so that everything outside the plot rectangle
        // stays in place; the clip then keeps the shifted copy inside it. The white fill removes
        // the unshifted plot where the shifted copy does not reach.
        painter.DrawImage(baseSnapshot_, 0, 0);
        // The plot rectangle scrolled by the mouse's way, the uncovered part white.
        const ui::Rect p = g->plotRect();
        painter.SetClip({float(p.left), float(p.top), float(p.Width()), float(p.Height())});
        painter.FillSolidRect(p.left, p.top, p.right, p.bottom, ui::Color::Rgb(255, 255, 255));
        painter.DrawImage(baseSnapshot_, float(dx), float(dy));
        painter.ResetClip();
        // Legend and north arrow stay where they are.
        painter.DrawImage(overlaySnapshot_, 0, 0);
    }
    g->ShowPicture(std::move(frame));
}

// The flag falls before the capture is released, so a handler run by the release already sees the
// drag as over.
void TrackBase::EndDrag() {
    dragging_ = false;
    baseSnapshot_ = ui::Bitmap();
    overlaySnapshot_ = ui::Bitmap();
    if (IGraph* g = GetGraph(); g && g->HasCapture()) g->ReleaseCapture();
}

// Turns the pixel distance of the drag into axis units and shifts both ranges by it. The spans do
// not change, so step and decimals stay valid. EndDrag comes before the other exits, so none of
// them leaves the capture or the snapshots behind.
int32_t TrackBase::OnLButtonUp(int x, int y, bool*) {
    IGraph* g = GetGraph();
    if (!dragging_ || !g) return 0;
    EndDrag();
    g->SetCursor(ui::CursorKind::Hand);
    if (g->HitTest(x, y) == kHitNothing) {
        // The ranges stay; the last drag picture gives way to the plot as it is.
        g->Redraw();
        return 0;
    }
    const ui::Rect plot = g->plotRect();
    // A plot without area would make the divisions below divide by zero.
    if (plot.Width() <= 0 || plot.Height() <= 0) return 0;
    const double dx = x - dragX_, dy = y - dragY_;
    // With x from 0 to 100 over 500 pixels, a drag of 50 to the right gives 10, and the range
    // becomes -10 to 90, so the point under the mouse follows it.
    const double mx = (xRange_.second - xRange_.first) / plot.Width() * dx;
    // The y range runs from the top value to the bottom one, so this factor is negative. With 100
    // to 0 over 500 pixels, a drag of 50 down gives -10 and the range becomes 110 to 10.
    const double my = (yRange_.second - yRange_.first) / plot.Height() * dy;
    xRange_.first -= mx;
    xRange_.second -= mx;
    yRange_.first -= my;
    yRange_.second -= my;
    g->SetRanges(&xRange_, &yRange_);
    g->Redraw();
    return 0;
}

int32_t TrackBase::OnMouseMove(int x, int y, bool*) {
    IGraph* g = GetGraph();
    if (!g) return 0;
    if (dragging_) {
        ShowDragFrame(x - dragX_, y - dragY_);
    } else {
        leaveTracking_ = true;
        g->SetCursor(g->plotRect().Contains({x, y}) ? ui::CursorKind::Hand : ui::CursorKind::Arrow);
    }
    // Runs during a drag as well, after the drag picture has been shown.
    UpdateCtdToolTip(x, y);
    return 0;
}

// Leaving the window does not end a drag: the Move cursor stays until the button is released.
int32_t TrackBase::OnMouseLeave(int, int, bool* handled) {
    if (handled) *handled = true;
    leaveTracking_ = false;
    if (IGraph* g = GetGraph())
        g->SetCursor(dragging_ ? ui::CursorKind::Move : ui::CursorKind::Arrow);
    return 0;
}

// ---- zooming -----------------------------------------------------------------------

int32_t TrackBase::OnMouseWheel(int x, int y, int delta, bool* consume) {
    // The cast reads the low 16 bits with their sign, so a delta delivered as 65416 becomes -120
    // and zooms out. Outside the plot the event is reported as not consumed.
    if (IsInPlot(x, y)) Zoom(int16_t(delta) > 0);
    else if (consume) *consume = false;
    return 0;
}

int32_t TrackBase::OnKeyDown(int key, int64_t keyData, bool*) {
    // The key data carries the modifier bits: Z alone zooms in, Shift+Z zooms out.
    if (key == 'Z') Zoom((keyData & ui::kModShift) == 0);
    return 0;
}

// Moves each end of both ranges by a tenth of the span. 0 to 100 becomes 10 to 90 zooming in and
// -10 to 110 zooming out. The two steps are not inverses: zooming back in from -10 to 110 gives 2
// to 98.
void TrackBase::Zoom(bool in) {
    IGraph* g = GetGraph();
    if (!g || !GetCatalog() || GetCatalog()->GetDisplaySettings().autoRotate) return;
    const double f = in ? 0.1 : -0.1;
    const double h = (xRange_.second - xRange_.first) * f;
    xRange_.first += h;
    xRange_.second -= h;
    // The top value is stored first, so the span is first minus second and the signs are the
    // reverse of those for x: 100 to 0 becomes 90 to 10.
    const double r = (yRange_.first - yRange_.second) * f;
    yRange_.first -= r;
    yRange_.second += r;
    // The span has changed, so the tick steps and their decimals are worked out anew; the y span
    // is again taken top minus bottom to be positive.
    xRange_.step = NiceTickStep(xRange_.second - xRange_.first, 1);
    xRange_.decimals = TickDecimals(xRange_.step);
    yRange_.step = NiceTickStep(yRange_.first - yRange_.second, 1);
    yRange_.decimals = TickDecimals(yRange_.step);
    g->SetRanges(&xRange_, &yRange_);
    g->Redraw();
}

void TrackBase::ZoomToExtents(int32_t mode) {
    IGraph* g = GetGraph();
    if (!g || !gis_ || gis_->Elements().empty()) return;
    TrackExtents b;
    // In mode 1 the bounds keep their empty start values, so the map alone decides them.
    if (mode != 1) b = extents_;
    if (mode != 2) gis_->GetExtent(b.xMin, b.xMax, b.yMin, b.yMax);
    WidenRange(b.xMin, b.xMax);
    WidenRange(b.yMin, b.yMax);
    // Spans and steps are fixed before the minimum width and the margins below, which therefore do
    // not affect the tick steps.
    const double xSpan = b.xMax - b.xMin, ySpan = b.yMax - b.yMin;
    const double xStep = NiceTickStep(xSpan, 1), yStep = NiceTickStep(ySpan, 1);
    // An x range of 10 to 12 is centred on 11 and becomes 8.5 to 13.5. The 2 % margin still uses
    // the former span of 2, giving 8.46 to 13.54.
    if (b.xMax - b.xMin < 5) {
        const double mid = (b.xMin + b.xMax) / 2;
        b.xMin = mid - 2.5;
        b.xMax = mid + 2.5;
    }
    b.xMin -= 0.02 * xSpan;
    b.xMax += 0.02 * xSpan;
    b.yMin -= 0.02 * ySpan;
    b.yMax += 0.02 * ySpan;
    xRange_ = {b.xMin, b.xMax, xStep, TickDecimals(xStep)};
    // The maximum comes first because it belongs at the top; Zoom and OnLButtonUp count on this
    // order.
    yRange_ = {b.yMax, b.yMin, yStep, TickDecimals(yStep)};
    g->SetRanges(&xRange_, &yRange_);
    needsUpdate_ = false;
    g->Redraw();
}

// ---- CTD tooltip -------------------------------------------------------------------

void TrackBase::CtdToolTip(const ParameterCatalog& catalog, const CtdCast& cast, std::string* title,
                           std::string* text) {
    char16_t when[Localizer::kMaxString];
    catalog.GetLocalizer().FormatDateTime(StampToSystemTime(cast.time), when,
                                          Localizer::kMaxString);
    *title = Utf16ToUtf8(when);
    // The unit system changes just temperature and sound speed; 20 degC shows as 68 degF.
    const bool english = catalog.unitSystem == kUnitsEnglish;
    std::string t = "Latitude = " + DegreesMinutesSeconds(cast.start.latitude);
    t += "\nLongitude = " + DegreesMinutesSeconds(cast.start.longitude);
    if (english)
        t += "\nTemperature(degF) = " + PlainNumberText(cast.meanTemperature * 1.8 + 32, 3);
    else t += "\nTemperature(degC) = " + PlainNumberText(cast.meanTemperature, 3);
    t += "\nSalinity(PSS) = " + PlainNumberText(cast.meanSalinity, 3);
    if (english)
        t += "\nSoundSpeed(ft/s) = " +
             PlainNumberText(cast.meanSoundSpeed * kInteractionFeetPerMetre, 3);
    else t += "\nSoundSpeed(m/s) = " + PlainNumberText(cast.meanSoundSpeed, 3);
    *text = t;
}

void TrackBase::UpdateCtdToolTip(int x, int y) {
    IGraph* g = GetGraph();
    Session* session = GetSession();
    ParameterCatalog* catalog = GetCatalog();
    // Leaving here, or for want of a cast or a hit on the plot, keeps the tooltip as it was.
    if (!g || !session || !catalog || catalog->GetDisplaySettings().trackDisplayMode != 1) return;
    const CtdCast* cast = SessionCtdCast(*session);
    if (!cast || g->HitTest(x, y) != kHitPlot) return;
    std::string title, text;
    LayerHit hit;
    if (elements_ && elements_->HitTest(x, y, &hit)) CtdToolTip(*catalog, *cast, &title, &text);
    g->SetToolTip(title, text);
}

// ---- context menu ------------------------------------------------------------------

int32_t TrackBase::OnRButtonDown(int x, int y, bool*) {
    ShowMenu(x, y);
    return 0;
}

// Builds the menu afresh at each click, so its check marks show the settings of that moment.
void TrackBase::ShowMenu(int x, int y) {
    IGraph* g = GetGraph();
    ParameterCatalog* catalog = GetCatalog();
    if (!g || !catalog || g->HitTest(x, y) == kHitNothing) return;
    const DisplaySettings& d = catalog->GetDisplaySettings();
    auto text = [](uint32_t id) { return Localizer::LoadStringUtf8(id); };
    auto checked = [](bool on) { return on ? ui::kMenuChecked : 0u; };
    ui::Menu menu;
    menu.Append(kCmdAutoScale, text(27107), checked(d.trackAutoScale != 0));
    menu.Append(kCmdAutoRotate, text(27106), checked(d.autoRotate != 0));
    menu.Append(kCmdVectors, text(27125), checked(d.showVelocityVectors != 0));
    menu.Append(kCmdUtm, text(27126), checked(d.trackDisplayMode != 0));
    // The same condition ZoomToExtents asks for, so these entries appear only when they can act.
    if (gis_ && !gis_->Elements().empty()) {
        ui::Menu& gis = menu.AppendSubmenu(text(27129));
        gis.Append(kCmdZoomFull, text(27127));
        gis.Append(kCmdZoomMap, text(27128));
        gis.Append(kCmdZoomData, text(27130));
    }
    auto* legend = g->FindLayerAs<TrackLegendLayer>("tracklegendlayer");
    if (legend && legend->corner >= 0) {
        menu.AppendSeparator();
        ui::Menu& pos = menu.AppendSubmenu(text(27108));
        for (int i = 0; i < 5; ++i)
            pos.Append(kCmdLegendNone + i, text(27109 + uint32_t(i)), checked(legend->corner == i));
    }
    Session* session = GetSession();
    const ChoiceList refs = catalog->GetTrackReferenceChoices();
    const ChoiceList systems = catalog->GetCoordinateSystemChoices();
    if (session && refs.Count() > 0 && systems.Count() > 0) {
        menu.AppendSeparator();
        ui::Menu& tracks = menu.AppendSubmenu(text(27121));
        const TransectData& transect = session->Transect();
        for (const ChoiceItem& r : refs.Items()) {
            if (!r.enabled) continue;
            for (const ChoiceItem& c : systems.Items()) {
                // Offers only enabled pairs for which the transect has a configuration.
                if (!c.enabled || !transect.HasConfiguration(uint16_t(c.value), uint16_t(r.value)))
                    continue;
                // Reference 1 with coordinate system 2 becomes 9001 + 10 + 2 = 9013. The
                // coordinate system must stay below 10 for RunCommand to split the two again.
                tracks.Append(kCmdTrackFirst + 10 * r.value + c.value,
                              Utf16ToUtf8(r.label + u" " + c.label),
                              checked(HasTrack(r.value, c.value)));
            }
        }
    }
    menu.AppendSeparator();
    menu.Append(kCmdCopy, text(27105));
    const int command = menu.Track(g, g->ClientToScreen({x, y}));
    // A listener told of the change may rebuild this plot; nothing is touched after.
    if (command != 0) RunCommand(command);
}

// The settings commands change the shared settings first and notify last, since a listener may
// rebuild this plot during the call. They do not redraw here.
void TrackBase::RunCommand(int command) {
    ParameterCatalog* catalog = GetCatalog();
    if (!catalog) return;
    DisplaySettings& d = catalog->GetDisplaySettings();
    switch (command) {
        case kCmdAutoScale:
            d.trackAutoScale = !d.trackAutoScale;
            catalog->Notify(kUiDisplayChanged, 0);
            return;
        case kCmdAutoRotate:
            d.autoRotate = !d.autoRotate;
            catalog->Notify(kUiDisplayChanged, 0);
            return;
        case kCmdVectors:
            d.showVelocityVectors = !d.showVelocityVectors;
            catalog->Notify(kUiDisplayChanged, 0);
            return;
        case kCmdUtm:
            d.trackDisplayMode = d.trackDisplayMode == 0 ? 1 : 0;
            // Announced as a change of tracks, unlike the three toggles above.
            catalog->Notify(kUiTracksChanged, 0);
            return;
        case kCmdZoomFull:
        case kCmdZoomMap:
        // The three ids are consecutive, so the difference is the mode 0, 1 or 2; renumbering them
        // would break this.
        case kCmdZoomData: ZoomToExtents(command - kCmdZoomFull); return;
        case kCmdCopy: CopyToClipboard(); return;
        default: break;
    }
    if (command >= kCmdLegendNone && command < kCmdLegendNone + 5) {
        if (!layout()) return;
        layout()->legendPos = command - kCmdLegendNone;
        // The graph id lets each listener tell whether its own legend is meant.
        catalog->Notify(kUiLegendChanged, layout()->graphId);
    } else if (command >= kCmdTrackFirst && command <= kCmdTrackLast) {
        // Undoes the menu's numbering: 9013 leaves 12, so coordinate system 2 and reference 1.
        RunTrackCommand((command - kCmdTrackFirst) % 10, (command - kCmdTrackFirst) / 10);
    }
}

// Adds or removes a pair in the catalogue's list, depending on whether this plot shows it. The
// plot's own tracks are not edited here; the change goes out by the notification.
void TrackBase::RunTrackCommand(int32_t coordinates, int32_t reference) {
    Session* session = GetSession();
    ParameterCatalog* catalog = GetCatalog();
    if (!session || !catalog) return;
    TrackList& pairs = catalog->GetDisplaySettings().tracks;
    if (HasTrack(reference, coordinates)) {
        ZtsValue v;
        const SetupModel& setup = session->Transect().setup;
        const int32_t cs = setup.GetValue(kInteractionCoordinatesId, v) ? v.ToInt32() : 0;
        const int32_t ref = setup.GetValue(kInteractionTrackReferenceId, v) ? v.ToInt32() : 0;
        // The measurement's own track cannot be taken away.
        if (cs == 2 && ref != 0 && coordinates == 2 && reference == ref) return;
        pairs.Remove(coordinates, reference);
    } else {
        pairs.Add(coordinates, reference);
    }
    catalog->Notify(kUiTracksChanged, 0);
}

}  // namespace tessaro
