// The CTD cast plot as the CTD page drives it: the colours the casts cycle through,
// hidden casts keeping their colour, the widened value axis of a narrow cast, the depth
// axis over every shown cast, and that only AddCast changes the picture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plot/color_scale.h"
#include "plot/ctd_ranges.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/ctd_graph_handler.h"
#include "tests/plot/plot_handler_fixture.h"

namespace tessaro {
namespace {

constexpr int32_t kCtdPage = 3584;

// A cast from the surface down to `depth` in 1 m steps, the temperature falling from
// `top` by `fall` over the cast.
DynArray<CtdProfilePoint> Cast(double depth, double top, double fall) {
    DynArray<CtdProfilePoint> cast;
    const int n = int(depth) + 1;
    for (int i = 0; i < n; ++i) {
        CtdProfilePoint p;
        p.number = i + 1;
        p.depth = i;
        p.temperature = top - fall * i / (n - 1);
        p.salinity = 0.2 + 0.01 * i;
        p.soundSpeed = 1480 + i;
        cast.Add(p);
    }
    return cast;
}

class CtdGraphTest : public PlotHandlerFixture {
protected:
    void Make(int32_t parameter) {
        layout = &catalog.GetDisplaySettings().GetTabWindowLayout(kCtdPage).GetGraphLayout(
            kCtdPage | 0x80, kNoParameter, kNoParameter, kNoParameter, kNoParameter, -2);
        handler = std::make_unique<CtdGraphHandler>();
        handler->CreateLayers(&catalog, NewGraph());
        handler->SetLayout(layout);
        handler->SetParameter(parameter);
    }
    uint32_t SeriesColor(size_t i) const { return handler->lineLayer()->Series()[i]->color; }

    GraphLayout* layout = nullptr;
    std::unique_ptr<CtdGraphHandler> handler;
};

TEST_F(CtdGraphTest, TenShownCastsCycleThroughNineColoursAndStartAgainWithBlue) {
    Make(kCtdTemperature);
    const DynArray<CtdProfilePoint> cast = Cast(10, 12, 2);
    for (int i = 0; i < 10; ++i) handler->AddCast(&cast, i == 0, true);
    ASSERT_EQ(handler->lineLayer()->Series().size(), 10u);
    const int32_t codes[10] = {0, 1, 3, 4, 6, 2, 7, 5, 8, 0};  // blue ... cyan, blue
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(SeriesColor(i), ArgbOf(GetSeriesColor(codes[i]), 0xFF)) << i;
    EXPECT_EQ(handler->colorIndex(), 0);
    EXPECT_EQ(layout->yAxisLeft, kCtdDepth);
    EXPECT_EQ(handler->GetGraph()->GetYAxis().title(),
              catalog.GetCaptionById(kCtdDepth, true, false, -1, 0));
    Save(*handler->GetGraph(), "ctd_ten_casts");
}

TEST_F(CtdGraphTest, AHiddenCastStillTakesItsColourAndAFirstCastStartsAgain) {
    Make(kCtdSalinity);
    const DynArray<CtdProfilePoint> cast = Cast(5, 12, 2);
    handler->AddCast(&cast, true, true);
    handler->AddCast(&cast, false, false);
    handler->AddCast(&cast, false, true);
    ASSERT_EQ(handler->lineLayer()->Series().size(), 2u);
    EXPECT_EQ(handler->colorIndex(), 2);
    EXPECT_EQ(SeriesColor(1), ArgbOf(GetSeriesColor(3), 0xFF)) << "the third colour: green";
    handler->AddCast(&cast, true, false);
    EXPECT_TRUE(handler->lineLayer()->Series().empty());
    EXPECT_EQ(handler->colorIndex(), 0);
    handler->AddCast(nullptr, false, true);  // nothing to draw, still redrawn
    EXPECT_TRUE(handler->lineLayer()->Series().empty());
}

TEST_F(CtdGraphTest, ANarrowTemperatureCastIsWidenedByThreeDegreesWithTicksEveryThree) {
    Make(kCtdTemperature);
    const DynArray<CtdProfilePoint> cast = Cast(10, 11.5, 1.5);  // 10 to 11.5 degC
    handler->AddCast(&cast, true, true);
    const AxisRange& x = handler->xRange();
    EXPECT_NEAR(x.first, 10 - 3 - 0.05, 1e-9);
    EXPECT_NEAR(x.second, 11.5 + 3, 1e-9);
    EXPECT_EQ(x.step, 3);
    EXPECT_EQ(x.decimals, 0);
    // A wide sound-speed cast keeps its own step.
    EXPECT_EQ(CtdValueAxis(kCtdSoundSpeed, 1400, 1500).step, 20);
    EXPECT_EQ(CtdValueAxis(kCtdSalinity, 0.2, 0.3).step, 5);
}

TEST_F(CtdGraphTest, TheDepthAxisCoversEveryShownCastFromTheSurfaceDownward) {
    Make(kCtdTemperature);
    const DynArray<CtdProfilePoint> deep = Cast(12, 14, 4), shallow = Cast(8, 20, 1);
    handler->AddCast(&deep, true, true);
    handler->AddCast(&shallow, false, true);
    const AxisRange& y = handler->yRange();
    // 0 to 12 m with 5 percent of the span at both ends, the smaller end on top.
    EXPECT_NEAR(y.first, -0.6, 1e-9);
    EXPECT_NEAR(y.second, 12.6, 1e-9);
    // The value axis spans both casts too (10 to 20 degC).
    EXPECT_LT(handler->xRange().first, 10);
    EXPECT_GE(handler->xRange().second, 20);
    // A cast without records: 0 to 1 m with the margin.
    const AxisRange empty = CtdDepthAxis(0);
    EXPECT_NEAR(empty.first, -0.05, 1e-9);
    EXPECT_NEAR(empty.second, 1.05, 1e-9);
}

TEST_F(CtdGraphTest, AUnitChangeRedrawsNothingUntilTheCastsAreAddedAgain) {
    Make(kCtdTemperature);
    const DynArray<CtdProfilePoint> cast = Cast(4, 10, 1);
    handler->AddCast(&cast, true, true);
    const double metric = handler->lineLayer()->Series()[0]->points[0].x;
    EXPECT_DOUBLE_EQ(metric, 10);
    catalog.unitSystem = kUnitsEnglish;
    catalog.Notify(kUiDisplayChanged, 0);
    session.Notify(2, 0, 0);
    EXPECT_DOUBLE_EQ(handler->lineLayer()->Series()[0]->points[0].x, metric);
    handler->AddCast(&cast, true, true);
    EXPECT_DOUBLE_EQ(handler->lineLayer()->Series()[0]->points[0].x, 50) << "10 degC in degF";
    EXPECT_NEAR(handler->lineLayer()->Series()[0]->points[4].y, 4 * 3.28084, 1e-3);
}

}  // namespace
}  // namespace tessaro
