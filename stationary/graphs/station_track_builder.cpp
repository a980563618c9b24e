/*
 * Walks the processed stations of each track twice, first to measure and then to draw, because the
 * scale of the along-section arrows depends on axis ranges that may only be known after measuring.
 * BuildStationTrack clears the layers, fills in the legend's scale and units, merges the extents,
 * derives rotation, ranges and working scale from them, and then repeats the walk with drawing
 * switched on. TrackPass is that walk, and its flag decides whether series and legend entries
 * reach the layers. Values come from the catalogue through ValueOf, mostly with the configuration
 * block BlockOf finds for the station.
 */
#include "stationary/graphs/station_track_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/localizer.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "plot/track_legend_layer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_contour_builder.h"

namespace tessaro {

namespace {

using namespace station_id;

// Carries both velocity parts: AddVector reads component 1 as the normal part and component 0 as
// the along-section part.
constexpr int32_t kNormVel = 10063;
// Used here only for its unit label, not for a value.
constexpr int32_t kMeanVel = 10081;
constexpr uint32_t kStrTrueVelocityText = kStrTrueVelocity;
constexpr uint32_t kStationTrackBuilderBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kRed = 0xFFFF0000;

// The track's processed block of the stations: its three codes and the set-up's depth
// reference; null when the station has none (its values are then read without one).
const StationConfigurationBlock* BlockOf(const StationPlotTrack& t, const StationRecord& r) {
    // The codes are narrowed to 16 bits, so -1 is looked up as 65535.
    ProcessingConfiguration key;
    key.SetKey(uint16_t(t.coordinates), uint16_t(t.reference), uint16_t(t.variantReference),
               uint16_t(t.input.depthReference));
    // The returned pointer refers into the record itself and holds only while its configurations
    // stay unchanged.
    for (const StationConfigurationBlock& c : r.profile.configurations)
        if (c.configuration.SameKey(key)) return &c;
    return nullptr;
}

// A value the catalogue cannot give becomes 0, which callers cannot tell from a real 0: a station
// without a location is placed at 0.
double ValueOf(const StationParameterCatalog& catalog, const StationRecord& r, int32_t id,
               const StationConfigurationBlock* block, int reference, int component = 0) {
    double v = 0;
    int32_t precision = 0;
    return catalog.GetSampleValue(r, id, v, precision, block, reference, component) ? v : 0.0;
}

class TrackPass {
public:
    // Layers and options are kept by reference and must outlive the pass; scale affects only the
    // drawn along-section arrows, not the extents.
    TrackPass(const StationTrackLayers& layers, const StationTrackOptions& options, bool drawing,
              double scale)
        : layers_(layers), options_(options), drawing_(drawing), scale_(scale) {}

    // Also draws when the pass was made for drawing. Without a catalogue or stations the extents
    // stay empty, with each minimum above its maximum.
    StationTrackExtents Measure(const StationPlotTrack& t) {
        StationTrackExtents e;
        if (!t.input.catalog || !t.input.stations || t.input.stations->empty()) return e;
        DrawStations(t, e);
        return e;
    }

private:
    void DrawStations(const StationPlotTrack& t, StationTrackExtents& e) {
        const StationParameterCatalog& catalog = *t.input.catalog;
        const std::vector<StationRecord>& list = *t.input.stations;
        LineLayer& lines = *layers_.lines;
        lines.SetAntiAliased(true);
        // One tagline a track: the measuring pass leaves nothing in the layers when a
        // drawing pass follows.
        LineSeries* tagline = nullptr;
        if (drawing_) {
            auto s = std::make_unique<LineSeries>(kStationTrackBuilderBlack, 1.5f, false,
                                                  LineSeries::kSolid);
            // The layer takes ownership, and the raw pointer serves only to append the two end
            // points below. If Add refuses the series, the pointer is dropped so that nothing is
            // written through it.
            tagline = s.get();
            if (!lines.Add(std::move(s))) tagline = nullptr;
            const std::u16string units = catalog.GetUnitLabelById(kMeanVel);
            layers_.legend->AddEntry(
                {Utf16ToUtf8(Localizer::LoadStringW(kStrNormalVelocity) + u"  " + units),
                 kStationTrackBuilderBlack, kBlue});
            layers_.legend->AddEntry(
                {Utf16ToUtf8(Localizer::LoadStringW(kStrTrueVelocityText) + u"  " + units),
                 kStationTrackBuilderBlack, kRed});
        }
        if (options_.showVectors && drawing_)
            lines.Reserve(list.size() * (options_.trueVelocity ? 2 : 1));
        bool startKept = false;
        PointD start{0, 0}, end{0, 0};
        for (size_t i = 0; i < list.size(); ++i) {
            const StationRecord& r = list[i];
            // Unprocessed stations still count in the index, so the tests for the first and last
            // station below refer to list positions, not to processed stations.
            if (r.data.process == 0) continue;
            const StationConfigurationBlock* block = BlockOf(t, r);
            const int ref = t.variantReference;
            const double startLocation = ValueOf(catalog, r, kStartLocation, block, ref);
            const double endLocation = ValueOf(catalog, r, kEndLocation, block, ref);
            const double mid = ValueOf(catalog, r, kLocation, block, ref);
            if (i == 0 && tagline) tagline->points.push_back({startLocation, 0});
            // The first processed station fixes the start once. It supplies its own start location
            // only at index 0; otherwise the start is the origin.
            if (!startKept) {
                start = i == 0 ? PointD{startLocation, 0} : PointD{0, 0};
                startKept = true;
            }
            if (i + 1 == list.size()) {
                if (tagline) tagline->points.push_back({endLocation, 0});
                e.Add(endLocation, 0);
            }
            // Overwritten at each processed station, so the last one remains for dx after the
            // loop.
            end = {endLocation, 0};
            const PointD base{(startLocation + endLocation) / 2, 0};
            if (options_.showVectors) {
                // Velocities are read against the track reference, while the locations above use
                // the track's variant reference.
                const int reference = int16_t(t.input.trackReference);
                if (options_.trueVelocity)
                    AddVector(t, r, block, reference, true, base, mid, e, kRed);
                AddVector(t, r, block, reference, false, base, mid, e, kBlue);
            }
        }
        e.dx = end.x - start.x;
        e.dy = end.y - start.y;
    }

    // Adds one arrow from base and widens the extents by its tip. With along set, the tip gets the
    // along-section part as well as the normal part; without it, the arrow is vertical.
    void AddVector(const StationPlotTrack& t, const StationRecord& r,
                   const StationConfigurationBlock* block, int reference, bool along, PointD base,
                   double tipOrigin, StationTrackExtents& e, uint32_t colour) {
        const StationParameterCatalog& catalog = *t.input.catalog;
        const double v = ValueOf(catalog, r, kNormVel, block, reference, 1);
        double u = 0;
        PointD tip{base.x, base.y + v};
        if (along) {
            u = ValueOf(catalog, r, kNormVel, block, reference, 0);
            // The start edge decides which way positive u points. With base.x 12, u 0.5 and scale
            // 4 the tip lies at 14 for start edge 0 and at 10 otherwise.
            tip.x = t.input.startEdge == 0 ? base.x + scale_ * u : base.x - scale_ * u;
        }
        if (drawing_) {
            auto arrow = std::make_unique<LineSeries>(colour, 3.0f, true, LineSeries::kSolid);
            arrow->points = {base, tip};
            layers_.lines->Add(std::move(arrow));
        }
        // The extents take u unscaled, since the working scale is itself derived from ranges built
        // on them. A tipOrigin of 12 with u 0.5 and v 1.2 adds the point (12.5, 1.2).
        e.Add(tipOrigin + u, v);
    }

    const StationTrackLayers& layers_;
    const StationTrackOptions& options_;
    bool drawing_;
    double scale_;
};

}  // namespace

double ComputeStationVectorScale(const std::vector<StationPlotTrack>& tracks) {
    double m = 0;
    for (const StationPlotTrack& t : tracks) {
        if (!t.input.catalog || !t.input.stations) continue;
        // One empty station list makes the whole result 0, whatever earlier tracks gave; a missing
        // list or catalogue is merely skipped.
        if (t.input.stations->empty()) return 0;
        for (const StationRecord& r : *t.input.stations)
            m = std::max(m, std::fabs(ValueOf(*t.input.catalog, r, kLocation, nullptr, -1)));
    }
    // The floor of 5 keeps short sections from shrinking the scale: a largest location of 3 gives
    // 4 x 5 x 0.00025 = 0.005, one of 40 gives 0.04.
    if (tracks.empty() || m < 5) m = 5;
    return 4 * m * 0.00025;
}

double StationWorkingScale(const AxisRange& x, const AxisRange& y, int clientWidth,
                           int clientHeight) {
    const double dX = x.second - x.first, dY = y.second - y.first;
    // These three are divisors below; an empty span or step falls back to 1.
    if (dX == 0 || dY == 0 || y.step == 0) return 1.0;
    // Spans may run downwards, as the y range built below does, so pixels per unit are taken as
    // absolute values. Spans of 100 by 20 on 500 by 400 pixels give 5 and 20, hence a ratio of 4.
    const double px = std::fabs(clientWidth / dX), py = std::fabs(clientHeight / dY);
    const double ratio = py > px && px > 0 ? py / px : 1.0;
    const double scale = NiceTickStep(std::fabs(dY) * ratio, 2) / y.step;
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

StationTrackResult BuildStationTrack(const std::vector<StationPlotTrack>& tracks,
                                     const StationTrackOptions& options,
                                     const StationTrackLayers& layers, double storedScale,
                                     int clientWidth, int clientHeight, const AxisRange& keptX,
                                     const AxisRange& keptY) {
    StationTrackResult out;
    // A missing layer ends the build before anything is cleared; the caller gets the default
    // result, with rangesSet false and a working scale of 1.
    if (!layers.grid || !layers.elements || !layers.lines || !layers.legend) return out;
    layers.grid->Clear();
    layers.elements->Clear();
    layers.lines->Clear();
    layers.legend->Clear();
    // The stored scale is used only if the first track has a station list and AutoScale is off;
    // otherwise it is computed from the tracks.
    const bool haveSession = !tracks.empty() && tracks.front().input.stations;
    out.vectorScale =
        haveSession && !options.autoScale ? storedScale : ComputeStationVectorScale(tracks);
    layers.legend->arrowScale = 100 * out.vectorScale;
    if (!tracks.empty() && tracks.front().input.catalog) {
        const StationParameterCatalog& catalog = *tracks.front().input.catalog;
        layers.legend->velocityUnits = Utf16ToUtf8(catalog.GetUnitLabelById(kMeanVel));
        layers.legend->distanceUnits = Utf16ToUtf8(catalog.GetUnitLabelById(kTrack));
    }
    layers.legend->gridLabel = Utf16ToUtf8(Localizer::LoadStringW(27131));

    // The measuring pass: extents only.
    TrackPass measuring(layers, options, false, 1.0);
    bool any = false;
    for (const StationPlotTrack& t : tracks) {
        if (!t.input.stations) continue;
        const StationTrackExtents e = measuring.Measure(t);
        out.extents.Add(e);
        // Set after Add, and replaced for each track: the bounds cover all tracks, but dx and dy,
        // and so the rotation, come from the last track with a station list.
        out.extents.dx = e.dx;
        out.extents.dy = e.dy;
        any = true;
    }
    if (!any) out.extents.dx = out.extents.dy = 0;

    if (options.autoRotate) {
        // Radians to degrees, cut towards zero by the cast.
        int angle = int(std::atan2(out.extents.dy, out.extents.dx) * 360 / 6.283185307179586);
        // Folded into -90 to 90 so the plot is never turned upside down: 135 becomes -45, and -135
        // becomes 45.
        if (angle < -90) angle += 180;
        else if (angle > 90) angle -= 180;
        out.rotation = angle;
    }

    if (options.autoScale) {
        double xMin = out.extents.xMin, xMax = out.extents.xMax;
        double yMin = out.extents.yMin, yMax = out.extents.yMax;
        double xStep = 1.0, yStep = 1.0;
        // Widens the bounds and sets the steps in place, so it must run before the ranges and
        // their tick decimals are made.
        PadRanges(xMin, xMax, xStep, true, yMin, yMax, yStep, true);
        const bool forward =
            !tracks.empty() && SectionAxisForward(tracks.front().input.startEdge,
                                                  tracks.front().input.increasingLocations);
        out.x = forward ? AxisRange{xMin, xMax, xStep, TickDecimals(xStep)}
                        : AxisRange{xMax, xMin, xStep, TickDecimals(xStep)};
        // The larger value comes first, which makes the span negative; StationWorkingScale allows
        // for that.
        out.y = {yMax, yMin, yStep, TickDecimals(yStep)};
        out.rangesSet = true;
        out.workingScale = StationWorkingScale(out.x, out.y, clientWidth, clientHeight);
    } else {
        out.workingScale = StationWorkingScale(keptX, keptY, clientWidth, clientHeight);
    }

    // The drawing pass.
    TrackPass drawing(layers, options, true, out.workingScale);
    // The same walk as before, now with the final scale; the extents it returns are not needed
    // again.
    for (const StationPlotTrack& t : tracks)
        if (t.input.stations) drawing.Measure(t);
    return out;
}

}  // namespace tessaro
