#include "processing/navigation_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "tests/processing/sample_fixtures.h"

namespace tessaro {
namespace {

constexpr int32_t kNoEarth[16] = {};

void SetCell(SampleData& s, uint32_t cell, int16_t b0, int16_t b1, int16_t b2, int16_t b3) {
    s.vel[0][cell] = b0;
    s.vel[1][cell] = b1;
    s.vel[2][cell] = b2;
    s.vel[3][cell] = b3;
}

template <typename F>
void EditGps(SampleData& s, F change) {
    Edit<SampleGpsBlock>(s.gps, change);
}

// A run of samples through one processor, each with the one before as its previous.
struct SampleRun {
    NavigationProcessor nav;
    std::deque<SampleRecord> records;
    SetupBlock setup{};

    // A new sample in step 2 with one profile cell-less ping, the test matrices, the
    // compass at 0 and no GPS heading.
    SampleData& Add(const int32_t earth[16] = kNoEarth) {
        records.emplace_back();
        SampleData& s = records.back().data;
        s.step = 2;
        s.adpProfile.nbeams = 4;
        SetMatrices(s, earth);
        SetHeadings(s, 0, kNoGpsHeading);
        EditGps(s, [](SampleGpsBlock& g) { g.utcStart = -1; });
        return s;
    }
    NavigationContext Context(size_t i) { return ContextOf<NavigationContext>(records, i); }
    void Process(size_t i) { nav.ProcessSample(Context(i), setup); }
    ProcessedSample& Result(size_t i) { return records[i].processed; }
};

TEST(NavigationProcessor, BottomTrackOfThreeBeamsIsSolvedOnACopy) {
    for (uint16_t system : {kCoordinatesXyz, kCoordinatesEnu}) {
        SampleRun run;
        run.setup.coordinateSystem = system;
        SetBottomTrack(run.Add(kEarthHeading90), 1000, 600, 300, kBad);
        run.Process(0);
        const auto bt = LoadBlock<SampleBottomTrackBlock>(run.records[0].data.adpBtrack);
        EXPECT_EQ(bt.vel[3], kBad) << "the sample keeps its beams";
        const int32_t* v = run.Result(0).btVelocity[system];
        const int32_t expected[2][4] = {{200, -500, 800, kBad}, {-500, -200, 800, kBad}};
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(v[j], expected[system - 1][j]) << "system " << system << " j " << j;
        EXPECT_EQ(run.Result(0).bottomTrackFlag, 1);
        EXPECT_EQ(run.nav.SamplesWithoutBottomTrack(), 0);
    }
}

TEST(NavigationProcessor, MissingBottomTrackIsHeldForNineSamples) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    SetBottomTrack(run.Add(kEarthHeading90), 1000, 600, 300, -100);
    for (int i = 1; i <= 11; ++i) {
        // No pings, or two bad beams (which cannot be solved): both count as missing.
        if (i % 2) {
            SetBottomTrack(run.Add(kEarthHeading90), 1000, 600, 300, -100, 0);
        } else {
            SetBottomTrack(run.Add(kEarthHeading90), kBad, 600, kBad, -100);
        }
    }
    for (size_t i = 0; i < run.records.size(); ++i) run.Process(i);
    for (size_t i = 0; i < run.records.size(); ++i) {
        const bool held = i <= 9;
        const int32_t* v = run.Result(i).btVelocity[kCoordinatesEnu];
        EXPECT_EQ(v[0], held ? 200 : 0) << "sample " << i;
        EXPECT_EQ(v[1], held ? -200 : 0) << "sample " << i;
        EXPECT_EQ(v[3], held ? 350 : 0) << "sample " << i;
        EXPECT_EQ(run.Result(i).bottomTrackFlag, held ? 1 : 0) << "sample " << i;
    }
    EXPECT_EQ(run.nav.SamplesWithoutBottomTrack(), 11);
}

TEST(NavigationProcessor, BeamCoordinatesCopyTheBottomTrackAsItIs) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesBeam;
    SetBottomTrack(run.Add(), 10, 20, kBad, 40);
    SetBottomTrack(run.Add(), 10, 20, 30, 40, 0);
    run.Process(0);
    const int32_t* v = run.Result(0).btVelocity[kCoordinatesBeam];
    EXPECT_EQ(v[2], kBad);
    EXPECT_EQ(v[3], 40);
    EXPECT_EQ(run.nav.SamplesWithoutBottomTrack(), 0);
    run.Process(1);
    EXPECT_EQ(run.nav.SamplesWithoutBottomTrack(), 1) << "no pings start the hold";
    EXPECT_EQ(run.Result(1).btVelocity[kCoordinatesBeam][3], 40);
}

TEST(NavigationProcessor, GpsHeadingWatchSetsTheLostFlagAndEachPassStartsAlike) {
    // XYZ with the GPS compass: the first sample without a GPS heading is lost at once,
    // five without one after a heading are bridged, the sixth is lost.
    const uint16_t none = kNoGpsHeading;
    const struct {
        uint16_t heading;
        bool lost;
    } steps[] = {{none, true},  {1500, false}, {none, false}, {none, false}, {none, false},
                 {none, false}, {none, false}, {none, true},  {1600, false}};
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesXyz;
    run.setup.headingSource = 2;
    for (const auto& s : steps) {
        SampleData& d = run.Add();
        SetBottomTrack(d, 1000, 600, 300, -100);
        d.adpProfile.npings = 1;
        SetHeadings(d, 0, s.heading);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < run.records.size(); ++i) {
            run.Process(i);
            EXPECT_EQ(run.nav.GpsHeadingLost(), steps[i].lost)
                << "pass " << pass << ", sample " << i;
        }
    }
    // With the compass as heading source the watch does not run.
    run.setup.headingSource = 1;
    for (size_t i = 0; i < run.records.size(); ++i) {
        run.Process(i);
        EXPECT_FALSE(run.nav.GpsHeadingLost()) << "sample " << i;
    }
}

TEST(NavigationProcessor, LostGpsHeadingZeroesTheGpsReference) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesXyz;
    run.setup.headingSource = 2;
    SampleData& d = run.Add();
    SetBottomTrack(d, 1000, 600, 300, -100);
    run.Process(0);
    ASSERT_TRUE(run.nav.GpsHeadingLost());

    ProcessedSample p;
    p.ggaVelocity[0] = 1000;
    p.ggaVelocity[1] = -2000;
    p.vtgVelocity[0] = 300;
    NavigationContext c = run.Context(0);
    c.processed = &p;
    run.nav.LoadReferenceVelocity(c, run.setup, kReferenceGga);
    EXPECT_EQ(run.nav.ReferenceVelocity()[0], 0);
    EXPECT_EQ(run.nav.ReferenceVelocity()[1], 0);

    NavigationProcessor fresh;
    fresh.LoadReferenceVelocity(c, run.setup, kReferenceGga);
    EXPECT_DOUBLE_EQ(fresh.ReferenceVelocity()[0], 1.0);
    EXPECT_DOUBLE_EQ(fresh.ReferenceVelocity()[1], -2.0);
    fresh.LoadReferenceVelocity(c, run.setup, kReferenceVtg);
    EXPECT_NEAR(fresh.ReferenceVelocity()[0], 0.3, 1e-6);  // single or double precision by build
}

// Two fixes one second apart, 0.00001 degree apart in latitude at 45 N.
TEST(NavigationProcessor, GgaVelocityFromTwoFixesIsTheNegatedBoatVelocity) {
    const struct {
        const char* legend;
        double dLat, dLon;
        int32_t east, north;
    } cases[] = {{"north", 0.00001, 0, 0, -1111},
                 {"east", 0, 0.00001, -786, 0},
                 {"south-west", -0.00001, -0.00001, 786, 1111}};
    for (const auto& c : cases) {
        SampleRun run;
        run.setup.coordinateSystem = kCoordinatesEnu;
        SampleData& first = run.Add();
        AddFix(first, 45.0, 10.0, 120000.0);
        EditGps(first, [](SampleGpsBlock& g) { g.dUtcStart = g.dUtcEnd = 120000.0; });
        SampleData& second = run.Add();
        AddFix(second, 45.0 + c.dLat, 10.0 + c.dLon, 120001.0);
        EditGps(second, [](SampleGpsBlock& g) {
            g.dUtcStart = 120000.0;
            g.dUtcEnd = 120001.0;
        });
        run.Process(0);
        run.Process(1);
        const SampleGpsBlock g = Gps(run.records[1].data);
        EXPECT_EQ(+g.utcStart, 120000) << c.legend;
        EXPECT_EQ(+g.utcEnd, 120001) << c.legend;
        EXPECT_DOUBLE_EQ(+g.latitudeStart, 45.0) << c.legend;
        EXPECT_DOUBLE_EQ(+g.latitudeEnd, 45.0 + c.dLat) << c.legend;
        EXPECT_EQ(run.Result(1).ggaInterval, 1000000) << c.legend;
        EXPECT_EQ(run.Result(1).ggaVelocity[0], c.east) << c.legend;
        EXPECT_EQ(run.Result(1).ggaVelocity[1], c.north) << c.legend;
    }
}

TEST(NavigationProcessor, GgaSpeedRunsOverTheTimeBetweenTheFixesItUses) {
    // A boat going north at 1.5 m/s with a fix every 0.5 s; samples of 0.9 s take the
    // fixes that fall in them, so a sample's own first and last fixes span 0.5 s while
    // its speed runs from the previous sample's last fix (0.5 s or 1.0 s before). The
    // speed is distance / time between those two fixes: north = -1500 mm/s for every
    // alignment, by hand: d = 1.5 x t metres, lat step = d / (metres per degree at the
    // mean latitude), velocity = -1000 x lat step x metres per degree / t.
    const double metres = MetresPerDegree(45.0).latitude;
    const auto latitudeAt = [&](double t) { return 45.0 + 1.5 * t / metres; };
    // Fix times (seconds after 12:00:00) of each sample: 0.9 s windows over 0.5 s fixes.
    const std::vector<std::vector<double>> samples = {{0.0, 0.5}, {1.0, 1.5}, {2.0, 2.5},
                                                      {3.0},      {3.5, 4.0}, {4.5, 5.0}};
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    for (const std::vector<double>& fixes : samples) {
        SampleData& s = run.Add();
        for (double t : fixes) AddFix(s, latitudeAt(t), 10.0, 120000.0 + t);
        EditGps(s, [&](SampleGpsBlock& g) {
            g.dUtcStart = 120000.0 + fixes.front();
            g.dUtcEnd = 120000.0 + fixes.back();
        });
    }
    for (size_t i = 0; i < samples.size(); ++i) run.Process(i);
    for (size_t i = 1; i < samples.size(); ++i) {
        const double t = samples[i].back() - samples[i - 1].back();
        EXPECT_EQ(run.Result(i).ggaInterval, int64_t(std::llround(t * 1e6))) << "sample " << i;
        EXPECT_NEAR(run.Result(i).ggaVelocity[1], -1500, 1) << "sample " << i;
        EXPECT_EQ(run.Result(i).ggaVelocity[0], 0) << "sample " << i;
    }
    // The first sample has no previous one: its own first and last fix.
    EXPECT_EQ(run.Result(0).ggaInterval, 500000);
    EXPECT_NEAR(run.Result(0).ggaVelocity[1], -1500, 1);
}

TEST(NavigationProcessor, GgaSummaryUsesFixQualitiesOneTwoAndFour) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    SampleData& s = run.Add();
    AddFix(s, 40.0, 8.0, 100000.4, 5);  // float RTK: not used
    run.Process(0);
    EXPECT_EQ(+Gps(s).utcStart, -1);
    EXPECT_EQ(run.Result(0).ggaInterval, 0);
    EXPECT_EQ(run.Result(0).ggaVelocity[1], 0);

    SampleRun rtk;
    rtk.setup.coordinateSystem = kCoordinatesEnu;
    SampleData& r = rtk.Add();
    AddFix(r, 40.0, 8.0, 100000.4, 4);
    AddFix(r, 40.00001, 8.0, 100001.9, 5);
    AddFix(r, 40.00002, 8.0, 100002.2, 2);
    EditGps(r, [](SampleGpsBlock& g) {
        g.dUtcStart = 100000.25;
        g.dUtcEnd = 100002.25;
    });
    rtk.Process(0);
    const SampleGpsBlock g = Gps(r);
    EXPECT_EQ(+g.utcStart, 100000);
    EXPECT_EQ(+g.utcEnd, 100002);
    EXPECT_EQ(+g.ggaUtcTimeOfDay, 100002);
    EXPECT_DOUBLE_EQ(+g.latitudeStart, 40.0);
    EXPECT_DOUBLE_EQ(+g.ggaLatitude, 40.00002);
    // The interval is that of the two fixes used (100000.4 to 100002.2), not of the
    // sample's own times.
    EXPECT_EQ(rtk.Result(0).ggaInterval, 1800000);
    EXPECT_EQ(rtk.Result(0).ggaVelocity[1], -1235);  // 0.00002 degree x 111153.6 m in 1.8 s
}

TEST(NavigationProcessor, GgaVelocityIsZeroNearTheZeroMeridianOrEquator) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    SampleData& s = run.Add();
    AddFix(s, 45.0, 0.0005, 100000.0);
    AddFix(s, 45.001, 0.0005, 100010.0);
    EditGps(s, [](SampleGpsBlock& g) {
        g.dUtcStart = 100000.0;
        g.dUtcEnd = 100010.0;
    });
    run.Process(0);
    EXPECT_EQ(run.Result(0).ggaInterval, 10000000);
    EXPECT_EQ(run.Result(0).ggaVelocity[1], 0);
}

TEST(NavigationProcessor, UtcDifferenceCountsSecondsOfTheDay) {
    const struct {
        double start, end;
        int64_t micros;
    } cases[] = {{120000.0, 120001.0, 1000000},
                 {115959.5, 120000.25, 750000},
                 {235959.0, 1.0, 2000000},
                 {10000.0, 5959.0, 86399000000},
                 // Hundredths of a second, which a double holds a hair off either way.
                 {123456.78, 123456.79, 10000},
                 {100000.00, 100000.01, 10000},
                 {95959.99, 100000.00, 10000},
                 {235959.99, 0.0, 10000},
                 {NAN, 1.0, 0},
                 {-1.0, 1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UtcDifference(c.start, c.end), c.micros) << c.start << " to " << c.end;
    EXPECT_EQ(VelocityFromFixes(45, 10, 46, 10, 9999).north, 0) << "under 0.01 s";
    EXPECT_NE(VelocityFromFixes(45, 10, 46, 10, 10000).north, 0) << "0.01 s";
}

// The antenna 1 m ahead (x) of the instrument, its fixes standing still while the boat
// turns from heading 0 to 90 degrees: the instrument, 1 m south of the antenna first and
// 1 m west of it then, moved by (-1, +1) m east and north. On the central meridian of
// the zone (9 E), where grid north is true north.
struct AntennaRun : SampleRun {
    explicit AntennaRun(uint16_t gpsHeading) {
        setup.coordinateSystem = kCoordinatesEnu;
        setup.trackReference = kReferenceGga;
        setup.offsetX = 1;
        SampleData& a = Add();
        AddFix(a, 45.0, 9.0, 120000.0);
        SetHeadings(a, 0, 0);
        SampleData& b = Add();
        AddFix(b, 45.0, 9.0, 120001.0);
        SetHeadings(b, 9000, gpsHeading);
        EditGps(b, [](SampleGpsBlock& g) {
            g.dUtcStart = 120000.0;
            g.dUtcEnd = 120001.0;
        });
    }
};

TEST(NavigationProcessor, AntennaOffsetCorrectsTheGgaVelocityOnly) {
    AntennaRun run(9000);
    run.Process(0);
    run.Process(1);
    // The offset is taken off the antenna's positions: the instrument's move reads as the
    // apparent velocity (+1000, -1000) mm/s, within the metres per degree and the UTM
    // scale.
    EXPECT_NEAR(run.Result(1).ggaVelocity[0], 1000, 5);
    EXPECT_NEAR(run.Result(1).ggaVelocity[1], -1000, 5);
    // Afterwards both samples hold their fixes as received.
    const SampleGpsBlock a = Gps(run.records[0].data), b = Gps(run.records[1].data);
    EXPECT_EQ(+a.latitudeEnd, 45.0);
    EXPECT_EQ(+a.longitudeEnd, 9.0);
    EXPECT_EQ(+b.latitudeStart, 45.0);
    EXPECT_EQ(+b.longitudeStart, 9.0);
    EXPECT_EQ(+b.latitudeEnd, 45.0);
    EXPECT_EQ(+b.longitudeEnd, 9.0);

    // From the GPS compass: the same, and an invalid GPS heading leaves the positions alone.
    AntennaRun gps(9000);
    gps.setup.headingSource = 2;
    gps.Process(0);
    gps.Process(1);
    EXPECT_NEAR(gps.Result(1).ggaVelocity[0], 1000, 5);
    AntennaRun lost(kNoGpsHeading);
    lost.setup.headingSource = 2;
    lost.Process(0);
    lost.Process(1);
    EXPECT_EQ(lost.Result(1).ggaVelocity[0], 0);
    EXPECT_EQ(lost.Result(1).ggaVelocity[1], 0);

    // Another track reference: positions not corrected.
    AntennaRun bottom(9000);
    bottom.setup.trackReference = kReferenceBottomTrack;
    bottom.Process(0);
    bottom.Process(1);
    EXPECT_EQ(bottom.Result(1).ggaVelocity[0], 0);
}

TEST(NavigationProcessor, VtgSummaryAveragesTheUsedFixes) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    SampleData& s = run.Add();
    AddFix(s, 0, 0, 0, 0, 0, 1.0f, 'A');    // north at 1 m/s
    AddFix(s, 0, 0, 0, 0, 90, 1.0f, 'D');   // east at 1 m/s
    AddFix(s, 0, 0, 0, 0, 180, 9.0f, 'N');  // not used
    s.gpsNav[1][0] = 7;                     // the last used fix's time stamp
    EditGps(s, [](SampleGpsBlock& g) {
        g.systemTimeStampStart = 5000000;
        g.systemTimeStampEnd = 6000000;
        g.vtgTmgRefA = 84;  // kept: the summary does not write it
    });
    run.Process(0);
    const SampleGpsBlock g = Gps(s);
    EXPECT_EQ(+g.vtgValid, 1);
    EXPECT_EQ(+g.vtgSystemTimeStamp, 7);
    EXPECT_NEAR(+g.vtgTrackMadeGoodA, 45.0f, 1e-4);
    EXPECT_EQ(+g.vtgTrackMadeGoodB, g.vtgTrackMadeGoodA);
    EXPECT_NEAR(+g.vtgSpeedOverGroundA, 1.3745098f, 1e-5);  // sqrt 2 / (2 x 0.514444) knots
    EXPECT_NEAR(+g.vtgSpeedOverGroundB, 2.5455844f, 1e-5);  // km/h
    EXPECT_EQ(+g.vtgActiveModeInd, 'D');
    EXPECT_EQ(+g.vtgTmgRefA, 84);
    EXPECT_EQ(run.Result(0).vtgInterval, 1000000);
    EXPECT_EQ(run.Result(0).vtgVelocity[0], -500);
    EXPECT_EQ(run.Result(0).vtgVelocity[1], -500);

    // Only fixes of mode 'N': as without fixes, cleared and not valid.
    SampleRun none;
    none.setup.coordinateSystem = kCoordinatesEnu;
    SampleData& n = none.Add();
    AddFix(n, 0, 0, 0, 0, 33, 2.0f, 'N');
    EditGps(n, [](SampleGpsBlock& x) { x.vtgTmgRefA = 84; });
    none.Process(0);
    EXPECT_EQ(+Gps(n).vtgValid, 0);
    EXPECT_EQ(+Gps(n).vtgSpeedOverGroundA, 0);
    EXPECT_EQ(+Gps(n).vtgTmgRefA, 0);
    EXPECT_EQ(none.Result(0).vtgInterval, 0);
    EXPECT_EQ(none.Result(0).vtgVelocity[0], 0);
    EXPECT_EQ(none.Result(0).vtgVelocity[1], 0);

    // No fixes: the VTG part is cleared and not valid.
    SampleRun empty;
    empty.setup.coordinateSystem = kCoordinatesEnu;
    SampleData& e = empty.Add();
    EditGps(e, [](SampleGpsBlock& x) { x.vtgValid = 1; });
    empty.Process(0);
    EXPECT_EQ(+Gps(e).vtgValid, 0);
}

TEST(NavigationProcessor, VtgVelocityTakesOffTheTurnOfTheAntennaOffset) {
    const struct {
        const char* legend;
        uint16_t trackReference;
        int64_t interval;
        int32_t east, north;
    } cases[] = {
        {"offset turned by 90 degrees in 1 s", kReferenceGga, 1000000, -1500, 500},
        {"also with another track reference", kReferenceBottomTrack, 1000000, -1500, 500},
        {"in 2 s", kReferenceGga, 2000000, -1000, 0},
        {"no interval: no rate to take off", kReferenceGga, 0, -500, -500},
    };
    for (const auto& c : cases) {
        SampleRun run;
        run.setup.coordinateSystem = kCoordinatesEnu;
        run.setup.trackReference = c.trackReference;
        run.setup.offsetX = 1;
        SampleData& a = run.Add();
        AddFix(a, 0, 0, 0, 0, 0, 1.0f, 'A');
        SampleData& b = run.Add();
        AddFix(b, 0, 0, 0, 0, 0, 1.0f, 'A');
        AddFix(b, 0, 0, 0, 0, 90, 1.0f, 'A');
        SetHeadings(b, 9000, kNoGpsHeading);
        EditGps(b, [&](SampleGpsBlock& g) {
            g.systemTimeStampStart = 1000000;
            g.systemTimeStampEnd = 1000000 + c.interval;
        });
        run.Process(0);
        run.Process(1);
        EXPECT_EQ(run.Result(1).vtgInterval, c.interval) << c.legend;
        EXPECT_EQ(run.Result(1).vtgVelocity[0], c.east) << c.legend;
        EXPECT_EQ(run.Result(1).vtgVelocity[1], c.north) << c.legend;
    }
}

TEST(NavigationProcessor, VtgTimeStampsFarApartInOppositeSignsGiveAHeldInterval) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        int64_t start, end, interval;
    } cases[] = {
        {-kMax, kMax, kMax},
        {kMax, -kMax, kMin},
        {kMin, 1, kMax},
        {-5, 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        SampleRun run;
        run.setup.coordinateSystem = kCoordinatesEnu;
        run.setup.offsetX = 1;  // the turn of the offset divides by the interval
        SampleData& a = run.Add();
        AddFix(a, 0, 0, 0, 0, 0, 1.0f, 'A');
        SampleData& b = run.Add();
        AddFix(b, 0, 0, 0, 0, 90, 1.0f, 'A');
        EditGps(b, [&](SampleGpsBlock& g) {
            g.systemTimeStampStart = c.start;
            g.systemTimeStampEnd = c.end;
        });
        run.Process(0);
        run.Process(1);
        EXPECT_EQ(run.Result(1).vtgInterval, c.interval);
    }
}

TEST(NavigationProcessor, CoordinateSystemsOtherThanEnuLeaveTheGpsVelocities) {
    for (uint16_t system : {kCoordinatesBeam, kCoordinatesXyz}) {
        SampleRun run;
        run.setup.coordinateSystem = system;
        SampleData& s = run.Add();
        AddFix(s, 45.0, 10.0, 120000.0, 1, 0, 1.0f, 'A');
        AddFix(s, 45.1, 10.0, 120001.0, 1, 0, 1.0f, 'A');
        EditGps(s, [](SampleGpsBlock& g) {
            g.dUtcStart = 120000.0;
            g.dUtcEnd = 120001.0;
            g.systemTimeStampEnd = 1000000;
        });
        run.Process(0);
        EXPECT_EQ(+Gps(s).utcStart, -1) << "no summary";
        EXPECT_EQ(run.Result(0).ggaInterval, 0);
        EXPECT_EQ(run.Result(0).ggaVelocity[1], 0);
        EXPECT_EQ(run.Result(0).vtgVelocity[1], 0);
    }
}

TEST(NavigationProcessor, CompositeSelection) {
    const int none = -1;  // no previous sample
    const struct {
        uint16_t requested, system;
        uint32_t fixes;
        int previousFixes;
        int32_t quality, mode;
        uint8_t btStatus;
        uint16_t selected;
    } cases[] = {
        {0, 2, 1, 1, 4, 'A', 2, 0},     // none stays none
        {1, 2, 0, none, 0, 0, 2, 1},    // good bottom track
        {1, 1, 0, none, 0, 0, 0, 1},    // XYZ keeps bottom track
        {1, 2, 1, 1, 4, 0, 0, 2},       // fallback: RTK fix
        {1, 2, 1, 1, 1, 0, 0, 3},       // fallback: any fix makes VTG usable
        {1, 2, 0, none, 0, 'N', 0, 1},  // nothing better: as requested
        {2, 2, 1, 1, 1, 'N', 0, 3},     // GGA with quality 1 falls back to VTG
        {2, 2, 1, 1, 0, 'N', 2, 1},     // ... or to bottom track
        {2, 2, 1, 1, 2, 'N', 0, 2},     // differential fix
        {2, 2, 1, 1, 4, 'N', 0, 2},     // RTK fix
        {2, 2, 0, none, 4, 'A', 2, 0},  // no GPS in the sample
        {2, 2, 1, 0, 4, 'A', 2, 0},     // no GPS in the previous sample
        {3, 2, 1, none, 0, 'A', 0, 3},  // VTG usable
        {3, 2, 1, 1, 0, 'N', 2, 1},     // falls back to bottom track
        {3, 2, 1, 1, 0, 'E', 0, 3},     // nothing better: as requested
        {3, 2, 0, 1, 0, 'A', 0, 0},     // no GPS
        {7, 2, 0, none, 4, 0, 0, 2},    // unknown reference: the fallback
    };
    int row = 0;
    for (const auto& c : cases) {
        SampleRun run;
        run.setup.velocityReference = c.requested;
        run.setup.coordinateSystem = c.system;
        run.setup.useCompositeTracks = 1;
        if (c.previousFixes != none) {
            SampleData& p = run.Add();
            p.gpsNavCount = uint32_t(c.previousFixes);
        }
        SampleData& s = run.Add();
        s.gpsNavCount = c.fixes;
        s.systemStatus[kSystemStatusBtStatus] = c.btStatus;
        EditGps(s, [&](SampleGpsBlock& g) {
            g.ggaFixQuality = c.quality;
            g.vtgActiveModeInd = c.mode;
        });
        EXPECT_EQ(run.nav.SelectCompositeReference(run.Context(run.records.size() - 1), run.setup),
                  c.selected)
            << "row " << row;
        ++row;
    }
}

TEST(NavigationProcessor, WaterVelocityIsTheProfileLessTheReference) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    run.setup.velocityReference = kReferenceBottomTrack;
    SampleData& s = run.Add();                // zero earth matrix: ENU = instrument velocities
    SetBottomTrack(s, 1000, 600, 300, -100);  // (200, 200, 450, 350) mm/s
    s.adpProfile.npings = 1;
    s.adpProfile.ncells = 4;
    SetCell(s, 0, 1400, 600, 700, -100);  // (400, 400, 650, 350)
    SetCell(s, 1, 1400, 600, 700, -100);  // masked
    SetCell(s, 2, kBad, 600, kBad, -100);
    SetCell(s, 3, 1400, 600, 700, kBad);  // beam 3 solved as 1300: (400, -300, 1000, -)
    s.velocityMask[1] = 1;
    SetCell(s, 4, 77, 77, 77, 77);  // beyond the cell count: untouched
    SampleData copy = s;
    run.Process(0);

    const int32_t expected[4][4] = {{200, 200, 200, 0},
                                    {kBad, kBad, kBad, kBad},
                                    {kBad, kBad, kBad, kBad},
                                    {200, -500, 550, kBad}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(s.processedVelocity[j][i], expected[i][j])
                << "cell " << i << " component " << j;
            EXPECT_EQ(s.vel[j][i], int16_t(expected[i][j])) << "cell " << i << " component " << j;
        }
    }
    EXPECT_EQ(s.vel[0][4], 77);
    EXPECT_NEAR(run.nav.WaterVelocity(1, 1), 0.2, 1e-6)
        << "the mask acts only on the stored sample";
    ASSERT_EQ(run.nav.ProfileCount(), 1);
    EXPECT_EQ(run.nav.ProfileAt(0)->At(0, 0), 1400) << "the raw beams are kept";
    EXPECT_EQ(run.nav.ProfileAt(0)->cells, 4u) << "only the sample's cells";
    EXPECT_EQ(run.nav.ProfileAt(0)->At(0, 4), 0) << "cells beyond the sample's read 0";

    // In 0.1 mm/s the profile is scaled by 0.0001 before the reference is taken off.
    SampleRun fine;
    fine.setup = run.setup;
    copy.adpProfile.velUnits = 1;
    fine.records.emplace_back();
    fine.records.back().data = copy;
    fine.Process(0);
    EXPECT_EQ(fine.records[0].data.processedVelocity[0][0], -160);  // 0.04 - 0.2 m/s
}

TEST(NavigationProcessor, GpsReferencesTakeNoVerticalOrErrorComponent) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesEnu;
    run.setup.velocityReference = kReferenceBottomTrack;
    for (int i = 0; i < 2; ++i) {
        SampleData& s = run.Add();
        SetBottomTrack(s, 1000, 600, 300, -100);
        s.adpProfile.npings = 1;
        s.adpProfile.ncells = 1;
        SetCell(s, 0, 1400, 600, 700, -100);
    }
    run.Process(0);
    EXPECT_NEAR(run.nav.ReferenceVelocity()[2], 0.45, 1e-6);
    run.setup.velocityReference = kReferenceGga;
    run.Process(1);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(run.nav.ReferenceVelocity()[j], 0) << j;
    EXPECT_EQ(run.records[1].data.processedVelocity[2][0], 650);
    EXPECT_EQ(run.records[1].data.processedVelocity[3][0], 350);
}

TEST(NavigationProcessor, AMissingProfileRepeatsThePreviousOne) {
    SampleRun run;
    run.setup.coordinateSystem = kCoordinatesXyz;
    SampleData& a = run.Add();
    a.adpProfile.npings = 1;
    a.adpProfile.ncells = 3;
    a.adpProfile.nbeams = 3;
    for (uint32_t i = 0; i < 3; ++i) SetCell(a, i, int16_t(100 * (i + 1)), 0, 0, 0);
    SampleData& b = run.Add();
    b.adpProfile.ncells = 2;  // no pings
    run.Process(0);
    run.Process(1);
    const ProcessedSample& p = run.Result(1);
    EXPECT_EQ(p.profileFlag, 1);
    EXPECT_EQ(p.cellCount, 3);
    EXPECT_EQ(p.beamCount, 3);
    EXPECT_EQ(p.velocity[kCoordinatesXyz][0][0], 50);
    EXPECT_EQ(p.velocity[kCoordinatesXyz][0][1], 100);
    EXPECT_EQ(p.velocity[kCoordinatesXyz][0][2], 0) << "only this sample's cell count is copied";
    // Three beams: the fourth component is never computed and is stored invalid.
    EXPECT_EQ(run.records[0].data.processedVelocity[3][0], kBad);

    // Without a previous sample the slot is cleared and the flag stays off.
    SampleRun first;
    first.setup.coordinateSystem = kCoordinatesXyz;
    SampleData& f = first.Add();
    f.adpProfile.ncells = 2;
    first.Result(0).velocity[kCoordinatesXyz][1][1] = 9;
    first.Process(0);
    EXPECT_EQ(first.Result(0).profileFlag, 0);
    EXPECT_EQ(first.Result(0).velocity[kCoordinatesXyz][1][1], 0);
    EXPECT_EQ(f.processedVelocity[0][0], kBad) << "nothing to give: invalid";
}

TEST(NavigationProcessor, ProfileRecordsFromStepTwoOn) {
    SampleRun run;
    SampleData& one = run.Add();
    one.step = 1;
    run.Add().adpProfile.ncells = 2;
    run.Process(0);
    run.Process(1);
    EXPECT_EQ(run.nav.ProfileCount(), 1);
    EXPECT_EQ(run.nav.ProfileAt(1), nullptr);
    EXPECT_EQ(run.nav.ProfileAt(-1), nullptr);
    run.nav.ClearProfiles();
    EXPECT_EQ(run.nav.ProfileCount(), 0);
}

}  // namespace
}  // namespace tessaro
