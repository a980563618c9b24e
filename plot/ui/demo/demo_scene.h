// The demo plot: a grid, both Y axes, two line layers of 10 000 points each, the colour
// legend, the track legend and the north arrow, stacked on a plot canvas the way a
// handler stacks them. Shared by the plot demo program and the plot frame benchmark.
#pragma once

#include <cmath>
#include <memory>

#include "catalogue/display_settings.h"
#include "plot/graph_canvas.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/track_legend_layer.h"

namespace tessaro::demo {

// What the layers borrow: the ranges and the legend items.
struct DemoSceneData {
    AxisRange x{0, 1000, 100, 0};
    AxisRange y{2.0, -0.5, 0.5, 1};
    AxisRange right{12, 0, 2, 0};
    LegendItem speed;
    LegendItem depth;
    LegendItem roll;
};

inline std::unique_ptr<LineSeries> DemoWave(uint32_t color, double mid, double amp, int points,
                                            double phase) {
    auto s = std::make_unique<LineSeries>(color, 2.0f, false, LineSeries::kSolid);
    s->points.reserve(size_t(points));
    for (int i = 0; i < points; ++i) {
        const double x = i * 1000.0 / points;
        s->points.push_back(
            {x, mid + amp * std::sin(x / 53 + phase) + amp * 0.15 * std::sin(x / 9)});
    }
    return s;
}

inline void BuildDemoScene(GraphCanvas& canvas, DemoSceneData& d, int points = 10000) {
    d.speed = {10001,
               u"Water speed",
               u" m/s",
               2,
               1,
               kLegendThresholds,
               {{0, 0}, {0.5, 3}, {1.0, 4}, {1.5, 1}}};
    d.depth = {10059, u"Depth", u" m", 2, 1, kLegendPerComponent, {{0, 2}, {0, 7}}};
    d.roll = {10003, u"Roll", u"°", 1, 1, kLegendPlain, {{0, 1}}};

    canvas.RemoveAllLayers();
    canvas.SetMargins(0, 5, 0, 0);
    canvas.SetAxisBands(40, 0, 40, 30);
    auto grid = std::make_unique<GridLayer>();
    canvas.AddLayer("gridlayer", std::move(grid));
    auto left = std::make_unique<LineLayer>();
    left->SetAntiAliased(true);
    left->Add(DemoWave(0xFF0000FF, 0.8, 0.5, points, 0));
    canvas.AddLayer("linelayerleft", std::move(left));
    auto right = std::make_unique<LineLayer>();
    right->SetAntiAliased(true);
    right->Add(DemoWave(0xFF800080, 6, 3, points, 1.3));
    canvas.AddLayer("linelayerright", std::move(right));
    auto legend = std::make_unique<LegendLayer>(nullptr, nullptr);
    legend->Add(&d.speed);
    legend->Add(&d.depth);
    legend->Add(&d.roll);
    legend->SetCorner(kCornerBottomLeft);
    canvas.AddLayer("legendlayer", std::move(legend));
    auto tracks = std::make_unique<TrackLegendLayer>();
    tracks->arrowScale = 40;
    tracks->velocityUnits = "m/s";
    tracks->distanceUnits = "m";
    tracks->gridLabel = "Grid ";
    tracks->AddEntry({"Bottom-Track ENU", 0xFFFF0000, 0xFFFF8080});
    tracks->AddEntry({"GPS-GGA ENU", 0xFF008000, 0xFF80C080});
    canvas.AddLayer("tracklegendlayer", std::move(tracks));
    canvas.AddLayer("northarrowlayer", std::make_unique<NorthArrowLayer>());

    canvas.SetRanges(&d.x, &d.y);
    // The right-hand line layer and axis follow the right range.
    canvas.FindLayer("linelayerright")->SetRanges(&d.x, &d.right);
    canvas.GetRightYAxis().SetRanges(&d.x, &d.right);
    canvas.GetXAxis().SetTitle(u"Sample number");
    canvas.GetYAxis().SetTitle(u"Water speed (m/s)");
    canvas.GetRightYAxis().SetTitle(u"Depth (m)");
}

}  // namespace tessaro::demo
