/*
 * Turns the active sample list into contour columns, bed and depth lines, station and ice boxes,
 * and a colour scale, and reads values back under the mouse. Update does the work in one pass:
 * each sample that passes StepDrawn adds its column and vertices while the axis limits and colour
 * statistics build up, and the ranges, titles and six colour stops follow from those totals. Short
 * lists copy their cell values at once. Long lists store a sample index in the column, and
 * FillColumn reads the values later with the parameter and component that Update left in the
 * handler. CreateLayers has to come first, since the other methods work on its layers.
 */
#include "plot/ui/contour_handler.h"

#include <algorithm>
#include <cmath>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "measurement/session.h"
#include "plot/contour_layer.h"
#include "plot/element_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"

namespace tessaro {

namespace {

constexpr int32_t kContourVbSignal = 10008;
constexpr int32_t kSampleNumber = 10035;
constexpr int32_t kContourTrack = 10056;
constexpr int32_t kDmg = 10057;
constexpr int32_t kContourDepth = 10059;
constexpr int32_t kContourCellStart = 10066;
constexpr int32_t kContourCellSize = 10067;
constexpr int32_t kContourStartTrack = 10071;
constexpr int32_t kContourEndTrack = 10072;
constexpr int32_t kSurface = 10107;
constexpr int32_t kIceThickness = 10108;
constexpr int32_t kSurfaceToIce = 10109;
constexpr int32_t kSurfaceToSlush = 10110;
constexpr int32_t kDepthStatus = 10123;
constexpr int32_t kContourStartDmg = 10128;
constexpr int32_t kGoodCellIndex = 10137;
constexpr int32_t kContourStartLocation = 10162;
constexpr int32_t kContourMidLocation = 10163;
constexpr int32_t kContourEndLocation = 10164;

constexpr uint32_t kGrey = 0xFF808080;
constexpr uint32_t kContourWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// The six colours of the scale, lowest first.
constexpr ColorStop kScaleColors[6] = {
    {0, 255, 0, 255},   {0, 0, 0, 127},   {0, 0, 127, 255},
    {0, 127, 255, 127}, {0, 255, 255, 0}, {0, 255, 0, 0},
};

// Process 2 marks a station. Update applies the step filter to process 1 samples only, and decides
// from the first sample alone whether the whole list is a station list.
bool IsStation(const SampleRecord& s) { return s.data.process == 2; }

}  // namespace

// Update has an extent branch for each of these three ids. Under another x parameter a moving-boat
// sample would keep the extents of the column before it (0, 0.5 and 1 at the start), so the
// columns would lie on top of each other.
bool ContourHasExtentRule(int32_t xParameter) {
    return xParameter == kSampleNumber || xParameter == kContourTrack || xParameter == kDmg;
}

// The contour layer was given this object as its column source, so the pointer is taken back
// before the handler's members go. Otherwise a later draw could call FillColumn on a destroyed
// handler.
ContourHandler::~ContourHandler() {
    if (contour_) contour_->SetColumnSource(nullptr);
    scale_.Clear();
}

// The key is the sample index that Update stored in the column, not the column's own number. The
// parameter and component come from the last update rather than from the layout, so the values
// match the extents and colour range already computed even if the layout has changed since. False
// means there is no session, catalogue or sample at that index.
bool ContourHandler::FillColumn(int32_t key, ContourColumn& column) {
    Session* session = GetSession();
    ParameterCatalog* catalog = GetCatalog();
    if (!session || !catalog) return false;
    const SampleRecord* s = session->Transect().ActiveSamples().At(key);
    if (!s) return false;
    // What the update read: the values as resized even when the sample has none.
    CellValues cells;
    catalog->GetCellValues(*s, drawnParameter_, drawnComponent_, cells);
    column.values = std::move(cells.values);
    column.flags = std::move(cells.flags);
    return true;
}

// Step 2 is the start edge, 3 the transect itself and 4 the end edge. The two bank filters turn a
// bank into one of the edge steps: for the left bank, start edge 0 keeps step 2 and drops 4, while
// start edge 1 keeps 4 and drops 2. With any other start edge the bank cannot be told, so every
// step is drawn. An unlisted filter value also draws everything.
bool ContourHandler::StepDrawn(int32_t filter, int32_t step, int32_t startEdge) {
    const bool edgeKnown = startEdge == 0 || startEdge == 1;
    switch (filter) {
        case kStartEdgeOnly: return step == 2;
        case kEndEdgeOnly: return step == 4;
        case kInTransectOnly: return step == 3;
        case kProfilingAndTransect: return step == 1 || step == 3;
        case kLeftBankEdge:
            if (step == 2) return startEdge != 1;
            if (step == 4) return startEdge != 0;
            return !edgeKnown;
        case kRightBankEdge:
            if (step == 2) return startEdge != 0;
            if (step == 4) return startEdge != 1;
            return !edgeKnown;
        default: return true;
    }
}

void ContourHandler::CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    Attach(catalog, std::move(graph));
    IGraph* g = GetGraph();
    if (!g) return;
    // The contour layer and the legend are both given the address of the handler's scale, so
    // refilling that one scale in Update recolours the cells and the bar together.
    contour_ = g->AddNewLayer<ContourLayer>("contourlayer", &scale_);
    if (contour_) contour_->SetColumnSource(this);
    cellLine_ = g->AddNewLayer<LineLayer>("celllinelayer");
    elements_ = g->AddNewLayer<ElementLayer>("elementlayer");
    line_ = g->AddNewLayer<LineLayer>("linelayer");
    legend_ = g->AddNewLayer<ContourLegendLayer>("contourlegendlayer", &scale_);
    legend_->SetNumberFormat(g->numberFormat());
    g->ShowRightYAxis(false);
    stepFilter_ = kInTransectOnly;
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
    xParameters_ = {kContourTrack, kSampleNumber, kDmg};
    yParameters_ = {kContourDepth};
    zParameters_ = {10001, 10012, 10007, 10036, 10084, 10133};
}

double ContourHandler::SampleValue(const SampleRecord& sample, int32_t id) const {
    return GetCatalog() ? SampleValueOf(*GetCatalog(), sample, id) : 0.0;
}

bool ContourHandler::SessionConnected() const {
    return GetSession() && GetSession()->IsConnected();
}

int32_t ContourHandler::OnSessionEvent(int32_t event, int32_t a, int32_t b) {
    UpdateOnSessionEvent(event, a, 2);
    return 0;
}

int32_t ContourHandler::OnUiEvent(int32_t code, int32_t value) {
    GraphLayout* l = layout();
    if (!l) return 0;
    switch (code) {
        case kUiDisplayChanged: Update(); break;
        case kUiLegendChanged:
            // With -5 the x parameter is taken from the catalogue's display settings. Any other
            // value is compared with this graph's id, and a mismatch does nothing.
            if (value == -5) {
                // Only an x parameter the contour can place its columns by is taken over.
                const int32_t common = GetCatalog()->GetDisplaySettings().xAxisParameter;
                if (ContourHasExtentRule(common)) l->xAxis = common;
                Update();
            } else if (value == l->graphId) {
                Update();
            }
            break;
        case kUiRangeChanged:
            // The z parameter counts as well as the axes, because its fixed range, if it has one,
            // sets the ends of the colour scale.
            if (value == l->xAxis || value == l->yAxisLeft || value == l->yAxisRight ||
                value == l->zAxis)
                Update();
            break;
        default: break;
    }
    return 0;
}

void ContourHandler::Update() {
    Session* session = GetSession();
    IGraph* graph = GetGraph();
    ParameterCatalog* catalog = GetCatalog();
    GraphLayout* l = layout();
    if (!ReadyToUpdate() || !catalog || !l || !contour_) return;
    TransectData& transect = session->Transect();
    SampleList& list = transect.ActiveSamples();
    const int32_t startEdge = transect.setup.GetStartEdge();
    // An empty list returns before any layer is cleared, so the last drawing stays and the pending
    // flag is left as it is.
    if (list.Count() == 0) return;
    const int c = list.cursor;

    cellLine_->Clear();
    elements_->Clear();
    line_->Clear();
    legend_->Clear();
    contour_->Clear();
    if (stepFilter_ == kInTransectOnly && c >= 0) contour_->Reserve(size_t(c) + 1);
    legend_->SetCorner(l->legendPos);

    const bool stations = IsStation(*list.At(0));
    RectangleElement* selection = nullptr;
    if (stations) {
        auto box = std::make_unique<RectangleElement>();
        // The layer takes ownership, and the raw pointer is kept so that the loop can fill the box
        // in once it reaches the cursor's station. The bed polygon and the two line series below
        // are filled the same way after being handed over.
        selection = box.get();
        elements_->Add(std::move(box));
    }
    const uint32_t bedFill = stations ? kContourWhite : kGrey;
    const int32_t z = l->zAxis;
    const bool bed =
        z != kContourVbSignal && transect.processingSettings.thresholds.cellScreening != 0;
    LineSeries* cellLine = nullptr;
    PolygonElement* bedPolygon = nullptr;
    // Each column adds one bed vertex, the first adds one more, and closing the polygon takes two.
    // With the cursor at 9 there are at most 10 columns, hence 11 + 2 = 13 = 9 + 4 vertices. The
    // depth line needs one fewer. A station list can run past the cursor, and the vectors then
    // simply grow.
    const size_t room = size_t(std::max(c, 0)) + 4;
    if (bed) {
        auto s = std::make_unique<LineSeries>(kGrey, 2.0f, false, LineSeries::kSolid);
        s->points.reserve(2 * room);  // both ends of every column
        cellLine = s.get();
        cellLine_->Add(std::move(s));
        auto p = std::make_unique<PolygonElement>(bedFill, false, 0);
        p->vertices.reserve(room);
        bedPolygon = p.get();
        elements_->Add(std::move(p));
    }
    auto depthSeries = std::make_unique<LineSeries>(kBlack, 2.0f, false, LineSeries::kSolid);
    depthSeries->points.reserve(room);
    LineSeries* depthLine = depthSeries.get();
    line_->Add(std::move(depthSeries));

    const ParameterEntry* xEntry = catalog->FindEntry(l->xAxis);
    const ParameterEntry* zEntry = catalog->FindEntry(z);
    const ParameterEntry* yEntry = catalog->FindEntry(l->yAxisLeft);
    double xStart = 0, xMid = 0.5, xEnd = 1.0;
    // The extremes start inverted so that the first column replaces both. The y minimum starts at
    // 0 instead, so an automatic axis includes the surface and moves above it only for ice.
    double xMin = 999999.9, xMax = -999999.9, yMin = 0, yMax = 0;
    double colorMin = 999999.9, colorMax = -999999.9;
    if (z == kContourVbSignal) {
        colorMin = 0;
        colorMax = 100;
    }
    CellStatistics totals;
    contour_->SetInvalidColor(0xFFFFFF);

    // Stations are all drawn wherever the cursor is, while a moving-boat list stops at the cursor.
    // A cursor of -1 there gives -1, and the loop does not run.
    const int last = stations ? list.Count() - 1 : std::min(c, list.Count() - 1);
    // More columns than pixel columns: most share a pixel with others and paint none, so
    // a column keeps its values only once a draw (or the mouse) needs them, and the
    // colour range comes from the cells of every k-th drawn sample, about one sample per
    // pixel column (k the columns to a pixel, rounded up).
    const int pixelColumns = std::max(graph->plotRect().Width(), 1);
    const bool deferValues = last + 1 > pixelColumns;
    // This is the sample count divided by the pixel columns, rounded up: 2500 samples on 1000
    // pixel columns give (2499 + 1000) / 1000 = 3, so every third drawn sample is read for the
    // colours. The count is taken before the step filter, so fewer columns may be drawn.
    const int statisticsStride = deferValues ? (last + pixelColumns) / pixelColumns : 1;
    int drawn = 0;
    drawnParameter_ = z;
    drawnComponent_ = l->component;
    for (int i = 0; i <= last; ++i) {
        const SampleRecord& s = *list.At(i);
        const double d = SampleValue(s, kContourDepth);
        if (s.data.process == 1 && !StepDrawn(stepFilter_, s.data.step, startEdge)) continue;
        const bool station = IsStation(s);
        // This test comes before the station branch, so stations are also placed by number if that
        // is the x parameter. Sample 12 fills 11.5 to 12.5, and neighbouring numbers touch without
        // a gap.
        if (l->xAxis == kSampleNumber) {
            xMid = SampleValue(s, kSampleNumber);
            xStart = xMid - 0.5;
            xEnd = xMid + 0.5;
        } else if (station) {
            // Stations use their own location extents for every other x parameter, and the middle
            // is read rather than averaged because it need not be halfway.
            xStart = SampleValue(s, kContourStartLocation);
            xMid = SampleValue(s, kContourMidLocation);
            xEnd = SampleValue(s, kContourEndLocation);
        } else if (l->xAxis == kContourTrack) {
            xStart = SampleValue(s, kContourStartTrack);
            xEnd = SampleValue(s, kContourEndTrack);
            xMid = (xStart + xEnd) / 2;
        } else if (l->xAxis == kDmg) {
            xStart = SampleValue(s, kContourStartDmg);
            xEnd = SampleValue(s, kDmg);
            xMid = (xStart + xEnd) / 2;
        }
        if (station) {
            const int kind = int(SampleValue(s, kSurface));
            // Ice is drawn from u - t to u, and for kind 2 a second box continues from u to w.
            // With t = 0.6, u = 0.5 and w = 0.8 the boxes are -0.1 to 0.5 and 0.5 to 0.8, and the
            // y minimum drops to -0.1 so the part above the surface stays on an automatic axis.
            if (kind == 1 || kind == 2) {
                const double t = SampleValue(s, kIceThickness);
                const double u = SampleValue(s, kSurfaceToIce);
                const double w = SampleValue(s, kSurfaceToSlush);
                elements_->Add(std::make_unique<RectangleElement>(
                    xStart, xEnd, float(u - t), float(u), kContourWhite, 0xFF87CEEB, 1.0f, 0, 4, 1,
                    0xFF87CEEB));
                yMin = std::min(yMin, u - t);
                if (kind == 2 && u < w)
                    elements_->Add(std::make_unique<RectangleElement>(
                        xStart, xEnd, float(u), float(w), 0xFF0000FF, 0xFF00008B, 2.0f, 0, 4, 1,
                        0xFF00008B));
            }
        }
        const double a = SampleValue(s, kContourCellStart);
        const double cz = SampleValue(s, kContourCellSize);
        const double g = SampleValue(s, kGoodCellIndex);

        auto column = std::make_unique<ContourColumn>();
        ContourColumn* col = column.get();
        contour_->AddColumn(std::move(column));
        // The cells are read into the handler's buffer, whose flags start cleared.
        const bool counted = drawn++ % statisticsStride == 0;
        cells_.SetCount(0);
        if (!deferValues || (counted && z != kContourVbSignal))
            catalog->GetCellValues(s, z, l->component, cells_);
        size_t cellCount = cells_.Count();
        // A pending column still needs its cell count now, because the count fixes its bottom
        // edge. Where the values were not read for the statistics, only the count is asked for.
        if (deferValues) {
            if (!counted || z == kContourVbSignal)
                cellCount = catalog->CellValueCount(s, z, l->component);
            // The filter can skip samples, so column number and sample index may differ. The index
            // is what FillColumn needs.
            col->sourceKey = i;
            col->pendingCells = cellCount;
            col->pending = true;
        } else {
            col->values.assign(cells_.values.begin(), cells_.values.end());
            col->flags.assign(cells_.flags.begin(), cells_.flags.end());
        }
        const double n = double(cellCount);
        // The lower edge of the last cell: 20 cells of 0.25 starting at 0.5 end at 5.5. The
        // station outline uses it.
        const double r = n * cz + a;
        col->xLeft = xStart;
        col->xRight = xEnd;
        col->yTop = a;
        col->cellHeight = cz;
        col->yBottom = a + cz * n;
        if (z != kContourVbSignal && counted) {
            CellStatistics st;
            st.Add(cells_.values.data(), cells_.flags.data(), cells_.Count());
            colorMin = std::min(colorMin, st.minimum);
            colorMax = std::max(colorMax, st.maximum);
            totals.count += st.count;
            totals.sum += st.sum;
            totals.sumOfSquares += st.sumOfSquares;
            totals.minimum = std::min(totals.minimum, st.minimum);
        }
        // The good cell index counts from 0, so the edge below that cell is (g + 1) cells down,
        // and it is never placed below the bed. With g = 9, cells of 0.25 and a start of 0.5 the
        // edge is 3.0; at a depth of 2.8 it becomes 2.8.
        const double bedBottom = std::min(d, (g + 1) * cz + a);
        if (bed) {
            // The end vertex of a column is provisional: the next column moves it to its own
            // middle, so the bed slopes between samples and is flat only at the far end. Columns 0
            // to 2 at depth 3 and 2 to 4 at depth 5 give (0,3), (3,5), (4,5).
            if (bedPolygon->vertices.empty()) bedPolygon->vertices.push_back({xStart, d});
            else bedPolygon->vertices.back() = {xMid, d};
            bedPolygon->vertices.push_back({xEnd, d});
            cellLine->points.push_back({xStart, bedBottom});
            cellLine->points.push_back({xEnd, bedBottom});
            // The block hides everything below the depth of a moving-boat sample whose status is
            // under 2. It runs to a fixed 100 because the y maximum is not final until the loop
            // ends.
            if (!station && SampleValue(s, kDepthStatus) < 2) {
                auto block = std::make_unique<PolygonElement>(kBlack, false, 0);
                block->vertices = {{xStart, d}, {xEnd, d}, {xEnd, 100}, {xStart, 100}};
                elements_->Add(std::move(block));
            }
        }
        // Same scheme as the bed, but the first column also keeps its middle point: the two
        // columns of the bed example give (0,3), (1,3), (3,5), (4,5).
        if (depthLine->points.empty()) {
            depthLine->points.push_back({xStart, d});
            depthLine->points.push_back({xMid, d});
        } else {
            depthLine->points.back() = {xMid, d};
        }
        depthLine->points.push_back({xEnd, d});
        if (station) {
            elements_->Add(std::make_unique<RectangleElement>(
                xStart, xEnd, float(a), float(r), kContourWhite, kContourWhite, 2.0f,
                RectangleElement::kStyleOutlineOnly, 4, -1, kContourWhite));
            if (i == c && selection) {
                *selection = RectangleElement(
                    xStart, xEnd, float(a), float(r), kContourWhite, kContourWhite, 2.0f,
                    RectangleElement::kStyleDiagonalCross, 4, -1, kContourWhite);
            }
        }
        xMin = std::min(xMin, xStart);
        xMax = std::max(xMax, xEnd);
        yMax = std::max(yMax, d);
    }
    contour_->ShrinkToFit();

    // The colour range is the mean plus and minus two standard deviations, so a few outliers do
    // not stretch it. Values 0, 0, 0 and 4 have mean 1 and variance 16/4 - 1 = 3, which gives
    // about -2.46 to 4.46. As no value is negative, the lower end becomes 0. Fewer than two values
    // give 0 to 1.
    if (z != kContourVbSignal) {
        if (totals.count < 2) {
            colorMin = 0;
            colorMax = 1;
        } else {
            const double m = totals.sum / double(totals.count);
            const double v = totals.sumOfSquares / double(totals.count) - m * m;
            // Rounding can leave the variance of nearly equal values slightly below zero, and its
            // square root would not be a number.
            const double sd = v > 0 ? std::sqrt(v) : 0.0;
            colorMax = m + 2 * sd;
            colorMin = m - 2 * sd;
            if (totals.minimum >= 0 && colorMin < 0) colorMin = 0;
        }
    }

    const int32_t units = catalog->unitSystem;
    double xStep = 1.0, yStep = 1.0;
    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    const bool yAuto = !yEntry || yEntry->autoScale != 0;
    if (!yAuto) {
        const DisplayRange fixed = GetDisplayRange(*yEntry, units);
        yMin = fixed.minimum;
        yMax = fixed.maximum;
        yStep = fixed.step;
    }
    PadRanges(xMin, xMax, xStep, xAuto, yMin, yMax, yStep, yAuto);
    // Any start edge other than 0 swaps the ends, so the x axis runs from high to low.
    xRange_ = startEdge != 0 ? AxisRange{xMax, xMin, xStep, TickDecimals(xStep)}
                             : AxisRange{xMin, xMax, xStep, TickDecimals(xStep)};
    yRange_ = {yMin, yMax, yStep, TickDecimals(yStep)};

    const int coordinates = SessionCoordinateSystem(session);
    graph->GetYAxis().SetTitle(catalog->GetCaption(yEntry, true, false, -1, coordinates));
    graph->GetRightYAxis().SetTitle(
        catalog->GetCaptionById(l->yAxisRight, true, false, -1, coordinates));
    graph->GetXAxis().SetTitle(catalog->GetCaption(xEntry, true, false, -1, coordinates));
    graph->SetRanges(&xRange_, &yRange_);

    double lo = colorMin, hi = colorMax;
    // Keeps the scale from having no width. Inverted limits become 0 to 0, and nearly equal ones
    // are stretched to include 0, so 3 to 3 becomes 0 to 3 and -2 to -2 becomes -2 to 0. A
    // remaining 0 to 0 ends as 0 to 1.
    if (lo > hi) {
        lo = hi = 0;
    } else if (hi - lo < 0.0001) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (lo == 0 && hi == 0) hi = 1;

    // The polygon is closed along the bottom only now, because padding or a fixed range may have
    // changed the y maximum since the loop.
    if (bed && !bedPolygon->vertices.empty()) {
        const PointD first = bedPolygon->vertices.front(), lastVertex = bedPolygon->vertices.back();
        bedPolygon->vertices.push_back({lastVertex.x, yMax});
        bedPolygon->vertices.push_back({first.x, yMax});
    }

    double k = NiceTickStep(hi - lo, 2);
    // Both ends move outwards to a multiple of the step: with a step of 2, -0.3 to 4.7 becomes -2
    // to 6. The test avoids dividing by a zero step.
    if (k > 0) {
        lo = std::floor(lo / k) * k;
        hi = std::ceil(hi / k) * k;
    }
    if (zEntry && zEntry->autoScale == 0 && z != kContourVbSignal) {
        const DisplayRange fixed = GetDisplayRange(*zEntry, units);
        lo = fixed.minimum;
        hi = fixed.maximum;
        k = fixed.step;
    }
    scale_.step = k;
    scale_.Clear();
    for (int j = 0; j < 6; ++j) {
        const ColorStop& c6 = kScaleColors[j];
        // Six stops leave five intervals, so 0 to 100 places them at 0, 20, 40, 60, 80 and 100.
        scale_.AddStop(lo + (hi - lo) * j / 5, c6.red, c6.green, c6.blue);
    }

    const int component = zEntry && zEntry->kind == 3 ? -1 : l->component;
    legend_->SetTitle(catalog->GetCaptionById(z, true, false, component, coordinates));
    // Reached only after a full rebuild; the early returns above leave the flag alone.
    needsUpdate_ = false;
    graph->Redraw();
}

int32_t ContourHandler::OnLButtonDblClk(int x, int y, bool*) {
    IGraph* graph = GetGraph();
    if (!graph || !layout()) return 0;
    const int32_t hit = graph->HitTest(x, y);
    int32_t parameter = kNoParameter;
    // The left band opens the scale of the y parameter, and a non-negative hit that of the
    // contoured quantity, whose limits set the colours.
    if (hit == kHitLeftBand) parameter = layout()->yAxisLeft;
    else if (hit >= 0) parameter = layout()->zAxis;
    if (parameter != kNoParameter) RunScaleDialog(parameter, kNoParameter);
    return 0;
}

int32_t ContourHandler::OnLButtonUp(int x, int y, bool*) {
    Session* session = GetSession();
    if (!session || SessionConnected() || !contour_) return 0;
    SampleList& list = session->Transect().ActiveSamples();
    if (list.Count() == 0 || !IsStation(*list.At(0))) return 0;
    LayerHit hit;
    if (!contour_->HitTest(x, y, &hit)) return 0;
    // Every sample of a station list gets a column, as process 2 passes no filter, so the column
    // number can serve as the sample index here.
    if (hit.column < list.Count()) {
        list.cursor = hit.column;
        // A listener may rebuild or destroy this handler: nothing is touched after.
        session->Notify(1, 0, 0);
    }
    return 0;
}

int32_t ContourHandler::OnRButtonDown(int x, int y, bool*) {
    ShowAxisMenu(x, y, kMenuColor, 4, true);
    return 0;
}

int32_t ContourHandler::OnMouseMove(int x, int y, bool*) {
    IGraph* graph = GetGraph();
    ParameterCatalog* catalog = GetCatalog();
    GraphLayout* l = layout();
    if (!graph || !catalog || !l || !contour_ || graph->HitTest(x, y) < 0) return 0;
    std::string title, text;
    LayerHit hit;
    double value = 0;
    Session* session = GetSession();
    if (contour_->HitTest(x, y, &hit) && hit.column >= 0 && hit.cell >= 0 &&
        contour_->GetCellValue(hit.column, hit.cell, &value) && session &&
        session->Transect().process == 1) {
        auto precision = [&](int32_t id) {
            const ParameterEntry* e = catalog->FindEntry(id);
            return e ? e->precision : 1;
        };
        auto number = [&](int decimals, double v) {
            return Utf16ToUtf8(FormatNumber(*catalog, decimals, v));
        };
        title = Utf16ToUtf8(legend_->title()) + " = " + number(precision(l->zAxis) + 1, value);
        text = Utf16ToUtf8(graph->GetXAxis().title()) + " = " + number(precision(l->xAxis), hit.x) +
               "\n" + Utf16ToUtf8(graph->GetYAxis().title()) + " = " +
               number(precision(l->yAxisLeft), hit.y);
    }
    // Also reached with no cell under the mouse; the empty texts then replace those of the cell
    // just left.
    graph->SetToolTip(title, text);
    return 0;
}

}  // namespace tessaro
