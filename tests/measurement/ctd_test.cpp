// CTD casts: the published check values of the salinity and depth formulas, the cast
// processing, the plausibility test, drift removal, sample rate, ray tables, and the
// import of a cast file written here through the session.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/file.h"
#include "base/localizer.h"
#include "base/numeric.h"
#include "measurement/ctd_import.h"
#include "processing/ctd_processing.h"
#include "measurement/session.h"
#include "records/sample_record_info.h"
#include "records/zdff_bytes.h"
#include "records/zdff_file.h"
#include "records/zts_binary.h"
#include "records/zts_text.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

const double kNaN = std::nan("");

TEST(CtdFormulas, PracticalSalinityMatchesThePublishedCheckValues) {
    // UNESCO 1983: R = 1 at 15 C and surface pressure is S = 35 by definition; R =
    // 1.888091 at 40 C and 10000 dbar is S = 40.
    EXPECT_NEAR(PracticalSalinity(1.0, 15, 0), 35.0, 1e-4);
    EXPECT_NEAR(PracticalSalinity(1.888091, 40, 10000), 40.0, 1e-4);
    // Conductivity 42914 uS/cm is the ratio 1.
    EXPECT_NEAR(PracticalSalinity(42914.0 / kCtdStandardConductivity, 15, 0), 35.0, 1e-4);
    // Fresh water is nearly 0, no conductivity or no number is 0.
    EXPECT_LT(PracticalSalinity(500.0 / kCtdStandardConductivity, 10, 1), 0.5);
    EXPECT_EQ(PracticalSalinity(0, 15, 0), 0);
    EXPECT_EQ(PracticalSalinity(kNaN, 15, 0), 0);
}

TEST(CtdFormulas, DepthMatchesThePublishedCheckValue) {
    // UNESCO 1983: 10000 dbar at 30 degrees latitude is 9712.653 m.
    EXPECT_NEAR(DepthFromPressure(10000, 30), 9712.653, 1e-3);
    EXPECT_EQ(DepthFromPressure(0, 45), 0);
    // Gravity grows towards the poles, so the same pressure is shallower there.
    EXPECT_GT(DepthFromPressure(10, 0), DepthFromPressure(10, 90));
}

TEST(CtdFormulas, ProcessingKeepsTheDescentOneForOne) {
    // Standard seawater at 15 C (IPTS-68) all the way down, then up again.
    const std::vector<int32_t> numbers = {1, 2, 3, 4, 5, 6};
    const std::vector<double> c(6, 42914.0), t(6, 15 / 1.00024), p = {0, 1, 2, 3, 2, 1},
                                                                 housing(6, 20);
    std::vector<double> depth(6), speed(6), oc(6), ot(6), s(6);
    int32_t count = -1;
    ASSERT_EQ(
        ProcessCtdData(6, 6, 30, 0, 5, numbers.data(), c.data(), t.data(), p.data(), housing.data(),
                       &count, depth.data(), speed.data(), oc.data(), ot.data(), s.data()),
        1);
    ASSERT_EQ(count, 4);  // up to the deepest sample
    for (int i = 0; i < 4; ++i) {
        // Ratio 1 is salinity 35 at the surface only; under pressure it is a little less.
        EXPECT_NEAR(s[size_t(i)], 35.0, i == 0 ? 1e-4 : 1e-2) << i;
        EXPECT_NEAR(depth[size_t(i)], DepthFromPressure(p[size_t(i)], 30), 1e-12) << i;
        EXPECT_NEAR(speed[size_t(i)], SoundSpeedUnesco(s[size_t(i)], 15, p[size_t(i)]), 1e-6) << i;
        EXPECT_EQ(oc[size_t(i)], 42914.0);
        EXPECT_EQ(ot[size_t(i)], t[size_t(i)]);
    }
    EXPECT_GT(speed[3], speed[0]);  // pressure raises the speed of sound
    // No position: the default latitude.
    ASSERT_EQ(ProcessCtdData(6, 6, kNaN, 0, 5, numbers.data(), c.data(), t.data(), p.data(),
                             housing.data(), &count, depth.data(), speed.data(), oc.data(),
                             ot.data(), s.data()),
              1);
    EXPECT_NEAR(depth[3], DepthFromPressure(3, kCtdDefaultLatitude), 1e-12);
    // Output arrays shorter than the input are refused.
    EXPECT_EQ(
        ProcessCtdData(6, 5, 30, 0, 5, numbers.data(), c.data(), t.data(), p.data(), housing.data(),
                       &count, depth.data(), speed.data(), oc.data(), ot.data(), s.data()),
        0);
    EXPECT_EQ(count, 0);
}

TEST(CtdImportSteps, PlausibilityBoundsAreInclusive) {
    struct Case {
        const char* legend;
        int32_t number;
        double c, t, p;
        bool kept;
    };
    const Case cases[] = {
        {"ordinary river water", 5, 500, 12, 3, true},
        {"the upper conductivity and the lower pressure bound", 1, 150000, 10, -50, true},
        {"the lower conductivity and temperature and the upper pressure bound", 0, 0, -10, 200,
         true},
        {"temperature 100.5", 1, 500, 100.5, 3, false},
        {"negative sample number", -1, 500, 12, 3, false},
        {"conductivity above the bound", 1, 150000.5, 12, 3, false},
        {"pressure below the bound", 1, 500, 12, -50.01, false},
        {"conductivity no number", 1, kNaN, 12, 3, false},
        {"temperature no number", 1, 500, kNaN, 3, false},
        {"pressure no number", 1, 500, 12, kNaN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlausibleCtdSample(c.number, c.c, c.t, c.p), c.kept) << c.legend;
}

TEST(CtdImportSteps, DriftIsTheLineThroughTheFirstAndTheLastSample) {
    const std::vector<double> out = RemovePressureDrift({1, 2, 3}, {0.2, 1.2, 0.4});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(out[2], 0);
    // Uneven numbering weighs by sample number: line at 2 of 1..5 is 0.25 of the way.
    const std::vector<double> uneven = RemovePressureDrift({1, 2, 5}, {1.0, 4.0, 3.0});
    EXPECT_NEAR(uneven[1], 4.0 - 1.5, 1e-12);
    EXPECT_EQ(RemovePressureDrift({7}, {3.0}), std::vector<double>{0.0});
    EXPECT_TRUE(RemovePressureDrift({}, {}).empty());
    // Equal end numbers have no line: the mean of the ends is taken off (no division by 0).
    const std::vector<double> flat = RemovePressureDrift({4, 2, 4}, {1.0, 5.0, 3.0});
    EXPECT_NEAR(flat[1], 3.0, 1e-12);
}

TEST(CtdImportSteps, SampleRate) {
    EXPECT_DOUBLE_EQ(CtdSampleRate(100, 100), 5);
    EXPECT_DOUBLE_EQ(CtdSampleRate(50, 50), 10);
    EXPECT_DOUBLE_EQ(CtdSampleRate(0, 0), 5);
    EXPECT_DOUBLE_EQ(CtdSampleRate(kNaN, 100), 5);
    EXPECT_DOUBLE_EQ(CtdSampleRate(-100, 50), 5);
}

DynArray<CtdProfilePoint> Profile(const std::vector<std::pair<double, double>>& depthAndSpeed) {
    DynArray<CtdProfilePoint> profile;
    int32_t n = 0;
    for (auto [depth, speed] : depthAndSpeed) {
        CtdProfilePoint p;
        p.number = ++n;
        p.depth = depth;
        p.soundSpeed = speed;
        profile.Add(p);
    }
    return profile;
}

TEST(CtdRayTables, OnePointGivesTwoEntriesTheSecondAtTheBottom) {
    DynArray<RayTableEntry> table;
    ASSERT_EQ(BuildRayTable(Profile({{0.5, 1500}}), 25, table), 2);
    EXPECT_EQ(table[0].number, 1);
    EXPECT_EQ(table[0].depth, 0);
    EXPECT_EQ(table[0].twoWayTime, 0);
    EXPECT_EQ(table[0].rayAngle, 25);
    EXPECT_EQ(table[0].soundSpeedRatio, 1);
    EXPECT_EQ(table[1].number, 2);
    EXPECT_EQ(table[1].depth, 1000);
    EXPECT_EQ(table[1].soundSpeedRatio, 1);
    EXPECT_NEAR(table[1].rayAngle, 25, 1e-12);
    EXPECT_NEAR(table[1].twoWayTime, 2 * 1000 / (std::cos(25 * M_PI / 180) * 1500), 1e-12);
    EXPECT_EQ(BuildRayTable(DynArray<CtdProfilePoint>(), 25, table), 0);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(CtdRayTables, SnellsLawBendsTheRayAtEachLayer) {
    DynArray<RayTableEntry> slant, vertical;
    const auto profile = Profile({{1, 1500}, {3, 1480}, {5, 1520}});
    ASSERT_EQ(BuildRayTable(profile, 25, slant), 4);
    ASSERT_EQ(BuildRayTable(profile, 0, vertical), 4);
    const double rad = M_PI / 180;
    // Entry 2: ratio 1, depth between points 1 and 2.
    EXPECT_NEAR(slant[1].depth, 2, 1e-12);
    EXPECT_NEAR(slant[1].rayAngle, 25, 1e-12);
    const double t1 = 2 * 2 / (std::cos(25 * rad) * 1500);
    EXPECT_NEAR(slant[1].twoWayTime, t1, 1e-12);
    // Entry 3: ratio 1480 / 1500, depth between points 2 and 3, speed of point 2.
    const double r2 = 1480.0 / 1500.0;
    const double a2 = std::asin(r2 * std::sin(25 * rad));
    EXPECT_NEAR(slant[2].soundSpeedRatio, r2, 1e-12);
    EXPECT_NEAR(slant[2].rayAngle, a2 / rad, 1e-10);
    EXPECT_NEAR(slant[2].depth, 4, 1e-12);
    const double t2 = t1 + 2 * (4 - 2) / (std::cos(a2) * 1480);
    EXPECT_NEAR(slant[2].twoWayTime, t2, 1e-12);
    // Entry 4: the bottom, ratio 1520 / 1480.
    const double r3 = 1520.0 / 1480.0;
    const double a3 = std::asin(r3 * std::sin(a2));
    EXPECT_NEAR(slant[3].depth, 1000, 0);
    EXPECT_NEAR(slant[3].rayAngle, a3 / rad, 1e-10);
    EXPECT_NEAR(slant[3].twoWayTime, t2 + 2 * (1000 - 4) / (std::cos(a3) * 1520), 1e-9);
    // A vertical ray stays vertical.
    for (const RayTableEntry& e : vertical) EXPECT_EQ(e.rayAngle, 0) << e.number;
    EXPECT_NEAR(vertical[1].twoWayTime, 2 * 2 / 1500.0, 1e-12);
}

// A processing that answers an output count of its own choice.
int32_t g_fakeCount = 0;
int32_t FakeProcess(int32_t count, int32_t, double, double, double, const int32_t*, const double*,
                    const double*, const double*, const double*, int32_t* outputCount,
                    double* depth, double* speed, double* c, double* t, double* s) {
    for (int32_t i = 0; i < count; ++i) depth[i] = speed[i] = c[i] = t[i] = s[i] = i;
    *outputCount = g_fakeCount;
    return 1;
}

TEST(CtdImportSteps, OutputCountIsCheckedAgainstTheInput) {
    CtdCastFile file;
    file.numbers = {1, 2, 3};
    file.conductivity = file.temperature = file.pressure = file.housingTemperature = {1, 2, 3};
    file.driftFreePressure = {0, 0.9, 0};
    struct Case {
        int32_t reported;
        int32_t points;
    };
    for (Case c : {Case{2, 2}, Case{3, 3}, Case{1000000, 3}, Case{-5, 0}, Case{0, 0}}) {
        g_fakeCount = c.reported;
        CtdCast cast;
        ASSERT_TRUE(ProcessCtdCast(file, &FakeProcess, cast));
        EXPECT_EQ(cast.profile.GetCount(), c.points) << c.reported;
    }
    g_fakeCount = 2;
    CtdCast cast;
    ASSERT_TRUE(ProcessCtdCast(file, &FakeProcess, cast));
    EXPECT_EQ(cast.profile[1].number, 2);
    EXPECT_DOUBLE_EQ(cast.profile[1].pressure, 0.9);  // the drift-free pressure at n
    EXPECT_DOUBLE_EQ(cast.profile[1].depth, 1);
}

// ---- a cast file -------------------------------------------------------------------------

// Cast files written by the shared writer with this fixture's layout switches.
class CtdFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }

    std::string Write(const std::vector<CtdRow>& rows, const std::vector<FixRow>& fixes,
                      int32_t duration, int32_t between, bool withCastRecords = true,
                      bool setupMatches = true) {
        const std::string path = folder.File("cast.ctd");
        CtdCastLayout layout;
        layout.withCastRecords = withCastRecords;
        layout.setupMatches = setupMatches;
        layout.fixWithoutVerticalError = fixWithoutVerticalError;
        layout.satellitesAsDouble = satellitesAsDouble;
        EXPECT_TRUE(WriteCtdCastFile(path, rows, fixes, duration, between, layout));
        return path;
    }

    // The drift example, with one sample too hot and one with a negative number.
    std::vector<CtdRow> Rows() const {
        const float nan = std::nanf("");
        return {{0, 500, 100.5f, 0.1f, 20}, {1, 500, 12, 0.2f, 20}, {2, 500, 12, 1.2f, 21},
                {-1, 500, 12, 0.5f, 21},    {3, 500, 12, 0.4f, 22}, {4, nan, 12, 0.4f, 22}};
    }
    std::vector<FixRow> Fixes() const {
        const float nan = std::nanf("");
        return {{8.5, 47.25, 400, 1.5f, 2.5f, 9},
                {8.6, 47.5, 401, 1, 2, 10},
                {8.7, 47.75, nan, 1, 2, 11}};
    }

    TempFolder folder;
    // The "CastRecords" layout: without "GpsVertError", or "GpsSatCount" as a double.
    bool fixWithoutVerticalError = false;
    bool satellitesAsDouble = false;
};

TEST_F(CtdFileTest, ReadsKeptSamplesDriftFixesAndRate) {
    CtdCastFile cast;
    ASSERT_TRUE(ReadCtdCastFile(Write(Rows(), Fixes(), 100, 150), nullptr, cast));
    EXPECT_EQ(cast.readSamples, 6u);
    EXPECT_EQ(cast.numbers, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(cast.driftFreePressure.size(), 3u);
    EXPECT_NEAR(cast.driftFreePressure[0], 0, 1e-6);
    EXPECT_NEAR(cast.driftFreePressure[1], 0.9, 1e-6);
    EXPECT_NEAR(cast.driftFreePressure[2], 0, 1e-6);
    EXPECT_EQ(cast.housingTemperature, (std::vector<double>{20, 21, 22}));
    EXPECT_DOUBLE_EQ(cast.sampleRate, 4);  // 1000 / 250 ms
    ASSERT_TRUE(cast.hasStart);
    EXPECT_EQ(cast.start.latitude, 47.25);  // component 1
    EXPECT_EQ(cast.start.longitude, 8.5);
    EXPECT_EQ(cast.start.elevation, 400);
    EXPECT_EQ(cast.start.satellites, 9);
    ASSERT_TRUE(cast.hasEnd);
    EXPECT_EQ(cast.end.latitude, 47.5);  // the last complete record
    EXPECT_EQ(cast.end.satellites, 10);
    EXPECT_EQ(cast.identity, "Kestrin CTD 1234");
    EXPECT_EQ(cast.time, 123456789);
}

TEST_F(CtdFileTest, SetupOfTheWrongSizeGivesTheDefaultRate) {
    CtdCastFile cast;
    ASSERT_TRUE(ReadCtdCastFile(Write(Rows(), Fixes(), 100, 150, true, false), nullptr, cast));
    EXPECT_DOUBLE_EQ(cast.sampleRate, 5);
    ASSERT_TRUE(ReadCtdCastFile(Write(Rows(), Fixes(), 0, 0), nullptr, cast));
    EXPECT_DOUBLE_EQ(cast.sampleRate, 5);
}

TEST_F(CtdFileTest, IncompleteFirstFixLeavesThePositionsUnset) {
    std::vector<FixRow> fixes = Fixes();
    fixes[0].horizontal = std::nanf("");
    CtdCastFile cast;
    ASSERT_TRUE(ReadCtdCastFile(Write(Rows(), fixes, 100, 100), nullptr, cast));
    EXPECT_FALSE(cast.hasStart);
    EXPECT_FALSE(cast.hasEnd);
    // A satellite count that no 32-bit integer holds is no number either.
    satellitesAsDouble = true;
    fixes = Fixes();
    fixes[0].satellites = 1e20;
    ASSERT_TRUE(ReadCtdCastFile(Write(Rows(), fixes, 100, 100), nullptr, cast));
    EXPECT_FALSE(cast.hasStart);
    fixes[0].satellites = 9;
    ASSERT_TRUE(ReadCtdCastFile(Write(Rows(), fixes, 100, 100), nullptr, cast));
    ASSERT_TRUE(cast.hasStart);
    EXPECT_EQ(cast.start.satellites, 9);
}

TEST_F(CtdFileTest, CastRecordsLackingAFixValueImportWithoutPositions) {
    fixWithoutVerticalError = true;
    Session session(u"m.tsd", u"m", nullptr, nullptr);
    ASSERT_TRUE(session.LoadCtdFile(Utf8ToUtf16(Write(Rows(), Fixes(), 100, 100)), nullptr));
    ASSERT_EQ(session.CtdCasts().size(), 1u);
    const CtdCast& cast = session.CtdCasts()[0];
    EXPECT_EQ(cast.profile.GetCount(), 2);
    EXPECT_EQ(cast.start.latitude, 0);  // not set
    EXPECT_EQ(cast.end.latitude, 0);
}

TEST_F(CtdFileTest, SessionImportsTheCastWithItsRayTables) {
    Session session(u"m.tsd", u"m", nullptr, nullptr);
    const std::u16string path = Utf8ToUtf16(Write(Rows(), Fixes(), 100, 100));
    ASSERT_TRUE(session.LoadCtdFile(path, nullptr));
    ASSERT_EQ(session.CtdCasts().size(), 1u);
    const CtdCast& cast = session.CtdCasts()[0];
    EXPECT_EQ(cast.kind, 1);
    EXPECT_EQ(cast.fileName, u"cast.ctd");
    EXPECT_EQ(cast.identity, "Kestrin CTD 1234");
    EXPECT_EQ(cast.time, 123456789);
    // Drift-free pressures 0, 0.9, 0: the descent is the first two samples.
    ASSERT_EQ(cast.profile.GetCount(), 2);
    EXPECT_EQ(cast.profile[0].number, 1);
    EXPECT_NEAR(cast.profile[1].pressure, 0.9, 1e-6);
    EXPECT_NEAR(cast.profile[1].depth, DepthFromPressure(cast.profile[1].pressure, 47.25), 1e-12);
    EXPECT_NEAR(cast.profile[1].conductivity, 500, 1e-9);
    EXPECT_NEAR(cast.profile[1].temperature, 12, 1e-9);
    EXPECT_GT(cast.profile[1].salinity, 0.2);
    EXPECT_LT(cast.profile[1].salinity, 0.4);
    EXPECT_NEAR(cast.profile[1].soundSpeed,
                SoundSpeedUnesco(cast.profile[1].salinity, 12 * 1.00024, 0.9), 1e-3);
    // Ray tables of n + 1 entries, slant from 25 degrees, vertical from 0.
    ASSERT_EQ(cast.slantRays.GetCount(), 3);
    ASSERT_EQ(cast.verticalRays.GetCount(), 3);
    EXPECT_EQ(cast.slantRays[0].rayAngle, 25);
    EXPECT_EQ(cast.verticalRays[2].rayAngle, 0);
    EXPECT_EQ(cast.slantRays[2].depth, 1000);
    EXPECT_NEAR(cast.slantRays[1].depth, cast.profile[1].depth / 2, 1e-12);

    // The transducer at 0.3 m lies between the two points; at 5 m below both.
    ASSERT_TRUE(session.Transect().setup.SetValue(20009, ZtsValue(0.3), "m"));
    EXPECT_NEAR(session.TransducerDepthMetres(), 0.3, 1e-6);
    EXPECT_EQ(session.GetCastSoundSpeedAtTransducer(0), cast.profile[1].soundSpeed);
    EXPECT_EQ(session.GetCastSalinityAtTransducer(0), cast.profile[1].salinity);
    EXPECT_EQ(session.GetCastSoundSpeedAtTransducer(-1), 0);
    EXPECT_EQ(session.GetCastSoundSpeedAtTransducer(1), 0);
    ASSERT_TRUE(session.Transect().setup.SetValue(20009, ZtsValue(5.0), "m"));
    EXPECT_EQ(session.GetCastSoundSpeedAtTransducer(0), 0);
    EXPECT_EQ(session.GetCastSalinityAtTransducer(0), 0);
}

TEST_F(CtdFileTest, FilesThatAreNoCastAddNothing) {
    Session session(u"m.tsd", u"m", nullptr, nullptr);
    EXPECT_FALSE(session.LoadCtdFile(Utf8ToUtf16(folder.File("missing.ctd")), nullptr));
    EXPECT_FALSE(
        session.LoadCtdFile(Utf8ToUtf16(Write(Rows(), Fixes(), 100, 100, false)), nullptr));
    {
        File junk;
        ASSERT_TRUE(junk.Open(folder.File("junk.ctd").c_str(), 1, 0));
        const char text[] = "this is no data file at all, not even close to one";
        ASSERT_TRUE(junk.Write(text, sizeof text));
    }
    EXPECT_FALSE(session.LoadCtdFile(Utf8ToUtf16(folder.File("junk.ctd")), nullptr));
    EXPECT_TRUE(session.CtdCasts().empty());
    EXPECT_EQ(session.BuildSlantRayTable(), 0);
    // A cast file without samples is still a cast, with an empty profile.
    ASSERT_TRUE(session.LoadCtdFile(Utf8ToUtf16(Write({}, Fixes(), 100, 100)), nullptr));
    ASSERT_EQ(session.CtdCasts().size(), 1u);
    EXPECT_EQ(session.CtdCasts()[0].profile.GetCount(), 0);
    EXPECT_EQ(session.BuildVerticalRayTable(), 0);
}

}  // namespace
}  // namespace tessaro
