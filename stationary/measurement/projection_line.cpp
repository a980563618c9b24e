/*
 * Averages differential fixes into two projection line points while the instrument samples. Start
 * wakes the connection, starts the collector and empties one point; each Tick then hands a queued
 * sample to AddFix, which updates that point's running mean. The index of the point being acquired
 * ties the calls together: Tick and AddFix do nothing while it is -1, and only a confirmed Stop
 * resets it. The model changes only when Store is called.
 */
#include "stationary/measurement/projection_line.h"

#include <numeric>

#include "measurement/system_connection.h"
#include "processing/geodesy.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/measurement/station_data_collector.h"

namespace tessaro {

namespace {

constexpr uint32_t kProjectionLineOutputFormat = 1;
// "River_StartEx" 999999, 1, 1: sampling without a measurement file.
constexpr uint32_t kProjectionLineStartFirst = 999999, kProjectionLineStartSecond = 1,
                   kProjectionLineStartThird = 1;
constexpr uint32_t kConnectMs = 4000;

// Needs at least one value, as it divides by the count; AddFix pushes the new fix first.
double ProjectionLineMean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

}  // namespace

ProjectionLineRun::ProjectionLineRun(StationModel& model, SystemConnection* connection,
                                     StationDataCollector* collector, ICommunicationStream* link,
                                     IStatusHandler* status)
    : model_(model), connection_(connection), collector_(collector), link_(link), status_(status) {
    // Seeded from the model, so storing after taking only one point writes the other back
    // unchanged.
    for (int i = 0; i < 2; ++i) {
        points_[i].latitude = model.projectionLine[i].latitude;
        points_[i].longitude = model.projectionLine[i].longitude;
        points_[i].quality = model.projectionLine[i].quality;
    }
}

ProjectionLineRun::StartResult ProjectionLineRun::Start(int point) {
    if (point < 0 || point > 1) return StartResult::kStartFailed;
    // The wake-up of a connection without reloading the definitions the session's
    // records are bound to.
    if (!connection_ || !collector_ || !link_ || !connection_->Probe(link_, kConnectMs, status_))
        return StartResult::kConnectFailed;
    // The first of the three start numbers is passed last.
    if (!collector_->Start(true, kProjectionLineStartSecond, kProjectionLineStartThird,
                           kProjectionLineOutputFormat, status_, kProjectionLineStartFirst))
        return StartResult::kStartFailed;
    collector_->EnableDataQueue(true);
    // The point is emptied only after sampling has started, so a failed Start keeps its earlier
    // fixes.
    Point& p = points_[point];
    p.counter = 0;
    p.eastings.clear();
    p.northings.clear();
    fix_ = {};
    acquiring_ = point;
    return StartResult::kStarted;
}

bool ProjectionLineRun::Stop() {
    if (acquiring_ < 0) return true;
    if (!collector_ || !collector_->Stop(true, status_)) return false;
    acquiring_ = -1;
    return true;
}

bool ProjectionLineRun::Tick() {
    if (acquiring_ < 0 || !collector_) return false;
    StationSampleData sample;
    sample.Clear();
    if (!collector_->GetNextSample(sample)) return false;
    AddFix(LoadBlock<SampleGpsBlock>(sample.gps));
    return true;
}

void ProjectionLineRun::AddFix(const SampleGpsBlock& gps) {
    if (acquiring_ < 0) return;
    Point& p = points_[acquiring_];
    const int32_t q = gps.ggaFixQuality;
    p.quality = q;
    // A sample without any fix leaves the last fix details standing.
    if (q > 0) fix_ = {q, gps.ggaSateliteCount, double(gps.ggaHorizDilution)};
    // With qualities 2, 1, 4 in turn, the second sample zeroes the position and the third restores
    // it as the mean of two fixes.
    if (q <= 1) {
        // Shown as 0 until the differential fix returns; the fixes so far are kept.
        waiting_ = true;
        p.latitude = p.longitude = 0;
        return;
    }
    waiting_ = false;
    UtmPosition utm = LatLonToUtm(kGrs80, gps.latitudeEnd, gps.longitudeEnd);
    p.eastings.push_back(utm.easting);
    p.northings.push_back(utm.northing);
    // The mean replaces the coordinates in the last fix's own struct, which still carries the zone
    // needed to convert back.
    utm.easting = ProjectionLineMean(p.eastings);
    utm.northing = ProjectionLineMean(p.northings);
    UtmToLatLon(kGrs80, utm, &p.latitude, &p.longitude);
    ++p.counter;
}

// A point still waiting for a differential fix is stored as 0, 0 with its low quality.
void ProjectionLineRun::Store() const {
    for (int i = 0; i < 2; ++i) {
        model_.projectionLine[i].latitude = points_[i].latitude;
        model_.projectionLine[i].longitude = points_[i].longitude;
        model_.projectionLine[i].quality = points_[i].quality;
    }
}

}  // namespace tessaro
