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
        TransectData& transect = session.Transect();
        transect.process = 1;
        t.Configure(transect.setup);
        for (int32_t i = 0; i < t.samples; ++i) {
            // As recorded: power fits at the top and the bed, a spread of 5 cm/s.
            SampleRecord r;
            r.data = t.RecordedSample(i);
            for (auto& beam : r.data.velStd)
                for (auto& cell : beam) cell = 50;
            ASSERT_TRUE(transect.listB.Add(r));
        }
        ASSERT_TRUE(transect.Reprocess(false, false));
        transect.listB.cursor = t.samples - 1;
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
