// The values of the stationary catalogue's ids from station samples and station records:
// where each comes from (the processing block and the sample's processed profile, the
// stationary results "MovingResult", a "Survey" row of the track reference, the raw
// instrument fields), the per-cell profiles, the transect-summary values and the writer
// of a station's own settings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "processing/setup_block.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;

// The instrument fields of a sample's byte blocks.
struct InstrumentFields {
    // Copies all the blocks at once, whichever field is wanted. Each value function builds its own
    // set, so code that reads many values of one sample pays for these copies every time.
    explicit InstrumentFields(const StationSampleData& d)
        : system(LoadBlock<SampleSystemBlock>(d.system)),
          status(LoadBlock<SampleSystemStatusBlock>(d.systemStatus)),
          bt(LoadBlock<SampleBottomTrackBlock>(d.adpBtrack)), gps(LoadBlock<SampleGpsBlock>(d.gps)),
          sensors(LoadBlock<SampleSensorsBlock>(d.adpSensors)),
          sounder(LoadBlock<SampleDepthSounderBlock>(d.depthSounder)),
          compass(LoadBlock<SampleCompassExtrasBlock>(d.compassExtras)),
          pcm(LoadBlock<SamplePcmStatsBlock>(d.pcmStats)), setup(UserSetupHead(d)) {}

    // The blocks are packed (alignment 1): each copy starts on an 8-byte boundary, so
    // their members lie as aligned as in the block's own layout and may be read by
    // reference.
    alignas(8) SampleSystemBlock system;
    alignas(8) SampleSystemStatusBlock status;
    alignas(8) SampleBottomTrackBlock bt;
    alignas(8) SampleGpsBlock gps;
    alignas(8) SampleSensorsBlock sensors;
    alignas(8) SampleDepthSounderBlock sounder;
    alignas(8) SampleCompassExtrasBlock compass;
    alignas(8) SamplePcmStatsBlock pcm;
    alignas(8) StationUserSetupHead setup;
};

// The "Survey" row of a reference; all zero for a reference outside 0 to 4.
SampleSurveyRow SurveyOf(const StationSampleData& d, int reference) {
    const int row = SurveyRowOfReference(reference);
    // A zero row in place of a failure lets callers read any field without a check. Divisions by
    // its fields go through the zero test of ratio() and give 0.
    if (row < 0) return SampleSurveyRow{};
    return LoadBlock<SampleSurveyRow>(d.survey[row]);
}

// Element i of an array; 0 outside it.
template <typename T, size_t N>
double At(const T (&array)[N], int i) {
    // Callers hand the component number on unchecked and rely on this bound. A component of -1 or
    // one past the end reads as 0 and is not reported as an error.
    return i >= 0 && size_t(i) < N ? double(array[i]) : 0.0;
}

// Null when the active index does not point into the list, for example when the list is empty.
// Callers take null as the sign to use the stored rows and settings of the sample instead.
const StationConfigurationBlock* StationParameterValuesActiveBlock(const StationProfile& p) {
    return p.active >= 0 && size_t(p.active) < p.configurations.size()
               ? &p.configurations[size_t(p.active)]
               : nullptr;
}

// The sample's block of the reference beside the block in use: the same coordinate
// system and depth reference, the reference in both reference words.
const StationConfigurationBlock* ComparisonBlock(const StationProfile& p,
                                                 const StationConfigurationBlock& inUse,
                                                 uint16_t reference) {
    ProcessingConfiguration key;
    // The reference goes into both reference words of the key, so only a block processed wholly
    // with that reference matches. The pointer returned points into the profile's vector and holds
    // only while that vector is unchanged.
    key.SetKey(inUse.configuration.CoordinateSystem(), reference, reference,
               inUse.configuration.DepthReference());
    const int index = p.IndexOfConfig(key);
    return index >= 0 ? &p.configurations[size_t(index)] : nullptr;
}

// The compass angle of a vector (east, north) in degrees: 90 - atan2(north, east).
double CompassAngle(double east, double north) {
    // The result lies between -90 and 270. East (1, 0) gives 90, north (0, 1) gives 0, south (0,
    // -1) gives 180 and west (-1, 0) gives -90. A zero vector gives 90, because atan2(0, 0) is 0.
    return 90.0 - std::atan2(north, east) * kDegreesPerRadian;
}

// An angle brought into [-180, 180].
double Wrap180(double angle) {
    // Corrects by one turn only. That is enough for the difference of two compass angles, which
    // stays within 360 either way: 225 less -90 is 315 and becomes -45. An angle more than one and
    // a half turns out would not come into range.
    if (angle < -180.0) return angle + 360.0;
    if (angle > 180.0) return angle - 360.0;
    return angle;
}

// The frequency (kHz) of a transducer type; 0 for a type outside the instrument's three.
double FrequencyOf(const SampleSystemBlock& system, int transducerType) {
    return At(system.frequency, transducerType);
}

// (strength or contrast - 100) / 10, 0 above 110.
double BottomTrackLevel(int16_t value) {
    // A stored 1200 gives 110 and is kept; 1210 gives 111 and becomes 0. Values below 100 give a
    // negative level, which is passed on as it is.
    const double level = (double(value) - 100.0) / 10.0;
    return level > 110.0 ? 0.0 : level;
}

int32_t BatteryLevel(const InstrumentFields& f) {
    double v = f.status.batteryVoltage * 0.1;
    double t[5] = {15.0, 14.6, 14.3, 13.9, 13.6};
    // A pcm voltage below 30000 replaces the status voltage, and the thresholds change along with
    // it, since the two supplies work at different voltages. Value and table must be switched
    // together, and id 10043 uses the same test so that the voltage shown belongs to the level.
    if (f.pcm.pcmAvgVoltage < 30000) {
        v = f.pcm.pcmAvgVoltage / 1000.0;
        const double radio[5] = {10.4, 10.1, 10.0, 9.8, 9.5};
        std::memcpy(t, radio, sizeof t);
    }
    // Walks the thresholds from the highest down and stops at the first one exceeded. With 14.5
    // and the first table, 15.0 and 14.6 fail and 14.3 passes at index 2, so the level is 4. A
    // voltage equal to a threshold falls to the next level down, and one above none of them gives
    // 1.
    for (int level = 6; level > 1; --level) {
        if (v > t[6 - level]) return level;
    }
    return 1;
}

// Stores x truncated toward zero into an integer member of the station settings; false
// (member unchanged) when it is not finite or does not fit.
template <typename T>
bool StoreInteger(StationSetup& s, T StationSetup::*member, double x) {
    const double t = std::trunc(x);
    // The range is tested before the cast, because converting a number that does not fit is
    // undefined in C++. The upper limit is the power of two just above the maximum, 256 for an
    // 8-bit unsigned member. A double holds it exactly even for 64-bit members, whose maximum
    // itself would be rounded.
    if (!std::isfinite(t) || t < double(std::numeric_limits<T>::min()) ||
        t >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return false;
    // The settings are packed: the member may lie unaligned.
    const T v = T(t);
    std::memcpy(&(s.*member), &v, sizeof v);
    return true;
}

bool StoreFloat(StationSetup& s, float StationSetup::*member, double x) {
    // The size is checked before narrowing, since a double beyond the float range has no defined
    // conversion. NaN and infinity are refused by the first test, and the member keeps its old
    // value.
    if (!std::isfinite(x) || std::fabs(x) > double(std::numeric_limits<float>::max())) return false;
    const float v = float(x);
    std::memcpy(&(s.*member), &v, sizeof v);
    return true;
}

}  // namespace

int32_t StationParameterCatalog::WaterProfilingMode(const StationRecord& sample) const {
    const InstrumentFields f(sample.data);
    const double f1 = FrequencyOf(f.system, sample.data.adpProfile.transducerType);
    const uint8_t type = sample.data.adpProfile.velocityProfileType;
    // Type 2 takes the odd code of its frequency, types 0 and 1 share the even one, and a higher
    // type gives 0. A frequency of 3000 with type 1 is 2; a frequency of 1000 with type 2 is 3.
    if (f1 == 3000.0) return type == 2 ? 1 : type <= 1 ? 2 : 0;
    if (f1 == 1000.0) return type == 2 ? 3 : type <= 1 ? 4 : 0;
    return 0;
}

int32_t StationParameterCatalog::TrackReferenceValue(const StationRecord& sample) const {
    const InstrumentFields f(sample.data);
    const StationConfigurationBlock* active = StationParameterValuesActiveBlock(sample.profile);
    // The block in use decides the reference; the user setup of the sample counts only when there
    // is no such block.
    const int r = active ? active->configuration.TrackReference() : f.setup.trackReference;
    if (r == 0) return 3;
    if (r != 1) return 0;
    // Reference 1 gives a frequency code only while the bottom track status is 2. Any other status
    // is reported as 3, the same answer as for reference 0. A good status with an unknown
    // frequency gives 0.
    if (f.status.btStatus != 2) return 3;
    const double f2 = FrequencyOf(f.system, f.bt.transducerType);
    return f2 == 1000.0 ? 2 : f2 == 3000.0 ? 1 : 0;
}

int32_t StationParameterCatalog::DepthReferenceValue(const StationRecord& sample) const {
    const InstrumentFields f(sample.data);
    const StationConfigurationBlock* active = StationParameterValuesActiveBlock(sample.profile);
    const int r = active ? active->configuration.DepthReference() : f.setup.depthReference;
    const double f2 = FrequencyOf(f.system, f.bt.transducerType);
    const int32_t frequencyValue = f2 == 1000.0 ? 3 : f2 == 3000.0 ? 2 : 0;
    const bool btGood = f.status.btStatus == 2 || f.status.btStatus == 3;
    const bool vbGood = f.status.depthStatus == 2;
    // The chosen reference is tried first and the other one stands in when its status is not good.
    // With r 0, a depth status other than 2 and a good bottom track at 1000, the result is 3.
    // Bottom track statuses 2 and 3 both count as good here, while TrackReferenceValue accepts
    // only 2.
    if (r == 0) return vbGood ? 1 : btGood ? frequencyValue : 0;
    if (r == 1) return btGood ? frequencyValue : vbGood ? 1 : 0;
    return 0;
}

// Gives a value before unit conversion. Three choices made at the top decide the source: the
// processing block if there is one, otherwise the stored rows; the stationary results or the
// instrument fields; and the record that supplies the instrument fields. False means that the id
// has no rule; a missing block, component or reading gives 0 with true.
bool StationParameterCatalog::GetSampleRawValue(const StationRecord& sample, int32_t id,
                                                double& value, const StationConfigurationBlock* block,
                                                int reference, int component,
                                                const StationRecord* raw, bool stationary) const {
    value = 0.0;
    // Another block than the one on display: its values, read from a copy of the
    // record that shows that block.
    const StationConfigurationBlock* shown = StationParameterValuesActiveBlock(sample.profile);
    const auto& blocks = sample.profile.configurations;
    // Applies only to a block that lies in this sample's own list. A block from elsewhere, or any
    // block while processedValues is set, skips the copy and is handled below. The test against
    // the bounds must come before the subtraction that forms the index.
    if (processedValues == 0 && block && block != shown && !blocks.empty() &&
        block >= blocks.data() && block < blocks.data() + blocks.size()) {
        // The display functions take a const sample, so the switch of block is made on a copy. It
        // covers the whole record, which makes reading a block other than the shown one much
        // dearer than reading the shown one.
        StationRecord view = sample;
        const int index = int(block - blocks.data());
        (void)view.profile.SelectBlock(index, &view.data.stationMeasurement);
        // The block passed on must be the one in the copy's vector, not the original pointer.
        // There it is the block on display, so the condition above fails and the recursion ends
        // after one step.
        return GetSampleRawValue(view, id, value, &view.profile.configurations[size_t(index)],
                                 reference, component, raw, stationary);
    }
    const StationSampleData& sd = sample.data;
    // When a second record is given, the instrument fields and the settings read through rs come
    // from it, while the processed profile, the stationary results and the settings read through
    // ss still come from the sample. Choosing between rd and sd, or rs and ss, in a new case is
    // therefore a real decision.
    const StationSampleData& rd = raw ? raw->data : sd;
    const StationProfile& p = sample.profile;
    const StationTrack& track = p.track;
    const StationMovingResult& mr = sd.movingResult;
    const StationSetup& rs = rd.stationSetup;
    const StationSetup& ss = sd.stationSetup;
    const InstrumentFields f(rd);
    // A nonzero processedValues turns the blocks off altogether, even one the caller passed, and
    // the cases then fall back to the values stored with the sample.
    const StationConfigurationBlock* b =
        processedValues != 0 ? nullptr : (block ? block : StationParameterValuesActiveBlock(p));
    // A negative reference means the one in the user setup. It has to be resolved before the
    // survey row is loaded, because SurveyOf answers an unknown reference with zeros.
    if (reference < 0) reference = f.setup.trackReference;
    const SampleSurveyRow sv = SurveyOf(sd, reference);
    // The caller's request for stationary results counts only while the catalogue's own setting
    // allows it too.
    const bool st = stationary && stationaryResults != 0;
    const int c = component;
    // Stores and returns true in one expression, so each case can be a single return.
    auto set = [&](double x) {
        value = x;
        return true;
    };
    auto ratio = [](double a, double divisor) { return divisor != 0.0 ? a / divisor : 0.0; };

    switch (id) {
        case 10002:
            return set(c == 1   ? f.compass.pitchLimitL * 10.0
                       : c == 2 ? f.compass.pitchLimitH * 10.0
                                : double(f.sensors.pitch));
        case 10003:
            return set(c == 1   ? f.compass.rollLimitL * 10.0
                       : c == 2 ? f.compass.rollLimitH * 10.0
                                : double(f.sensors.roll));
        case 10004: return set(f.sensors.heading);
        case 10005: return set(f.sensors.temperature);
        case 10006: return set(double(rd.sampleTime) / 1e6);
        case 10024: return set(f.pcm.baseRssi == 32639 ? 0.0 : double(f.pcm.baseRssi));
        case 10035: return set(rd.sampleNumber);
        case 10042: return set(sv.meanFlowAngle);
        case 10043:
            // The same limit as in BatteryLevel decides between the two voltages, so the number
            // shown here and the level of id 10127 refer to the same supply.
            return set(f.pcm.pcmAvgVoltage < 30000 ? f.pcm.pcmAvgVoltage / 1000.0
                                                   : f.status.batteryVoltage * 0.1);
        case 10048: return set(b ? p.sectionResult.topQ : sv.topInCms);
        case 10049: return set(b ? p.sectionResult.middleQ : sv.midInCms);
        case 10050: return set(b ? p.sectionResult.bottomQ : sv.botInCms);
        case 10051: return set(b ? p.sectionResult.leftQ : sv.leftInCms);
        case 10052: return set(b ? p.sectionResult.rightQ : sv.rightInCms);
        case 10053: return set(b ? p.sectionResult.totalQ : sv.totalInCms);
        case 10054: {
            // The station's share of the section: a reference record (the section's last
            // station) gives the whole section's total; without one the sample's own
            // running total, which holds only the stations up to it.
            const StationRecord& whole = raw ? *raw : sample;
            // A station discharge of 2 in a section total of 50 gives 200 / 50 = 4 percent. While
            // the total is still 0, ratio() gives 0 and avoids the division.
            return set(
                b ? ratio(p.stationResult.totalQ * 100.0, whole.profile.sectionResult.totalQ)
                  : ratio(mr.totalInCms * 100.0, SurveyOf(whole.data, reference).totalInCms));
        }
        case 10055: return set(b ? p.percentRatedDischarge : 0.0);
        case 10056:
        case 10072: return set(b ? track.endTrackDistance : sv.endTrackDist);
        case 10057: return set(b ? track.distanceMadeGood : sv.trackDmg);
        case 10058:
            return set(b ? std::hypot(track.referenceVelocity[0], track.referenceVelocity[1])
                         : sv.boatSpeed);
        case 10059:
            if (st) return set(mr.waterDepthInM > 0 ? mr.waterDepthInM : 0.0);
            // The stored depth counts tenths of a millimetre, so 25000 gives 2.5 m. Values below 1
            // read as 0.
            return set(rd.waterDepth >= 1 ? rd.waterDepth * 0.0001 : 0.0);
        case 10060: return set(rs.userWaterDepthInTNTHMM);
        case 10061: return set(st ? mr.validCellCount : f.status.goodCells);
        case 10063:
            return set(b ? At(p.stationResult.rotatedMean, c) : At(mr.rotatedMeanVelocityInMs, c));
        case 10064: return set(b ? p.boatWaterSpeedRatio : ratio(sv.boatSpeed, sv.waterSpeed));
        case 10066:
            if (st) return set(mr.cellStartInM);
            // Both lengths are stored in thousandths and are added as doubles before scaling: a
            // transducer depth of 200 and a cell start of 300 give 0.5.
            return set((double(rd.adpProfile.transducerDepth) + rd.adpProfile.cellStart) * 0.001);
        case 10067: return set(st ? mr.cellSizeInM : rd.adpProfile.cellSize * 0.001);
        case 10071: return set(b ? track.startTrackDistance : sv.startTrackDist);
        case 10073: return set(b ? At(track.startPosition, c) : At(sv.startPosition, c));
        case 10075: return set(b ? At(track.endPosition, c) : At(sv.endPosition, c));
        case 10077: return set(b ? track.startLongitude : sv.startLongitude);
        case 10078: return set(b ? track.startLatitude : sv.startLatitude);
        case 10079:
        case 10080: {
            const bool longitude = id == 10079;
            // Stations other than the first read the end position of the GPS block. The first one
            // reads the GGA position, and only when there is a fix quality; without one the
            // coordinate is 0.
            if (rs.stationNumber != 1)
                return set(longitude ? f.gps.longitudeEnd : f.gps.latitudeEnd);
            if (f.gps.ggaFixQuality == 0) return set(0.0);
            return set(longitude ? f.gps.ggaLongtitude : f.gps.ggaLatitude);
        }
        case 10081: return set(b ? At(p.meanVelocity, c) : At(sv.meanFlowVel, c));
        case 10083: return set(b ? p.waterSpeed : sv.waterSpeed);
        case 10086: return set(rd.step);
        case 10087: return set(b ? At(track.referenceVelocity, c) : At(mr.velocityInMs, c));
        case 10088: return set(ss.useGps);
        case 10089: return set(ss.active);
        case 10090:
        case 10091:
        case 10092:
        case 10093:
        case 10094:
        case 10095:
        case 10096:
        case 10097: {
            // The eight ids run through two rows of four fields, so their order must follow the
            // fields array. Id 10095 gives k = 5, which is row 1 and field 1, navMaxEast. The
            // stored integers are thousandths.
            const int k = id - 10090;
            const SampleEdgeStatisticsRow e =
                LoadBlock<SampleEdgeStatisticsRow>(rd.edgeStatistics[k / 4]);
            const int32_t fields[4] = {e.navMinEast, e.navMaxEast, e.navMinNorth, e.navMaxNorth};
            return set(fields[k % 4] * 0.001);
        }
        case 10099:
            // The measured depth is counted from the sensor, so the sensor's own depth is added to
            // get the depth from the surface. Without a positive measurement the result is 0 and
            // not the bare sensor depth, which would look like a shallow reading.
            if (st) return set(mr.vbDepthInM > 0 ? double(mr.sensorDepthInM) + mr.vbDepthInM : 0.0);
            return set(f.sounder.range * 0.001);
        case 10100:
            if (st) return set(mr.btDepthInM > 0 ? double(mr.sensorDepthInM) + mr.btDepthInM : 0.0);
            return set(f.bt.range * 0.001);
        case 10101:
            if (b) {
                // The coordinate system selects the row of btVelocityRaw and is clamped to 0 to 3,
                // so an unexpected code in the configuration cannot reach a row past the fourth.
                // At() covers the component only, not the row.
                const int set_ = std::clamp(int(b->configuration.CoordinateSystem()), 0, 3);
                return set(At(p.btVelocityRaw[set_], c) * 0.001);
            }
            return set(At(f.bt.vel, c) * 0.001);
        case 10103: return set(rd.adpProfile.npings);
        case 10105: return set(rs.velocityCorrectionFactor);
        case 10106: return set(rs.sensorDepthInTNTHMM);
        case 10107: return set(rs.surfaceType);
        case 10108: return set(rs.iceThicknessInTNTHMM);
        case 10109: return set(rs.iceDepthInTNTHMM);
        case 10110: return set(rs.slushDepthInTNTHMM);
        case 10111: return set(b ? track.startUtc : 0.0);
        case 10112: return set(f.gps.ggaSateliteCount);
        case 10113: return set(f.gps.ggaHorizDilution);
        case 10114: return set(f.gps.ggaDiffAge);
        case 10115: return set(f.gps.ggaAltitude);
        case 10116: return set(f.gps.ggaFixQuality);
        case 10117: return set(rs.screeningDistanceInTNTHMM);
        case 10118: return set(WaterProfilingMode(sample));
        case 10119: return set(TrackReferenceValue(sample));
        case 10120: return set(DepthReferenceValue(sample));
        case 10121: return set(f.status.wirelessConnectState);
        case 10122: return set(f.status.btStatus);
        case 10123: return set(f.status.depthStatus);
        case 10124: return set(rd.adpProfile.velocityProfileType);
        case 10125: return set(f.status.gpsGgaStatus);
        case 10126: {
            const uint8_t s = f.status.systemStatus;
            return set(s == 0 || s == 1 || s == 33 ? 1.0 : 2.0);
        }
        case 10127: return set(BatteryLevel(f));
        case 10128: return set(b ? track.startDistanceMadeGood : sv.startTrackDmg);
        case 10129:
            if (b) {
                SetupBlock setup;
                // The configuration holds its setup as plain bytes, so it is copied into a real
                // SetupBlock before a member is read. The rated discharge used is then the one the
                // block was processed with, and not the one in the sample's user setup.
                std::memcpy(&setup, b->configuration.setup.data(), sizeof setup);
                return set(ratio(p.stationResult.totalQ * 100.0, setup.ratedDischarge));
            }
            return set(ratio(mr.totalInCms * 100.0, f.setup.ratedDischarge));
        case 10130:
        case 10131:
        case 10135:
        case 10136: {
            // These four ids compare the end points of the track under reference 1, in a, and
            // reference 2, in bb. They give the angle between the two, the ratio of their lengths,
            // the distance between the points and the direction of that difference.
            double a[2] = {0, 0}, bb[2] = {0, 0};
            if (b) {
                const StationConfigurationBlock* ra = ComparisonBlock(p, *b, 1);
                const StationConfigurationBlock* rb = ComparisonBlock(p, *b, 2);
                // Without blocks for both references nothing can be compared. The direction then
                // gives 90, which is what CompassAngle returns for a zero vector, so the answer is
                // the same as for two tracks that end at the same point.
                if (!ra || !rb) return set(id == 10136 ? 90.0 : 0.0);
                a[0] = ra->track.endPosition[0], a[1] = ra->track.endPosition[1];
                bb[0] = rb->track.endPosition[0], bb[1] = rb->track.endPosition[1];
            } else {
                const SampleSurveyRow ra = SurveyOf(sd, 1), rb = SurveyOf(sd, 2);
                a[0] = ra.endPosition[0], a[1] = ra.endPosition[1];
                bb[0] = rb.endPosition[0], bb[1] = rb.endPosition[1];
            }
            if (id == 10130)
                return set(Wrap180(CompassAngle(bb[0], bb[1]) - CompassAngle(a[0], a[1])));
            if (id == 10131) {
                // The length is narrowed to float before the zero test, so the test looks at the
                // very number that is then divided by.
                const float lengthB = float(std::hypot(bb[0], bb[1]));
                return set(lengthB != 0.0f ? double(float(std::hypot(a[0], a[1])) / lengthB) : 0.0);
            }
            if (id == 10135) return set(std::hypot(a[0] - bb[0], a[1] - bb[1]));
            return set(Wrap180(CompassAngle(a[0] - bb[0], a[1] - bb[1])));
        }
        case 10132: return set(b ? p.sectionResult.area : sv.areaInM3);
        // These ids are known but have no source in a station record. They answer 0 with true,
        // because false would say that the id itself is unknown.
        case 10134:
        case 10142: return set(0.0);
        case 10137: return set(st ? mr.lastGoodCellIndex : f.status.lastGoodCellIndex);
        // Read from the sample itself, not from f, so a second record passed by the caller does
        // not change it. Ids 10160 and 10161 keep to the sample in the same way.
        case 10143: return set(At(LoadBlock<SampleSensorsBlock>(sd.adpSensors).beamNoiseLevel, c));
        case 10144: return set(ss.gaugeHeightInTNTHMM);
        case 10145: return set(ss.auxGaugeHeightInTNTHMM);
        case 10146: return set(double(ss.gaugeHeightObservationTime) / 1e6);
        case 10147: return set(ss.enableCompass);
        case 10148: return set(ss.isIslandEdge);
        // Both counts are made signed before the subtraction, so more invalid samples than samples
        // would give a negative number and not a huge unsigned one.
        case 10149: return set(int32_t(ss.stationSampleCount) - int32_t(ss.stationInvalidSamples));
        case 10150: return set(f.sensors.heading);
        case 10152:
            if (b) return set(c == 0 ? track.startUtmEasting : track.startUtmNorthing);
            return set(c == 0 ? mr.utmStartX : mr.utmStartY);
        case 10154:
            if (b) return set(c == 0 ? track.endUtmEasting : track.endUtmNorthing);
            return set(c == 0 ? mr.utmEndX : mr.utmEndY);
        case 10155: {
            const double range = At(f.bt.beamRange, c);
            // A beam without a range stays at 0. Adding the sensor depth to it would turn a
            // missing echo into a plausible depth.
            if (range == 0.0) return set(0.0);
            return set(range * 0.001 + (st ? double(mr.sensorDepthInM) : 0.0));
        }
        // The component is checked here because the array is indexed directly, without At().
        case 10156: return set(c >= 0 && c < 4 ? BottomTrackLevel(f.bt.strength[c]) : 0.0);
        case 10166: return set(c >= 0 && c < 4 ? BottomTrackLevel(f.bt.contrast[c]) : 0.0);
        case 10157: return set(b ? track.verticalDisplacement : mr.dmgVerticalInM);
        case 10160:
        case 10161: {
            const InstrumentFields own(sd);
            const int type = id == 10160 ? own.bt.transducerType : sd.adpProfile.transducerType;
            return set(FrequencyOf(own.system, type));
        }
        case 10162: return set(rs.startLocationInTNTHMM);
        case 10163: return set(rs.midLocationInTNTHMM);
        case 10164: return set(rs.endLocationInTNTHMM);
        case 10167: {
            const ParameterEntry* strength = FindEntry(10156);
            if (!strength) return set(0.0);
            const int n = std::clamp(strength->components, 0, 4);
            double sum = 0.0;
            // The beams are summed without the upper limit, which is applied to the mean below.
            // One beam above 110 can therefore still count: 120 and 90 average to 105 and are
            // kept, while 120 and 110 average to 115 and give 0.
            for (int k = 0; k < n; ++k) sum += (double(f.bt.strength[k]) - 100.0) / 10.0;
            const double mean = n > 0 ? sum / n : 0.0;
            return set(mean > 110.0 ? 0.0 : mean);
        }
        case 10168: {
            // Here the number of beams comes from the record, capped at the array's four. If it is
            // 0, the mean is 0 and nothing is divided.
            const int n = std::min(int(rd.adpProfile.nbeams), 4);
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += (double(f.bt.contrast[k]) - 100.0) / 10.0;
            const double mean = n > 0 ? sum / n : 0.0;
            return set(mean > 110.0 ? 0.0 : mean);
        }
        case 10169: {
            if (b) {
                const int k = p.lastGoodCell;
                // The stored index is used only if it lies within both the cells measured and the
                // arrays' size, and if the cell's mask is 0. The bounds must be tested before the
                // mask, which the index reads.
                if (k < 0 || k >= std::min(int(rd.adpProfile.ncells), int(kSampleCells)) ||
                    p.cellMask[k] != 0)
                    return set(0.0);
                return set(std::hypot(p.cellVelocity[0][k], p.cellVelocity[1][k]));
            }
            // Without a block the stationary results name their own last good cell, with their own
            // mask; the index and the mask must come from the same source.
            const int k = mr.lastGoodCellIndex;
            if (k < 0 || k >= std::min(int(rd.adpProfile.ncells), int(kSampleCells)) ||
                mr.velocityMask[k] != 0)
                return set(0.0);
            return set(std::hypot(sd.avgVel[0][k], sd.avgVel[1][k]));
        }
        case 10170: {
            double speed = 0.0, contrast = 0.0;
            // The sample is passed as its own second record, so speed and contrast belong to the
            // same measurement even when the caller gave another one. The caller's block goes
            // along unchanged, and a contrast of 0 gives 0 through ratio().
            GetSampleRawValue(sample, 10169, speed, block, reference, component, &sample, true);
            GetSampleRawValue(sample, 10168, contrast, block, -1, 0, &sample, stationary);
            return set(ratio(speed, contrast));
        }
        case 10171: return set(b ? p.stationResult.totalQ : mr.totalInCms);
        case 10172: return set(sd.stationMeasurement.stationMeanSpeed);
        case 10173: return set(sd.stationMeasurement.stationDepth);
        case 10174: return set(sd.stationMeasurement.stationWidth);
        case 10175: return set(rs.stationAvgTime);
        case 10176: return set(ss.stationId);
        case 10177: return set(ss.isEdge);
        case 10179: return set(ss.stationSampleCount);
        case 10180: return set(ss.stationNumber);
        case 10181: return set(sd.adpProfile.ambiguityVelocity);
        case 10182:
            if (b) {
                if (c == 0)
                    return set(
                        std::hypot(double(p.btVelocityRaw[2][0]), double(p.btVelocityRaw[2][1])) *
                        0.001);
                if (c == 1)
                    return set(std::hypot(double(p.vtgVelocity[0]), double(p.vtgVelocity[1])) *
                               0.001);
                if (c == 2)
                    return set(std::hypot(double(p.ggaVelocity[0]), double(p.ggaVelocity[1])) *
                               0.001);
                return set(0.0);
            }
            // The rows as stored: 3 bottom track, 1 GPS GGA, 2 GPS VTG.
            if (c >= 0 && c <= 2) {
                static constexpr int kRows[3] = {3, 1, 2};
                // The row numbers here address the stored rows directly and bypass
                // SurveyRowOfReference, which takes reference numbers.
                return set(LoadBlock<SampleSurveyRow>(sd.survey[kRows[c]]).boatSpeed);
            }
            return set(0.0);
        case 10183: return set(b ? b->configuration.TrackReference() : 0.0);
        case 10184:
            if (b) {
                double angle = CompassAngle(p.meanVelocity[0], p.meanVelocity[1]);
                return set(angle < -180.0 ? angle + 360.0 : angle);
            }
            return set(sv.meanFlowAngle);
        case 10192: return set(rs.nFitTypeTop);
        case 10193: return set(rs.nEntireProfileTop);
        case 10194: return set(rs.dExponentTop);
        case 10195: return set(rs.nCellsTop);
        case 10196: return set(rs.nPercentageTop);
        case 10197: return set(rs.nFitTypeBot);
        case 10198: return set(rs.nEntireProfileBot);
        case 10199: return set(rs.dExponentBot);
        case 10200: return set(rs.nCellsBot);
        case 10201: return set(rs.nPercentageBot);
        case 10202: return set(rs.nDiscardType);
        case 10203: return set(rs.nDiscardCells);
        case 10204: return set(rs.dDiscardPercent);
        case 10205: return set(f.compass.magError);
        case 10206: return set(f.compass.pitchLimitL);
        case 10207: return set(f.compass.pitchLimitH);
        case 10208: return set(f.compass.rollLimitL);
        case 10209: return set(f.compass.rollLimitH);
        default: return false;
    }
}

// Turns the raw value into the display unit. It asks for the stationary results without a
// parameter for it; code that needs the instrument values of a sample has to use
// GetSampleRawValue. The precision is already set when the raw value fails, but the value stays 0.
bool StationParameterCatalog::GetSampleValue(const StationRecord& sample, int32_t id, double& value,
                                             int32_t& precision, const StationConfigurationBlock* block,
                                             int reference, int component,
                                             const StationRecord* raw) const {
    value = 0.0;
    precision = 0;
    const ParameterEntry* entry = FindEntry(id);
    if (entry == nullptr) return false;
    precision = entry->precision;
    double x = 0.0;
    if (!GetSampleRawValue(sample, id, x, block, reference, component, raw, true)) return false;
    double scale = 1.0, offset = 0.0;
    GetEntryConversion(entry, scale, offset);
    // Scale and offset come from the entry for the unit system in use. With a scale of 1.8 and an
    // offset of 32, a raw 20 becomes 68. StoreDisplayValue has to undo the same conversion through
    // DisplayToRaw.
    value = x * scale + offset;
    return true;
}

// Fills a table of rows by cells, stored row after row, with a flag for each value where nonzero
// marks a cell as not good. The values are converted to the display unit here, but flagged cells
// are still filled in, so a reader must look at the flags.
bool StationParameterCatalog::GetCellValues(const StationRecord& sample, int32_t id, int component,
                                            CellValues& out, bool stationary) const {
    const ParameterEntry* entry = FindEntry(id);
    if (entry == nullptr) return false;
    double scale = 1.0, offset = 0.0;
    GetEntryConversion(entry, scale, offset);
    // Component -2 asks for no data: the output is emptied and the call succeeds for any id that
    // has an entry.
    if (component == -2) {
        out.values.clear();
        out.flags.clear();
        return true;
    }
    const StationSampleData& sd = sample.data;
    const StationProfile& p = sample.profile;
    const StationMovingResult& mr = sd.movingResult;
    // There is no parameter for a block, so the cells come from the block on display. To read
    // another block, it has to be selected in the record first.
    const bool block = processedValues == 0 && StationParameterValuesActiveBlock(p) != nullptr;
    const bool st = stationary && stationaryResults != 0;

    int first = 0, rows = 1;
    // Component -1 asks for all beams and any other value for one row. Entries of kind 3 have one
    // row whatever the component, and first stays 0 for them.
    if (component == -1 && entry->kind != 3)
        rows = std::min(int(sd.adpProfile.nbeams), int(kSampleBeams));
    else if (component != -1 && entry->kind != 3) first = component;
    const int cells = id == 10104 ? 100 : std::min(int(sd.adpProfile.ncells), int(kSampleCells));
    out.values.assign(size_t(std::max(rows, 0) * cells), 0.0f);
    // The tables are sized and cleared before the id is looked at, so an id without a rule returns
    // false and leaves tables of zeros behind, not the previous contents.
    out.flags.assign(out.values.size(), 0);

    // Fills row r (component first + r) with value(beam, cell) and flag(beam, cell);
    // components outside the instrument's four stay 0.
    auto fill = [&](auto value, auto flag) {
        // With 20 cells, row 1 and cell 3 land at index 23. A beam outside the instrument's four
        // is skipped before the lambdas run, since they index the sample's arrays without a check
        // of their own.
        for (int r = 0; r < rows; ++r) {
            const int beam = first + r;
            if (beam < 0 || beam >= int(kSampleBeams)) continue;
            for (int k = 0; k < cells; ++k) {
                const size_t i = size_t(r * cells + k);
                out.values[i] = float(value(beam, k));
                out.flags[i] = uint8_t(flag(beam, k));
            }
        }
        return true;
    };
    // The mask byte of a cell of the processed profile or of the stationary results.
    auto mask = [&](int, int k) { return block ? p.cellMask[k] : mr.velocityMask[k]; };

    switch (id) {
        case 10001:
        case 10098:
            if (st) {
                return fill([&](int b, int k) { return sd.avgVel[b][k] * scale; },
                            [&](int, int k) { return mr.velocityMask[k]; });
            }
            return fill(
                [&](int b, int k) {
                    const double v = sd.avgVel[b][k];
                    // This one stored value is handed on unscaled, so that it reads the same in
                    // both unit systems and a comparison with it still works after the conversion.
                    return v == 32767.0 ? v : v * scale;
                },
                [&](int, int k) { return sd.velocityMask[k]; });
        case 10084:
            if (block) {
                return fill(
                    [&](int, int k) {
                        // The speed is the length of the first two components only. The block's
                        // mask may hold different nonzero codes; the flag reduces them to 1.
                        return std::hypot(p.cellVelocity[0][k], p.cellVelocity[1][k]) * scale +
                               offset;
                    },
                    [&](int, int k) { return p.cellMask[k] != 0 ? 1 : 0; });
            }
            return fill(
                [&](int, int k) {
                    return std::hypot(sd.avgVel[0][k], sd.avgVel[1][k]) * scale + offset;
                },
                [&](int, int k) { return mr.velocityMask[k]; });
        case 10133:
            if (block) {
                return fill(
                    [&](int, int k) {
                        const double a = CompassAngle(p.cellVelocity[0][k], p.cellVelocity[1][k]);
                        return a < -180.0 ? a + 360.0 : a;
                    },
                    mask);
            }
            return fill(
                [&](int, int k) {
                    const double e = sd.avgVel[0][k], n = sd.avgVel[1][k];
                    const double t = std::atan2(n, e) * kDegreesPerRadian;
                    const double a = n >= 0 ? 90.0 + t : 90.0 - t;
                    const int32_t compass = sd.stationSetup.enableCompass;
                    if (FirmwareLetter(sd) < 'V' || compass == 1) return a;
                    return compass == 0 ? a + 180.0 : 0.0;
                },
                mask);
        case 10138:
            return fill(
                [&](int, int k) { return (block ? p.cellDischarge[k] : mr.discharge[k]) * scale; },
                mask);
        case 10158:
            return fill(
                [&](int, int k) {
                    return (block ? p.normalVelocity[k] : mr.normalVelocityInMs[k]) * scale;
                },
                mask);
        case 10007:
            return fill(
                [&](int b, int k) {
                    // The stored deviations are thousandths, hence the extra factor beside the
                    // unit scale. No cell is flagged for this id.
                    return (st ? sd.avgVelStd[b][k] : sd.velStd[b][k]) * scale * 0.001 + offset;
                },
                [](int, int) { return 0; });
        case 10036: {
            auto byte = [&](int b, int k) {
                return st ? sd.avgVelCorrelation[b][k] : sd.velCorrelation[b][k];
            };
            return fill([&](int b, int k) { return byte(b, k) * scale + offset; },
                        [&](int b, int k) { return byte(b, k) == 0 ? 1 : 0; });
        }
        case 10012:
        case 10020: {
            auto amp = [&](int b, int k) { return st ? sd.avgAmp[b][k] : sd.amp[b][k]; };
            return fill([&](int b, int k) { return amp(b, k) * scale + offset; },
                        [&](int b, int k) { return amp(b, k) == 32767 ? 1 : 0; });
        }
        case 10008:
            // Reads the amplitudes of the first beam for every row and applies a fixed factor of
            // 0.1 without the entry's conversion. A stored 299 gives 29.9 and is flagged; 301
            // gives 30.1 and is not.
            return fill([&](int, int k) { return sd.amp[0][k] * 0.1; },
                        [&](int, int k) { return sd.amp[0][k] * 0.1 < 30.0 ? 1 : 0; });
        default: return false;
    }
}

bool StationParameterCatalog::GetTransectValue(const TransectSummaryRecord& record, int32_t id,
                                               double& value, int32_t& precision,
                                               int reference) const {
    precision = 0;
    // No rules here for the edge distances and gauge heights of the moving-boat records.
    if (GetRecordValue(record, id, value, reference)) return true;
    return GetConvertedSummaryValue(record, id, value, precision, reference);
}

// Writes a raw value, not a display value, into the station's own settings. False means that the
// id cannot be written or that the number does not fit its member; the settings are then
// unchanged. Some ids are readable only: of the three location ids, 10163 can be stored but 10162
// and 10164 cannot.
bool StationParameterCatalog::SetSampleDataValue(StationSampleData& sample, int32_t id,
                                                 double raw) const {
    StationSetup& s = sample.stationSetup;
    // Lengths in tenths of a millimetre are moved one unit away from zero in English
    // units, so that a length typed in feet does not lose a unit to the conversion; a
    // metric length goes to the nearest unit (0.30 m arrives as 2999.99...).
    auto adjusted = [&](double x) {
        if (unitSystem == kUnitsMetric) return std::round(x);
        if (x == 0.0) return x;
        // The added unit makes up for the truncation in StoreInteger: one foot may arrive as
        // 3047.99, becomes 3048.99 and is stored as 3048. Negative lengths move the other way for
        // the same reason, and 0 is left alone so that an empty length stays 0.
        return x > 0.0 ? x + 1.0 : x - 1.0;
    };
    switch (id) {
        case 10060: return StoreInteger(s, &StationSetup::userWaterDepthInTNTHMM, adjusted(raw));
        // Codes, flags and counts are passed without the length adjustment. The added unit would
        // turn a choice of 1 into 2 in English units.
        case 10088: return StoreInteger(s, &StationSetup::useGps, raw);
        // Members of type float go through StoreFloat and keep their fraction, which StoreInteger
        // would cut off.
        case 10105: return StoreFloat(s, &StationSetup::velocityCorrectionFactor, raw);
        case 10106: return StoreInteger(s, &StationSetup::sensorDepthInTNTHMM, adjusted(raw));
        case 10107: return StoreInteger(s, &StationSetup::surfaceType, raw);
        case 10108: return StoreInteger(s, &StationSetup::iceThicknessInTNTHMM, adjusted(raw));
        case 10109: return StoreInteger(s, &StationSetup::iceDepthInTNTHMM, adjusted(raw));
        case 10110: return StoreInteger(s, &StationSetup::slushDepthInTNTHMM, adjusted(raw));
        case 10117: return StoreInteger(s, &StationSetup::screeningDistanceInTNTHMM, adjusted(raw));
        case 10144: return StoreInteger(s, &StationSetup::gaugeHeightInTNTHMM, adjusted(raw));
        case 10145: return StoreInteger(s, &StationSetup::auxGaugeHeightInTNTHMM, adjusted(raw));
        case 10146: return StoreInteger(s, &StationSetup::gaugeHeightObservationTime, raw);
        case 10147: return StoreInteger(s, &StationSetup::enableCompass, raw);
        case 10148: return StoreInteger(s, &StationSetup::isIslandEdge, raw);
        case 10163: return StoreInteger(s, &StationSetup::midLocationInTNTHMM, adjusted(raw));
        case 10175: return StoreInteger(s, &StationSetup::stationAvgTime, raw);
        case 10177: return StoreInteger(s, &StationSetup::isEdge, raw);
        case 10192: return StoreInteger(s, &StationSetup::nFitTypeTop, raw);
        case 10193: return StoreInteger(s, &StationSetup::nEntireProfileTop, raw);
        case 10194: return StoreFloat(s, &StationSetup::dExponentTop, raw);
        case 10195: return StoreInteger(s, &StationSetup::nCellsTop, raw);
        case 10196: return StoreInteger(s, &StationSetup::nPercentageTop, raw);
        case 10197: return StoreInteger(s, &StationSetup::nFitTypeBot, raw);
        case 10198: return StoreInteger(s, &StationSetup::nEntireProfileBot, raw);
        case 10199: return StoreFloat(s, &StationSetup::dExponentBot, raw);
        case 10200: return StoreInteger(s, &StationSetup::nCellsBot, raw);
        case 10201: return StoreInteger(s, &StationSetup::nPercentageBot, raw);
        case 10202: return StoreInteger(s, &StationSetup::nDiscardType, raw);
        case 10203: return StoreInteger(s, &StationSetup::nDiscardCells, raw);
        case 10204: return StoreFloat(s, &StationSetup::dDiscardPercent, raw);
        default: return false;
    }
}

bool StationParameterCatalog::StoreDisplayValue(StationSampleData& sample, int32_t id,
                                                double value) const {
    double raw = 0.0;
    // The order matters: when the conversion from the display unit fails, the store is not
    // reached, so the placeholder 0 in raw never overwrites a setting.
    return DisplayToRaw(id, value, raw) && SetSampleDataValue(sample, id, raw);
}

}  // namespace tessaro
