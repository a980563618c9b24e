// Stateless geodetic helpers that turn GPS positions into distances: latitude/longitude
// to Universal Transverse Mercator and back (the transverse Mercator series with
// k0 = 0.9996), the UTM zone and its latitude band letter, and an approximate number of
// metres per degree. Every caller uses ellipsoid row 11 ("GRS 1980"); the functions take
// the row. Pure computation; any thread.
#pragma once

#include <cstdint>

namespace tessaro {

struct Ellipsoid {
    int32_t id;
    const char* name;
    double a;   // equatorial radius, metres
    double e2;  // square of the eccentricity
};

inline constexpr int kEllipsoidCount = 24;
inline constexpr int kGrs80 = 11;
// The table by row; row 0 is a placeholder. Null outside 0..23.
const Ellipsoid* EllipsoidAt(int row);

struct UtmPosition {
    double northing = 0;
    double easting = 0;
    char zoneLetter = 0;
    int32_t zoneNumber = 0;
    // Set by LatLonToUtm for a point south of the equator. The band letter says the same
    // from -80 to 84; outside those latitudes the letter is 'Z' and only this tells.
    bool southern = false;
};

struct MetresPerDegreeResult {
    double latitude;
    double longitude;
};

// (6378137 - 237.611 |lat|) x pi/180 per degree of latitude, times cos(lat) per degree of
// longitude: a linear interpolation between the equatorial and polar radii (values that
// recorded results rely on), not the ellipsoid's radii of curvature.
MetresPerDegreeResult MetresPerDegree(double latitude);
// 'C'..'X' for -80 to 84 degrees, 'Z' outside.
char UtmZoneLetter(double latitude);
// The longitude moved into [-180, 180).
double NormaliseLongitude(double longitude);
// Zone, letter, easting and northing. An invalid row gives an all-zero position.
UtmPosition LatLonToUtm(int row, double latitude, double longitude);
// The same in a given zone (1 to 60) rather than the point's own, for positions near a
// zone border that must share one grid; all zero for another zone number.
UtmPosition LatLonToUtmInZone(int row, double latitude, double longitude, int32_t zone);
// Latitude and longitude in degrees. The hemisphere comes from the band letter (at least
// 'N' is northern), for 'Z' from the position's southern flag.
void UtmToLatLon(int row, const UtmPosition& position, double* latitude, double* longitude);

}  // namespace tessaro
