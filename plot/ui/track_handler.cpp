/*
 * Draws boat tracks as a plan view, east against north, with velocity arrows, boat and CTD
 * markers, a legend and a background map. Session and catalogue events lead to Update(), which
 * clears the layers, settles the arrow scale, draws each visible track through ComputeTrackExtents
 * and fits rotation and ranges to the merged extents. The scale and the track list must be final
 * before drawing starts, because lines, legend and extents depend on them. A plot whose parent is
 * hidden only sets needsUpdate_, and session event 12 catches up later. The layer pointers are set
 * by CreateLayers, and Update() does nothing until they exist.
 */
#include "plot/ui/track_handler.h"

#include <algorithm>
#include <cmath>

#include "base/ctd_cast.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "measurement/session.h"
#include "platform/ui/menu.h"
#include "plot/element_layer.h"
#include "plot/gis_background_map.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "plot/track_legend_layer.h"
#include "processing/geodesy.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr int32_t kTrack = 10056;
constexpr uint32_t kStringTrackEast = 27722;   // "East (%1)", the grid's x title
constexpr uint32_t kStringTrackNorth = 27723;  // "North (%1)"
constexpr int32_t kNormVel = 10063;
constexpr int32_t kStart = 10073;
constexpr int32_t kTrackPoint = 10075;
constexpr int32_t kMeanVel = 10081;
constexpr int32_t kUtmStart = 10152;
constexpr int32_t kUtm = 10154;
constexpr int32_t kTrackMidLocation = 10163;
constexpr int32_t kSetupCoordinates = 20004;
constexpr int32_t kSetupTrackReference = 20005;
constexpr int32_t kSetupDepthReference = 20007;
constexpr double kFeetPerMetre = 3.28084;

// An item the setup lacks reads as 0, the same as a stored 0, so callers treat 0 as "not set".
int32_t SetupInt(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    return setup.GetValue(id, v) ? v.ToInt32() : 0;
}

// The processing key of a track's results: (coordinate system, reference, reference,
// the transect's depth reference).
ProcessingConfiguration TrackKey(const PlotTrack& track) {
    ProcessingConfiguration key;
    const int32_t depth =
        track.transect ? SetupInt(track.transect->setup, kSetupDepthReference) : 0;
    key.SetKey(uint16_t(track.coordinates), uint16_t(track.variantReference),
               uint16_t(track.variantReference), uint16_t(depth));
    return key;
}

// Returns null when the sample has no result for the key; SampleValue accepts that null and hands
// it on to the catalogue.
const ConfigurationResult* ResultOf(const SampleRecord& s, const ProcessingConfiguration& key) {
    const int i = s.processed.IndexOfConfig(key);
    return i >= 0 ? s.processed.ResultAt(size_t(i)) : nullptr;
}

// Keeps the order of the two ends, so a caller can pass the larger one first to get a reversed
// axis.
AxisRange RangeOf(double first, double second, double step) {
    return {first, second, step, TickDecimals(step)};
}

// Widens the ends about their middle to a span of at least 5.
void WidenToFive(double& lo, double& hi) {
    // For example 10 to 12 becomes 8.5 to 13.5. A reversed pair also passes this test and comes
    // out in order: 4 and 2 give 0.5 to 5.5.
    if (hi - lo >= 5) return;
    const double mid = (lo + hi) / 2;
    lo = mid - 2.5;
    hi = mid + 2.5;
}

}  // namespace

// Only widens the box. The net displacement dx, dy is set separately by the draw methods once a
// track is complete.
void TrackExtents::Grow(double x, double y) {
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
}

namespace {

// The function-local static is built on first use, so the holder can be set even while other
// static objects are still being initialised.
std::function<Session*()>& CtdCastHolder() {
    static std::function<Session*()> holder;
    return holder;
}

}  // namespace

// Replaces any earlier holder; an empty function switches off the fallback in SessionCtdCast.
void SetCtdCastHolder(std::function<Session*()> holder) { CtdCastHolder() = std::move(holder); }

const CtdCast* SessionCtdCast(Session& session) {
    // The cast chosen for this measurement (the Processing Toolbox's CTD page), in its
    // own list or, as casts are loaded, in the CTD window's.
    const int32_t i = session.selectedCast;
    // A negative index means no cast is chosen.
    if (i < 0) return nullptr;
    auto* casts = &session.CtdCasts();
    // The other session's list is consulted only when this one is empty. With one cast here and
    // index 2 the result is null, even if the other list is longer. The same index is used in
    // whichever list is taken, and the returned pointer refers into that list, so use it before
    // the list changes.
    if (casts->empty()) {
        Session* holder = CtdCastHolder() ? CtdCastHolder()() : nullptr;
        if (holder && holder != &session) casts = &holder->CtdCasts();
    }
    return size_t(i) < casts->size() ? &(*casts)[size_t(i)] : nullptr;
}

TrackBase::~TrackBase() { EndDrag(); }

void TrackBase::CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    // The window is moved away here, so from now on it is reached through GetGraph().
    Attach(catalog, std::move(graph));
    IGraph* g = GetGraph();
    if (!g || !catalog) return;
    g->SetAxisBands(0, catalog->AxisSpace().top, 0, 5);
    gis_ = g->AddNewLayer<ElementLayer>("gislayer");
    grid_ = g->AddNewLayer<GridLayer>("gridlayer");
    grid_->labels = true;
    elements_ = g->AddNewLayer<ElementLayer>("elementlayer");
    lines_ = g->AddNewLayer<LineLayer>("linelayer");
    legend_ = g->AddNewLayer<TrackLegendLayer>("tracklegendlayer");
    northArrow_ = g->AddNewLayer<NorthArrowLayer>("northarrowlayer");
    // A unit east must be as long on screen as a unit north, or the track's shape and the arrows'
    // directions would be distorted.
    g->SetEqualScale(true);
    // The ordinary axes stay hidden because the grid layer carries the labels and the east and
    // north titles itself.
    g->ShowBottomXAxis(false);
    g->ShowLeftYAxis(false);
    g->ShowRightYAxis(false);
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
    leaveTracking_ = false;
    // The cast gives null both for no map and for a map of another kind; SetGisMap then just
    // empties the layer.
    auto* map = dynamic_cast<GisBackgroundMap*>(catalog->GetBackgroundMap());
    SetGisMap(map ? &map->Map() : nullptr);
}

// ---- tracks ------------------------------------------------------------------------

void TrackBase::AddTrack(Session*, int32_t coordinates, int32_t reference) {
    PlotTrack track;
    // The pointer is taken from the session attached at this moment. A track made without a
    // session keeps a null transect and draws nothing until the list is rebuilt.
    track.transect = GetSession() ? &GetSession()->Transect() : nullptr;
    track.color = ParameterCatalog::GetTrackColor(coordinates, reference);
    track.color2 = ParameterCatalog::GetTrackColor2(coordinates, reference);
    track.coordinates = coordinates;
    track.reference = reference;
    track.variantReference = reference;
    tracks_.push_back(track);
    tracks_.shrink_to_fit();
}

// Takes the reference first and the coordinates second, the reverse of AddTrack. Both are plain
// integers, so the compiler will not catch a swap.
bool TrackBase::HasTrack(int32_t reference, int32_t coordinates) const {
    return std::any_of(tracks_.begin(), tracks_.end(), [&](const PlotTrack& t) {
        return t.reference == reference && t.coordinates == coordinates;
    });
}

void TrackBase::RemoveTrack(int32_t reference, int32_t coordinates) {
    const auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const PlotTrack& t) {
        return t.reference == reference && t.coordinates == coordinates;
    });
    // Removes the first match only and does not redraw; the caller has to call Update().
    if (it != tracks_.end()) tracks_.erase(it);
}

// Flips every track that shares the menu id, and rebuilds the plot even when none matched.
void TrackBase::ToggleTracks(int32_t menuId) {
    for (PlotTrack& t : tracks_)
        if (t.menuId == menuId) t.visible = !t.visible;
    Update();
}

// Makes the tracks afresh from the display settings, so visibility changed by ToggleTracks is
// lost. It does not redraw; callers follow with Update() or, as Update() itself does, call it
// before the drawing loop.
void TrackBase::AddCatalogTracks() {
    ClearTracks();
    if (!GetCatalog()) return;
    for (const TrackEntry& e : GetCatalog()->GetDisplaySettings().tracks.Entries())
        AddTrack(GetSession(), e.coordinates, e.reference);
}

void TrackBase::SetGisMap(const GisMap* map) {
    if (!gis_) return;
    gis_->Clear();
    if (!map || map->Elements().empty()) return;
    gis_->Reserve(map->Elements().size());
    // The layer gets its own copies, independent of the catalogue's map. Update() does not clear
    // this layer, so the map stays until the next call here.
    for (const auto& e : map->Elements()) gis_->Add(e->Clone());
}

// ---- events ------------------------------------------------------------------------

int32_t TrackBase::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    switch (event) {
        case 1:
        case 2:
        case 14: Update(); break;
        case 3:
            // An event 3 with a equal to 1 causes no rebuild.
            if (a != 1) Update();
            break;
        case 12:
            // Makes up for an update that came while the plot was hidden; with nothing pending the
            // event costs no redraw.
            if (needsUpdate_) Update();
            break;
        default: break;
    }
    return 0;
}

int32_t TrackBase::OnUiEvent(int32_t code, int32_t value) {
    switch (code) {
        case kUiDisplayChanged: Update(); break;
        case kUiLegendChanged:
            // The value carries a graph id, so a legend change in another graph is ignored.
            if (layout() && value == layout()->graphId) Update();
            break;
        case kUiTracksChanged:
            // The list must be replaced before Update(), which draws whatever tracks_ holds.
            AddCatalogTracks();
            Update();
            break;
        case kUiBackgroundMapLoaded: {
            auto* map = GetCatalog()
                            ? dynamic_cast<GisBackgroundMap*>(GetCatalog()->GetBackgroundMap())
                            : nullptr;
            SetGisMap(map ? &map->Map() : nullptr);
            Update();
            break;
        }
        default: break;
    }
    return 0;
}

int32_t TrackSummaryHandler::OnUiEvent(int32_t code, int32_t value) {
    // Swallowing this event keeps the summary's own track list from being replaced by the
    // catalogue's; all other codes are handled as in the base.
    return code == kUiTracksChanged ? 0 : TrackBase::OnUiEvent(code, value);
}

// ---- the update --------------------------------------------------------------------

bool TrackBase::StepDrawn(int32_t filter, int32_t step, int32_t startEdge) {
    // Step 2 is the start edge and step 4 the end edge. The bank filters translate a bank into one
    // of these by the starting edge, 0 for left and 1 for right: with startEdge 1, kLeftBankEdge
    // draws step 4 and leaves out step 2. Both drop step 3 but let other steps through.
    switch (filter) {
        case kStartEdgeSteps: return step == 2;
        case kEndEdgeSteps: return step == 4;
        case kWithoutEdges: return step != 2 && step != 4;
        case kLeftBankEdge:
            if (step == 3) return false;
            if (step == 2) return startEdge == 0;
            if (step == 4) return startEdge == 1;
            return true;
        case kRightBankEdge:
            if (step == 3) return false;
            if (step == 2) return startEdge == 1;
            if (step == 4) return startEdge == 0;
            return true;
        default: return true;
    }
}

double TrackBase::SampleValue(const SampleRecord& sample, int32_t id, int component,
                              const ConfigurationResult* result, int32_t reference) const {
    double value = 0;
    int32_t precision = 0;
    // A value that cannot be had is returned as 0, which cannot be told from a true 0; DrawTrack
    // relies on this to recognise missing UTM positions.
    if (!GetCatalog() ||
        !GetCatalog()->GetSampleValue(sample, id, value, precision, result, reference, component))
        return 0;
    return value;
}

ui::Bitmap TrackBase::CtdImage() const {
    ui::Bitmap image;
    // The file name is appended directly, so imagesFolder has to end with a separator. A failed
    // load is ignored and the image is returned as it is.
    if (GetSession()) (void)image.Load(Utf16ToUtf8(GetSession()->imagesFolder) + "Ctd.jpg");
    return image;
}

// Takes the largest track value at the cursor over all tracks, hidden ones included. With 200 the
// result is 0.00025 * 2 * 200 = 0.1, which Update() multiplies by 100 to 10, so a velocity of 1 is
// drawn 10 units long, a twentieth of that distance.
double TrackBase::ComputeVectorScale() {
    double a = 0;
    for (const PlotTrack& t : tracks_) {
        if (!t.transect) continue;
        const SampleList& list = t.transect->ActiveSamples();
        // An empty list or a cursor outside it contributes nothing.
        if (list.cursor < 0 || list.cursor >= list.Count()) continue;
        const SampleRecord& s = *list.At(list.cursor);
        a = std::max(a, SampleValue(s, kTrack, 0, ResultOf(s, TrackKey(t)), t.variantReference));
    }
    // The floor of 5 keeps arrows from shrinking to nothing at the start of a track; it gives
    // 0.0025.
    if (a < 5 || tracks_.empty()) a = 5;
    vectorScale_ = 0.00025 * 2 * a;
    return vectorScale_;
}

void TrackBase::Update() {
    IGraph* graph = GetGraph();
    ParameterCatalog* catalog = GetCatalog();
    if (!graph || !catalog || !lines_) return;
    // Returning before anything is cleared leaves the old drawing intact while the plot is hidden.
    if (!GraphParentVisible()) {
        needsUpdate_ = true;
        return;
    }
    northArrow_->Clear();
    lines_->Clear();
    elements_->Clear();
    legend_->Clear();
    grid_->Clear();

    const DisplaySettings& display = catalog->GetDisplaySettings();
    Session* session = GetSession();
    double scale = 0;
    // With auto scale on, the computed scale is written back to the session, so it remains in
    // force when auto scale is switched off. With it off, the session's stored value is used;
    // without a session it is always computed.
    if (session) {
        scale = session->vectorScale;
        if (display.trackAutoScale) session->vectorScale = scale = ComputeVectorScale();
    } else {
        scale = ComputeVectorScale();
    }
    // Replaces the raw value left by ComputeVectorScale with the factor used for drawing, so it
    // must come before the tracks are drawn and the legend reads it.
    vectorScale_ = 100 * scale;

    leaveTracking_ = false;
    grid_->degreesFormat = false;
    const std::string gridUnits = Utf16ToUtf8(catalog->GetUnitLabelById(kTrack));
    grid_->xTitle = Localizer::LoadStringUtf8(kStringTrackEast, gridUnits);
    grid_->yTitle = Localizer::LoadStringUtf8(kStringTrackNorth, gridUnits);
    legend_->arrowScale = vectorScale_;
    legend_->velocityUnits = Utf16ToUtf8(catalog->GetUnitLabelById(kMeanVel));
    legend_->distanceUnits = Utf16ToUtf8(catalog->GetUnitLabelById(kTrack));
    legend_->gridLabel = Localizer::LoadStringUtf8(27131);
    legend_->numberFormat = graph->numberFormat();
    if (layout()) legend_->corner = layout()->legendPos;

    // The track the measurement itself uses is always shown.
    if (session) {
        const SetupModel& setup = session->Transect().setup;
        const int32_t cs = SetupInt(setup, kSetupCoordinates);
        const int32_t ref = SetupInt(setup, kSetupTrackReference);
        // Applies to coordinate system 2 with a reference set. The track is added to the
        // catalogue's settings first because AddCatalogTracks rebuilds the list from them, and
        // this must happen before the loop below walks tracks_.
        if (cs == 2 && ref != 0 && !HasTrack(ref, 2)) {
            catalog->GetDisplaySettings().tracks.Add(2, ref);
            AddCatalogTracks();
        }
    }

    TrackExtents all;
    for (const PlotTrack& t : tracks_) {
        if (!t.visible) continue;
        // This call also draws the track, so a hidden track has neither lines nor any influence on
        // the ranges.
        const TrackExtents e = ComputeTrackExtents(t);
        all.xMin = std::min(all.xMin, e.xMin);
        all.xMax = std::max(all.xMax, e.xMax);
        all.yMin = std::min(all.yMin, e.yMin);
        all.yMax = std::max(all.yMax, e.yMax);
        // The displacement is not merged: the last visible track decides the rotation.
        all.dx = e.dx;
        all.dy = e.dy;
    }
    extents_ = all;

    int rotation = 0;
    if (display.autoRotate) {
        // The angle is cut to whole degrees and folded into -90 to 90, as a line looks the same
        // turned by 180. A displacement of (-10, 10) gives 135 and becomes -45; no displacement
        // gives 0.
        rotation = int(std::atan2(all.dy, all.dx) * 180.0 / M_PI);
        if (rotation < -90) rotation += 180;
        else if (rotation > 90) rotation -= 180;
    }
    graph->SetRotation(rotation);

    // Without auto scale the ranges are left alone, so the section in view survives a rebuild.
    if (display.trackAutoScale) {
        double x0 = all.xMin, x1 = all.xMax, y0 = all.yMin, y1 = all.yMax;
        double xStep = 1, yStep = 1;
        WidenToFive(x0, x1);
        PadRanges(x0, x1, xStep, true, y0, y1, yStep, true);
        xRange_ = RangeOf(x0, x1, xStep);
        // The y ends go in swapped, largest first: 0 to 40 becomes an axis from 40 to 0.
        yRange_ = RangeOf(y1, y0, yStep);
        graph->SetRanges(&xRange_, &yRange_);
    }
    needsUpdate_ = false;
    graph->Redraw();
}

// Adds the track's lines and markers to the layers while measuring it, so a second call without
// clearing would draw it twice. The process value of the first sample picks the method: 1 for a
// moving track, 2 for stations, anything else draws nothing.
TrackExtents TrackBase::ComputeTrackExtents(const PlotTrack& track) {
    TrackExtents extents;
    if (!track.transect) return extents;
    const SampleList& list = track.transect->ActiveSamples();
    if (list.Count() == 0) return extents;
    switch (list.At(0)->data.process) {
        case 1: DrawTrack(track, list, extents); break;
        case 2: DrawStationTrack(track, list, extents); break;
        default: break;
    }
    return extents;
}

void TrackBase::DrawTrack(const PlotTrack& track, const SampleList& list, TrackExtents& extents) {
    const ProcessingConfiguration key = TrackKey(track);
    const SampleRecord& first = *list.At(0);
    // The track's own result first: counting the results computes every configuration
    // the last pass left out, which only a track without its own needs.
    if (!ResultOf(first, key) && first.processed.ResultCount() > 0) return;
    ParameterCatalog& catalog = *GetCatalog();
    const DisplaySettings& display = catalog.GetDisplaySettings();
    legend_->AddEntry({Utf16ToUtf8(catalog.GetTrackLabel(track.coordinates, track.reference)),
                       track.color, track.color2});

    const bool vectors = display.showVelocityVectors != 0;
    const bool utm = display.trackDisplayMode == 1;
    // Draws up to the cursor but not past the list: cursor 250 with 100 samples gives 99. A cursor
    // of -1 skips the loop, though the legend entry is already there.
    const int last = std::min(list.cursor, list.Count() - 1);
    if (vectors && last >= 0) lines_->Reserve(size_t(last) + 1);
    const int32_t startEdge = track.transect->setup.GetStartEdge();
    const int ref = track.variantReference;

    LineSeries* segment = nullptr;
    bool havePrevious = false, haveFirst = false;
    uint32_t previous = 0;
    PointD firstStart, latest;
    for (int i = 0; i <= last; ++i) {
        const SampleRecord& s = *list.At(i);
        // A filtered sample does not update previous, so the line breaks where samples were left
        // out.
        if (!StepDrawn(stepFilter_, s.data.step, startEdge)) continue;
        // A gap in the sample numbers ends the segment.
        if (!havePrevious || s.data.sampleNumber != previous + 1) segment = nullptr;
        havePrevious = true;
        // Recorded before the position test below, so a sample without a UTM position does not end
        // the segment: if 8 has none, the line runs straight from 7 to 9.
        previous = s.data.sampleNumber;
        const ConfigurationResult* r = ResultOf(s, key);
        PointD start, point;
        if (utm) {
            start = {SampleValue(s, kUtmStart, 0, r, ref), SampleValue(s, kUtmStart, 1, r, ref)};
            point = {SampleValue(s, kUtm, 0, r, ref), SampleValue(s, kUtm, 1, r, ref)};
            // An exact (0, 0) stands for no position; drawing it would stretch the ranges to the
            // origin.
            if ((start.x == 0 && start.y == 0) || (point.x == 0 && point.y == 0)) continue;
        } else {
            start = {SampleValue(s, kStart, 0, r, ref), SampleValue(s, kStart, 1, r, ref)};
            point = {SampleValue(s, kTrackPoint, 0, r, ref),
                     SampleValue(s, kTrackPoint, 1, r, ref)};
        }
        if (!segment) {
            auto series =
                std::make_unique<LineSeries>(track.color, 1.0f, false, LineSeries::kSolid);
            series->points.push_back(start);
            segment = series.get();
            // The layer now owns the series and segment keeps pointing at it, so later points are
            // appended in place. If the layer refuses it, segment would dangle, hence the return.
            if (!lines_->Add(std::move(series))) return;
        }
        segment->points.push_back(point);
        extents.Grow(start.x, start.y);
        extents.Grow(point.x, point.y);
        if (vectors) {
            // With vectorScale_ 10, a velocity of (1.2, -0.5) at point (100, 40) ends at (112,
            // 35).
            const PointD end{point.x + vectorScale_ * SampleValue(s, kMeanVel, 0, r, ref),
                             point.y + vectorScale_ * SampleValue(s, kMeanVel, 1, r, ref)};
            auto arrow =
                std::make_unique<LineSeries>(track.color2, 1.0f, false, LineSeries::kSolid);
            arrow->points = {point, end};
            lines_->Add(std::move(arrow));
            // Arrow tips count towards the extents, so auto scale keeps them inside the plot.
            extents.Grow(end.x, end.y);
        }
        if (!haveFirst) firstStart = start;
        haveFirst = true;
        latest = point;
    }
    if (!haveFirst) return;
    // Marks the last sample actually drawn, which lies before the cursor when the filter or a
    // missing position left out later ones.
    AddBoatMarker(latest.x, latest.y);

    Session* session = GetSession();
    const CtdCast* cast = session ? SessionCtdCast(*session) : nullptr;
    // The cast is known by latitude and longitude, so it can be placed only on a UTM track. It
    // does not grow the extents, so a distant cast leaves the ranges unchanged.
    if (cast && utm) {
        const UtmPosition p = LatLonToUtm(kGrs80, cast->start.latitude, cast->start.longitude);
        // The conversion yields metres, while English units plot in feet: an easting of 500000
        // becomes 1640420.
        const double f = catalog.unitSystem == kUnitsEnglish ? kFeetPerMetre : 1.0;
        AddCtdMarker(p.easting * f, p.northing * f);
    }
    // Net displacement from the first drawn start to the last point, from which Update() derives
    // the rotation.
    extents.dx = latest.x - firstStart.x;
    extents.dy = latest.y - firstStart.y;
}

void TrackBase::DrawStationTrack(const PlotTrack& track, const SampleList& list,
                                 TrackExtents& extents) {
    lines_->SetAntiAliased(true);
    const bool vectors = GetCatalog()->GetDisplaySettings().showVelocityVectors != 0;
    if (vectors && list.Count() > 1) lines_->Reserve(size_t(list.Count()) - 1);
    const int ref = track.variantReference;
    const ProcessingConfiguration key = TrackKey(track);
    // Walks the whole list, unlike DrawTrack, which stops at the cursor; stations lie on the line
    // y = 0 at their own location.
    for (int i = 0; i < list.Count(); ++i) {
        const SampleRecord& s = *list.At(i);
        // Samples with process 0 are passed over entirely, marker included.
        if (s.data.process == 0) continue;
        const ConfigurationResult* r = ResultOf(s, key);
        const double x = SampleValue(s, kTrackMidLocation, 0, r, ref);
        if (vectors) {
            const PointD end{x + vectorScale_ * SampleValue(s, kNormVel, 0, r, ref),
                             vectorScale_ * SampleValue(s, kNormVel, 1, r, ref)};
            auto arrow = std::make_unique<LineSeries>(track.color2, 4.0f, true, LineSeries::kSolid);
            arrow->points = {{x, 0}, end};
            lines_->Add(std::move(arrow));
            extents.Grow(end.x, end.y);
        }
        if (i == list.cursor) AddBoatMarker(0, 0);
    }
    // Stations run along x already, so a zero displacement asks for no rotation.
    extents.dx = extents.dy = 0;
}

void TrackBase::AddBoatMarker(double x, double y) {
    elements_->Add(
        std::make_unique<EllipseElement>(0xFF6A5ACD, 0xFF0000FF, 2.0f, x, y, 12, 12, false));
    elements_->Add(
        std::make_unique<EllipseElement>(0xFF00008B, 0xFF00008B, 1.0f, x, y, 6, 6, false));
}

void TrackBase::AddEdgeRectangle(const SampleRecord& sample, TrackExtents& extents,
                                 bool startEdge) {
    if (!elements_) return;
    // Four consecutive ids hold the corners, two x values and then two y values; the end edge
    // reads 10094 to 10097.
    const int32_t first = startEdge ? 10090 : 10094;
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = SampleValue(sample, first + i, 0, nullptr, 0);
    // Four zeros mean there is no edge to show, so neither the rectangle nor the extents are
    // touched.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return;
    elements_->Add(std::make_unique<RectangleElement>(v[0], v[1], v[2], v[3], 0xFFDCDCDC,
                                                      0xFFDCDCDC, 1.0f, 0, 4, -1, 0xFFFFFFFF));
    extents.xMin = std::min(v[0], v[1]);
    extents.xMax = std::max(v[0], v[1]);
    extents.yMin = std::min(v[2], v[3]);
    extents.yMax = std::max(v[2], v[3]);
}

// Expects the position in the plot's units already; DrawTrack converts it beforehand.
void TrackBase::AddCtdMarker(double x, double y) {
    elements_->Add(
        std::make_unique<EllipseElement>(0xFFFF0000, 0xFFFFFFFF, 2.0f, x, y, 12, 12, true));
    // 6 feet are 1.8288 metres, so the image covers the same real length in either unit system.
    const float size = GetCatalog()->unitSystem == kUnitsEnglish ? 6.0f : float(6 * 0.3048);
    elements_->Add(std::make_unique<BitmapElement>(CtdImage(), float(x), float(y), size, size));
}

}  // namespace tessaro
