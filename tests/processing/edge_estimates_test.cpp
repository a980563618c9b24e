/*
 * Checks the discharge estimated at the two banks, the averaging of edge samples into one record,
 * and the boat's drift while it waits at an edge. Helpers build configurations, results and raw
 * samples with round numbers, so that each expectation can be worked out by hand. The estimate
 * takes depth and flow from the edge record and writes discharge and area to the current result.
 * Averaging depends on the order of the samples, and the navigation statistics keep their totals
 * between updates while writing them into each sample's rows.
 */
#include "processing/edge_estimates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "base/numeric.h"
#include "processing/sample_blocks.h"

namespace tessaro {
namespace {

// Builds the setup as a typed block and copies its bytes into the configuration's raw storage.
// Edge 0 is the left bank and edge 1 the right; startEdge 0 means the transect starts on the left,
// 1 on the right. Fields not set here are zero.
ProcessingConfiguration Configuration(uint16_t startEdge, SetupEdge left, SetupEdge right,
                                      uint16_t coordinates = 2) {
    SetupBlock b{};
    b.coordinateSystem = coordinates;
    b.startEdge = startEdge;
    b.edges[0] = left;
    b.edges[1] = right;
    ProcessingConfiguration c;
    std::memcpy(c.setup.data(), &b, sizeof b);
    return c;
}

// An edge record whose result for the configuration has depth D and a mean flow
// velocity straight across a transect that runs east (theta 0): across = north.
ProcessedSample EdgeRecord(const ProcessingConfiguration& c, float depth, float north) {
    ProcessedSample edge;
    // Selecting the result for this configuration also makes it the one that Current() returns,
    // which the tests rely on when they read the velocities back.
    ConfigurationResult* r = edge.SelectResult(c);
    r->waterDepth = depth;
    r->meanFlowVelocity[1] = north;
    return edge;
}

std::unique_ptr<ConfigurationResult> Current(const ProcessingConfiguration& c) {
    auto r = std::make_unique<ConfigurationResult>();
    r->configuration = c;
    r->endPosition[0] = 30.0f;  // the boat is 30 m east of the start
    return r;
}

TEST(EdgeEstimate, VerticalBankCoefficients) {
    struct Case {
        double lOverD, coefficient;
    };
    // (1 - 0.0875 (D / L)(1 - e^(-4 L / D))) / (1 - 0.35 e^(-4 L / D))
    const Case cases[] = {
        {0.5, 0.890882}, {1, 0.920000}, {2, 0.956377}, {5, 0.982500}, {10, 0.991250}};
    for (const Case& c : cases) {
        // The coefficient depends on the ratio alone, so D is fixed at 2 and L scaled. For L/D =
        // 1, e^-4 = 0.0183 gives (1 - 0.0859) / (1 - 0.0064) = 0.9200.
        EXPECT_NEAR(VerticalBankCoefficient(c.lOverD * 2.0, 2.0), c.coefficient, 1e-6)
            << "L/D " << c.lOverD;
    }
    // With L or D at zero the formula would divide by zero, so exactly 0 is expected, which also
    // makes the edge discharge vanish.
    EXPECT_EQ(VerticalBankCoefficient(0.0, 2.0), 0.0);
    EXPECT_EQ(VerticalBankCoefficient(2.0, 0.0), 0.0);
}

// Step 2 is the start edge and 4 the end edge; together with startEdge they pick the bank, whose
// settings and result field are then used. A start on the right bank flips the sign of the
// computed discharge. The area is L x D = 8 for a vertical bank, half of that for a sloped one and
// 0 for user input, which takes its discharge of 7.5 straight from the settings.
TEST(EdgeEstimate, MethodsBanksAndSigns) {
    const SetupEdge vertical{4.0f, 0, kEdgeVertical, 0, 0};
    const SetupEdge sloped{4.0f, 0, kEdgeSloped, 0, 0};
    const SetupEdge user{4.0f, 7.5f, kEdgeUserInput, 0, 0};
    struct Case {
        const char* name;
        uint16_t startEdge;
        int edge;
        SetupEdge left, right;
        bool intoLeft;
        double q, area;
    };
    // L 4, D 2, across 0.5: base = s x 4 x 2 x 0.5 = 4 s.
    const double v = VerticalBankCoefficient(4.0, 2.0);
    const Case cases[] = {
        {"vertical, start edge on the left bank", 0, 2, vertical, user, true, 4 * v, 8},
        {"sloped, start edge on the left bank", 0, 2, sloped, user, true, 4 * 0.3535, 4},
        {"user input, whatever the velocities", 0, 2, user, sloped, true, 7.5, 0},
        {"end edge of a left-bank start: the right bank", 0, 4, user, sloped, false, 4 * 0.3535, 4},
        {"start edge on the right bank: its settings, sign -1", 1, 2, user, sloped, false,
         -4 * 0.3535, 4},
        {"end edge of a right-bank start: the left bank", 1, 4, vertical, user, true, -4 * v, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessingConfiguration config = Configuration(c.startEdge, c.left, c.right);
        EdgeSettings settings;
        settings.Load(config);
        ProcessedSample edge = EdgeRecord(config, 2.0f, 0.5f);
        auto current = Current(config);
        // No case expects a discharge of -1, so a bank that still holds it was not written.
        current->leftDischarge = current->rightDischarge = -1;
        EstimateEdge(c.edge, settings, edge, config, *current);
        EXPECT_NEAR(c.intoLeft ? current->leftDischarge : current->rightDischarge, c.q, 1e-6);
        EXPECT_EQ(c.intoLeft ? current->rightDischarge : current->leftDischarge, -1)
            << "the other bank untouched";
        EXPECT_NEAR(current->area, c.area, 1e-6);
        EXPECT_NEAR(edge.Current()->velocityAcrossTrack, 0.5, 1e-6);
        EXPECT_NEAR(edge.Current()->velocityAlongTrack, 0.0, 1e-6);
    }
}

TEST(EdgeEstimate, AlongAndAcrossFollowTheDirectionToTheBoat) {
    const SetupEdge sloped{2.0f, 0, kEdgeSloped, 0, 0};
    const ProcessingConfiguration config = Configuration(0, sloped, sloped);
    EdgeSettings settings;
    settings.Load(config);
    ProcessedSample edge = EdgeRecord(config, 1.0f, 0.0f);
    edge.Current()->meanFlowVelocity[0] = 1.0f;  // flow east
    auto current = Current(config);
    // Replaces the 30 m east set by the helper. With the direction now north, across is north cos
    // 90 - east sin 90 = -1, so flow to the east gives a negative discharge: 2 x 1 x -1 x 0.3535 =
    // -0.707.
    current->endPosition[0] = 0;
    current->endPosition[1] = 10;  // transect runs north
    EstimateEdge(2, settings, edge, config, *current);
    EXPECT_NEAR(edge.Current()->velocityAlongTrack, 0.0, 1e-6);
    EXPECT_NEAR(edge.Current()->velocityAcrossTrack, -1.0, 1e-6);
    EXPECT_NEAR(current->leftDischarge, -2.0 * 1.0 * 0.3535, 1e-6);
}

// A sample result of the edge with the given geometry and one velocity in every valid cell.
std::unique_ptr<ConfigurationResult> EdgeSample(const ProcessingConfiguration& c, float cellSize,
                                                double east, bool cell2Valid) {
    auto r = std::make_unique<ConfigurationResult>();
    r->configuration = c;
    r->beamCount = 4;
    r->cellCount = 4;
    r->cellSize = cellSize;
    r->firstCellDepth = 0.5f;
    r->waterDepth = 2.0f;
    r->shallowestBtDepth = 1.5f;
    r->duration = 1.0f;
    r->referenceVelocity[0] = 0.1;
    // The first index is the velocity component, 0 being east. The flags set below decide which
    // cells count: 0 and 3 are valid, 1 is not, 2 depends on the caller, and those from 4 up lie
    // beyond the cell count.
    for (int i = 0; i < 4; ++i) r->waterVelocity[0][i] = east;
    for (int i = 4; i < int(kSampleCells); ++i) r->cellInvalid[i] = 1;
    r->cellInvalid[1] = 1;  // invalid in every sample
    r->cellInvalid[2] = cell2Valid ? 0 : 1;
    return r;
}

// A mean is taken per cell over the samples in which that cell was valid, not over the samples
// seen. A sample whose cell size differs from the record's is skipped, since its cells lie at
// other depths.
TEST(EdgeAveraging, CellMeansGeometryAndSkippedSamples) {
    const ProcessingConfiguration config = Configuration(0, {}, {});
    EdgeAccumulatorList list;
    ProcessedSample record;
    DischargeParameters parameters;
    parameters.Load(config);
    parameters.cellScreening = false;
    // Three samples: cell 2 valid only in the second; the fourth has another cell size.
    auto s1 = EdgeSample(config, 0.25f, 1.0, false);
    auto s2 = EdgeSample(config, 0.25f, 2.0, true);
    auto s3 = EdgeSample(config, 0.25f, 3.0, false);
    // The 100 m/s would stand out in the means if this sample were taken in: cell 0 would average
    // 26.5 instead of 2.
    auto s4 = EdgeSample(config, 0.5f, 100.0, true);
    s2->waterDepth = 2.6f;
    s2->referenceVelocity[0] = 0.4;
    // The call returns true for the skipped fourth sample too, so the return value does not tell
    // whether a sample was averaged; samplesAccepted does. The same key is passed each time, which
    // is why the list ends with one accumulator.
    for (auto* s : {s1.get(), s2.get(), s3.get(), s4.get()})
        ASSERT_TRUE(AddEdgeSample({1, 2}, list, record, *s, parameters));

    const ConfigurationResult& r = *record.Current();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Current()->samplesAccepted, 3);
    EXPECT_EQ(r.samplesAveraged, 3);
    EXPECT_DOUBLE_EQ(r.waterVelocity[0][0], 2.0);
    // Cell 2 was seen three times and valid once, so its sum of 2.0 is divided by 1. Dividing by
    // the samples seen would give 0.67.
    EXPECT_DOUBLE_EQ(r.waterVelocity[0][2], 2.0) << "the one sample it was valid in";
    EXPECT_EQ(r.cellInvalid[1], 1);
    EXPECT_EQ(r.cellInvalid[2], 0);
    EXPECT_EQ(list.Current()->seenPerCell[2], 3);
    EXPECT_EQ(list.Current()->validPerCell[2], 1);
    // Depth is a plain mean, (2.0 + 2.6 + 2.0) / 3 = 2.2, and so is the reference velocity, (0.1 +
    // 0.4 + 0.1) / 3 = 0.2. The duration is a sum.
    EXPECT_FLOAT_EQ(r.waterDepth, 2.2f);
    EXPECT_NEAR(r.referenceVelocity[0], 0.2, 1e-12);
    EXPECT_FLOAT_EQ(r.duration, 3.0f);
    EXPECT_FLOAT_EQ(r.cellSize, 0.25f);
    // The discharge step ran on the record: its velocities, no discharge at an edge.
    EXPECT_GT(r.meanFlowVelocity[0], 0.0f);
    EXPECT_EQ(r.sampleTotal, 0.0);
}

TEST(EdgeAveraging, TrackRunsFromTheFirstSampleToTheLast) {
    const ProcessingConfiguration config = Configuration(0, {}, {});
    EdgeAccumulator accumulator;
    ConfigurationResult record;
    auto a = EdgeSample(config, 0.25f, 1.0, true);
    auto b = EdgeSample(config, 0.25f, 1.0, true);
    a->startPosition[0] = 1;
    a->endPosition[0] = 2;
    a->startTrackDistance = 10;
    a->endTrackDistance = 11;
    a->startLatitude = 50;
    b->startPosition[0] = 2;
    b->endPosition[0] = 4;
    b->startTrackDistance = 11;
    b->endTrackDistance = 13;
    b->startLatitude = 51;
    b->endLatitude = 52;
    // The order of these calls matters: start values are kept from the first sample, and end
    // values are overwritten by the later one. The start latitude 51 of the second sample must
    // therefore not show up in the record.
    AverageIntoRecord(*a, record, accumulator);
    AverageIntoRecord(*b, record, accumulator);
    EXPECT_FLOAT_EQ(record.startPosition[0], 1);
    EXPECT_FLOAT_EQ(record.endPosition[0], 4);
    EXPECT_FLOAT_EQ(record.startTrackDistance, 10);
    EXPECT_FLOAT_EQ(record.endTrackDistance, 13);
    EXPECT_EQ(record.startLatitude, 50);
    EXPECT_EQ(record.endLatitude, 52);
}

// ---- Edge navigation -------------------------------------------------------------------

SampleData EdgeNavSample(int step, int64_t time, int16_t east, int16_t north) {
    SampleData s;
    s.Init();
    s.process = 1;
    s.step = uint16_t(step);
    s.sampleTime = time;
    const uint16_t interval = 1000;  // ms
    std::memcpy(s.userSetup, &interval, sizeof interval);
    SampleBottomTrackBlock bt{};
    bt.coordSystem = 2;
    bt.goodPings = 4;
    bt.vel[0] = east;
    bt.vel[1] = north;
    StoreBlock(bt, s.adpBtrack);
    const float start[2] = {1.5f, -2.25f};
    // The block is raw bytes, so the floats are copied in at their offset instead of being written
    // through a cast pointer.
    std::memcpy(s.survey[3] + 92, start, sizeof start);
    s.systemStatus[7] = 3;
    return s;
}

// Row 0 belongs to the start edge and row 1 to the end edge.
SampleEdgeStatisticsRow RowOf(const SampleData& s, int edge) {
    SampleEdgeStatisticsRow row;
    std::memcpy(&row, s.edgeStatistics[edge], sizeof row);
    return row;
}

TEST(EdgeNavigation, IntegratesTheBottomTrackFromTheStartPosition) {
    // The ground appears to move west at 100 mm/s: the boat drifts east 100 mm a second.
    EdgeNavigationStatistics stats;
    SampleData s;
    for (int i = 0; i < 5; ++i) {
        // Each pass replaces the whole sample, so the totals read from the last one can only come
        // from what the statistics object carried over.
        s = EdgeNavSample(2, 1'000'000 * int64_t(i), -100, 0);
        stats.Update(s);
    }
    SampleEdgeStatisticsRow row = RowOf(s, 0);
    EXPECT_EQ(row.sampleNumber, 5);
    // Five samples of 100 mm each are added, the first included. The minimum stays at 1500
    // although the first move already leads to 1600, so the extremes begin at the start position.
    EXPECT_EQ(row.navEast, 1500 + 500);
    EXPECT_EQ(row.navNorth, -2250);
    EXPECT_EQ(row.navMaxEast, 2000);
    EXPECT_EQ(row.navMinEast, 1500);
    EXPECT_EQ(row.btPg, 100);
    EXPECT_EQ(row.vbPg, 0);
    EXPECT_EQ(row.twoCellPg, 100);
    EXPECT_EQ(RowOf(s, 1).sampleNumber, 0) << "both rows are written";

    // A moving sample leaves the edges alone; standby starts them again.
    s = EdgeNavSample(3, 6'000'000, 0, 0);
    stats.Update(s);
    EXPECT_EQ(RowOf(s, 0).sampleNumber, 5);
    s = EdgeNavSample(1, 7'000'000, 0, 0);
    stats.Update(s);
    EXPECT_EQ(RowOf(s, 0).sampleNumber, 0);
}

TEST(EdgeNavigation, NoValidBottomTrackReportsTheStartPosition) {
    EdgeNavigationStatistics stats;
    SampleData s;
    for (int i = 0; i < 3; ++i) {
        // The east velocity is invalid in all three samples, so nothing is integrated and the
        // position stays at the start. The samples are still counted, and the ping percentage
        // follows goodPings alone: one sample of three has any, which gives 33.
        s = EdgeNavSample(4, 1'000'000 * int64_t(i), kSampleInvalidSigned, 0);
        SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
        bt.goodPings = i == 0 ? 1 : 0;
        StoreBlock(bt, s.adpBtrack);
        stats.Update(s);
    }
    const SampleEdgeStatisticsRow row = RowOf(s, 1);
    EXPECT_EQ(row.sampleNumber, 3);
    EXPECT_EQ(row.navEast, 1500);
    EXPECT_EQ(row.navNorth, -2250);
    EXPECT_EQ(row.navUp, 0);
    EXPECT_EQ(row.btPg, 33);
}

TEST(EdgeNavigation, ADamagedStartPositionCountsAsNone) {
    // Positions the 32-bit millimetre rows cannot hold, as a damaged recording gives them.
    const float damaged[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -3e6f};
    for (const float east : damaged) {
        EdgeNavigationStatistics stats;
        SampleData s;
        for (int i = 0; i < 3; ++i) {
            s = EdgeNavSample(2, 1'000'000 * int64_t(i), -100, 0);
            const float start[2] = {east, -2.25f};
            std::memcpy(s.survey[3] + 92, start, sizeof start);
            stats.Update(s);
        }
        const SampleEdgeStatisticsRow row = RowOf(s, 0);
        // Integration starts from 0 instead, so three samples give 300. North was a usable -2.25
        // but is dropped along with east, because half a position would mix two origins.
        EXPECT_EQ(row.navEast, 300) << east;
        EXPECT_EQ(row.navNorth, 0) << east << ": the whole position counts as none";
        EXPECT_EQ(row.navMaxEast, 300) << east;
        EXPECT_EQ(row.navMinEast, 0) << east;
    }
}

TEST(EdgeNavigation, AVelocityTurnedPastTheRangeIsInvalid) {
    // A damaged sample's matrices blow the beam velocities up to east -1.97e9 and north
    // +1.97e9 mm/s; turned by 45 degrees, north becomes 2.78e9, past 2^31.
    SampleData s = EdgeNavSample(2, 0, 0, 0);
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    std::memset(system.instrumentMatrix, 0, sizeof system.instrumentMatrix);
    std::memset(system.earthMatrix, 0, sizeof system.earthMatrix);
    // The first eight entries are the x and y rows, so both components sum the four beams of 30000
    // at the largest gain. The earth matrix then doubles them and flips the sign of east.
    for (int i = 0; i < 8; ++i) system.instrumentMatrix[0][i] = INT32_MAX;
    system.earthMatrix[0] = -2 * kFixedOne;
    system.earthMatrix[5] = 2 * kFixedOne;
    StoreBlock(system, s.system);
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    bt.coordSystem = 0;
    std::fill_n(bt.vel, 4, int16_t{30000});
    StoreBlock(bt, s.adpBtrack);
    // Declination is in hundredths of a degree, so this is the 45 degree turn.
    const int32_t declination = 4500;
    std::memcpy(s.userSetup + 12, &declination, sizeof declination);
    int32_t v[4];
    BottomTrackEarthVelocity(s, v);
    // The turned east would be close to 0 and would fit, yet it is marked invalid together with
    // north: one component out of range spoils the whole velocity.
    EXPECT_EQ(v[0], kSampleInvalidWide);
    EXPECT_EQ(v[1], kSampleInvalidWide);

    EdgeNavigationStatistics stats;
    stats.Update(s);
    const SampleEdgeStatisticsRow row = RowOf(s, 0);
    EXPECT_EQ(row.navEast, 1500) << "no navigation beyond the start position";
    EXPECT_EQ(row.navNorth, -2250);
}

TEST(EdgeNavigation, BeamVelocitiesGoThroughTheMatricesAndTheDeclination) {
    SampleData s = EdgeNavSample(2, 0, 0, 0);
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    // Instrument: x = beam 0, y = beam 1; earth: identity; declination 90 degrees.
    std::memset(system.instrumentMatrix, 0, sizeof system.instrumentMatrix);
    for (int i = 0; i < 4; ++i) {
        // Element i * 5 is the diagonal of a 4 x 4 matrix stored by rows, so each beam passes
        // unchanged into one component and just the declination turns anything.
        system.instrumentMatrix[0][i * 5] = kFixedOne;
        system.earthMatrix[i * 5] = kFixedOne;
    }
    StoreBlock(system, s.system);
    const int32_t declination = 9000;
    std::memcpy(s.userSetup + 12, &declination, sizeof declination);
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    bt.coordSystem = 0;
    bt.vel[0] = 100;
    bt.vel[1] = 0;
    bt.vel[2] = 7;
    bt.vel[3] = 1;
    StoreBlock(bt, s.adpBtrack);
    int32_t v[4];
    BottomTrackEarthVelocity(s, v);
    // east' = north sin d + east cos d = 0, north' = north cos d - east sin d = -100.
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], -100);
    EXPECT_EQ(v[2], 7);
    // Beam 3 feeds neither x nor y through this matrix, yet losing it makes east invalid as well.
    bt.vel[3] = kSampleInvalidSigned;
    StoreBlock(bt, s.adpBtrack);
    BottomTrackEarthVelocity(s, v);
    EXPECT_EQ(v[0], kSampleInvalidSigned);
}

}  // namespace
}  // namespace tessaro
