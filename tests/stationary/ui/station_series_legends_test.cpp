// The legends of the time-series page of a session window opened from a stored section:
// each of its five plots lists its left and its right quantity, and no legend is drawn
// over the other or cut off above its plot (the code quantities' legends list their
// codes on lines of their own; plots of the program's usual height are shorter than two
// such legends one below the other).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/message_box.h"
#include "plot/legend_layer.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/ui/station_plot_pages.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_time_series_handler.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class StationSeriesLegends : public ::testing::Test {
protected:
    StationSeriesLegends() {
        SetProgramStringModule(&StationaryProgramStringModule());
        Localizer::SetLanguageTable(StationaryLanguageTable());
        app.Language().SetLanguage(0);
        catalog = std::make_unique<StationParameterCatalog>(app.Language(), 0);
        container =
            std::make_unique<StationWindowContainer>(app, *catalog, StationaryProfile().startPage);
        container->SetFactory(&windows);
        // About the height the session window's pages have in a 1280 x 1024 screen.
        host.Create(nullptr, {0, 0, 1100, 600}, "host", 0);
        host.Show(true);
        container->CreateIn(host);
        ui::SetMessageBoxHook([](const ui::MessageBoxRequest& r) { return r.defaultId; });
    }
    ~StationSeriesLegends() override {
        ui::SetMessageBoxHook({});
        container.reset();
        host.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
        Localizer::SetLanguageTable({});
        SetProgramStringModule(nullptr);
    }

    TempFolder folder;
    Application app{StationaryProfile()};
    std::unique_ptr<StationParameterCatalog> catalog;
    StationWindowFactory windows;
    std::unique_ptr<StationWindowContainer> container;
    ui::Window host;
};

TEST_F(StationSeriesLegends, NoLegendIsDrawnOverAnotherOrAboveItsPlot) {
    // A recorded measurement of two stations.
    const std::string path = folder.File("two stations.sta");
    std::filesystem::copy_file(std::string(TESSARO_SOURCE_DIR) +
                                   "/tests/fuzz/corpus/fuzz_station_load/stations_and_samples.sta",
                               path);
    auto* w = dynamic_cast<StationSessionWindow*>(
        container->OpenSessionWindow({path, 0, true, true, false, false}));
    ASSERT_NE(w, nullptr);
    const int tab = w->FindTab(StationTimeSeriesPage::kPageKind);
    ASSERT_GE(tab, 0);
    // As a click on the tab does: the page shows and is told so.
    ASSERT_TRUE(w->SelectTabAt(tab));
    w->NotifySession(kSessionTabSelection, tab, 0);
    ui::demo::Pump();
    StationPlotPage* page = PlotPageOf(w->Page(tab));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GraphCount(), size_t(StationTimeSeriesPage::kPlotCount));

    for (size_t i = 0; i < page->GraphCount(); ++i) {
        auto* series = dynamic_cast<StationTimeSeriesHandler*>(page->GraphAt(i));
        ASSERT_TRUE(series && series->legendLayer() && series->GetGraph()) << i;
        const LegendLayer& legend = *series->legendLayer();
        const ui::Rect plot = series->GetGraph()->plotRect();
        const std::vector<ui::Rect>& items = legend.ItemRects();
        ASSERT_EQ(items.size(), 2u) << "plot " << i << ": the left and the right quantity";
        ASSERT_EQ(legend.Items().size(), 2u);
        for (size_t k = 0; k < items.size(); ++k) {
            const ui::Rect& r = items[k];
            const std::string name = Utf16ToUtf8(legend.Items()[k]->caption);
            // Every line of the name has its own row.
            EXPECT_GE(r.Height(), int(LegendLayer::NameLinesOf(*legend.Items()[k]).size()) * 12)
                << "plot " << i << ": " << name;
            EXPECT_GE(r.top, plot.top) << "plot " << i << ": " << name << " starts above the plot";
            EXPECT_GE(r.left, plot.left) << "plot " << i << ": " << name;
            EXPECT_LE(r.right, plot.right) << "plot " << i << ": " << name;
        }
        EXPECT_FALSE(Overlap(items[0], items[1]))
            << "plot " << i << ": " << Utf16ToUtf8(legend.Items()[0]->caption) << " / "
            << Utf16ToUtf8(legend.Items()[1]->caption);
    }
    // The code quantities' legend names list their codes.
    auto* codes = dynamic_cast<StationTimeSeriesHandler*>(page->GraphAt(3));
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(LegendLayer::NameLinesOf(*codes->legendLayer()->Items()[0]).size(), 5u);
}

}  // namespace
}  // namespace tessaro
