// Accepting a measured station and removing the stations before the current one: the
// two station-list operations the session window runs after the results dialog and from
// its menu command.
#include "stationary/measurement/station_acceptance.h"

#include <algorithm>

#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_entry_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

// The location is read from the previous station and written to the new one under this id, both in
// display units.
constexpr int32_t kStationAcceptanceIdLocation = 10163;
constexpr double kStationAcceptanceFeetPerMetre = 3.28084;

}  // namespace

// Averages in metres on the UTM grid, then converts back. Empty lists or lists of unequal length
// return false with both outputs 0.
bool AverageFixesInUtm(const std::vector<double>& latitudes, const std::vector<double>& longitudes,
                       double& latitude, double& longitude) {
    latitude = longitude = 0;
    if (latitudes.empty() || latitudes.size() != longitudes.size()) return false;
    UtmPosition mean;
    double east = 0, north = 0;
    for (size_t i = 0; i < latitudes.size(); ++i) {
        // Every fix in the first fix's grid: eastings of two zones do not add up.
        const UtmPosition p =
            i == 0 ? LatLonToUtm(kGrs80, latitudes[i], longitudes[i])
                   : LatLonToUtmInZone(kGrs80, latitudes[i], longitudes[i], mean.zoneNumber);
        // Keeps the first fix's zone for the conversion back; its easting and northing are
        // replaced by the means below. Eastings 500000 and 500004 give 500002.
        if (i == 0) mean = p;
        east += p.easting;
        north += p.northing;
    }
    mean.easting = east / double(latitudes.size());
    mean.northing = north / double(latitudes.size());
    UtmToLatLon(kGrs80, mean, &latitude, &longitude);
    return true;
}

// Marks the measured station as processed, gives it a position and, when GPS places it, a
// location, then recomputes and renumbers the section. Returns 0 only when there is no measured
// station, otherwise 1.
int32_t StationSession::AcceptLastStation(const StationParameterCatalog& catalog) {
    StationRecordList& stations = model_.stations;
    // The station just measured, at its place in the section.
    const int lastIndex = MeasuredStationIndex();
    StationRecord* last = stations.At(lastIndex);
    if (!last) return 0;

    last->data.process = 2;
    last->data.step = 3;
    last->data.stationSetup.isStationMeasurement = 1;

    double lat = 0, lon = 0;
    const bool fixed =
        AverageFixesInUtm(model_.stationLatitudes, model_.stationLongitudes, lat, lon);
    // Works on a copy of the block, so each branch below must store it back for the changes to
    // reach the record.
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(last->data.gps);
    gps.ggaFixQuality = model_.firstGpsQuality;
    if (!fixed) {
        // Without a usable average the position and fix details are cleared, while the quality set
        // above stays.
        gps.ggaSateliteCount = 0;
        gps.latitudeEnd = gps.longitudeEnd = 0;
        gps.ggaAltitude = gps.ggaDiffAge = gps.ggaHorizDilution = 0;
        StoreBlock(gps, last->data.gps);
    } else if (stations.At(0)->data.stationSetup.spare == 0) {
        gps.latitudeEnd = lat;
        gps.longitudeEnd = lon;
        StoreBlock(gps, last->data.gps);
    } else {
        // The first station's record holds the projection line as its start and end positions; the
        // averaged fix is moved onto that line.
        const SampleGpsBlock line = LoadBlock<SampleGpsBlock>(stations.At(0)->data.gps);
        double pLat = lat, pLon = lon;
        ProjectOntoLine(line.latitudeStart, line.longitudeStart, line.latitudeEnd,
                        line.longitudeEnd, lat, lon, &pLat, &pLon);
        gps.latitudeEnd = pLat;
        gps.longitudeEnd = pLon;
        StoreBlock(gps, last->data.gps);
        // A location from GPS needs a previous station to measure from, so the first station is
        // left out.
        if (last->data.stationSetup.useGps && lastIndex >= 1) {
            // The start edge was located by its own fix; later stations by their
            // stored (projected) positions.
            const int previousIndex = lastIndex - 1;
            const SampleGpsBlock previous =
                LoadBlock<SampleGpsBlock>(stations.At(previousIndex)->data.gps);
            const double refLat = previousIndex == 0 ? previous.ggaLatitude : previous.latitudeEnd;
            const double refLon =
                previousIndex == 0 ? previous.ggaLongtitude : previous.longitudeEnd;
            // The distance to the previous station gives the step; the two bearings tell whether
            // the boat went against the line's direction.
            const double d = GpsDistance(refLat, refLon, pLat, pLon, false);
            const int lineBearing = RhumbBearing(line.latitudeStart, line.longitudeStart,
                                                 line.latitudeEnd, line.longitudeEnd);
            const int stationBearing = RhumbBearing(refLat, refLon, pLat, pLon);
            // Bearings are compared on the circle: 355 and 10 degrees lie 15 apart.
            const bool reversed = GpsPathReversed(lineBearing, stationBearing);
            const bool english = catalog.unitSystem == kUnitsEnglish;
            double previousLocation = 0;
            int32_t precision = 0;
            catalog.GetSampleValue(*stations.At(previousIndex), kStationAcceptanceIdLocation,
                                   previousLocation, precision);
            // The distance is added in metres, so a displayed location in feet is converted first,
            // 32.8084 to 10, and the result is converted back before it is stored.
            if (english) previousLocation /= kStationAcceptanceFeetPerMetre;
            double location =
                LocationFromDistance(previousLocation, d, model_.ascending != 0, reversed);
            if (english) location *= kStationAcceptanceFeetPerMetre;
            catalog.StoreDisplayValue(last->data, kStationAcceptanceIdLocation, location);
        }
    }

    // Runs after the position and location are written, so that it works from the new values.
    model_.Recompute();
    measuredIndex_ = -1;
    // Numbers follow list order from 1, whatever place the new station took.
    for (int i = 0; i < stations.Count(); ++i)
        stations.At(i)->data.stationSetup.stationNumber = uint16_t(i + 1);
    // Taken before Notify because a listener may destroy the session. If it did, no member may be
    // touched afterwards, so the function returns before reading fileOpen_.
    const std::shared_ptr<bool> alive = Alive();
    Notify(kStationEventNewData);
    if (!*alive) return 1;
    if (fileOpen_) WriteStationRecords();
    return 1;
}

// Drops the stations ahead of the current one, which then becomes the first: with index 4 of 10
// stations, entries 0 to 3 go and 6 remain.
int32_t StationSession::RemoveStationsBeforeCurrent() {
    StationRecordList& stations = model_.stations;
    // Read before the index is reset, and clamped so that the erase range stays within the list;
    // an index at or past the count removes every station.
    const int n = std::clamp(currentStationIndex, 0, stations.Count());
    if (stations.Count() > 0) currentStationIndex = 0;
    stations.records.erase(stations.records.begin(), stations.records.begin() + n);
    // The remaining samples are reprocessed before listeners are told, so they see results for the
    // shortened list.
    model_.ReprocessAllSamples();
    Notify(kStationEventDataChanged);
    return 1;
}

}  // namespace tessaro
