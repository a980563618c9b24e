// The simulated instrument's boat: a recording of its samples opens with its own set-up
// (ENU, GPS fix as track), its GPS fix and its bottom track run north-north-east at the
// boat's speed, so a transect recorded from tessaro-sim draws a track over a map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/localizer.h"
#include "measurement/session.h"
#include "sim/sim_samples.h"
#include "tests/support/recording_file.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

TEST(SimBoatRecording, OpensInEnuAndItsGpsTrackRunsWithTheBoat) {
    TempFolder folder;
    const std::string path = folder.File("boat.tsd");
    constexpr uint32_t kSamples = 41;
    ASSERT_TRUE(WriteRecordingFile(path, kSamples, [](uint32_t n) {
        SampleData s = sim::MakeSimBoatSample(n + 1);
        s.step = n < 5 ? 2 : 3;  // a start edge, then moving
        return s;
    }));
    Session session(Utf8ToUtf16(path), u"boat", nullptr, nullptr);
    ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    TransectData& t = session.Transect();
    ASSERT_EQ(t.listB.Count(), int(kSamples));
    const SampleRecord& last = *t.listB.At(int(kSamples) - 1);
    // The GPS fix moves north-north-east at the boat's speed (the apparent ground
    // velocity is the negative, in mm/s).
    EXPECT_NEAR(last.processed.ggaVelocity[1], -1500, 5);
    EXPECT_NEAR(last.processed.ggaVelocity[0], -150, 5);
    // The set-up is the instrument's: ENU, and the bottom-track track runs north too.
    const ConfigurationResult* bt = nullptr;
    for (size_t k = 0; k < last.processed.ResultCount(); ++k) {
        const ConfigurationResult* r = last.processed.ResultAt(k);
        if (r->configuration.CoordinateSystem() == 2 && r->configuration.TrackReference() == 1)
            bt = r;
    }
    ASSERT_NE(bt, nullptr) << "no ENU result with the bottom track as track";
    // Moving from sample 6 on (the track starts again as the start edge is left): 36 s
    // at 1.5 m/s north and 0.15 m/s east.
    EXPECT_NEAR(bt->endPosition[1], 1.5 * 36, 0.1);
    EXPECT_NEAR(bt->endPosition[0], 0.15 * 36, 0.1);
}

}  // namespace
}  // namespace tessaro
