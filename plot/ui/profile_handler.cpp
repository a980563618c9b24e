/*
 * Draws one sample as a vertical profile and rebuilds the whole picture on a change. CreateLayers
 * has to run first, because the other methods reach the plot through the layer pointers it sets.
 * Session and display events lead to Update, which clears the layers, lets PickSample choose the
 * record for the step mode, fills the legend, lines and shapes while it widens the x extent, and
 * only then pads the ranges and shades the bed. For the discharge profile it also calls
 * AddExtrapolationCurve, which draws the zones that ExtrapolationCurve computes. The legend is
 * given addresses inside entries_, so the two are cleared together.
 */
#include "plot/ui/profile_handler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "measurement/session.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "processing/discharge.h"

namespace tessaro {

namespace {

constexpr int32_t kVelocity = 10001;
constexpr int32_t kVelStdDev = 10007;
constexpr int32_t kProfileVbSignal = 10008;
constexpr int32_t kProfileSnr = 10012;
constexpr int32_t kProfileDepth = 10059;
constexpr int32_t kProfileCellStart = 10066;
constexpr int32_t kProfileCellSize = 10067;
constexpr int32_t kDischarge = 10138;
constexpr int32_t kPowerLaw = 10139;
constexpr int32_t kTopFit = 10140;
constexpr int32_t kBottomFit = 10141;
constexpr int32_t kWaterProfiling = 10146;
// Twenty points leave 19 intervals. ExtrapolationCurve divides by the literals 19 and 18, so a
// change here has to be carried over to those divisors.
constexpr int kCurvePoints = 20;
// " Invalid": the SNR legend's mode when the water-profiling value is not known.
constexpr uint32_t kStrWaterModeInvalid = 27758;

}  // namespace

std::u16string WaterModeText(int mode) {
    switch (mode) {
        case 0: return Localizer::LoadStringW(kStrWaterModeInvalid);
        case 1: return u" - 3MHz HD";
        case 2: return u" - 3MHz IC";
        case 3: return u" - 1MHz HD";
        case 4: return u" - 1MHz IC";
        default: return u"";
    }
}

namespace {

// The value of the three-point line at a depth: least squares of the discharge against
// the cell-centre depth over the first three valid good cells, moved to pass through
// the first of them. False when there are not three.
bool ThreePointLine(const ConfigurationResult& r, double* slope, double* intercept) {
    double z[3], v[3];
    int found = 0;
    // The range is clamped at both ends before it indexes the cell arrays: a negative first good
    // cell starts at 0, and the scan stops at kSampleCells.
    for (int32_t i = std::max(r.firstGoodCell, 0);
         i <= r.lastGoodCell && i < int32_t(kSampleCells) && found < 3; ++i) {
        if (r.cellInvalid[i]) continue;
        z[found] = r.firstCellDepth + (i + 0.5) * r.cellSize;
        v[found] = r.unitDischarge[i];
        ++found;
    }
    if (found < 3) return false;
    // The slope comes from the means, but the intercept from the first point. Depths 1, 2, 3 with
    // values 4, 3, 1 give sxy = -3 and sxx = 2, so the slope is -1.5 and the intercept 4 + 1.5 =
    // 5.5. If the depths coincide, sxx is 0 and the line is constant at the first value.
    const double mz = (z[0] + z[1] + z[2]) / 3, mv = (v[0] + v[1] + v[2]) / 3;
    double sxy = 0, sxx = 0;
    for (int i = 0; i < 3; ++i) {
        sxy += (z[i] - mz) * (v[i] - mv);
        sxx += (z[i] - mz) * (z[i] - mz);
    }
    *slope = sxx > 0 ? sxy / sxx : 0.0;
    *intercept = v[0] - *slope * z[0];
    return true;
}

}  // namespace

bool ExtrapolationCurve(const SampleRecord& sample, int32_t fit, double valueScale,
                        double depthScale, std::vector<double>& values,
                        std::vector<double>& depths) {
    // Both outputs are emptied before the result is looked up, so a false return never leaves
    // values of an earlier call behind.
    values.clear();
    depths.clear();
    const ConfigurationResult* result = sample.processed.Current();
    if (!result) return false;
    ConfigurationResult r = *result;  // the fits set velocity pairs of their own
    ExtrapolationSettings settings;
    // The setup is kept in the sample as raw bytes, which have to match the layout of
    // ExtrapolationSettings; the copy gives a properly aligned object to read from.
    std::memcpy(&settings, sample.data.extrapolationSetup, sizeof settings);

    const double D = r.waterDepth, t0 = r.firstCellDepth, z = r.cellSize;
    // Heights above the bed of the top and bottom of the good cells. With D = 10, t0 = 0.5, z =
    // 0.5 and good cells 1 to 15, hT = 10 - 1 = 9 and hB = 9 - 15 * 0.5 = 1.5. Without good cells
    // both stay at D.
    double hT = D, hB = D;
    if (r.goodCellCount > 0) {
        hT = D - (t0 + r.firstGoodCell * z);
        hB = hT - (r.lastGoodCell - r.firstGoodCell + 1) * z;
    }
    PowerFit law;
    double s = 0, start = 0, clip = 0, zoneStart = 0, zoneHeight = 0;
    // Each branch sets up slabs of height s, the first centred on start and the following ones s
    // lower, with clip as the lowest height allowed. For a top zone 1.9 thick at D = 10, s is 0.1
    // and the first slab runs from 10.05 to 9.95. zoneStart is a depth below the surface, not a
    // height.
    if (fit == kTopFit) {
        FitTopBottom(&r, settings, kFitTop, law);
        zoneHeight = r.topThickness;
        s = zoneHeight / 19;
        start = D;
        clip = hT - s / 2;
        zoneStart = 0;
    } else if (fit == kBottomFit) {
        FitTopBottom(&r, settings, kFitBottom, law);
        zoneHeight = r.bottomThickness;
        // With 18 steps the slab for k = 18 is centred one zone height below hB. When the zone
        // reaches the bed, that slab is cut at 0 and the one for k = 19 is empty, so the curve
        // ends in 0.
        s = zoneHeight / 18;
        start = hB;
        clip = 0;
        zoneStart = t0 + (r.lastGoodCell + 1) * z;
    } else {
        // The power law of the measured zone: the measured discharge over its heights.
        law.exponentPlusOne = 1.0f + 1.0f / 6.0f;
        const double p =
            std::pow(hT, double(law.exponentPlusOne)) - std::pow(hB, double(law.exponentPlusOne));
        law.coefficient = p > 0 ? r.measuredDischarge / p : 0.0;
        zoneHeight = r.measuredThickness;
        s = zoneHeight / 19;
        start = hT;
        clip = hB - s / 2;
        zoneStart = t0 + r.firstGoodCell * z;
    }
    double slope = 0, intercept = 0;
    const bool threePoint = fit == kTopFit && settings.top.fitType == kFitThreePoint;
    // With fewer than three usable cells there is no line, and the top zone is drawn as zeros
    // rather than left out.
    const bool line = threePoint && ThreePointLine(r, &slope, &intercept);
    for (int k = 0; k < kCurvePoints; ++k) {
        double v = 0;
        if (threePoint) {
            v = line ? slope * (k * t0 / kCurvePoints) + intercept : 0.0;
        } else {
            // Slab limits under clip are raised to it. A slab wholly below ends with z1 equal to
            // z2 and gets 0, without asking for the mean of a layer that has no height.
            const double z1 = std::max(start + s / 2 - k * s, clip);
            const double z2 = std::max(start - s / 2 - k * s, clip);
            v = z1 != z2
                    ? PowerLawLayerMean(law.constant, law.coefficient, law.exponentPlusOne, z1, z2)
                    : 0.0;
        }
        values.push_back(v * valueScale);
        // Points are spread evenly from the top of the zone (k = 0) to its bottom (k = 19), then
        // scaled to the display unit.
        depths.push_back((zoneStart + k * zoneHeight / 19) * depthScale);
    }
    return true;
}

ProfileHandler::~ProfileHandler() {
    // Clear the legend before entries_, because Update handed it the addresses of those items.
    if (legend_) legend_->Clear();
    entries_.clear();
    scale_.Clear();
}

void ProfileHandler::CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    Attach(catalog, std::move(graph));
    IGraph* g = GetGraph();
    // Without a graph the layer pointers are not set, which is why OnSessionEvent and Update test
    // legend_ before using it.
    if (!g) return;
    const platform::ui::Rect bands = g->axisBands();
    g->SetAxisBands(bands.left, bands.top, 2, bands.bottom);
    lower_ = g->AddNewLayer<ElementLayer>("elementlayer1");
    grid_ = g->AddNewLayer<GridLayer>("gridlayer");
    upper_ = g->AddNewLayer<ElementLayer>("elementlayer2");
    line_ = g->AddNewLayer<LineLayer>("linelayer");
    line_->SetProfileMode(true);
    legend_ = g->AddNewLayer<LegendLayer>("legendlayer", catalog, GetSession());
    scale_.Clear();
    scale_.step = 25;
    // Five stops 25 apart, from dark blue at 0 to red at 100. Update uses this scale for the
    // signal bars, whose x axis starts from the same limit of 100.
    scale_.AddStop(0, 0, 0, 127);
    scale_.AddStop(25, 0, 127, 255);
    scale_.AddStop(50, 127, 255, 127);
    scale_.AddStop(75, 255, 255, 0);
    scale_.AddStop(100, 255, 0, 0);
    g->ShowRightYAxis(false);
    stepMode_ = 0;
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
    xParameters_ = {kVelocity, kProfileSnr, kVelStdDev, 10036, 10084, 10133, kDischarge};
    yParameters_ = {kProfileDepth};
}

int ProfileHandler::PickSample(const SampleList& list, int32_t mode, int32_t startEdge) {
    int wanted = 0;  // the step sought; 0: the sample at the cursor
    // Steps 2 and 4 are the start and end edge. Modes 5 and 6 name a bank, so the step depends on
    // where the transect began: mode 5 with startEdge 0 seeks step 2, with startEdge 1 step 4, and
    // mode 6 the reverse. Other combinations fall back to the cursor.
    if (mode == 1 || (mode == 5 && startEdge == 0) || (mode == 6 && startEdge == 1)) wanted = 2;
    else if (mode == 2 || (mode == 5 && startEdge == 1) || (mode == 6 && startEdge == 0))
        wanted = 4;
    if (wanted == 0) return list.At(list.cursor) ? list.cursor : -1;
    // Searching backwards finds the latest matching edge sample. A cursor past the end is pulled
    // in, so cursor 12 in a list of 10 starts at index 9, and a negative cursor finds nothing.
    for (int i = std::min(list.cursor, list.Count() - 1); i >= 0; --i) {
        const SampleRecord& s = *list.At(i);
        if (s.data.process == 1 && s.data.step == wanted) return i;
    }
    return -1;
}

int32_t ProfileHandler::OnSessionEvent(int32_t event, int32_t a, int32_t b) {
    if (legend_) legend_->SetSession(GetSession());
    UpdateOnSessionEvent(event, a, 3);
    return 0;
}

int32_t ProfileHandler::OnUiEvent(int32_t code, int32_t value) {
    GraphLayout* l = layout();
    if (!l) return 0;
    // A legend or range event counts only when it names this graph or one of its axes; a display
    // change applies regardless.
    if (code == kUiDisplayChanged || (code == kUiLegendChanged && value == l->graphId) ||
        (code == kUiRangeChanged &&
         (value == l->xAxis || value == l->yAxisLeft || value == l->yAxisRight)))
        Update();
    return 0;
}

int32_t ProfileHandler::OnRButtonDown(int x, int y, bool*) {
    ShowAxisMenu(x, y, kMenuX, 0, false);
    return 0;
}

void ProfileHandler::AddExtrapolationCurve(const SampleRecord& sample, int32_t fit, double& xMin,
                                           double& xMax) {
    ParameterCatalog& catalog = *GetCatalog();
    double valueScale = 1, depthScale = 1, offset = 0;
    // Only the scales are used. The offset is a throwaway output, reset between the two calls.
    catalog.GetConversion(kDischarge, valueScale, offset);
    offset = 0;
    catalog.GetConversion(kProfileDepth, depthScale, offset);
    std::vector<double> values, depths;
    if (!ExtrapolationCurve(sample, fit, valueScale, depthScale, values, depths)) return;
    CellStatistics st;
    for (double v : values) {
        const float f = float(v);
        st.Add(&f, nullptr, 1);
    }
    // The caller's x extent is widened so that automatic scaling makes room for the fitted curve
    // as well as the measured line.
    xMin = std::min(xMin, st.minimum);
    xMax = std::max(xMax, st.maximum);
    LegendItem* def = catalog.UpdateCaption(fit);
    if (!def) return;
    legend_->Add(def);
    const int32_t code = def->stops.empty() ? 0 : def->stops.front().colour;
    auto series = std::make_unique<LineSeries>(ArgbOf(GetSeriesColor(code), 0xFF), 3.0f, false,
                                               LineSeries::kSolid);
    for (size_t k = 0; k < values.size(); ++k) series->points.push_back({values[k], depths[k]});
    line_->Add(std::move(series));
}

void ProfileHandler::Update() {
    Session* session = GetSession();
    IGraph* graph = GetGraph();
    ParameterCatalog* catalog = GetCatalog();
    GraphLayout* l = layout();
    if (!ReadyToUpdate() || !catalog || !l || !legend_) return;
    TransectData& transect = session->Transect();
    SampleList& list = transect.ActiveSamples();
    // The layers, legend included, are cleared before entries_ because the legend was given
    // pointers into that vector.
    graph->ClearLayers();
    entries_.clear();
    const int32_t startEdge = transect.setup.GetStartEdge();
    // A record at the cursor is required even in the edge modes. This return leaves needsUpdate_
    // as it was, whereas a failed PickSample below counts as a finished, empty picture and resets
    // it.
    if (list.Count() == 0 || !list.At(list.cursor)) return;

    const int index = PickSample(list, stepMode_, startEdge);
    if (index < 0) {
        needsUpdate_ = false;
        graph->Redraw();
        return;
    }
    const SampleRecord& sample = *list.At(index);
    const int32_t x = l->xAxis;
    const ParameterEntry* xEntry = catalog->FindEntry(x);
    const ParameterEntry* yEntry = catalog->FindEntry(l->yAxisLeft);
    // Kind 4 has one component per beam. The floor of 1 keeps the division for n valid when the
    // sample reports no beams.
    const int k = xEntry && xEntry->kind == 4 ? std::max<int>(sample.data.adpProfile.nbeams, 1) : 1;
    CellValues cells, deviations;
    catalog->GetCellValues(sample, x, -1, cells);
    const bool withBands =
        x == kVelocity && catalog->GetCellValues(sample, kVelStdDev, -1, deviations);
    const int n = int(cells.Count()) / k;
    const int coordinates = SessionCoordinateSystem(session);

    legend_->SetCorner(l->legendPos);
    LegendItem* def = catalog->UpdateCaption(x);
    if (!def) return;
    if (def->kind == kLegendPerComponent) {
        // One title plus one entry per stop. Reserving for them, and adding to the legend only
        // after the last push_back, keeps the addresses passed to legend_ valid.
        entries_.reserve(def->stops.size() + 1);
        LegendItem title;
        title.id = x;
        title.kind = kLegendTitle;
        title.drawStyle = def->drawStyle;
        title.caption = def->caption;
        if (x == kProfileSnr)
            title.caption += WaterModeText(int(SampleValueOf(*catalog, sample, kWaterProfiling)));
        entries_.push_back(std::move(title));
        for (size_t j = 0; j < def->stops.size(); ++j) {
            LegendItem one;
            one.id = x;
            one.kind = kLegendOneComponent;
            one.drawStyle = def->drawStyle;
            one.stops = {{0, def->stops[j].colour}};
            one.caption = catalog->GetComponentLabel(x, int(j), coordinates);
            entries_.push_back(std::move(one));
        }
        for (LegendItem& e : entries_) legend_->Add(&e);
    } else {
        legend_->Add(def);
    }
    legend_->SetShowEntries(x != kProfileVbSignal);

    // Cell i reaches from a + i * z to a + (i + 1) * z. With a = 0.5 and z = 0.2, cell 3 covers
    // 1.1 to 1.3 and its line point sits at the centre, 1.2.
    const double a = SampleValueOf(*catalog, sample, kProfileCellStart);
    const double z = SampleValueOf(*catalog, sample, kProfileCellSize);
    const double d = SampleValueOf(*catalog, sample, kProfileDepth);
    // The x limits start inverted so that the first value drawn replaces both.
    double xMin = 999999.9, xMax = -999999.9, yMin = 0, yMax = 0;

    if (x == kProfileVbSignal) {
        xMin = -100;
        xMax = 100;
        upper_->Reserve(size_t(n));
        // Bars are mirrored about zero: a value of 60 is drawn from -60 to 60 over the full height
        // of its cell.
        for (int i = 0; i < n; ++i) {
            const double v = cells.values[size_t(i)];
            const uint32_t c = ArgbOf(scale_.ColorOf(v), 0xFF);
            upper_->Add(std::make_unique<RectangleElement>(float(-v), float(v), float(a + i * z),
                                                           float(a + (i + 1) * z), c, c, 1.0f, 0, 4,
                                                           -1, c));
        }
    } else {
        for (int j = 0; j < k; ++j) {
            // Values are stored component after component. With 80 values and 4 beams n is 20, so
            // component 2 starts at index 40.
            const float* v = cells.values.data() + size_t(j) * size_t(n);
            // Despite the name, a zero flag marks a cell to draw; cells with a non-zero flag are
            // skipped in the band, the line and the extent.
            const uint8_t* valid = cells.flags.data() + size_t(j) * size_t(n);
            const int32_t code = size_t(j) < def->stops.size() ? def->stops[size_t(j)].colour : 0;
            const uint32_t color = GetSeriesColor(code);
            auto series =
                std::make_unique<LineSeries>(ArgbOf(color, 0xFF), 3.0f, false, LineSeries::kSolid);
            if (withBands && deviations.Count() >= size_t(j + 1) * size_t(n)) {
                const float* sd = deviations.values.data() + size_t(j) * size_t(n);
                auto band = std::make_unique<PolygonElement>(ArgbOf(color, 0x20), false, 0);
                // The outline goes down the cells along value minus deviation, and the next loop
                // comes back up along value plus deviation, so the polygon closes without crossing
                // itself.
                for (int i = 0; i < n; ++i)
                    if (!valid[i]) {
                        band->vertices.push_back({v[i] - sd[i], a + (i + 0.5) * z});
                        xMin = std::min(xMin, double(v[i] - sd[i]));
                        xMax = std::max(xMax, double(v[i] + sd[i]));
                    }
                for (int i = n - 1; i >= 0; --i)
                    if (!valid[i]) band->vertices.push_back({v[i] + sd[i], a + (i + 0.5) * z});
                upper_->Add(std::move(band));
            }
            for (int i = 0; i < n; ++i)
                if (!valid[i]) {
                    series->points.push_back({v[i], a + (i + 0.5) * z});
                    xMin = std::min(xMin, double(v[i]));
                    xMax = std::max(xMax, double(v[i]));
                }
            line_->Add(std::move(series));
        }
        if (x == kDischarge)
            for (int32_t fit : {kTopFit, kPowerLaw, kBottomFit})
                AddExtrapolationCurve(sample, fit, xMin, xMax);
    }

    // The y axis reaches the greatest depth of the samples up to the cursor, not just of the one
    // shown, so on automatic scale it does not shrink as the cursor advances. Only modes 1 and 2
    // restrict this to their edge samples.
    for (int i = 0; i <= list.cursor && i < list.Count(); ++i) {
        const SampleRecord& s = *list.At(i);
        if (stepMode_ == 1 && !(s.data.process == 1 && s.data.step == 2)) continue;
        if (stepMode_ == 2 && !(s.data.process == 1 && s.data.step == 4)) continue;
        yMax = std::max(yMax, SampleValueOf(*catalog, s, kProfileDepth));
    }

    const int32_t units = catalog->unitSystem;
    double xStep = 1.0, yStep = 1.0;
    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    const bool yAuto = !yEntry || yEntry->autoScale != 0;
    // The signal profile keeps its limits of -100 and 100 here even when a fixed range is set for
    // it.
    if (!xAuto && x != kProfileVbSignal) {
        const DisplayRange fixed = GetDisplayRange(*xEntry, units);
        xMin = fixed.minimum;
        xMax = fixed.maximum;
        xStep = fixed.step;
    }
    if (!yAuto) {
        const DisplayRange fixed = GetDisplayRange(*yEntry, units);
        yMin = fixed.minimum;
        yMax = fixed.maximum;
        yStep = fixed.step;
    }
    PadRanges(xMin, xMax, xStep, xAuto, yMin, yMax, yStep, yAuto);
    xRange_ = {xMin, xMax, xStep, TickDecimals(xStep)};
    yRange_ = {yMin, yMax, yStep, TickDecimals(yStep)};

    graph->GetYAxis().SetTitle(catalog->GetCaption(yEntry, true, false, -1, coordinates));
    graph->GetXAxis().SetTitle(catalog->GetCaption(xEntry, true, false, -1, coordinates));

    // The shading spans the final x range and reaches down to the final yMax, so it has to be
    // built after PadRanges. It still belongs to the lower element layer, although it is added
    // last.
    auto below = std::make_unique<PolygonElement>(0xFF808080, false, 0);
    below->vertices = {{xMin, d}, {xMin, yMax}, {xMax, yMax}, {xMax, d}};
    lower_->Add(std::move(below));

    graph->SetRanges(&xRange_, &yRange_);
    needsUpdate_ = false;
    graph->Redraw();
}

}  // namespace tessaro
