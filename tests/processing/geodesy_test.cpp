/*
 * Checks the conversion from latitude and longitude to UTM and back, its zone rules and a
 * metres-per-degree scale. Tables of known points pin the forward conversion; the round trip then
 * feeds its whole result, zone number and letter included, to the inverse. The scale turns the
 * remaining angular error into a ground distance.
 */
#include "processing/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

TEST(Geodesy, ZoneLetters) {
    // A band includes its lower edge: 72 is already 'X', 71.9 still 'W'. 'X' includes 84 as well,
    // and 'Z' marks latitudes outside -80 to 84 and NaN.
    const struct {
        double lat;
        char letter;
    } cases[] = {{84, 'X'}, {84.0001, 'Z'}, {72, 'X'}, {71.9, 'W'}, {0, 'N'}, {-0.1, 'M'},
                 {-80, 'C'}, {-80.0001, 'Z'}, {45, 'T'}, {-33.9, 'H'}, {NAN, 'Z'}};
    for (const auto& c : cases) EXPECT_EQ(UtmZoneLetter(c.lat), c.letter) << c.lat;
}

TEST(Geodesy, ZonesAndTheirExceptions) {
    // Plain six-degree steps would put 60 N 5 E in zone floor(185 / 6) + 1 = 31 and 75 N 10 E in
    // 32; the exceptions give 32 and 33.
    const struct {
        double lat, lon;
        int zone;
    } cases[] = {{60, 5, 32}, {60, 2, 31}, {75, 10, 33}, {75, 5, 31}, {75, 25, 35}, {75, 40, 37},
                 {75, 45, 38}, {0, 180, 1}, {0, 190, 2}, {0, -185, 60}, {0, -540, 1},
                 {0, NAN, 0}, {NAN, 10, 0}, {0, INFINITY, 0}};  // no number: no zone
    for (const auto& c : cases) EXPECT_EQ(LatLonToUtm(kGrs80, c.lat, c.lon).zoneNumber, c.zone) << c.lat << "," << c.lon;
    // The range is half open, so 180 becomes -180 and falls in zone 1.
    EXPECT_DOUBLE_EQ(NormaliseLongitude(180), -180);
    EXPECT_DOUBLE_EQ(NormaliseLongitude(190), -170);
    EXPECT_DOUBLE_EQ(NormaliseLongitude(-190), 170);
}

TEST(Geodesy, SnyderExampleAndGrs80Points) {
    // Snyder's worked example on Clarke 1866: 40.5 N, 73.5 W.
    const UtmPosition s = LatLonToUtm(5, 40.5, -73.5);
    EXPECT_EQ(s.zoneNumber, 18);
    EXPECT_NEAR(s.easting, 627106.5, 0.1);
    EXPECT_NEAR(s.northing, 4484124.4, 0.1);
    // The first point lies on the equator and on zone 31's central meridian, leaving just the
    // false easting. Southern northings count down from 10 000 000.
    const struct {
        double lat, lon;
        int zone;
        char letter;
        double e, n;
    } cases[] = {{0, 3, 31, 'N', 500000, 0},
                 {45, -122.25, 10, 'T', 559111.475, 4983223.976},
                 {-33.9, 18.4, 34, 'H', 259583.222, 6245888.045},
                 {60, 5, 32, 'V', 276979.926, 6658157.203}};
    for (const auto& c : cases) {
        const UtmPosition p = LatLonToUtm(kGrs80, c.lat, c.lon);
        EXPECT_EQ(p.zoneNumber, c.zone) << c.lat;
        EXPECT_EQ(p.zoneLetter, c.letter) << c.lat;
        EXPECT_NEAR(p.easting, c.e, 0.001) << c.lat;
        EXPECT_NEAR(p.northing, c.n, 0.001) << c.lat;
    }
}

TEST(Geodesy, RoundTripsWithinACentimetre) {
    for (double lat = -79; lat <= 83; lat += 4) {
        for (double offset = -4.5; offset <= 4.5; offset += 1.5) {
            const double lon = 9 + offset;  // zone 32's central meridian is 9 E
            const UtmPosition p = LatLonToUtm(kGrs80, lat, lon);
            double back_lat, back_lon;
            UtmToLatLon(kGrs80, p, &back_lat, &back_lon);
            const MetresPerDegreeResult m = MetresPerDegree(lat);
            // At 73 N, 9 E zone 32 is not used; the neighbouring meridians, 3 and 15 E, are both 6
            // degrees away, so that point is skipped.
            const double lon0 = p.zoneNumber * 6 - 183;
            if (std::fabs(lon - lon0) > 4.5) continue;  // the series hold to 1 cm within 4.5 degrees
            EXPECT_LT(std::fabs(back_lat - lat) * m.latitude, 0.01) << lat << "," << lon;
            EXPECT_LT(std::fabs(back_lon - lon) * m.longitude, 0.01) << lat << "," << lon;
        }
    }
    // The hemisphere comes from the letter: 'M' to 'N' moves 10 000 km north.
    UtmPosition south = LatLonToUtm(kGrs80, -5, 30);
    EXPECT_GT(south.northing, 10000000 - 5 * 111000);
    double lat, lon;
    UtmToLatLon(kGrs80, south, &lat, &lon);
    EXPECT_NEAR(lat, -5, 1e-7);
    // The northing of about 9 447 km now counts from the equator, which puts the point near 85 N.
    south.zoneLetter = 'N';
    double moved;
    UtmToLatLon(kGrs80, south, &moved, &lon);
    EXPECT_GT(moved, 80);
    // South of -80 the letter is 'Z'; the position keeps its hemisphere.
    const UtmPosition polar = LatLonToUtm(kGrs80, -82, 10);
    EXPECT_EQ(polar.zoneLetter, 'Z');
    UtmToLatLon(kGrs80, polar, &lat, &lon);
    EXPECT_NEAR(lat, -82, 1e-5);
    // An unusable ellipsoid row gives nothing.
    EXPECT_EQ(LatLonToUtm(0, 10, 10).zoneNumber, 0);
    EXPECT_EQ(EllipsoidAt(4)->name, std::string("Bessel 1841 (Nambia) "));
    EXPECT_EQ(EllipsoidAt(24), nullptr);
}

TEST(Geodesy, MetresPerDegree) {
    // This is pi / 180 times the equatorial radius, 6378137 m. At 60 degrees the longitude value
    // halves because cos 60 is 0.5.
    EXPECT_NEAR(MetresPerDegree(0).latitude, 111319.49, 0.01);
    EXPECT_NEAR(MetresPerDegree(0).longitude, 111319.49, 0.01);
    EXPECT_NEAR(MetresPerDegree(60).latitude, 111070.67, 0.01);
    EXPECT_NEAR(MetresPerDegree(60).longitude, 111070.67 / 2, 0.01);
}

}  // namespace
}  // namespace tessaro
