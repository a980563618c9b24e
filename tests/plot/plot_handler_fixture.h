// A session holding a synthetic moving-boat transect (tests/support/synthetic_transect.h)
// and a shown parent window for the plots of the contour and profile handler tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/graph.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

// Counts the session events a listener sees.
struct SessionEvents : SessionEventHandler {
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        if (event == 1) ++cursorMoved;
        return 0;
    }
    int cursorMoved = 0;
};

class PlotHandlerFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 1000, kHeight = 300;

    void SetUp() override {
        catalog.BuildLegendItems();
        t.samples = 20;
        t.edgeSamples = 3;
        t.cells = 20;
        // As recorded: power fits at the top and the bed, a spread of 5 cm/s.
        ASSERT_TRUE(t.Record(session.Transect(), [](int32_t, SampleRecord& r) {
            for (auto& beam : r.data.velStd)
                for (auto& cell : beam) cell = 50;
        }));
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Plots", platform::ui::kStyleVisible);
    }

    std::unique_ptr<IGraph> NewGraph() {
        auto graph = CreateGraph(&parent, &font, true);
        if (graph) graph->Move({0, 0, kWidth, kHeight});
        return graph;
    }
    SampleList& List() { return session.Transect().listB; }
    void SetStartEdge(int edge) {
        (void)session.Transect().setup.SetValue(20001, ZtsValue(double(edge)), nullptr, true);
    }
    // The client pixel of a data point in the plot rectangle of the ranges, and the
    // picture's colour (0xRRGGBB) there.
    static platform::ui::Point PixelOf(const IGraph& graph, const AxisRange& x, const AxisRange& y,
                                       double dx, double dy) {
        const platform::ui::Rect plot = graph.plotRect();
        return {plot.left + int((dx - x.first) / (x.second - x.first) * plot.Width()),
                plot.top + int((dy - y.first) / (y.second - y.first) * plot.Height())};
    }
    static uint32_t ColorAt(const IGraph& graph, platform::ui::Point p) {
        return graph.Picture().GetPixel(p.x, p.y).argb & 0xFFFFFF;
    }
    // Saves the picture beside the test's temporary files for a look by eye.
    static void Save(const IGraph& graph, const std::string& name) {
        const std::filesystem::path dir =
            std::filesystem::path(::testing::TempDir()) / "plot_pictures";
        std::filesystem::create_directories(dir);
        graph.Picture().SavePng((dir / (name + ".png")).string());
    }

    SyntheticTransect t;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"synthetic", u"synthetic", nullptr, nullptr};
    platform::ui::Window parent;
    platform::ui::Font font = PlotFont(catalog.Font());
};

}  // namespace tessaro
