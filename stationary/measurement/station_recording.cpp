// Station recording and the live preview: the two sample paths the session window's
// timers drive, the projection of a position onto the tagline, the station records
// written into the data file and the proposed location of the next station.
#include <algorithm>
#include <cmath>

#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

constexpr int8_t kRecordedFirmware = 'f';
constexpr uint32_t kFirstArmingSample = 3;
constexpr uint32_t kLastArmingSample = 30;

}  // namespace

int32_t StationSession::RecordStationSample() {
    const SessionLockGuard hold(lock_, Alive());
    StationSampleData buffer;
    buffer.Clear();
    const bool taken = collector_ && collector_->GetNextSample(buffer);

    // The station arms at its first sample numbered 3 to 30 of a station step.
    if (!stationArmed && buffer.sampleNumber >= kFirstArmingSample &&
        buffer.sampleNumber <= kLastArmingSample && buffer.step != 1 && buffer.step != 3) {
        model_.options.SetDefaults(RecordFrequencyHz(buffer));
        stationArmed = 1;
        stationSampleCounter = 0;
    }
    if (!taken || buffer.step != 2 || !stationArmed) return 0;

    model_.ApplySetupToUserSetup(buffer.userSetup);
    StationRecord record;
    record.data = buffer;
    record.data.stationSetup = pendingStation.data.stationSetup;
    record.data.sampleNumber -= 2;
    ++stationSampleCounter;
    record.data.stationSetup.stationSampleCount = stationSampleCounter;
    StationSetupModel::UserSetupBlock block;
    std::copy(std::begin(record.data.userSetup), std::end(record.data.userSetup), block.begin());
    model_.setup.StoreRecordingValues(block, setupRecordLength);
    std::copy(block.begin(), block.end(), std::begin(record.data.userSetup));

    // The file tells a station's samples from its station records by this flag: the
    // samples go out without it, the entry kept in the list (and written as the
    // station's record) carries it.
    record.data.stationSetup.isStationMeasurement = 0;
    // A sample the file does not take is reported there; the station goes on in memory.
    WriteRecord(record.data);
    // The sample list holds what the file holds, as a loaded file's does: the exports
    // (the MATLAB file's raw structures) read it.
    model_.samples.Add(record);

    record.data.stationSetup.isStationMeasurement = 1;
    record.data.process = 2;
    record.data.step = 3;
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(record.data.system);
    system.firmwareVersion = kRecordedFirmware;
    StoreBlock(system, record.data.system);

    model_.ProcessRecord(record, StationAt(currentStationIndex - 1), nullptr);

    // A station's entry is added with its first recorded sample (its count 1), so a lost
    // arming sample never lets a station replace the one before it. It goes in at its
    // place along the section, where the section will keep it (a station measured
    // between two others is no last one), and the section is computed again with it: the
    // list, its totals and the figures read from them agree while the station averages.
    StationRecordList& stations = model_.stations;
    const int measured = MeasuredStationIndex();
    const uint16_t id = record.data.stationSetup.stationId;
    const uint32_t number = record.data.sampleNumber;
    const int64_t time = record.data.sampleTime;
    if (record.data.stationSetup.stationSampleCount == 1 || measured < 0) {
        const int32_t at = record.data.stationSetup.midLocationInTNTHMM;
        const bool ascending = model_.ascending != 0;
        const auto place = std::find_if(stations.records.begin(), stations.records.end(),
                                        [&](const StationRecord& r) {
                                            const int32_t x = r.data.stationSetup.midLocationInTNTHMM;
                                            return ascending ? x > at : x < at;
                                        });
        measuredIndex_ = int(place - stations.records.begin());
        stations.records.insert(place, std::move(record));
    } else {
        stations.records[size_t(measured)] = std::move(record);
        measuredIndex_ = measured;
    }
    model_.Recompute();
    // The sort keeps stations of different places where they are; the entry is found
    // again by its newest sample all the same.
    const auto isMeasured = [&](const StationRecord& r) {
        return r.data.stationSetup.stationId == id && r.data.sampleNumber == number &&
               r.data.sampleTime == time && r.data.stationSetup.isStationMeasurement;
    };
    if (!stations.At(measuredIndex_) || !isMeasured(*stations.At(measuredIndex_))) {
        const auto found =
            std::find_if(stations.records.begin(), stations.records.end(), isMeasured);
        measuredIndex_ = int(found - stations.records.begin());
    }
    stations.cursor = MeasuredStationIndex();
    Notify(kStationEventNewData);
    return 1;
}

int StationSession::MeasuredStationIndex() const {
    const StationRecordList& stations = model_.stations;
    if (measuredIndex_ < 0 || measuredIndex_ >= stations.Count()) return stations.Count() - 1;
    return measuredIndex_;
}

StationRecord* StationSession::MeasuredStation() {
    return model_.stations.At(MeasuredStationIndex());
}

void StationSession::DropMeasuredStation() {
    StationRecordList& stations = model_.stations;
    const int measured = MeasuredStationIndex();
    if (measured >= 0) stations.records.erase(stations.records.begin() + measured);
    measuredIndex_ = -1;
    model_.Recompute();
}

int32_t StationSession::ProcessPreviewSample() {
    if (!previewEnabled) return 0;
    const SessionLockGuard hold(lock_, Alive());
    StationSampleData buffer;
    buffer.Clear();
    if (!collector_ || !collector_->GetNextSample(buffer)) return 0;

    StationRecord record;
    record.data = buffer;
    record.data.process = 2;
    StationRecordList& stations = model_.stations;
    const int n = stations.Count() + (stationArmed ? 1 : 0);
    // The preview is shown, never processed: the entry takes no part in the section.
    record.data.stationSetup.active = 0;

    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(record.data.gps);
    const bool lineKnown =
        (n == 1 && model_.projectionLine[0].quality > 1 && model_.projectionLine[1].quality > 1) ||
        (n > 1 && stations.At(0) && stations.At(0)->data.stationSetup.spare == 1);
    if (lineKnown && gps.ggaFixQuality > 1) {
        double lat = gps.latitudeEnd, lon = gps.longitudeEnd;
        if (ProjectOntoLine(gps.latitudeEnd, gps.longitudeEnd, &lat, &lon)) {
            gps.latitudeEnd = lat;
            gps.longitudeEnd = lon;
            StoreBlock(gps, record.data.gps);
        }
    }

    stations.Add(record);
    if (stations.Count() > n && n > 0) {
        stations.records[size_t(n - 1)] = std::move(stations.records.back());
        stations.records.pop_back();
    }
    if (stationArmed) {
        stations.cursor = stations.Count() - 1;
        stationArmed = 0;
    }
    Notify(kStationEventNewData);
    return 1;
}

int32_t StationSession::PassOverSamples() {
    const SessionLockGuard hold(lock_, Alive());
    StationSampleData buffer;
    int32_t taken = 0;
    while (collector_ && taken < kMaxPassedOver && collector_->GetNextSample(buffer)) ++taken;
    return taken;
}

bool StationSession::ProjectOntoLine(double aLat, double aLon, double bLat, double bLon, double lat,
                                     double lon, double* outLat, double* outLon) {
    *outLat = lat;
    *outLon = lon;
    const UtmPosition a = LatLonToUtm(kGrs80, aLat, aLon);
    const UtmPosition b = LatLonToUtm(kGrs80, bLat, bLon);
    const UtmPosition p = LatLonToUtm(kGrs80, lat, lon);
    // A line of equal points has no direction, and eastings of different zones do not
    // compare: the point stays as measured then.
    if (a.zoneNumber != p.zoneNumber || b.zoneNumber != p.zoneNumber || a.southern != p.southern ||
        b.southern != p.southern)
        return false;
    const double dE = b.easting - a.easting, dN = b.northing - a.northing;
    const double divisor = dE * dE + dN * dN;
    if (!(divisor > 0)) return false;
    const double t = ((p.easting - a.easting) * dE + (p.northing - a.northing) * dN) / divisor;
    UtmPosition foot = p;
    foot.easting = a.easting + t * dE;
    foot.northing = a.northing + t * dN;
    UtmToLatLon(kGrs80, foot, outLat, outLon);
    return true;
}

bool StationSession::ProjectOntoLine(double lat, double lon, double* outLat, double* outLon) const {
    const StationRecordList& stations = model_.stations;
    if (stations.Count() >= 2) {
        const SampleGpsBlock g = LoadBlock<SampleGpsBlock>(stations.At(0)->data.gps);
        return ProjectOntoLine(g.latitudeStart, g.longitudeStart, g.latitudeEnd, g.longitudeEnd,
                               lat, lon, outLat, outLon);
    }
    const auto& line = model_.projectionLine;
    return ProjectOntoLine(line[0].latitude, line[0].longitude, line[1].latitude, line[1].longitude,
                           lat, lon, outLat, outLon);
}

int32_t StationSession::WriteStationRecords() {
    if (!fileOpen_) return 0;
    for (StationRecord& station : model_.stations.records) {
        SampleSystemBlock system = LoadBlock<SampleSystemBlock>(station.data.system);
        system.firmwareVersion = kRecordedFirmware;
        StoreBlock(system, station.data.system);
    }
    // The list is one save: a reader takes the last whole one, so a save that fails
    // part way is taken back whole and the one before it stays the file's last.
    std::vector<uint16_t> written;
    bool whole = BeginSave();
    for (const StationRecord& station : model_.stations.records) {
        if (!whole) break;
        whole = writer_.WriteSample(file_, station.data) && file_.FlushBuffer();
        if (whole) written.push_back(station.data.stationSetup.stationId);
    }
    EndSave(whole);
    if (!whole) return 0;
    storedStations_ = std::move(written);
    return 1;
}

int32_t StationSession::ProposeNextLocation(const std::vector<StationRecord>& list) {
    if (list.empty()) return 0;
    const StationRecord* highest = &list.front();
    const StationRecord* second = nullptr;
    for (size_t i = 1; i < list.size(); ++i) {
        const StationRecord& r = list[i];
        if (r.data.stationSetup.stationNumber > highest->data.stationSetup.stationNumber) {
            second = highest;
            highest = &r;
        } else if (second == nullptr) {
            second = &r;
        }
    }
    const int64_t h = highest->data.stationSetup.midLocationInTNTHMM;
    const int64_t g = second ? second->data.stationSetup.midLocationInTNTHMM : 0;
    return int32_t(std::clamp<int64_t>(2 * h - g, INT32_MIN, INT32_MAX));
}

}  // namespace tessaro
