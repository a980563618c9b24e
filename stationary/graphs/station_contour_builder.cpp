/*
 * Draws the section in one pass over the active stations, each giving a colour column, any ice and
 * slush, and its points for shapes that run on across stations. Those shapes enter the layers
 * empty before the pass and are filled through raw pointers, which fixes their place in the layer.
 * Banks and islands need the depths of two neighbouring stations, so flags and the last point
 * added carry over from one station to the next, and the steps within the pass must keep their
 * order. Colour limits, axes and the closing of the section shape come last because they need the
 * totals of the whole pass.
 */
#include "stationary/graphs/station_contour_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "catalogue/parameter_values.h"
#include "plot/color_scale.h"
#include "plot/contour_layer.h"
#include "plot/element_layer.h"
#include "plot/handler_routines.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

using namespace station_id;

// Colours are 0xAARRGGBB, so the leading FF makes each of these opaque.
constexpr uint32_t kStationContourBuilderBlack = 0xFF000000;
constexpr uint32_t kStationContourBuilderWhite = 0xFFFFFFFF;
constexpr uint32_t kBedGrey = 0xFFDCDCDC;
constexpr uint32_t kSkyBlue = 0xFF87CEEB;
constexpr uint32_t kSlushBlue = 0xFF0000FF;

// The six colours of the scale, lowest first.
constexpr ColorStop kScaleColors[6] = {
    {0, 255, 0, 255},   {0, 0, 0, 127},   {0, 0, 127, 255},
    {0, 127, 255, 127}, {0, 255, 255, 0}, {0, 255, 0, 0},
};

std::unique_ptr<PolygonElement> BlackShape() {
    return std::make_unique<PolygonElement>(kStationContourBuilderBlack, false, 0);
}

// Appends the polygon's points.
void Append(PolygonElement* p, std::initializer_list<PointD> points) {
    p->vertices.insert(p->vertices.end(), points);
}

}  // namespace

// Other surface types add nothing. Depths count downwards from 0 at the surface: ice to 0.3 and
// slush to 0.5 give a gradient from 0 to 0.3 and a hatch from 0.3 to 0.5, while a slush depth of 0
// leaves the ice alone.
void AddCoverRectangles(ElementLayer& layer, double xStart, double xEnd, int surfaceType,
                        double iceBottom, double slushBottom) {
    if (surfaceType != 1 && surfaceType != 2) return;
    layer.Add(std::make_unique<RectangleElement>(
        xStart, xEnd, 0.0f, float(iceBottom), kStationContourBuilderWhite, kSkyBlue, 1.0f,
        RectangleElement::kStyleVerticalGradient, 4, -1, kSkyBlue));
    // The hatch needs an outline colour other than its own (the same colour would fill
    // the rectangle plainly); the outline is drawn in the hatch colour.
    if (surfaceType == 2 && iceBottom < slushBottom)
        layer.Add(std::make_unique<RectangleElement>(
            xStart, xEnd, float(iceBottom), float(slushBottom), kSlushBlue,
            kStationContourBuilderBlack, 1.0f, RectangleElement::kStyleDiagonalCross, 4, -1,
            0x00000000));
}

bool BuildStationContour(const StationGraphInput& in, const GraphLayout& l,
                         const StationContourLayers& layers, StationGraphAxes& axes) {
    // StationCount is 0 for a null list as well, so this test also makes the dereference of
    // in.stations below valid.
    if (!in.catalog || !layers.contour || !layers.cellLine || !layers.elements || !layers.bedLine ||
        !layers.legend || !layers.scale || in.StationCount() == 0)
        return false;
    StationParameterCatalog& catalog = *in.catalog;
    const IParameterValues& values = catalog;
    const std::vector<StationRecord>& list = *in.stations;
    const int count = int(list.size());
    // A value that cannot be read counts as 0, so a station with an unreadable depth is treated
    // below as one without depth.
    auto value = [&](const StationRecord& r, int32_t id) {
        double v = 0;
        int32_t precision = 0;
        return values.ReadSampleValue(StationSample(r), id, 0, v, precision) ? v : 0.0;
    };

    layers.cellLine->Clear();
    layers.elements->Clear();
    layers.bedLine->Clear();
    layers.legend->Clear();
    layers.contour->Clear();
    // The clamp keeps a negative cursor from turning into a huge size_t; -1 reserves one column
    // and 7 reserves eight.
    layers.contour->Reserve(size_t(std::max(in.selected, 0)) + 1);
    layers.legend->SetCorner(l.legendPos);

    // The island edges, the last station not looked at.
    int islandStarts = 0, islandEnds = 0;
    // These counts fix how many island polygons are made before the pass. An island step on the
    // last station is not counted, which is why the pass checks its index against the size before
    // it uses a polygon.
    for (int i = 0; i + 1 < count; ++i) {
        const StationRecord& r = list[size_t(i)];
        if (!IsActive(r)) continue;
        if (r.data.step == kStepIslandStart) ++islandStarts;
        else if (r.data.step == kStepIslandEnd) ++islandEnds;
    }

    ElementLayer& elements = *layers.elements;
    // The frame takes its place in the layer now and gets its extent only when the pass reaches
    // the selected station. If that station is inactive, the frame stays as constructed.
    auto frame = std::make_unique<RectangleElement>();
    RectangleElement* selection = frame.get();
    elements.Add(std::move(frame));

    const int32_t z = l.zAxis;
    // Without outline, the bank, island, section and good-data pointers stay null or empty, so
    // each use must sit behind this flag or a null check.
    const bool outline = z != kVbSignal && in.cellScreening;
    PolygonElement* startBank = nullptr;
    PolygonElement* endBank = nullptr;
    std::vector<PolygonElement*> startIslands, endIslands;
    LineSeries* goodLine = nullptr;
    PolygonElement* section = nullptr;
    // The layer owns the polygon from here on; the returned pointer only lets the pass add points
    // to it later.
    auto keep = [&](std::unique_ptr<PolygonElement> p) {
        PolygonElement* raw = p.get();
        elements.Add(std::move(p));
        return raw;
    };
    if (outline) {
        startBank = keep(BlackShape());
        endBank = keep(BlackShape());
        for (int k = 0; k < islandStarts; ++k) startIslands.push_back(keep(BlackShape()));
        for (int k = 0; k < islandEnds; ++k) endIslands.push_back(keep(BlackShape()));
        auto line = std::make_unique<LineSeries>(kStationContourBuilderWhite, 2.0f, false,
                                                 LineSeries::kSolid);
        goodLine = line.get();
        layers.cellLine->Add(std::move(line));
        section = keep(std::make_unique<PolygonElement>(kStationContourBuilderWhite, false, 0));
    }
    auto bedSeries = std::make_unique<LineSeries>(kBedGrey, 2.0f, false, LineSeries::kSolid);
    LineSeries* bed = bedSeries.get();
    layers.bedLine->Add(std::move(bedSeries));

    // These defaults hold for an x axis that the switch below does not handle: each station then
    // spans 0 to 1.
    double xStart = 0, xMid = 0.5, xEnd = 1;
    // The limits start the wrong way round so that the first station replaces them. Depth starts
    // at 0, which keeps the surface on the axis.
    double xMin = 999999.9, xMax = -999999.9, yMin = 0, yMax = 0;
    double colourMin = 999999.9, colourMax = -999999.9;
    // This parameter has a fixed colour range of 0 to 100; the statistics of its cells are not
    // gathered.
    if (z == kVbSignal) {
        colourMin = 0;
        colourMax = 100;
        layers.contour->SetInvalidColor(0xFFFFFF);
    } else {
        layers.contour->SetInvalidColor(0);
    }
    CellStatistics totals;
    totals.count = 0;
    size_t nextStartIsland = 0, nextEndIsland = 0;
    bool startBankOpen = false, islandEndOpen = false;
    const bool meanSection = in.dischargeMethod == 1;

    for (int i = 0; i < count; ++i) {
        const StationRecord& r = list[size_t(i)];
        if (!IsActive(r)) continue;
        const uint16_t step = r.data.step;
        const double d = value(r, kDepth);
        // Sample numbers get half a unit on either side, so sample 3 covers 2.5 to 3.5. Locations
        // bring their own middle, while track and distance take the mean of their two ends.
        switch (l.xAxis) {
            case kSample:
                xMid = value(r, kSample);
                xStart = xMid - 0.5;
                xEnd = xMid + 0.5;
                break;
            case kLocation:
                xStart = value(r, kStartLocation);
                xMid = value(r, kLocation);
                xEnd = value(r, kEndLocation);
                break;
            case kTrack:
                xStart = value(r, kStartTrack);
                xEnd = value(r, kEndTrack);
                xMid = (xStart + xEnd) / 2;
                break;
            case kDmg:
                xStart = value(r, kStartDmg);
                xEnd = value(r, kDmg);
                xMid = (xStart + xEnd) / 2;
                break;
            default: break;
        }
        const double iceBottom = value(r, kSurfaceToIce);
        AddCoverRectangles(elements, xStart, xEnd, int(value(r, kSurfaceType)), iceBottom,
                           value(r, kSurfaceToSlush));

        const double cellStart = value(r, kCellStart);
        const double cellSize = value(r, kCellSize);
        const double goodCell = value(r, kGoodCellIndex);
        const int cells = r.data.adpProfile.ncells;
        const double lastCellBottom = cellStart + cells * cellSize;

        auto column = std::make_unique<ContourColumn>();
        CellValues cellValues;
        values.ReadCellValues(StationSample(r), z, l.component, cellValues);
        column->values = std::move(cellValues.values);
        column->flags = std::move(cellValues.flags);
        column->xLeft = xStart;
        column->xRight = xEnd;
        column->yTop = cellStart;
        column->yBottom = cellStart;  // the lower limit: the top of the first cell
        column->cellHeight = cellSize;
        const ContourColumn* col = layers.contour->AddColumn(std::move(column));
        // Counts, sums and sums of squares are pooled over the stations, so the mean and spread
        // below weigh each counted cell equally, not each station. A station with no counted cell
        // must not pass on its minimum and maximum.
        if (z != kVbSignal && col) {
            CellStatistics st;
            st.Add(col->values.data(), col->flags.data(), col->values.size());
            if (st.count > 0) {
                colourMin = std::min(colourMin, st.minimum);
                colourMax = std::max(colourMax, st.maximum);
                totals.count += st.count;
                totals.sum += st.sum;
                totals.sumOfSquares += st.sumOfSquares;
            }
        }
        // The index is zero-based, so one is added to reach the bottom of that cell: start 0.2,
        // size 0.1 and index 4 give 0.7. The bed depth caps it.
        const double goodBottom = std::min(d, cellStart + (goodCell + 1) * cellSize);

        if (outline) {
            const bool deep = d > 0;
            // Mid-section leaves out the edge shapes of a station without depth.
            const bool edgePoints = meanSection || deep;
            // The near side takes its depth from the last section point, which is still the
            // previous station's, so this must run before the section gets this station's points.
            if (step == kStepEndEdge && edgePoints) {
                const double lastDepth = section->vertices.empty() ? d : section->vertices.back().y;
                Append(endBank, {{xStart, 0}, {xEnd, 0}, {xEnd, d}, {xStart, lastDepth}});
            }
            if (step == kStepIslandStart && edgePoints) {
                if (nextStartIsland < startIslands.size()) {
                    Append(startIslands[nextStartIsland++],
                           {{xStart, 0},
                            {xEnd, 0},
                            {xEnd, d},
                            {xStart, section->vertices.empty() ? d : section->vertices.back().y}});
                } else {
                    nextStartIsland = 0;
                }
            }
            // Closes the bank begun by the start edge station. An edge from 0 to 2 with depth 0.5,
            // followed by a station starting at 2 with depth 1, gives (0,0), (0,0.5), (2,1),
            // (2,0).
            if (startBankOpen) {
                Append(startBank, {{xStart, d}, {xStart, 0}});
                startBankOpen = false;
            }
            // The index moves on only here, when the second side is added, so that both sides of
            // an island end go into the same polygon.
            if (islandEndOpen) {
                if (nextEndIsland < endIslands.size()) {
                    Append(endIslands[nextEndIsland++], {{xStart, d}, {xStart, 0}});
                } else {
                    nextEndIsland = 0;
                }
                islandEndOpen = false;
            }
            // Mean-section joins the station middles with sloping lines: the previous end point is
            // overwritten by this middle. Stations over 0 to 2 and 2 to 4 with depths 2 and 4 give
            // (0,2), (1,2), (3,4), (4,4). Mid-section keeps a flat step for each station.
            if (meanSection) {
                if (section->vertices.empty()) Append(section, {{xStart, d}, {xMid, d}});
                else section->vertices.back() = {xMid, d};
                Append(section, {{xEnd, d}});
            } else {
                Append(section, {{xStart, d}, {xMid, d}, {xEnd, d}});
            }
            // The flag is set after the closing step above, so the next active station closes the
            // bank, not this one.
            if (step == kStepStartEdge) {
                if (edgePoints) Append(startBank, {{xStart, 0}, {xStart, d}});
                startBankOpen = true;
            }
            if (step == kStepIslandEnd) {
                if (nextEndIsland < endIslands.size()) {
                    if (edgePoints) Append(endIslands[nextEndIsland], {{xStart, 0}, {xStart, d}});
                } else {
                    nextEndIsland = 0;
                }
                islandEndOpen = true;
            }
            goodLine->points.push_back({xStart, goodBottom});
            goodLine->points.push_back({xEnd, goodBottom});
            // The ground reaches down to 100 but does not enter yMax, so the axis still follows
            // the depths.
            if (LoadBlock<SampleSystemStatusBlock>(r.data.systemStatus).depthStatus <= 1 &&
                r.data.process != 2) {
                auto ground = BlackShape();
                ground->vertices = {{xStart, d}, {xEnd, d}, {xEnd, 100}, {xStart, 100}};
                elements.Add(std::move(ground));
            }
        }

        // The bed line joins middles whatever the discharge method, replacing the previous end
        // point each time. Between island stations it rises to the surface: a start over 4 to 6
        // with depth 2 and an end over 6 to 8 with depth 3 give (5,2), (6,0), (7,0), (7,3), (8,3).
        if (bed->points.empty()) {
            bed->points.push_back({xStart, d});
            bed->points.push_back({xMid, d});
        } else {
            bed->points.back() = {xMid, step == kStepIslandEnd && d > 0 ? 0.0 : d};
        }
        if (step == kStepIslandStart && d > 0) bed->points.push_back({xEnd, 0});
        if (step == kStepIslandEnd && d > 0) bed->points.push_back({xMid, d});
        bed->points.push_back({xEnd, d});

        // The cursor counts inactive stations too, so it is compared with the list index. The
        // frame spans all cells of the profile, not just the good ones.
        if (i == in.selected)
            *selection = RectangleElement(xStart, xEnd, float(cellStart), float(lastCellBottom),
                                          0x00000000, kStationContourBuilderWhite, 2.0f,
                                          RectangleElement::kStyleOutlineOnly, 4, -1,
                                          kStationContourBuilderWhite);

        // Both ends are compared because the start may be the larger one when locations decrease.
        xMin = std::min({xMin, xStart, xEnd});
        xMax = std::max({xMax, xStart, xEnd});
        yMax = std::max(yMax, d);
    }

    // The scale covers the mean plus and minus two standard deviations, so a few outliers do not
    // stretch it. The lower end stops at 0 if no value is negative: minimum 0.1, mean 1 and
    // deviation 0.8 give 0 to 2.6.
    if (z != kVbSignal) {
        if (totals.count <= 1) {
            colourMin = 0;
            colourMax = 1;
        } else {
            const double mean = totals.sum / double(totals.count);
            const double variance = totals.sumOfSquares / double(totals.count) - mean * mean;
            // Rounding can leave a tiny negative variance for nearly equal values, whose square
            // root would be NaN.
            const double spread = variance > 0 ? std::sqrt(variance) : 0.0;
            if (colourMin >= 0 && mean - 2 * spread < 0) {
                colourMin = 0;
            } else {
                colourMin = mean - 2 * spread;
            }
            colourMax = mean + 2 * spread;
        }
    }

    const int32_t units = catalog.UnitSystem();
    const ParameterEntry* xEntry = catalog.FindEntry(l.xAxis);
    const ParameterEntry* yEntry = catalog.FindEntry(l.yAxisLeft);
    const ParameterEntry* zEntry = catalog.FindEntry(z);
    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    const bool yAuto = !yEntry || yEntry->autoScale != 0;
    double xStep = 1, yStep = 1;
    if (!yAuto) {
        const DisplayRange fixed = GetDisplayRange(*yEntry, units);
        yMin = fixed.minimum;
        yMax = fixed.maximum;
        yStep = fixed.step;
    }
    PadRanges(xMin, xMax, xStep, xAuto, yMin, yMax, yStep, yAuto);
    const int xDecimals = TickDecimals(xStep);
    axes.x = SectionAxisForward(in.startEdge, in.increasingLocations)
                 ? AxisRange{xMin, xMax, xStep, xDecimals}
                 : AxisRange{xMax, xMin, xStep, xDecimals};
    axes.y = {yMin, yMax, yStep, TickDecimals(yStep)};
    const int coordinates = in.coordinateSystem;
    axes.xTitle = catalog.GetCaptionById(l.xAxis, true, false, -1, coordinates);
    axes.yTitle = catalog.GetCaptionById(l.yAxisLeft, true, false, -1, coordinates);
    axes.yRightTitle = catalog.GetCaptionById(l.yAxisRight, true, false, -1, coordinates);

    // A range too narrow to divide is stretched to 0: values all at 1.2 give 0 to 1.2, and all at
    // -0.5 give -0.5 to 0. If both ends are 0, the range becomes 0 to 1.
    double lo = colourMin, hi = colourMax;
    if (lo > hi) {
        lo = hi = 0;
    } else if (hi - lo < 0.0001) {
        if (lo >= 0) lo = 0;
        if (hi <= 0) hi = 0;
    }
    if (lo == 0 && hi == 0) hi = 1;

    // The section points follow the bed, so these two corners close the shape downwards. This
    // waits until PadRanges has run, so yMax is the one used for the axis.
    if (section && !section->vertices.empty()) {
        const PointD first = section->vertices.front(), last = section->vertices.back();
        Append(section, {{last.x, yMax}, {first.x, yMax}});
    }

    // Both ends move outwards to whole steps; with a step of 1, 0.3 to 2.6 becomes 0 to 3. The
    // test avoids dividing by zero.
    double k = NiceTickStep(hi - lo, 2);
    if (k > 0) {
        lo = std::floor(lo / k) * k;
        hi = std::ceil(hi / k) * k;
    }
    // A fixed range set for the parameter replaces the computed one, rounding included.
    if (zEntry && zEntry->autoScale == 0 && z != kVbSignal) {
        const DisplayRange fixed = GetDisplayRange(*zEntry, units);
        lo = fixed.minimum;
        hi = fixed.maximum;
        k = fixed.step;
    }
    ColorScale& scale = *layers.scale;
    scale.step = k;
    scale.Clear();
    // Dividing by 5 puts the six stops on both ends and evenly between: 0 to 3 gives 0, 0.6, 1.2,
    // 1.8, 2.4 and 3.
    for (int j = 0; j < 6; ++j)
        scale.AddStop(lo + (hi - lo) * j / 5, kScaleColors[j].red, kScaleColors[j].green,
                      kScaleColors[j].blue);

    const int component = zEntry && zEntry->kind == 3 ? -1 : l.component;
    layers.legend->SetTitle(catalog.GetCaptionById(z, true, false, component, coordinates));
    return true;
}

}  // namespace tessaro
