// The station processing pipeline: cover depth, screening, side-lobe cut-off, layers
// with the 1/6 power law, averaging, depths and the section-normal velocity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "processing/discharge.h"
#include "processing/geodesy.h"
#include "processing/gps_references.h"
#include "stationary/processing/station_processor.h"
#include "tests/support/station_samples.h"

namespace tessaro {
namespace {

using test::MakeMeasuredRecord;

// A processor run with the settings of a measurement: bottom track, depth from the
// vertical beam, no sound-speed source, cell screening on.
struct Pipeline {
    // The counters and the running profile live as long as the Pipeline, so one Pipeline stands
    // for one station: samples run through the same object are averaged together, and a test that
    // needs a new station makes a new one.
    StationProcessor processor;
    StationCountersStore counters;
    StationProfile running;
    SetupBlock setup{};
    ScreeningThresholds thresholds;
    float factors[2] = {1.0f, 0.0f};
    StationSettings settings;

    Pipeline() {
        setup.trackReference = 1;
        setup.coordinateSystem = 2;
        // The settings keep pointers into this same object. Changes to setup or thresholds after
        // construction therefore reach the next Run, but a copied Pipeline would still point at
        // the members of the original.
        settings.processing = &setup;
        settings.options = &thresholds;
        settings.factors = factors;
        settings.extrapolation.top.fitType = kFitPower;
        // The exponent is the float 1/6. The expected factors in the power-law test are built from
        // the same float, so that both sides carry the same rounding.
        settings.extrapolation.top.exponent = 1.0f / 6;
        settings.extrapolation.bottom.fitType = kFitPower;
        settings.extrapolation.bottom.exponent = 1.0f / 6;
        // Type 1 discards by percentage, here 10 percent of the side-lobe depth. Tests that need a
        // cut-off by whole cells override it.
        settings.extrapolation.discardType = 1;
        settings.extrapolation.discardPercent = 10;
    }
    // Each call builds a new context around the record, while the averages come from the Pipeline.
    // For the second and later samples of a station the caller passes the profile of the record
    // before; the first has none.
    void Run(StationRecord& r, const StationProfile* previousProfile = nullptr) {
        StationContext c;
        c.record = &r;
        c.counters = &counters;
        c.runningProfile = &running;
        c.previousProfile = previousProfile;
        processor.ProcessSample(c, settings);
    }
};

TEST(StationProcessor, CoverDepth) {
    struct {
        uint32_t surface;
        float expected;
    } cases[] = {{2, 0.5f}, {1, 0.3f}, {0, 0.0f}, {3, 0.5f}};
    // Type 1 takes the ice depth and type 2 the slush depth alone, not the sum of 0.8 m. Type 3
    // gives the slush depth as well, and type 0 means open water without cover.
    for (const auto& c : cases) {
        StationSetup s;
        s.Reset();
        s.surfaceType = c.surface;
        s.iceDepthInTNTHMM = 3000;
        s.slushDepthInTNTHMM = 5000;
        EXPECT_FLOAT_EQ(GetIceCoverDepth(s), c.expected) << "surface type " << c.surface;
    }
}

TEST(StationProcessor, ScreeningDistanceAtAndBelowTheFirstCell) {
    // CellStart is 0.5 m (no sensor depth): a distance equal to it masks nothing, one cell
    // deeper masks the first two cells.
    for (uint16_t distance : {uint16_t(5000), uint16_t(7500)}) {
        // A new Pipeline for each distance, since the second run would otherwise be averaged with
        // the first sample.
        auto p = std::make_unique<Pipeline>();
        auto r = std::make_unique<StationRecord>(MakeMeasuredRecord());
        r->data.stationSetup.screeningDistanceInTNTHMM = distance;
        p->Run(*r);
        EXPECT_FLOAT_EQ(r->profile.cellStart, 0.5f);
        // 0.75 m lies one cell of 0.25 m below the start at 0.5 m. Cells 0 and 1 are masked, so
        // cell 2 is the first good one.
        EXPECT_EQ(r->profile.firstGoodCell, distance == 5000 ? 0 : 2) << distance;
    }
}

TEST(StationProcessor, SideLobeCutOff) {
    // The count is the truncated quotient (depth - near zone) / cell size: (1.75 - 0.25) / 0.25 =
    // 6. Type 0 then takes off whole cells and stops at 0, as 6 - 9 shows. Type 1 shortens the
    // depth first: (2.0 x 0.9 - 0.3) / 0.25. Other types, or a depth of 0, leave no usable cell.
    struct Case {
        const char* what;
        float depth, nearZone, cellSize;
        uint8_t type;
        int32_t discardCells;
        float percent;
        int32_t cells;
    } cases[] = {
        {"quotient 6", 1.75f, 0.25f, 0.25f, 0, 0, 0, 6},
        {"one cell discarded", 1.75f, 0.25f, 0.25f, 0, 1, 0, 5},
        {"more discarded than there are", 1.75f, 0.25f, 0.25f, 0, 9, 0, 0},
        {"10 percent, quotient 2^-23 short of 6", 2.0f, 0.3f, 0.25f, 1, 0, 10, 6},
        {"another discard type", 2.0f, 0.3f, 0.25f, 2, 0, 10, 0},
        {"no depth", 0.0f, 0.3f, 0.25f, 1, 0, 10, 0},
    };
    for (const Case& c : cases) {
        StationProfile p;
        p.sideLobeDepth = c.depth;
        p.nearZone = c.nearZone;
        p.cellSize = c.cellSize;
        ExtrapolationSettings x{};
        x.discardType = c.type;
        x.discardCells = c.discardCells;
        x.discardPercent = c.percent;
        FindUsableCells(p, x, 20, true);
        EXPECT_EQ(p.validCellCount, c.cells) << c.what;
        // With no usable cell the last good index is -1, so it must be checked before it is used
        // as an index.
        EXPECT_EQ(p.lastGoodCell, c.cells - 1) << c.what;
        // The index equal to the count is the first cell past the usable range; with a count of 0
        // that is cell 0.
        EXPECT_EQ(p.cellMask[size_t(c.cells)], 1) << c.what << ": masked after the last usable";
    }
    // Without the 2^-23 the 10 % case truncates to 5 cells.
    const double quotient = (double(2.0f) * (1 - 10.0 / 100) - double(0.3f)) / 0.25;
    EXPECT_EQ(std::trunc(quotient), 5.0);
    EXPECT_EQ(std::trunc(quotient + std::ldexp(1.0, -23)), 6.0);

    // A masked cell inside the range is not usable.
    StationProfile p;
    p.sideLobeDepth = 1.75f;
    p.nearZone = 0.25f;
    p.cellSize = 0.25f;
    // The range again holds six cells, 0 to 5. With 0 and 3 masked four remain, and the first good
    // one is 1.
    p.cellMask[0] = p.cellMask[3] = 1;
    ExtrapolationSettings x{};
    FindUsableCells(p, x, 20, false);
    EXPECT_EQ(p.firstGoodCell, 1);
    EXPECT_EQ(p.validCellCount, 4);
    // With the last argument false, the cells beyond the cut-off keep their mask, although they
    // are still not counted as usable.
    EXPECT_EQ(p.cellMask[7], 0) << "screening option off";
}

// Water depth 2 m, cells of 0.25 m from 0.5 m, cells 0 to 4 usable, 1/6 power law
// through the whole measured layer.
StationProfile PowerLawProfile() {
    StationProfile p;
    p.waterDepth = 2.0f;
    p.cellStart = 0.5f;
    p.cellSize = 0.25f;
    // 1.25 m holds exactly the five cells of 0.25 m. They cover 0.5 m to 1.75 m and leave 0.25 m
    // above the bed.
    p.sideLobeDepth = 1.25f;
    for (int i = 0; i < 5; ++i) {
        // The velocity is the same in each cell, so any difference between the layers comes from
        // the extrapolation factors alone.
        p.cellVelocity[0][i] = 0.8;
        p.cellVelocity[1][i] = 0.6;
    }
    for (int i = 5; i < 128; ++i) p.cellMask[i] = 1;
    return p;
}

TEST(StationProcessor, OneSixthPowerLawLayers) {
    StationSetup setup;
    setup.Reset();
    Pipeline pipeline;
    // The default 10 percent would shorten 1.25 m to 1.125 m, which has room for four cells at
    // most, and the layer heights below would no longer hold.
    pipeline.settings.extrapolation.discardType = 0;
    StationProfile p = PowerLawProfile();
    ComputeLayers(setup, p, pipeline.settings, 20);
    EXPECT_FLOAT_EQ(p.topHeight, 0.5f);
    EXPECT_FLOAT_EQ(p.middleHeight, 1.25f);
    EXPECT_FLOAT_EQ(p.bottomHeight, 0.25f);

    // The factors of the power law u = c z^(1/6) between the heights above the bed.
    const double k = 1.0f / 6 + 1.0f;
    // These are heights above the bed: the surface at 2.0 m, the upper end of the measured layer
    // at 2.0 - 0.5 = 1.5 m and its lower end at 0.25 m.
    const double b = 2.0, e = 1.5, f = 0.25;
    // The integral of z^(1/6) is proportional to z^k. Here q is that integral over the measured
    // layer, and dividing by it fits the curve to the measured mean. The common factor 1 / k
    // cancels in all the ratios below.
    const double q = std::pow(float(e), float(k)) - std::pow(float(f), float(k));
    // The mean over the top layer relative to the measured mean: its integral over its height of
    // 0.5 m, against q over 1.25 m. The bottom factor is the same with the lower limit at the bed,
    // where z^k is 0.
    const double top = (std::pow(b, k) - std::pow(e, k)) / q / (b - e) * (e - f);
    const double bottom = std::pow(f, k) / q / f * (e - f);
    EXPECT_NEAR(top, 1.137717, 2e-5);
    EXPECT_NEAR(bottom, 0.705414, 2e-5);
    EXPECT_NEAR(p.topVelocity[0], 0.8 * top, 1e-5);
    EXPECT_NEAR(p.bottomVelocity[1], 0.6 * bottom, 1e-5);
    // The depth mean is the power law's mean over the whole depth.
    const double ratio = (std::pow(b, k) / b) / (q / (e - f));
    // Weighting the three layers by their heights must give back the mean of the single curve from
    // bed to surface.
    EXPECT_NEAR(p.meanVelocity[0] / p.middleVelocity[0], ratio, 1e-5);
    EXPECT_NEAR(ratio, 0.997606, 2e-5);
}

TEST(StationProcessor, NoUsableCellLeavesTheWholeDepthToTheBottomLayer) {
    StationSetup setup;
    setup.Reset();
    setup.surfaceType = 1;
    setup.iceDepthInTNTHMM = 3000;
    Pipeline pipeline;
    StationProfile p = PowerLawProfile();
    // A side-lobe depth of 0 leaves no usable cell, although the profile still carries velocities.
    p.sideLobeDepth = 0;
    ComputeLayers(setup, p, pipeline.settings, 20);
    EXPECT_EQ(p.validCellCount, 0);
    // The ice cover is taken off the water depth first: 2.0 - 0.3 = 1.7 m.
    EXPECT_FLOAT_EQ(p.bottomHeight, 1.7f);
    EXPECT_EQ(p.topHeight + p.middleHeight, 0.0f);
    // There is no measured layer to extrapolate from, so the velocity must be 0 and not a quotient
    // of zeros.
    EXPECT_EQ(p.meanVelocity[0], 0.0f);
    EXPECT_EQ(p.meanVelocity[1], 0.0f);
}

TEST(StationProcessor, AveragingRejectsAnotherCellGeometryAndCountsAmplitudeMarkersAsZero) {
    auto pipeline = std::make_unique<Pipeline>();
    pipeline->thresholds.cellScreening = 0;  // keep the cells below the bed
    auto first = std::make_unique<StationRecord>(MakeMeasuredRecord(300, 400));
    // 32767 marks an amplitude without a value. It must count as 0 in the average; taken as a
    // number, it would swamp the 100 of the second sample.
    first->data.amp[0][3] = 32767;
    first->data.amp[1][3] = 32767;  // still strong enough for the screening
    pipeline->Run(*first);
    auto second = std::make_unique<StationRecord>(MakeMeasuredRecord(500, 600));
    second->data.stationSetup.stationSampleCount = 2;
    second->data.amp[0][3] = 100;
    // The profile of the first record is handed on, as the station's second sample builds on it.
    pipeline->Run(*second, &first->profile);
    EXPECT_NEAR(second->profile.cellVelocity[0][0], 0.4, 1e-12) << "mean of 0.3 and 0.5";
    EXPECT_EQ(second->profile.cellAmplitude[0][3], 50) << "(0 + 100) / 2";
    EXPECT_EQ(second->data.stationSetup.stationInvalidSamples, 0);
    EXPECT_EQ(pipeline->running.cellMask[9], 0);
    EXPECT_EQ(pipeline->running.cellMask[10], 1) << "beyond the sample's ten cells";

    auto third = std::make_unique<StationRecord>(MakeMeasuredRecord(900, 900));
    third->data.stationSetup.stationSampleCount = 3;
    // Another cell size means that the cells of this sample lie at other depths than those already
    // averaged, so adding them index by index would mix depths.
    third->data.adpProfile.cellSize = 300;
    pipeline->Run(*third, &second->profile);
    EXPECT_EQ(third->data.stationSetup.stationInvalidSamples, 1);
    EXPECT_FLOAT_EQ(third->profile.cellSize, 0.25f) << "the station's geometry";
    // Had the sample been accepted, the mean would be (0.3 + 0.5 + 0.9) / 3 = 0.57. The rejected
    // record still receives the station's average, both in its profile and in its stored
    // velocities.
    EXPECT_NEAR(third->profile.cellVelocity[0][0], 0.4, 1e-12) << "the average unchanged";
    EXPECT_NEAR(third->data.avgVel[0][0], 0.4, 1e-12);
}

TEST(StationProcessor, AMaskedCellStaysMaskedWhileItsAmplitudeIsAveraged) {
    Pipeline pipeline;
    StationProfile running;
    StationAverageCounters counters;
    for (int16_t amplitude : {int16_t(10), int16_t(30)}) {
        StationProfile p;
        p.cellSize = 0.25f;
        p.cellMask[2] = 1;
        p.cellVelocity[0][2] = 5.0;
        for (int b = 0; b < 4; ++b) p.cellAmplitude[b][2] = amplitude;
        // The averaging step is called on its own here, without the stages of ProcessSample before
        // it, so this flag is set by hand.
        pipeline.processor.vbDepthValid = true;
        EXPECT_TRUE(pipeline.processor.AverageIntoStation(p, running, counters));
    }
    // The 5.0 m/s of the masked cell must not enter the average: its velocity count stays 0 and
    // its mask stays set. Amplitudes are averaged regardless of the mask, (10 + 30) / 2 = 20, and
    // both samples count as accepted.
    EXPECT_EQ(counters.velocity[2], 0);
    EXPECT_EQ(running.cellMask[2], 1);
    EXPECT_EQ(running.cellVelocity[0][2], 0.0);
    EXPECT_EQ(running.cellAmplitude[0][2], 20);
    EXPECT_EQ(counters.acceptedCount, 2);
}

TEST(StationProcessor, DepthsAndTheUserWaterDepth) {
    auto p = std::make_unique<Pipeline>();
    auto r = std::make_unique<StationRecord>(MakeMeasuredRecord());
    r->data.stationSetup.sensorDepthInTNTHMM = 1000;
    p->Run(*r);
    EXPECT_FLOAT_EQ(r->profile.vbDepth, 2.0f);
    // The sensor sits 0.1 m below the surface, so the water depth is 2.0 + 0.1. The side-lobe
    // depth is counted from the sensor and does not include it.
    EXPECT_FLOAT_EQ(r->profile.waterDepth, 2.1f) << "vertical beam and sensor depth";
    EXPECT_FLOAT_EQ(r->profile.sideLobeDepth, 2.0f) << "the shallowest bottom-track range";

    auto fresh = std::make_unique<Pipeline>();  // a new station: no average yet
    auto user = std::make_unique<StationRecord>(MakeMeasuredRecord());
    user->data.stationSetup.userWaterDepthInTNTHMM = 15000;
    fresh->Run(*user);
    // The entered depth of 15000 units of 0.1 mm replaces the measured 2.0 m, both as water depth
    // and as the limit for the side lobes.
    EXPECT_FLOAT_EQ(user->profile.waterDepth, 1.5f);
    EXPECT_FLOAT_EQ(user->profile.sideLobeDepth, 1.5f);
    EXPECT_TRUE(fresh->processor.userDepthUsed);
}

TEST(StationProcessor, NormalVelocityByFirmwareWithoutCompass) {
    // Instrument coordinates, E 0.3 and N 0.4 m/s: 'U' gives minus component 0, 'V' plus.
    for (char letter : {'U', 'V'}) {
        auto p = std::make_unique<Pipeline>();
        auto r = std::make_unique<StationRecord>(MakeMeasuredRecord(300, 400));
        r->data.stationSetup.enableCompass = 0;
        test::SetFirmware(r->data, letter);
        p->Run(*r);
        // Without a good cell the index could be negative, so the test has to stop here before
        // using it.
        ASSERT_GE(r->profile.firstGoodCell, 0);
        EXPECT_NEAR(r->profile.normalVelocity[r->profile.firstGoodCell], letter == 'U' ? -0.3 : 0.3,
                    1e-6)
            << letter;
        EXPECT_NEAR(r->profile.stationResult.rotatedMiddle[1], letter == 'U' ? -0.3 : 0.3, 1e-5);
    }
    // With the compass and the tagline azimuth 0 the normal component is minus east.
    auto p = std::make_unique<Pipeline>();
    auto r = std::make_unique<StationRecord>(MakeMeasuredRecord(300, 400));
    p->Run(*r);
    EXPECT_NEAR(r->profile.normalVelocity[0], -0.3, 1e-6);
    // The section-parallel component is north, 0.4, and the normal one is -0.3, which gives
    // atan(0.4 / 0.3) = 53.13 degrees.
    EXPECT_NEAR(r->profile.sectionResult.flowAngle, 53.13, 0.005);
}

TEST(StationProcessor, GgaReferenceVelocityAndTrack) {
    auto p = std::make_unique<Pipeline>();
    p->setup.trackReference = 2;  // GPS GGA
    auto r = std::make_unique<StationRecord>(MakeMeasuredRecord());
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(r->data.gps);
    gps.utcStart = 120000;
    gps.dUtcStart = 120000.0;
    gps.dUtcEnd = 120002.0;  // two seconds
    gps.latitudeStart = 50.0;
    gps.longitudeStart = 8.0;
    // The boat moves 0.00001 degrees north, a little over a metre, in the two seconds between the
    // fixes.
    gps.latitudeEnd = 50.00001;
    gps.longitudeEnd = 8.0;
    StoreBlock(gps, r->data.gps);
    p->Run(*r);
    const StationProfile& profile = r->profile;
    EXPECT_EQ(profile.ggaElapsedMicros, 2000000);
    const GroundVelocity v = VelocityFromFixes(50.0, 8.0, 50.00001, 8.0, 2000000);
    // Exact equality is expected because the pipeline should reach the same function with the same
    // fixes and the same elapsed time.
    EXPECT_EQ(profile.ggaVelocity[1], v.north);
    EXPECT_LT(v.north, 0) << "the apparent ground velocity of a boat going north";
    // The velocity from the fixes is in mm/s, the reference velocity in m/s.
    EXPECT_NEAR(profile.track.referenceVelocity[1], v.north * 0.001, 1e-12);
    EXPECT_FLOAT_EQ(profile.track.elapsedSeconds, 2.0f);
    const UtmPosition end = LatLonToUtm(kGrs80, 50.00001, 8.0);
    EXPECT_DOUBLE_EQ(profile.track.endUtmNorthing, end.northing);
    // UTM zones are 6 degrees wide from 180 west: (8 + 180) / 6 = 31.3, so the point lies in the
    // 32nd zone.
    EXPECT_EQ(profile.track.utmZoneNumber, 32);
    EXPECT_DOUBLE_EQ(r->data.movingResult.utmEndY, end.northing);
}

TEST(StationProcessor, AStationSampleScreensAsAMovingBoatSampleWithTheSameBlocks) {
    auto station = std::make_unique<StationRecord>(MakeMeasuredRecord());
    // Both changes are made before the blocks are copied, so that the moving-boat sample receives
    // them too.
    station->data.amp[2][4] = 5;  // 0.5 dB: below the minimum SNR
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(station->data.adpBtrack);
    bt.beamRange[1] = 1500;  // the bed cuts the cells below 1.5 m
    StoreBlock(bt, station->data.adpBtrack);
    auto boat = std::make_unique<SampleData>();
    boat->Init();
    const StationSampleData& s = station->data;
    std::memcpy(boat->system, s.system, sizeof s.system);
    boat->adpProfile = s.adpProfile;
    std::memcpy(boat->amp, s.amp, sizeof s.amp);
    std::memcpy(boat->velCorrelation, s.velCorrelation, sizeof s.velCorrelation);
    std::memcpy(boat->adpBtrack, s.adpBtrack, sizeof s.adpBtrack);
    std::memcpy(boat->adpSensors, s.adpSensors, sizeof s.adpSensors);
    std::memcpy(boat->depthSounder, s.depthSounder, sizeof s.depthSounder);

    // Two separate settings objects with the same defaults, so that neither screening can pick up
    // state from the other.
    ProcessingSettings a, b;
    a.Screen(BlocksOf(station->data));
    b.Screen(*boat);
    // The masks are compared over all the cells, and the screening results after them; the single
    // cells checked below show that the two do not agree merely by being empty or full.
    EXPECT_EQ(std::memcmp(station->data.velocityMask, boat->velocityMask, kSampleCells), 0);
    EXPECT_EQ(std::memcmp(&station->data.screen, &boat->screen, sizeof boat->screen), 0);
    EXPECT_EQ(station->data.velocityMask[4], 1);
    // The first cell must stay usable, or a screening that masked everything would pass as well.
    EXPECT_EQ(station->data.velocityMask[0], 0);
    EXPECT_EQ(station->data.velocityMask[6], 1) << "below the shallowest beam range";
}

}  // namespace
}  // namespace tessaro
