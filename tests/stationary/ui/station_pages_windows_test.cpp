// The stationary side bar, station table and system page as windows over a synthetic
// section: they follow thousands of the session's events without their memory growing,
// and the station table's columns cut none of their captions and texts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "base/ui/list_text_widths.h"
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
            if (i % 250 == 0) ui::demo::Pump();
        }
        ui::demo::Pump();
    };
    // The first events build the rows, columns and the page; the long run adds nothing.
    // The loop runs now and then, as it does between samples, so no pile of queued
    // repaints is measured as growth.
    follow(300);
    const size_t before = mallinfo2().uordblks;
    follow(3000);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 256 * 1024) << before << " -> " << after;
#endif
}

// The station table's columns hold their captions and texts: "Station Number", "Station
// Mean Velocity (m/s)" or "Velocity Correction Factor" are wider than the usual 70
// pixels, and a column never cuts a line of its caption or a station's text (measured
// at the list's 9-point font).
TEST_F(StationPageWindowsTest, TheStationTableCutsNoCaptionAndNoText) {
    ui::Window parent;
    parent.Create(nullptr, {0, 0, 1200, 800}, "Pages", ui::kStyleVisible);
    StationSamplesTab samples(host);
    samples.Create(&parent, {0, 0, 1200, 600}, "Samples", ui::kStyleChild | ui::kStyleVisible);
    ui::demo::Pump();
    constexpr int id = StationSamplesTab::kListId;
    ASSERT_GT(samples.GetItemCount(id), 0);
    ui::Bitmap scratch(1, 1);
    ui::Graphics g(scratch);
    ui::Font font;
    font.pointSize = 9.0f;
    const auto widest = [&](const std::string& text) {
        float w = 0;
        for (size_t from = 0; from <= text.size();) {
            const size_t end = std::min(text.find('\n', from), text.size());
            if (end > from) w = std::max(w, g.MeasureString(text.substr(from, end - from), font).width);
            from = end + 1;
        }
        return w;
    };
    int wide = 0;
    for (int c = 0; c < samples.GetColumnCount(id); ++c) {
        const std::string title = samples.GetColumnTitle(id, c);
        const int have = samples.GetColumnWidth(id, c);
        EXPECT_GE(float(have), widest(title)) << title;
        for (int r = 0; r < samples.GetItemCount(id); ++r)
            EXPECT_GE(float(have), widest(samples.GetRowText(id, r, c))) << title << " row " << r;
        wide += have > 70;
    }
    EXPECT_GT(wide, 0) << "some captions need more than 70 pixels";
}

// The side bar's captions take the room its values leave: "Station Start Location"
// needs more than half of a side bar, and no value is cut for a caption.
TEST_F(StationPageWindowsTest, TheSideBarsCaptionsTakeTheRoomItsValuesLeave) {
    ui::Window parent;
    parent.Create(nullptr, {0, 0, 1200, 800}, "Pages", ui::kStyleVisible);
    StationSideBar bar(host);
    bar.Create(&parent, {0, 0, 260, 800}, "SideBar", ui::kStyleChild | ui::kStyleVisible);
    session.Notify(kStationEventChangedByWindow);
    ui::demo::Pump();
    constexpr int id = StationSideBar::kListId;
    ASSERT_GT(bar.GetItemCount(id), 0);
    ListTextWidths widths;
    int caption = 0, value = 0;
    for (int r = 0; r < bar.GetItemCount(id); ++r) {
        caption = std::max(caption, widths.Of(bar.GetRowText(id, r, 0)));
        value = std::max(value, widths.Of(bar.GetRowText(id, r, 1)));
    }
    const int first = bar.GetColumnWidth(id, 0), second = bar.GetColumnWidth(id, 1);
    const int width = first + second + 1;
    ASSERT_GT(caption, width / 2) << "a caption wider than half the list";
    EXPECT_GE(second, value);
    EXPECT_EQ(first, std::min(caption, width - 1 - value));
    EXPECT_GT(first, width / 2);
}

}  // namespace
}  // namespace tessaro
