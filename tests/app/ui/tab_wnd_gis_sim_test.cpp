// The Navigation page of a live session: the simulated instrument streams its boat's
// samples over a pseudo-terminal with its own track results in their "Survey" rows, and
// the page's track follows the boat north-north-east, sample by sample.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/ui/tab_wnd_gis.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "plot/line_layer.h"
#include "plot/ui/track_handler.h"
#include "sim/sim_instrument.h"
#include "sim/sim_onboard_survey.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"
#include "tests/support/sim_session_link.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

constexpr int32_t kEndPosition = 10075;

TEST(TabWndGisSim, TheLiveTrackAdvancesAlongTheBoatsPath) {
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(std::string("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\n"
                                               "version 151\n") +
                                       sim::SimRiverService::kInstrumentScript,
                                   &reason))
        << reason;
    sim::SimInstrument instrument(config);
    auto samples = std::make_shared<sim::SimSampleStream>();
    instrument.AddService(std::make_shared<sim::SimRiverService>());
    instrument.AddService(samples);
    ASSERT_TRUE(instrument.Start());

    SessionLink link;
    ASSERT_TRUE(ConnectSessionToDevice(instrument.DevicePath(), link.session, link.connection,
                                       link.collector));
    Session& session = *link.session;
    ASSERT_NE(link.collector->EnableDataQueue(true), nullptr);
    // Moving, in ENU with the GPS fix as track, as the instrument measures.
    session.Transect().process = 1;
    session.Transect().step = 3;
    ZtsValue v;
    v.SetWord(2);
    ASSERT_TRUE(session.Transect().setup.SetValue(20004, v));
    ASSERT_TRUE(session.Transect().setup.SetValue(20005, v));

    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 800, 600}, "session", ui::kStyleVisible));
    TabWndGis page;
    page.Init(2304, 27081, "Navigation", " ", &catalog, nullptr, &session, 1);
    ASSERT_TRUE(page.Create(&parent, {0, 0, 800, 600}, "TabWndGis", ui::kStyleChild));
    page.Show();
    TrackHandler* track = page.Track();
    ASSERT_NE(track, nullptr);

    // The instrument's samples as it streams them: its own results filled on board.
    constexpr uint32_t kSamples = 6;
    sim::SimOnboardSurvey onboard;
    uint32_t queued = 0, taken = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken < kSamples && std::chrono::steady_clock::now() < limit) {
        if (samples->Idle() && queued < kSamples) {
            SampleData s = sim::MakeSimBoatSample(++queued);
            onboard.Fill(s);
            samples->QueueSample(s);
        }
        taken += session.ProcessNewData() ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(taken, kSamples) << "the session took the streamed samples within 20 s";

    // Each sample's end position, read as the page reads it, moves on with the boat.
    const SampleList& list = session.Transect().ActiveSamples();
    ASSERT_EQ(list.Count(), int(kSamples));
    for (int i = 0; i < list.Count(); ++i) {
        double east = 0, north = 0;
        int32_t precision = 0;
        ASSERT_TRUE(
            catalog.GetSampleValue(*list.At(i), kEndPosition, east, precision, nullptr, -1, 0));
        ASSERT_TRUE(
            catalog.GetSampleValue(*list.At(i), kEndPosition, north, precision, nullptr, -1, 1));
        EXPECT_NEAR(east, 0.15 * (i + 1), 0.01) << "sample " << i + 1;
        EXPECT_NEAR(north, 1.5 * (i + 1), 0.01) << "sample " << i + 1;
    }
    // The track plot's own line: from the start through each sample's end.
    ASSERT_TRUE(track->HasTrack(2, 2));
    const auto& lines = track->lineLayer()->Series();
    ASSERT_FALSE(lines.empty());
    const auto& points = lines[0]->points;
    ASSERT_EQ(points.size(), size_t(kSamples) + 1);
    EXPECT_NEAR(points.front().y, 0.0, 0.01);
    for (size_t k = 1; k < points.size(); ++k) EXPECT_GT(points[k].y, points[k - 1].y);
    EXPECT_NEAR(points.back().x, 0.15 * kSamples, 0.01);
    EXPECT_NEAR(points.back().y, 1.5 * kSamples, 0.01);
    page.Destroy();
}

}  // namespace
}  // namespace tessaro
