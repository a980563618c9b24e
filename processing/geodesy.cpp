/*
 * Converts positions between latitude/longitude and the metric UTM grid, and approximates the
 * metres in a degree. LatLonToUtm picks the zone, with its northern exceptions, and hands over to
 * LatLonToUtmInZone, which evaluates the series; UtmToLatLon runs the inverse series. Both
 * directions must be given the same ellipsoid row. The zone number, band letter and southern flag
 * have to travel with the easting and northing, because the way back takes the central meridian
 * and the false northing from them.
 */
#include "processing/geodesy.h"

#include <cmath>

namespace tessaro {

namespace {

constexpr double kK0 = 0.9996;
// Keeps eastings positive for points west of the zone's central meridian; the false northing does
// the same south of the equator.
constexpr double kFalseEasting = 500000;
constexpr double kFalseNorthingSouth = 10000000;
constexpr double kToRadians = 0.017453292519943295;
constexpr double kToRadiansShort = 0.0174532925199433;  // as the metres-per-degree formula has it
constexpr double kToDegrees = 57.29577951308232;

// Rows are looked up by position, so each id must equal its index and a new row also needs
// kEllipsoidCount raised. Row 0 has a zero radius, which is why the conversions refuse it although
// EllipsoidAt returns it.
const Ellipsoid kEllipsoids[kEllipsoidCount] = {
    {0, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206.4, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

}  // namespace

const Ellipsoid* EllipsoidAt(int row) {
    return row >= 0 && row < kEllipsoidCount ? &kEllipsoids[row] : nullptr;
}

MetresPerDegreeResult MetresPerDegree(double latitude) {
    // At 45 degrees: 6378137 - 10692.5 = 6367444.5 m, giving about 111133 m per degree of latitude
    // and 78583 m per degree of longitude.
    const double lat = (6378137 - 237.611 * std::fabs(latitude)) * kToRadiansShort;
    return {lat, lat * std::cos(latitude * kToRadiansShort)};
}

char UtmZoneLetter(double lat) {
    // The top band is 12 degrees wide instead of 8, so it cannot come from the division below.
    if (lat >= 72 && lat <= 84) return 'X';
    // Written as a negated range so that a NaN latitude also ends here and never reaches the
    // index.
    if (!(lat >= -80 && lat < 72)) return 'Z';
    static const char kBands[] = "CDEFGHJKLMNPQRSTUVW";  // -80 upwards, 8 degrees each
    return kBands[int(std::floor((lat + 80) / 8))];
}

double NormaliseLongitude(double lon) {
    // floor rather than truncation, so longitudes below -180 land in the right zone too.
    const double t = std::fmod(lon + 180, 360);
    // fmod keeps the sign of its first operand: -190 gives -10, then 350, then 170. 180 itself
    // becomes -180.
    return (t < 0 ? t + 360 : t) - 180;
}

UtmPosition LatLonToUtm(int row, double lat, double lon) {
    if (row <= 0 || row >= kEllipsoidCount) return {};
    // A fix that is no number (a damaged file) has no zone.
    if (!std::isfinite(lat) || !std::isfinite(lon)) return {};
    const double lt = NormaliseLongitude(lon);
    // Zones are 6 degrees wide from -180: longitude 5 gives int(185 / 6) + 1 = 31.
    int zone = int((lt + 180) / 6) + 1;
    // Zone 32 is widened westwards here, so 60 N 5 E moves from zone 31 to 32.
    if (lat >= 56 && lat < 64 && lt >= 3 && lt < 12) zone = 32;
    if (lat >= 72 && lat < 84) {
        // In these latitudes zones 32, 34 and 36 are not used; 78 N 10 E would be 32 and becomes
        // 33.
        if (lt >= 0 && lt < 9) zone = 31;
        else if (lt >= 9 && lt < 21) zone = 33;
        else if (lt >= 21 && lt < 33) zone = 35;
        else if (lt >= 33 && lt < 42) zone = 37;
    }
    return LatLonToUtmInZone(row, lat, lon, zone);
}

UtmPosition LatLonToUtmInZone(int row, double lat, double lon, int32_t zone) {
    UtmPosition p;
    if (row <= 0 || row >= kEllipsoidCount || zone < 1 || zone > 60) return p;
    if (!std::isfinite(lat) || !std::isfinite(lon)) return p;
    const double a = kEllipsoids[row].a, e2 = kEllipsoids[row].e2;
    double lt = NormaliseLongitude(lon);
    const double lon0 = (zone - 1) * 6 - 180 + 3;
    // Across the date line the point lies beside the zone, not a whole turn away.
    if (lt - lon0 > 180) lt -= 360;
    // In zone 60 (meridian 177) longitude -179.5 becomes 180.5, 3.5 degrees east of the meridian.
    if (lt - lon0 < -180) lt += 360;
    const double phi = lat * kToRadians, lam = lt * kToRadians, lam0 = lon0 * kToRadians;
    const double ep2 = e2 / (1 - e2);
    const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    // Radius of curvature across the meridian at this latitude.
    const double n = a / std::sqrt(1 - e2 * s * s);
    const double tt = t * t, cc = ep2 * c * c, aa = c * (lam - lam0);
    const double e4 = e2 * e2, e6 = e4 * e2;
    // Length of the meridian arc from the equator to the latitude, negative in the south.
    const double m = a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                          (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                          (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) -
                          (35 * e6 / 3072) * std::sin(6 * phi));
    const double a2 = aa * aa, a3 = a2 * aa, a4 = a3 * aa, a5 = a4 * aa, a6 = a5 * aa;
    p.easting = kK0 * n *
                    (aa + (1 - tt + cc) * a3 / 6 +
                     (5 - 18 * tt + tt * tt + 72 * cc - 58 * ep2) * a5 / 120) +
                kFalseEasting;
    p.northing = kK0 * (m + n * t *
                                (a2 / 2 + (5 - tt + 9 * cc + 4 * cc * cc) * a4 / 24 +
                                 (61 - 58 * tt + tt * tt + 600 * cc - 330 * ep2) * a6 / 720));
    // Latitude -0.001 gives about -110.5 m before this and 9999889 m after it. The equator itself
    // counts as north, matching its letter 'N'.
    if (lat < 0) p.northing += kFalseNorthingSouth;
    p.zoneNumber = zone;
    p.zoneLetter = UtmZoneLetter(lat);
    p.southern = lat < 0;
    return p;
}

void UtmToLatLon(int row, const UtmPosition& p, double* latitude, double* longitude) {
    *latitude = *longitude = 0;
    if (row <= 0 || row >= kEllipsoidCount) return;
    const double a = kEllipsoids[row].a, e2 = kEllipsoids[row].e2;
    const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
    const double ep2 = e2 / (1 - e2);
    const double x = p.easting - kFalseEasting;
    double m = p.northing;
    // The hemisphere is not read from the northing, so a position shifted a few metres over the
    // equator still converts correctly: northing -5 with letter 'N' gives a latitude just below
    // zero.
    const bool north = p.zoneLetter == 'Z' ? !p.southern : p.zoneLetter >= 'N';
    if (!north) m -= kFalseNorthingSouth;
    const double lon0 = p.zoneNumber * 6 - 183;
    const double e4 = e2 * e2, e6 = e4 * e2;
    // The arc length is turned into an angle on a sphere of equal meridian length; the sine series
    // then yields phi1, the latitude on the central meridian with that same arc length.
    const double mu = (m / kK0) / (a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
    const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
                        (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) +
                        (151 * e1_3 / 96) * std::sin(6 * mu);
    const double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
    const double n1 = a / std::sqrt(1 - e2 * s * s);
    const double t1 = t * t, c1 = ep2 * c * c;
    const double r1 = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
    // Distance from the central meridian in units of the curvature radius; the series below
    // correct phi1 and lon0 by its powers.
    const double d = x / (n1 * kK0);
    const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;
    *latitude = (phi1 - (n1 * t / r1) *
                            (d2 / 2 - (5 + 3 * t1 + 10 * c1 - 4 * c1 * c1 - 9 * ep2) * d4 / 24 +
                             (61 + 90 * t1 + 298 * c1 + 45 * t1 * t1 - 252 * ep2 - 3 * c1 * c1) *
                                 d6 / 720)) *
                kToDegrees;
    *longitude =
        lon0 + ((d - (1 + 2 * t1 + c1) * d3 / 6 +
                 (5 - 2 * c1 + 28 * t1 - 3 * c1 * c1 + 8 * ep2 + 24 * t1 * t1) * d5 / 120) /
                c) *
                   kToDegrees;
}

}  // namespace tessaro
