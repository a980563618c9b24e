// The stationary side bar, station table and system page as windows over a synthetic
// section: they follow thousands of the session's events without their memory growing.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_samples_tab.h"
#include "stationary/ui/station_side_bar.h"
#include "stationary/ui/station_system_tab.h"
#include "stationary/ui/station_view_state.h"
#include "tests/support/station_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

class StationPageWindowsTest : public ::testing::Test {
protected:
    StationPageWindowsTest() {
        SetProgramStringModule(&StationaryStringModule());
        catalog.BuildDefaultLegends();
        for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);
        session.Model().stations.records =
            test::MakeStations(test::SectionLayout(20, 2.0, 4.5, 16, 0));
        host.state = [this] { return view; };
    }
    ~StationPageWindowsTest() override { SetProgramStringModule(nullptr); }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
    StationViewState view;
    StationPageHost host{
        session, catalog, nullptr, std::string(TESSARO_SOURCE_DIR) + "/Resources/Views/",
        0,       "4.2",   nullptr, {}};
};

TEST_F(StationPageWindowsTest, ThousandsOfSessionEventsKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    ui::Window parent;
    parent.Create(nullptr, {0, 0, 1200, 800}, "Pages", ui::kStyleVisible);
    StationSideBar bar(host);
    bar.Create(&parent, {0, 0, 260, 800}, "SideBar", ui::kStyleChild | ui::kStyleVisible);
    StationSamplesTab samples(host);
    samples.Create(&parent, {262, 0, 1200, 400}, "Samples", ui::kStyleChild | ui::kStyleVisible);
    StationSystemTab system(host);
    system.Create(&parent, {262, 402, 1200, 800}, "System", ui::kStyleChild | ui::kStyleVisible);
    view.connected = true;
    session.Model().step = 3;
    const auto follow = [&](int times) {
        for (int i = 0; i < times; ++i) {
            session.Model().stations.cursor = i % 20;
            session.Notify(kStationEventNewData);
            if (i % 50 == 0) session.Notify(kStationEventChangedByWindow);
        }
        ui::demo::Pump();
    };
    // The first events build the rows, columns and the page; the long run adds nothing.
    follow(300);
    const size_t before = mallinfo2().uordblks;
    follow(3000);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 256 * 1024) << before << " -> " << after;
#endif
}

}  // namespace
}  // namespace tessaro
