/*
 * Plots one quantity per y axis over a transect's samples, as lines, columns or arrows, against a
 * shared x parameter. Update has RebuildSides call DrawAxis for a side, which sets the title,
 * legend and colours and then passes on to DrawSamples for the shapes and ranges. ComponentValue
 * supplies the numbers, including heading corrections and constant limit lines. The sides share
 * xRange_ and leftColour_, and the right side compares its colour with the left one's, so the left
 * has to be drawn first.
 */
#include "plot/ui/time_series_handler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "measurement/session.h"
#include "plot/color_scale.h"
#include "plot/dialog_graph_ranges.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"

namespace tessaro {

namespace {

constexpr int32_t kStartLocation = 10162;
constexpr int32_t kMidLocation = 10163;
constexpr int32_t kEndLocation = 10164;
constexpr int32_t kStartTrack = 10071;
constexpr int32_t kEndTrack = 10072;
constexpr int32_t kStartDmg = 10128;
constexpr int32_t kSetupHeadingCorrection = 20044;
constexpr int32_t kSetupHdtHeadingCorrection = 20049;
// Start values for an empty extent, inverted so that the first real value replaces both.
constexpr double kExtentMin = 999999.9;
constexpr double kExtentMax = -999999.9;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The y choices of both axes, in menu order.
const std::vector<int32_t> kYParameters = {
    10120, 10149, 10150, 10112, 10113, 10114, 10115, 10116, 10130, 10170, 10166, 10168,
    10169, 10088, 10184, 10000, 10129, 10058, 10064, 10063, 10059, 10099, 10100, 10155,
    10156, 10167, 10004, 10002, 10003, 10005, 10043, 10101, 10146, 10148, 10147, 10024};

// These quantities are drawn as three series: the value itself and two limit lines as components 1
// and 2.
bool HasLimitLines(int32_t id) {
    return id == TimeSeriesHandler::kPitch || id == TimeSeriesHandler::kRoll ||
           id == TimeSeriesHandler::kMagneticError;
}

double SetupDegrees(const TransectData& transect, int32_t id) {
    ZtsValue value;
    // A missing or non-finite setting counts as 0 degrees, that is, no correction.
    if (!transect.setup.GetValue(id, value)) return 0;
    const double v = value.ToDouble();
    return std::isfinite(v) ? v : 0;
}

// Forces a code quantity's fixed range to 0 to its largest code in steps of 1 while
// its automatic scale is on (the range is stored in raw units).
void ForceCodeRange(ParameterCatalog& catalog, ParameterEntry& entry) {
    if (!entry.autoScale) return;
    double lo = 0, hi = 0, one = 0;
    // The three conversions must succeed before the entry is touched, so it is never half changed.
    // The step is a difference because a conversion may carry an offset: if display 0 and 1 map to
    // raw 5 and 7, the step is 2.
    if (!catalog.DisplayToRaw(entry.id, 0, lo) || !catalog.DisplayToRaw(entry.id, 1, one) ||
        !catalog.DisplayToRaw(entry.id, CodeRangeMaximum(entry.id), hi))
        return;
    entry.minimum = lo;
    entry.maximum = hi;
    entry.step = one - lo;
}

constexpr int32_t kSeriesColourCodes = 7;  // the colour codes 0 to 6 of GetSeriesColor

}  // namespace

void TimeSeriesHandler::CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    CreateSideLayers(catalog, std::move(graph), "legendLayer");
    stepFilter_ = kAllSamples;
    xParameters_ = {kSeriesXTrack, kSeriesXSample};
    yParameters_ = kYParameters;
}

int32_t TimeSeriesHandler::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    Session* session = GetSession();
    if (legend_) legend_->SetSession(session);
    UpdateOnSessionEvent(event, a, 3);
    // The magnetic error choice depends on the session. Erasing it before adding it again keeps
    // repeated events from listing it twice.
    if (event >= 1 && event <= 3 && !(event == 3 && a == 1)) {
        std::erase(yParameters_, kMagneticError);
        if (session && session->magneticError) yParameters_.push_back(kMagneticError);
    }
    return 0;
}

void TimeSeriesHandler::Update() {
    GraphLayout* l = layout();
    if (!ReadyToUpdate() || !l || !GetCatalog() || !legend_) {
        // A request that cannot be served yet is remembered as pending.
        needsUpdate_ = true;
        return;
    }
    RebuildSides([this](const Side& side) { DrawAxis(side); });
}

double TimeSeriesHandler::ComponentValue(const SampleRecord& sample, int32_t parameter,
                                         int component) const {
    const ParameterCatalog& catalog = *GetCatalog();
    const TransectData& transect = GetSession()->Transect();
    double value = 0;
    int32_t precision = 0;
    // Both headings are read uncorrected and then folded together with their own correction from
    // the transect setup.
    if (parameter == kTrueNorthHeading || parameter == kGpsAlignedHeading) {
        catalog.GetSampleValue(sample, parameter, value, precision, nullptr, -1, component);
        const int32_t correction =
            parameter == kTrueNorthHeading ? kSetupHeadingCorrection : kSetupHdtHeadingCorrection;
        return FoldHeading(value, SetupDegrees(transect, correction));
    }
    // Components 1 and 2 of the magnetic error are not measured: they are the constant limits 0
    // and 3.5, repeated at each sample to form level lines.
    if (parameter == kMagneticError && component > 0) return component == 1 ? 0.0 : 3.5;
    catalog.GetSampleValue(sample, parameter, value, precision, nullptr, -1, component,
                           transect.compositeTracks != 0);
    return value;
}

void TimeSeriesHandler::DrawAxis(const Side& axis) {
    ParameterCatalog& catalog = *GetCatalog();
    const int32_t p = axis.parameter;
    const bool rightSide = axis.axis == &GetGraph()->GetRightYAxis();
    // Reset before the early returns, so that a left side without parameter or legend item does
    // not leave an old colour for the right side to avoid.
    if (!rightSide) leftColour_ = -1;
    const ParameterEntry* yEntry = catalog.FindEntry(p);
    std::u16string title = IsCodeParameter(p) ? Localizer::LoadStringW(CodeTitleId(p))
                                              : catalog.GetCaption(yEntry, true, false, -1, 0);
    axis.axis->SetTitle(title);
    if (p == kNoParameter) {
        *axis.range = {0, 0, 0, 0};
        axis.TakeRanges(&xRange_);
        return;
    }
    LegendItem* item = catalog.UpdateCaption(p);
    if (!item) return;
    if (IsCodeParameter(p)) {
        item->caption = CodeLegendName(p, title);
        // DrawSamples reads the range of a code quantity from this entry, so it has to be set
        // before the samples are drawn.
        if (ParameterEntry* entry = catalog.FindEntry(p)) ForceCodeRange(catalog, *entry);
    }
    if (!rightSide) {
        leftColour_ = item->stops.empty() ? -1 : item->stops[0].colour;
    } else if (!item->stops.empty() && item->stops[0].colour == leftColour_) {
        // Two parameters of the same colour on the two sides could not be told apart:
        // the right one takes the next colours (the catalogue's item stays as it is).
        if (!rightItem_) rightItem_ = std::make_unique<LegendItem>();
        *rightItem_ = *item;
        // The whole set moves by one, so its components stay distinct: codes 0, 1, 2 become 1, 2,
        // 3, and 6 wraps to 0. The copy is a member because its address goes to the legend.
        for (LegendStop& stop : rightItem_->stops)
            stop.colour = (stop.colour + 1) % kSeriesColourCodes;
        item = rightItem_.get();
    }
    legend_->Add(item);
    // Arrows are drawn smooth; columns and lines in the opaque dialect, whose three-series
    // rule marks the limit crossings.
    axis.lines->SetAntiAliased(item->drawStyle == 2);
    DrawSamples(axis, *item);
}

void TimeSeriesHandler::DrawSamples(const Side& axis, LegendItem& item) {
    ParameterCatalog& catalog = *GetCatalog();
    IGraph& graph = *GetGraph();
    TransectData& transect = GetSession()->Transect();
    const SampleList& list = transect.ActiveSamples();
    const int32_t p = axis.parameter;
    const int32_t xParameter = layout()->xAxis;
    const ParameterEntry* xEntry = catalog.FindEntry(xParameter);
    const ParameterEntry* yEntry = catalog.FindEntry(p);
    const int32_t startEdge = transect.setup.GetStartEdge();
    const bool stationary = transect.process == 2;
    // A stationary measurement shows the full list wherever the cursor is; otherwise the plot ends
    // with the sample at the cursor. A cursor of -1 gives n = 0 and leaves the ranges untouched.
    const int n = stationary ? list.Count() : std::min(list.cursor + 1, list.Count());
    if (n <= 0) return;

    const int32_t kind = yEntry ? yEntry->kind : 0;
    const bool downward = kind == 2;
    int components = yEntry ? yEntry->components : 1;
    if (p == kNormVelocity) components = 1;
    if (HasLimitLines(p)) components = 3;
    double xMin = kExtentMin, xMax = kExtentMax;
    double yMin = kExtentMin, yMax = kExtentMax;
    // Kinds 1 and 2 start from zero, so an automatic axis includes it even if no value comes near.
    if (kind == 1 || kind == 2) yMin = yMax = 0;
    const auto takeY = [&](double v) {
        if (!std::isfinite(v)) return;
        yMin = std::min(yMin, v);
        yMax = std::max(yMax, v);
    };
    // The open line of each component. A null pointer means that the next drawable value starts a
    // new series; the line layer owns the series themselves.
    std::vector<LineSeries*> current(size_t(std::max(components, 1)), nullptr);
    SamplePosition at;

    for (int i = 0; i < n; ++i) {
        const SampleRecord& s = *list.At(i);
        // Skipped edge samples leave before PositionOf, so they do not become the previous
        // position that the next sample is placed from.
        if (stepFilter_ == kSkipEdges && s.data.process == 1 &&
            (s.data.step == 2 || s.data.step == 4))
            continue;
        // Only the inputs that the chosen x parameter needs are read. The sample number takes
        // precedence over the stationary case.
        SamplePositionValues v;
        if (xParameter == kSeriesXSample) {
            v.sample = SampleValueOf(catalog, s, kSeriesXSample);
        } else if (stationary) {
            v.startLocation = SampleValueOf(catalog, s, kStartLocation);
            v.midLocation = SampleValueOf(catalog, s, kMidLocation);
            v.endLocation = SampleValueOf(catalog, s, kEndLocation);
        } else if (xParameter == kSeriesXTrack) {
            v.startTrack = SampleValueOf(catalog, s, kStartTrack);
            v.endTrack = SampleValueOf(catalog, s, kEndTrack);
        } else if (xParameter == kSeriesXDmg) {
            v.startDmg = SampleValueOf(catalog, s, kStartDmg);
            v.dmg = SampleValueOf(catalog, s, kSeriesXDmg);
        }
        at = PositionOf(xParameter, stationary, v, at);

        if (item.drawStyle == 2) {
            double u = 0, w = 0;
            if (components >= 2) {
                u = ComponentValue(s, p, 0);
                w = ComponentValue(s, p, 1);
            } else {
                w = ComponentValue(s, p, 1);
            }
            auto arrow =
                std::make_unique<LineSeries>(ArgbOf(GetSeriesColor(LegendColorCode(item, 0)), 0xFF),
                                             4.0f, true, LineSeries::kSolid);
            // The arrow starts on the zero line at the sample's position. At x = 12 with
            // components 0.3 and -0.2 it runs from (12, 0) to (12.3, -0.2); with a single
            // component it is vertical.
            arrow->points = {{at.x, 0}, {at.x + u, w}};
            axis.lines->Add(std::move(arrow));
            if (!downward) {
                takeY(u);
                takeY(w);
            }
        } else {
            for (int j = 0; j < components; ++j) {
                const double value = ComponentValue(s, p, j);
                // For downward quantities 0 means no reading. It breaks a line and is kept out of
                // the y extent, so that it does not count as a real value.
                const bool missing = downward && value == 0;
                LineSeries*& line = current[size_t(j)];
                if (item.drawStyle == 1) {
                    if (missing) {
                        line = nullptr;  // a gap
                        continue;
                    }
                    // Missing attitudes and undefined magnetic errors are passed over without
                    // closing the line, so it continues from the last good sample to the next,
                    // unlike the gap above.
                    if ((p == kPitch || p == kRoll) && IsMissingAttitude(value)) continue;
                    if (p == kMagneticError && std::isnan(value)) continue;
                    // A component without a legend stop gets no line, yet its value still counts
                    // towards the y extent.
                    if (!line && size_t(j) < item.stops.size()) {
                        auto series = std::make_unique<LineSeries>(
                            ArgbOf(GetSeriesColor(item.stops[size_t(j)].colour), 0xFF), 2.0f, false,
                            LineSeries::kSolid);
                        if (HasLimitLines(p)) {
                            series->markOutliers = true;
                            // Limit lines borrow the colour of the measured series and are set
                            // apart by their thin width and by dots for the first limit, dashes
                            // for the second.
                            if (j >= 1) {
                                series->color = ArgbOf(GetSeriesColor(item.stops[0].colour), 0xFF);
                                series->width = 0.3f;
                                series->dashStyle =
                                    j == 1 ? LineSeries::kDotted : LineSeries::kDashed;
                            }
                        }
                        line = series.get();
                        axis.lines->Add(std::move(series));
                    }
                    if (line) line->points.push_back({at.x, value});
                } else {
                    // Columns run from the value to zero across the sample's own x span, coloured
                    // by the code for that value. The white outline separates neighbouring columns
                    // in a stationary measurement.
                    const uint32_t fill =
                        ArgbOf(GetSeriesColor(LegendColorCode(item, value)), 0xFF);
                    axis.elements->Add(std::make_unique<RectangleElement>(
                        at.x0, at.x1, float(value), 0.0f, fill, stationary ? kWhite : fill, 1.0f, 0,
                        4, -1, kWhite));
                }
                if (!missing) takeY(value);
            }
        }
        // Both ends are tested in both directions, since x0 need not be the smaller one.
        xMin = std::min({xMin, at.x0, at.x1});
        xMax = std::max({xMax, at.x0, at.x1});
    }

    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    const bool yAuto = !yEntry || yEntry->autoScale != 0;
    double yStep = 1, xStep = 1;
    // Code quantities take their stored range even on automatic scale; DrawAxis has just set it to
    // cover the codes from 0 to the largest.
    if (yEntry && (!yAuto || IsCodeParameter(p))) {
        const DisplayRange fixed = GetDisplayRange(*yEntry, catalog.unitSystem);
        yMin = fixed.minimum;
        yMax = fixed.maximum;
        yStep = fixed.step;
    }
    PadRanges(xMin, xMax, xStep, xAuto, yMin, yMax, yStep, yAuto);
    // With start edge 1 the x axis is reversed: an extent of 0 to 50 becomes a range from 50 to 0.
    xRange_ = startEdge == 1 ? AxisRange{xMax, xMin, xStep, TickDecimals(xStep)}
                             : AxisRange{xMin, xMax, xStep, TickDecimals(xStep)};
    // Tick labels get at most two decimals more than the quantity's precision: with precision 1, a
    // step that needs five is held to three. The range that follows starts at yMin for downward
    // quantities and at yMax for the others.
    const int32_t decimals = std::min(TickDecimals(yStep), (yEntry ? yEntry->precision : 1) + 2);
    *axis.range =
        downward ? AxisRange{yMin, yMax, yStep, decimals} : AxisRange{yMax, yMin, yStep, decimals};
    graph.GetXAxis().SetTitle(catalog.GetCaptionById(xParameter, true, false, -1, 0));
    axis.TakeRanges(&xRange_);
}

int32_t TimeSeriesHandler::OnLButtonDblClk(int x, int y, bool*) {
    return SideAxisDoubleClick(x, y, true);
}

int32_t TimeSeriesHandler::OnRButtonDown(int x, int y, bool*) {
    ShowAxisMenu(x, y, kMenuBothY, 0, true);
    return 0;
}

}  // namespace tessaro
