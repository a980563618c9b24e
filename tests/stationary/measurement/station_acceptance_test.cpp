// Accepting a measured station and removing the stations before the current one: the
// mean of the collected fixes (in UTM, in the first fix's zone), the GPS fields of a
// station without fixes, the location that follows from the distance along a GPS-located
// section (metric and English units, a line facing north), the renumbering and the
// events the session's listeners see.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_acceptance.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {
namespace {

constexpr int kStationAcceptanceEnglishUs = 0;
constexpr double kMetresPerDegree = 111000.0;  // close enough to state a tolerance in mm

struct LatLon {
    double lat = 0, lon = 0;
};

// The point dE metres east and dN metres north of the origin, in the origin's UTM grid.
LatLon Offset(const LatLon& origin, double dE, double dN) {
    UtmPosition p = LatLonToUtm(kGrs80, origin.lat, origin.lon);
    p.easting += dE;
    p.northing += dN;
    LatLon out;
    UtmToLatLon(kGrs80, p, &out.lat, &out.lon);
    return out;
}

class Recorder final : public SessionEventHandler {
public:
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        events.push_back(event);
        return 0;
    }
    std::vector<int32_t> events;
};

class StationAcceptanceTest : public ::testing::Test {
protected:
    StationAcceptanceTest() {
        SetProgramStringModule(&StationaryStringModule());
        session.AddEventHandler(&recorder);
    }
    ~StationAcceptanceTest() override {
        session.RemoveEventHandler(&recorder);
        SetProgramStringModule(nullptr);
    }

    StationRecord& Add(uint16_t id, double metres, bool edge) {
        StationRecord r;
        StationSetup& s = r.data.stationSetup;
        s.stationId = id;
        s.stationNumber = uint16_t(99);  // wrong on purpose: acceptance renumbers
        s.midLocationInTNTHMM = int32_t(std::lround(metres * 10000.0));
        s.isEdge = edge ? 1 : 0;
        r.data.process = 4;
        r.data.step = 9;
        session.Stations().Add(r);
        return *session.Stations().Last();
    }
    static SampleGpsBlock Gps(const StationRecord& r) {
        return LoadBlock<SampleGpsBlock>(r.data.gps);
    }
    static void SetGps(StationRecord& r, const SampleGpsBlock& g) { StoreBlock(g, r.data.gps); }
    void Fix(const LatLon& p) {
        session.Model().stationLatitudes.push_back(p.lat);
        session.Model().stationLongitudes.push_back(p.lon);
    }
    const StationRecord* ById(uint16_t id) {
        for (const StationRecord& r : session.Stations().records)
            if (r.data.stationSetup.stationId == id) return &r;
        return nullptr;
    }
    double Location(const StationRecord& r) {
        double v = 0;
        int32_t precision = 0;
        catalog.GetSampleValue(r, 10163, v, precision);
        return v;
    }

    // A section located by GPS along a line due east from the origin: the start edge at
    // the origin (its own fix there), station 2 at 12 m, and station 3 measured 3.5 m
    // further along the line (its fixes a little north of the line).
    void GpsSection() {
        const LatLon end = Offset(origin, 500, 0);
        StationRecord& edge = Add(1, 0, true);
        edge.data.stationSetup.spare = 1;  // the section is located by GPS
        SampleGpsBlock g = Gps(edge);
        g.latitudeStart = origin.lat;
        g.longitudeStart = origin.lon;
        g.latitudeEnd = end.lat;
        g.longitudeEnd = end.lon;
        g.ggaLatitude = origin.lat;
        g.ggaLongtitude = origin.lon;
        SetGps(edge, g);
        StationRecord& second = Add(2, 12.0, false);
        const LatLon p2 = Offset(origin, 12.0, 0);
        g = Gps(second);
        g.latitudeEnd = p2.lat;
        g.longitudeEnd = p2.lon;
        SetGps(second, g);
        StationRecord& third = Add(3, 0, false);
        third.data.stationSetup.useGps = 1;
        Fix(Offset(origin, 15.3, 0.4));
        Fix(Offset(origin, 15.7, 0.6));
    }

    const LatLon origin{48.0, 11.0};
    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationAcceptanceEnglishUs};
    StationSession session;
    Recorder recorder;
};

TEST(StationFixMean, OneFixRoundTripsAndABorderIsCrossedInTheFirstZone) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(AverageFixesInUtm({48.123456}, {11.654321}, lat, lon));
    EXPECT_NEAR(lat, 48.123456, 0.001 / kMetresPerDegree) << "within a millimetre";
    EXPECT_NEAR(lon, 11.654321, 0.001 / kMetresPerDegree / std::cos(48.1 * 3.14159 / 180));

    // 12 E is the border of zones 32 and 33: the fixes 0.0001 degrees on either side
    // meet at the border, not somewhere between the two zones' false eastings.
    ASSERT_TRUE(AverageFixesInUtm({48.0, 48.0}, {11.9999, 12.0001}, lat, lon));
    EXPECT_NEAR(lat, 48.0, 1e-6);
    EXPECT_NEAR(lon, 12.0, 1e-6);
    ASSERT_TRUE(AverageFixesInUtm({48.0, 48.0}, {12.0001, 11.9999}, lat, lon));
    EXPECT_NEAR(lon, 12.0, 1e-6) << "either zone first";

    EXPECT_FALSE(AverageFixesInUtm({}, {}, lat, lon));
    EXPECT_FALSE(AverageFixesInUtm({48.0}, {}, lat, lon));
}

TEST_F(StationAcceptanceTest, OneFixIsStoredAndTheStationIsMarkedMeasured) {
    Add(1, 0, true);
    StationRecord& s = Add(2, 5.0, false);
    SampleGpsBlock g = Gps(s);
    g.ggaSateliteCount = 9;
    SetGps(s, g);
    session.Model().firstGpsQuality = 4;
    Fix({48.5, 11.25});
    ASSERT_EQ(session.AcceptLastStation(catalog), 1);

    const StationRecord& last = *ById(2);
    EXPECT_EQ(last.data.process, 2);
    EXPECT_EQ(last.data.step, 3);
    EXPECT_EQ(last.data.stationSetup.isStationMeasurement, 1);
    const SampleGpsBlock out = Gps(last);
    EXPECT_NEAR(out.latitudeEnd, 48.5, 0.001 / kMetresPerDegree);
    EXPECT_NEAR(out.longitudeEnd, 11.25, 0.0015 / kMetresPerDegree);
    EXPECT_EQ(out.ggaFixQuality, 4);
    EXPECT_EQ(out.ggaSateliteCount, 9) << "kept when there were fixes";
    EXPECT_EQ(ById(1)->data.stationSetup.stationNumber, 1);
    EXPECT_EQ(last.data.stationSetup.stationNumber, 2);
    EXPECT_EQ(ById(1)->data.process, 4) << "only the last station is finalised";
    EXPECT_EQ(recorder.events, std::vector<int32_t>{kStationEventNewData});
}

TEST_F(StationAcceptanceTest, NoFixZeroesTheGpsFieldsAndKeepsTheLocation) {
    Add(1, 0, true).data.stationSetup.spare = 1;
    StationRecord& s = Add(2, 7.25, false);
    s.data.stationSetup.useGps = 1;
    SampleGpsBlock g = Gps(s);
    g.ggaSateliteCount = 8;
    g.latitudeEnd = 48.2;
    g.longitudeEnd = 11.1;
    g.ggaAltitude = 410.5f;
    g.ggaDiffAge = 3.0f;
    g.ggaHorizDilution = 0.9f;
    g.ggaLatitude = 48.2;  // not one of the fields the acceptance clears
    SetGps(s, g);
    session.Model().firstGpsQuality = 2;
    ASSERT_EQ(session.AcceptLastStation(catalog), 1);

    const StationRecord& last = *ById(2);
    // The block is packed: its fields are compared as values (+), never bound by reference.
    const SampleGpsBlock out = Gps(last);
    EXPECT_EQ(+out.ggaSateliteCount, 0);
    EXPECT_EQ(+out.latitudeEnd, 0.0);
    EXPECT_EQ(+out.longitudeEnd, 0.0);
    EXPECT_EQ(+out.ggaAltitude, 0.0f);
    EXPECT_EQ(+out.ggaDiffAge, 0.0f);
    EXPECT_EQ(+out.ggaHorizDilution, 0.0f);
    EXPECT_EQ(+out.ggaLatitude, 48.2);
    EXPECT_EQ(+out.ggaFixQuality, 2);
    EXPECT_EQ(last.data.stationSetup.midLocationInTNTHMM, 72500);
}

TEST_F(StationAcceptanceTest, AGpsStationIsLocatedByItsDistanceAlongTheLine) {
    struct Case {
        const char* legend;
        int units;
        double previous;  // station 2's location in display units
        double expected;  // station 3's location in display units
        double tolerance;
    } cases[] = {
        {"metric", kUnitsMetric, 12.0, 15.5, 0.001},
        {"English: 39.37 ft is 12 m", kUnitsEnglish, 39.37, 50.85, 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        session.Stations().Clear();
        session.Model().stationLatitudes.clear();
        session.Model().stationLongitudes.clear();
        catalog.unitSystem = c.units;
        GpsSection();
        ASSERT_TRUE(catalog.StoreDisplayValue(session.Stations().At(1)->data, 10163, c.previous));
        ASSERT_EQ(session.AcceptLastStation(catalog), 1);
        const StationRecord& last = *ById(3);
        EXPECT_NEAR(Location(last), c.expected, c.tolerance);
        // The stored position is the mean projected onto the line.
        const SampleGpsBlock g = Gps(last);
        const LatLon foot = Offset(origin, 15.5, 0);
        EXPECT_NEAR(g.latitudeEnd, foot.lat, 0.01 / kMetresPerDegree);
        EXPECT_NEAR(g.longitudeEnd, foot.lon, 0.01 / kMetresPerDegree);
        EXPECT_EQ(session.Stations().Last(), &last) << "sorted by location";
        EXPECT_EQ(last.data.stationSetup.stationNumber, 3);
    }
}

TEST_F(StationAcceptanceTest, ADecreasingSectionWalksBackAndAReversedWalkForward) {
    // Locations decreasing: a station further along the line lies below the previous.
    GpsSection();
    session.Model().ascending = 0;
    ASSERT_EQ(session.AcceptLastStation(catalog), 1);
    EXPECT_NEAR(Location(*ById(3)), 8.5, 0.001);
}

TEST_F(StationAcceptanceTest, ALineFacingNorthAgreesWithAStationJustWestOfNorth) {
    // The line runs due north (bearing 0); the start edge's own fix lies 0.2 m east of
    // it, so the way from that fix to the projected station bears about 357 degrees:
    // on the circle 3 degrees from the line, and the location grows.
    const LatLon end = Offset(origin, 0, 500);
    StationRecord& edge = Add(1, 12.0, true);
    edge.data.stationSetup.spare = 1;
    SampleGpsBlock g = Gps(edge);
    g.latitudeStart = origin.lat;
    g.longitudeStart = origin.lon;
    g.latitudeEnd = end.lat;
    g.longitudeEnd = end.lon;
    const LatLon beside = Offset(origin, 0.2, 0);
    g.ggaLatitude = beside.lat;
    g.ggaLongtitude = beside.lon;
    SetGps(edge, g);
    Add(2, 0, false).data.stationSetup.useGps = 1;
    Fix(Offset(origin, 0.1, 3.5));
    ASSERT_EQ(session.AcceptLastStation(catalog), 1);
    EXPECT_NEAR(Location(*ById(2)), 12.0 + std::hypot(0.2, 3.5), 0.002);
}

TEST_F(StationAcceptanceTest, RemovingBeforeTheCurrentStation) {
    struct Case {
        const char* legend;
        int32_t current;
        std::vector<uint16_t> left;
    } cases[] = {
        {"the first station current: nothing removed", 0, {1, 2, 3}},
        {"the third current", 2, {3}},
        {"an index beyond the list is held to it", 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        session.Stations().Clear();
        recorder.events.clear();
        Add(1, 0, true);
        Add(2, 4, false);
        Add(3, 8, false);
        session.currentStationIndex = c.current;
        EXPECT_EQ(session.RemoveStationsBeforeCurrent(), 1);
        std::vector<uint16_t> left;
        for (const StationRecord& r : session.Stations().records)
            left.push_back(r.data.stationSetup.stationId);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(session.currentStationIndex, 0);
        EXPECT_EQ(recorder.events, std::vector<int32_t>{kStationEventDataChanged})
            << "reprocessed and notified";
    }
}

TEST_F(StationAcceptanceTest, WithoutAStationNothingIsAccepted) {
    EXPECT_EQ(session.AcceptLastStation(catalog), 0);
    EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
}  // namespace tessaro
