// The simulated instrument's on-board results in each streamed sample's "Survey" rows:
// the boat's track per reference along its path, restarted by a new file, a gap or the
// step into moving, and the running discharges with the banks' edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "sim/sim_onboard_survey.h"
#include "sim/sim_samples.h"

namespace tessaro::sim {
namespace {

SampleSurveyRow RowOf(const SampleData& s, int reference) {
    return LoadBlock<SampleSurveyRow>(s.survey[SurveyRowOfReference(reference)]);
}

SampleData Sample(SimOnboardSurvey& onboard, uint32_t n, uint16_t step) {
    SampleData s = MakeSimBoatSample(n);
    s.step = step;
    onboard.Fill(s);
    return s;
}

TEST(SimOnboardSurvey, EachReferenceTracksTheBoatFromTheFilesFirstSample) {
    SimOnboardSurvey onboard;
    const double step = std::hypot(0.15, 1.5);  // m a sample
    SampleData s;
    for (uint32_t n = 1; n <= 4; ++n) {
        s = Sample(onboard, n, 2);
        const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
        for (int reference : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "sample " << n << ", reference " << reference);
            const SampleSurveyRow row = RowOf(s, reference);
            EXPECT_NEAR(row.startPosition[0], 0.15 * (n - 1), 1e-3);
            EXPECT_NEAR(row.startPosition[1], 1.5 * (n - 1), 1e-3);
            EXPECT_NEAR(row.endPosition[0], 0.15 * n, 1e-3);
            EXPECT_NEAR(row.endPosition[1], 1.5 * n, 1e-3);
            EXPECT_NEAR(row.startTrackDist, step * (n - 1), 1e-3);
            EXPECT_NEAR(row.endTrackDist, step * n, 1e-3);
            EXPECT_NEAR(row.trackDmg, step * n, 1e-3);
            EXPECT_NEAR(row.boatSpeed, step, 1e-3);
            EXPECT_EQ(+row.startLatitude, +gps.latitudeStart);
            EXPECT_EQ(+row.startLongitude, +gps.longitudeStart);
            EXPECT_EQ(+row.endLatitude, +gps.latitudeEnd);
            EXPECT_EQ(+row.endLongitude, +gps.longitudeEnd);
        }
    }
    // The bytes of the GPS fix's row, at the table's offsets: end east at 100, end
    // latitude at 124.
    const uint8_t* bytes = s.survey[1];
    float endEast;
    double endLatitude;
    std::memcpy(&endEast, bytes + 100, 4);
    std::memcpy(&endLatitude, bytes + 124, 8);
    EXPECT_NEAR(endEast, 0.6, 1e-3);
    EXPECT_EQ(endLatitude, +LoadBlock<SampleGpsBlock>(s.gps).latitudeEnd);
    // The system's row is that of the setup's track (the GPS fix); the fifth stays empty.
    EXPECT_EQ(std::memcmp(s.survey[0], s.survey[1], sizeof s.survey[0]), 0);
    const uint8_t none[144] = {};
    EXPECT_EQ(std::memcmp(s.survey[4], none, sizeof none), 0);
}

TEST(SimOnboardSurvey, ANewFileAGapOrTheStepIntoMovingStartsTheTrackAgain) {
    struct Case {
        const char* what;
        uint32_t number;
        uint16_t step;
    };
    const Case cases[] = {
        {"the step into moving", 4, 3},
        {"a gap in the numbers", 5, 2},
        {"a new file", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimOnboardSurvey onboard;
        for (uint32_t n = 1; n <= 3; ++n) Sample(onboard, n, 2);
        const SampleSurveyRow row = RowOf(Sample(onboard, c.number, c.step), 2);
        EXPECT_EQ(+row.startPosition[1], 0.0f);
        EXPECT_NEAR(row.endPosition[1], 1.5, 1e-3);
        EXPECT_NEAR(row.endTrackDist, std::hypot(0.15, 1.5), 1e-3);
    }
}

TEST(SimOnboardSurvey, DischargesRunOnAndTheEdgesComeWithTheirSteps) {
    SimOnboardSurvey onboard;
    const SampleSurveyRow edge = RowOf(Sample(onboard, 1, 2), 2);
    EXPECT_EQ(+edge.leftInCms, 0.0f) << "the start bank is counted once the boat has left it";
    EXPECT_EQ(+edge.rightInCms, 0.0f);

    const SampleSurveyRow first = RowOf(Sample(onboard, 2, 3), 2);
    const SampleSurveyRow second = RowOf(Sample(onboard, 3, 3), 2);
    // A steady sample each: the measured, top and bottom parts grow by the same amounts.
    // The water crosses the boat's track from port to starboard: negative on a transect
    // from the left bank, as the host counts it.
    EXPECT_LT(first.midInCms, 0.0f);
    EXPECT_NEAR(second.midInCms, 2 * first.midInCms, 1e-4);
    EXPECT_NEAR(second.topInCms, 2 * first.topInCms, 1e-4);
    EXPECT_NEAR(second.botInCms, 2 * first.botInCms, 1e-4);
    EXPECT_NEAR(second.areaInM3, 2 * first.areaInM3, 1e-4);
    EXPECT_NEAR(first.areaInM3, 2.55 * std::hypot(0.15, 1.5), 1e-3);
    // The start edge (the left bank, 4 m): a triangle of the mean velocity across the track.
    EXPECT_NEAR(second.leftInCms, -0.3535 * second.rotatedMeanVel[1] * 2.55 * 4.0, 1e-4);
    EXPECT_EQ(+second.rightInCms, 0.0f);
    EXPECT_FLOAT_EQ(+second.totalInCms, second.topInCms + second.midInCms + second.botInCms +
                                            second.leftInCms + second.rightInCms);
    // The water over ground: the profile's mean relative velocity plus the boat's.
    EXPECT_NEAR(second.meanFlowVel[0], 0.5025 + 0.15, 1e-4);
    EXPECT_NEAR(second.meanFlowVel[1], 0.5425 + 1.5, 1e-4);
    EXPECT_NEAR(second.waterSpeed, std::hypot(0.6525, 2.0425), 1e-4);
    EXPECT_NEAR(second.meanFlowAngle, std::atan2(0.6525, 2.0425) * 180 / M_PI, 1e-3);

    const SampleSurveyRow end = RowOf(Sample(onboard, 4, 4), 2);
    EXPECT_NEAR(end.rightInCms, second.leftInCms, 1e-4) << "4 m to each bank";
}

}  // namespace
}  // namespace tessaro::sim
