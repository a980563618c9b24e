// Where the value of each parameter id comes from: a sample's instrument fields or its
// PC-processed result, a transect summary record, a sample's cell profile; and storing
// an edited value back into a sample.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The sample's blocks that the value rows read, each copied out of the sample when a
// row first reads it (a value needs one or two of them; a plot reads thousands).
struct SampleFields {
    // Keeps references, not a copy, so the record must outlive this object. The helpers below take
    // it by const reference, and a temporary built in a call's argument lives until that call has
    // returned.
    explicit SampleFields(const SampleRecord& record) : sample(record), data(record.data) {}

    // Each accessor fills its own cached copy on the first call and returns a reference into this
    // object. The reference is good for as long as the object is, and a later change to the
    // sample's bytes does not show in a copy already made.
    const SampleSystemBlock& System() const { return Load(system_, data.system); }
    const SampleBottomTrackBlock& BottomTrack() const { return Load(bottomTrack_, data.adpBtrack); }
    const SampleGpsBlock& Gps() const { return Load(gps_, data.gps); }
    const SampleSensorsBlock& Sensors() const { return Load(sensors_, data.adpSensors); }
    const SampleSystemStatusBlock& Status() const { return Load(status_, data.systemStatus); }
    const SampleUserSetupBlock& Setup() const { return Load(setup_, data.userSetup); }
    const SampleDepthSounderBlock& Sounder() const { return Load(sounder_, data.depthSounder); }
    const SampleCompassExtrasBlock& Compass() const { return Load(compass_, data.compassExtras); }
    const SamplePcmStatsBlock& Pcm() const { return Load(pcm_, data.pcmStats); }

    // The "Survey" row of a reference; false outside 0..4.
    bool Row(int reference, SampleSurveyRow& row) const {
        // The reference number is not the row's index; SurveyRowOfReference maps it, and a
        // negative answer means no row. In that case the caller's row is left untouched, which is
        // why callers pass a zeroed row or zero it afterwards.
        const int at = SurveyRowOfReference(reference);
        if (at < 0) return false;
        std::memcpy(&row, data.survey[at], sizeof row);
        return true;
    }
    // No range check on which: the one caller, ids 10090 to 10097, passes 0 or 1.
    SampleEdgeStatisticsRow Edge(int which) const {
        SampleEdgeStatisticsRow row;
        std::memcpy(&row, data.edgeStatistics[which], sizeof row);
        return row;
    }
    uint32_t StationWord(size_t word) const { return data.station[word]; }
    // The station words are uint32_t, and one of them holds the bits of a float. Copying the bytes
    // reads it without a numeric conversion and without breaking the aliasing rules.
    float StationFloat(size_t word) const {
        float f;
        std::memcpy(&f, &data.station[word], sizeof f);
        return f;
    }
    // The frequency (kHz) of a transducer configuration; 0 outside the table.
    uint16_t Frequency(int transducerType) const {
        // The type comes out of the sample and is checked before it indexes the three-entry table.
        // The 0 returned for an unknown type matches neither 1000 nor 3000, so the code functions
        // that test those frequencies end up at their 0 code.
        return transducerType >= 0 && transducerType < 3 ? System().frequency[transducerType] : 0;
    }
    // The counts come from the sample itself, so both are capped at the dimensions of the arrays
    // they index; a larger stored count would run loops past the end of a row.
    int Cells() const { return std::min<int>(data.adpProfile.ncells, int(kSampleCells)); }
    int Beams() const { return std::min<int>(data.adpProfile.nbeams, int(kSampleBeams)); }
    // Metres per stored velocity unit of the profile.
    double VelocityScale() const { return data.adpProfile.velUnits == 1 ? 0.0001 : 0.001; }

    // The record gives access to the processed results, data to the instrument's own fields; both
    // refer to the same sample.
    const SampleRecord& sample;
    const SampleData& data;

private:
    // The blocks are packed; each copy starts 8-aligned, so its fields lie as they do in
    // the sample and a reference to one (an int16_t row) is aligned.
    template <typename Block, size_t N>
    static const Block& Load(std::optional<Block>& copy, const uint8_t (&bytes)[N]) {
        // An empty optional marks a block not read yet. The array reference in the signature
        // passes the block's byte count N along to this function, so a plain pointer is not
        // accepted.
        if (!copy) copy = LoadBlock<Block>(bytes);
        return *copy;
    }
    // Mutable because the const accessors fill them on first use. That makes a const call a write,
    // so one object must not be shared between threads.
    alignas(8) mutable std::optional<SampleSystemBlock> system_;
    alignas(8) mutable std::optional<SampleBottomTrackBlock> bottomTrack_;
    alignas(8) mutable std::optional<SampleGpsBlock> gps_;
    alignas(8) mutable std::optional<SampleSensorsBlock> sensors_;
    alignas(8) mutable std::optional<SampleSystemStatusBlock> status_;
    alignas(8) mutable std::optional<SampleUserSetupBlock> setup_;
    alignas(8) mutable std::optional<SampleDepthSounderBlock> sounder_;
    alignas(8) mutable std::optional<SampleCompassExtrasBlock> compass_;
    alignas(8) mutable std::optional<SamplePcmStatsBlock> pcm_;
};

// The configuration block of a result as a setup block.
SetupBlock ConfigurationSetup(const ConfigurationResult& result) {
    // The configuration keeps the setup as raw bytes; they are copied into a real SetupBlock so
    // that its fields can be read without casting the byte pointer. The byte array must be at
    // least as long as the block.
    SetupBlock block;
    std::memcpy(&block, result.configuration.setup.data(), sizeof block);
    return block;
}

// GPS minus bottom-track course, in (-180, 180].
double CourseDifference(double gpsEast, double gpsNorth, double btEast, double btNorth) {
    // Both directions lie in 0 to 360, so the difference lies within 360 either way and one turn
    // is enough to bring it into range. GPS 350 and bottom track 10 give 340, then -20; GPS 10 and
    // bottom track 350 give -340, then 20. Exactly -180 becomes 180.
    double d = DirectionOf(gpsEast, gpsNorth) - DirectionOf(btEast, btNorth);
    if (d > 180.0) d -= 360.0;
    else if (d <= -180.0) d += 360.0;
    return d;
}

// Battery status 1 (lowest) to 6, compared in the stored units (mV of the radio,
// 0.1 V of the instrument) so that a reading on a limit falls below it.
int32_t BatteryStatus(const SampleFields& f) {
    static constexpr int32_t kBattery[5] = {150, 146, 143, 139, 136};        // 0.1 V
    static constexpr int32_t kRadio[5] = {10400, 10100, 10000, 9800, 9500};  // mV
    // A radio average below 30000 counts as a real reading; otherwise the instrument's own battery
    // voltage is used. Id 10043 makes the same choice, so the voltage and the status come from the
    // same source.
    const bool radio = f.Pcm().pcmAvgVoltage < 30000;
    const int32_t reading = radio ? f.Pcm().pcmAvgVoltage : f.Status().batteryVoltage;
    // The limits must be picked together with the reading, since the two tables are in different
    // units.
    const int32_t* limits = radio ? kRadio : kBattery;
    for (int i = 0; i < 5; ++i) {
        // The limits fall from high to low, so the first one exceeded gives the status. A radio
        // reading of 10400 is not above 10400 but is above 10100, which gives 5; 10401 gives 6. A
        // reading of 9500 or less passes no limit and ends at 1.
        if (reading > limits[i]) return 6 - i;
    }
    return 1;
}

// (stored - 100) / 10 dB of a bottom-track contrast or strength; 0 above 110 dB.
double BottomTrackLevel(int16_t stored) {
    // A stored 350 gives 25 dB. 1200 gives exactly 110 and is kept, while 1201 gives 110.1 and
    // becomes 0. Values below 100 come out negative and are returned as they are.
    const double level = (stored - 100) / 10.0;
    return level > 110.0 ? 0.0 : level;
}

// Averages the first beams entries. The 110 dB limit is applied to the mean and not to each beam,
// so one high beam raises the mean without being dropped, unlike in BottomTrackLevel.
double MeanBottomTrackLevel(const int16_t (&stored)[4], int beams) {
    // The beam count comes from the sample; the clamp keeps the loop inside the four entries, and
    // the test for 0 avoids a division by zero.
    beams = std::clamp(beams, 0, 4);
    if (beams == 0) return 0.0;
    double sum = 0.0;
    for (int b = 0; b < beams; ++b) sum += (stored[b] - 100) / 10.0;
    const double mean = sum / beams;
    return mean > 110.0 ? 0.0 : mean;
}

// Easting (index 0) or northing (1) of a position when the GGA fix is usable; 0 for a
// coordinate that is 0.
double UtmOf(const SampleFields& f, double latitude, double longitude, int index) {
    // A latitude or longitude of exactly 0 is taken as not recorded. Without this test, a zeroed
    // position would be projected and give a plausible-looking easting and northing.
    if (f.Gps().ggaFixQuality < 1 || latitude == 0.0 || longitude == 0.0) return 0.0;
    const UtmPosition utm = LatLonToUtm(kGrs80, latitude, longitude);
    return index == 0 ? utm.easting : utm.northing;
}

// True when the instrument's own velocity of a cell is no value: masked, or a
// horizontal component holds the invalid marker (a cell the processing could not solve).
bool RawCellInvalid(const SampleData& d, int cell) {
    // The mask or either marker is enough. Components other than the first two are not looked at,
    // because the callers derive horizontal speed and direction from those two.
    return d.velocityMask[cell] != 0 || d.vel[0][cell] == kSampleInvalidSigned ||
           d.vel[1][cell] == kSampleInvalidSigned;
}

// Speed from the east and north components of the last good cell, taken from the result if there
// is one and otherwise from the instrument's own profile. It gives 0 when the cell index is out of
// range or the cell is invalid, so 0 can mean no value as well as still water.
double SpeedInLastCell(const SampleFields& f, const ConfigurationResult* r) {
    const int cells = f.Cells();
    if (r == nullptr) {
        const int cell = f.Status().lastGoodCellIndex;
        if (cell < 0 || cell >= cells || RawCellInvalid(f.data, cell)) return 0.0;
        // The instrument's components are stored integers, so the length is taken first and scaled
        // once: 300 and 400 give 500, or 0.5 m/s at 0.001 per unit. The result's velocities below
        // need no such scaling.
        return std::hypot(double(f.data.vel[0][cell]), double(f.data.vel[1][cell])) *
               f.VelocityScale();
    }
    const int cell = r->lastGoodCell;
    if (cell < 0 || cell >= cells || r->cellInvalid[cell] != 0) return 0.0;
    return std::hypot(r->waterVelocity[0][cell], r->waterVelocity[1][cell]);
}

// The water-profiling mode code of a sample (10146).
int32_t WaterModeCode(const SampleFields& f) {
    // The profile's own transducer decides here, whereas the depth and track codes look up the
    // bottom track's transducer.
    const uint16_t frequency = f.Frequency(f.data.adpProfile.transducerType);
    const uint8_t mode = f.data.adpProfile.velocityProfileType;
    if (mode > 2) return 0;
    // Mode 2 gives the odd code of each frequency, modes 0 and 1 share the even one: 3000 kHz
    // gives 1 or 2, 1000 kHz gives 3 or 4. Another frequency, or a mode above 2, gives 0.
    if (frequency == 3000) return mode == 2 ? 1 : 2;
    if (frequency == 1000) return mode == 2 ? 3 : 4;
    return 0;
}

// Tells which depth source was in effect: the preferred source if the sample's status shows it,
// otherwise the other one. Code 1 is the vertical beam, 2 and 3 are bottom track at 3000 and 1000
// kHz, and 0 means none or unknown.
int32_t DepthReferenceCode(const SampleFields& f, const ConfigurationResult* r) {
    // The preference follows the result being shown, because reprocessing may have used another
    // depth reference than the one in the sample's setup.
    const int reference = r ? int(r->configuration.DepthReference()) : f.Setup().depthReference;
    const uint16_t frequency = f.Frequency(f.BottomTrack().transducerType);
    const int32_t btCode = frequency == 1000 ? 3 : frequency == 3000 ? 2 : 0;
    const bool bottomTrack = f.Status().btStatus == 2 || f.Status().btStatus == 3;
    const bool verticalBeam = f.Status().depthStatus == 2;
    // Reference 0 tries the vertical beam first, reference 1 bottom track first. With reference 1,
    // btStatus 3 and 1000 kHz the code is 3; with btStatus 0 and depthStatus 2 it falls back to 1.
    // Bottom track at an unlisted frequency gives 0 without trying the vertical beam.
    if (reference == 0) return verticalBeam ? 1 : bottomTrack ? btCode : 0;
    if (reference == 1) return bottomTrack ? btCode : verticalBeam ? 1 : 0;
    return 0;
}

// Code of the track reference: 1 and 2 are bottom track at 3000 and 1000 kHz, 3 is GGA, 4 is VTG
// and 5 is slot 0. With flag set, a source that is not available is replaced by another; without
// it the answer is 0, meaning the selected source is missing.
int32_t TrackReferenceCode(const SampleFields& f, const ConfigurationResult* r, bool flag) {
    const int slot = r ? int(r->configuration.ReferenceSlot()) : f.Setup().trackReference;
    const bool connected = f.data.gpsNavCount != 0;
    const int32_t mode = f.Gps().vtgActiveModeInd;
    const int32_t fix = f.Gps().ggaFixQuality;
    // Usable if either the VTG mode letter is A or D or the GGA fix is at least 1; one of them is
    // enough.
    const bool usable = mode == 'A' || mode == 'D' || fix >= 1;
    int32_t btCode = 0;
    // Status 2 alone counts as bottom track here, while DepthReferenceCode also accepts 3.
    if (f.Status().btStatus == 2) {
        const uint16_t frequency = f.Frequency(f.BottomTrack().transducerType);
        btCode = frequency == 1000 ? 2 : frequency == 3000 ? 1 : 0;
    }
    if (flag) {
        // The general fallback, best source first: fix 4 gives GGA, any usable GPS gives VTG, and
        // bottom track comes last. With slot 1, no bottom track and fix 4 the code is 3; the same
        // sample without flag gives 0.
        const int32_t g = fix == 4 ? 3 : usable ? 4 : btCode;
        switch (slot) {
            case 0: return 5;
            case 1: return btCode != 0 ? btCode : g;
            // Fix 2 or better keeps GGA. Fix 1 falls to g, where usable is true and the code
            // becomes 4. Without GPS data the code is 5, the same as slot 0.
            case 2: return !connected ? 5 : fix >= 2 ? 3 : g;
            case 3: return !connected ? 5 : usable ? 4 : g;
            default: return g;
        }
    }
    switch (slot) {
        case 0: return 5;
        case 1: return btCode;
        case 2: {
            // Both ends of the sample need a latitude and a longitude. A magnitude below 0.001
            // counts as not recorded, and a single missing coordinate rules GGA out.
            const bool positions = std::fabs(f.Gps().latitudeStart) >= 0.001 &&
                                   std::fabs(f.Gps().longitudeStart) >= 0.001 &&
                                   std::fabs(f.Gps().latitudeEnd) >= 0.001 &&
                                   std::fabs(f.Gps().longitudeEnd) >= 0.001;
            return connected && positions ? 3 : 0;
        }
        case 3: return connected && usable ? 4 : 0;
        default: return 0;
    }
}

// The result of the same sample with the given key words and the current depth
// reference; null when there is none.
const ConfigurationResult* ComparisonResult(const SampleRecord& sample,
                                            const ConfigurationResult& current,
                                            uint16_t trackReference, uint16_t referenceSlot) {
    ProcessingConfiguration key;
    // Taking the depth reference from the current result means that two comparison results differ
    // in their track reference and not in how depth was found. IndexOfConfig returns a negative
    // index when the sample was not processed with this key. The pointer refers to storage of the
    // sample, so the sample must stay alive.
    key.SetKey(2, trackReference, referenceSlot, current.configuration.DepthReference());
    const int index = sample.processed.IndexOfConfig(key);
    if (index < 0) return nullptr;
    return sample.processed.ResultAt(size_t(index));
}

// Rows of a cell profile as value = offset + scale x element, flagged where the element
// equals the invalid marker; rows are kSampleCells elements apart.
template <typename Element>
void ConvertRows(const Element* first, int rows, int cells, double scale, double offset,
                 bool flagInvalid, Element invalid, CellValues& out) {
    for (int row = 0; row < rows; ++row) {
        const Element* element = first + size_t(row) * kSampleCells;
        for (int cell = 0; cell < cells; ++cell) {
            // Input rows are kSampleCells apart, output rows are packed to cells: with 20 cells,
            // row 1, cell 3 goes to index 23. The caller must have sized out to rows x cells
            // beforehand.
            const size_t at = size_t(row) * size_t(cells) + size_t(cell);
            out.values[at] = float(offset + scale * double(element[cell]));
            // A marked element is still converted and written, so readers must look at the flag.
            // Flags are raised here but not cleared.
            if (flagInvalid && element[cell] == invalid) out.flags[at] = 1;
        }
    }
}

}  // namespace

// Compass direction in degrees of an east/north vector, clockwise from north. The mathematical
// angle runs counterclockwise from east, hence 90 minus it: north gives 0, south 180, and west
// gives 90 - 180 = -90, then 270. A zero vector gives 90, because atan2(0, 0) is 0; callers that
// need 0 for no movement must test for it themselves.
double DirectionOf(double east, double north) {
    double d = 90.0 - std::atan2(north, east) * kDegreesPerRadian;
    if (d < 0.0) d += 360.0;
    return d;
}

// Value of one parameter id in raw units, before the unit conversion that GetSampleValue adds.
// Most ids have two sources: the processed result r if there is one, otherwise the instrument's
// own fields. Returns false for an unknown id. A few ids return true without assigning value, so
// the caller must initialise it.
bool ParameterCatalog::GetSampleRawValue(const SampleRecord& sample, int32_t id, double& value,
                                         const ConfigurationResult* result, int reference,
                                         int index, bool flag) const {
    const ConfigurationResult* r = nullptr;
    // Instrument mode wins even over a result passed in explicitly. Otherwise the caller's result
    // is used, then the sample's current one; r may still be null for a sample without results, so
    // every case has to cope with that.
    if (!instrumentValuesMode) r = result ? result : sample.processed.Current();
    const SampleFields f(sample);
    // A negative reference asks for the one in the sample's setup. It picks the survey row and so
    // matters to the instrument values; the result's fields already belong to one reference.
    if (reference < 0) {
        // The setup's one byte, not its whole block.
        int8_t track = 0;
        std::memcpy(&track, sample.data.userSetup + offsetof(SampleUserSetupBlock, trackReference),
                    sizeof track);
        reference = track;
    }
    // The reference's "Survey" row, copied when a value first reads it (zeros without one).
    SampleSurveyRow row;
    // Three states are needed so that a reference without a row is looked up once and not again on
    // each access.
    int rowState = -1;  // -1 not read yet, 0 none, 1 read
    auto haveRow = [&] {
        if (rowState < 0) {
            rowState = f.Row(reference, row) ? 1 : 0;
            // Row leaves its argument untouched when it fails, and row is not initialised where it
            // is declared; zeroing it here makes surveyRow() defined in both cases.
            if (rowState == 0) row = SampleSurveyRow{};
        }
        return rowState == 1;
    };
    // Goes through haveRow so that a case can use the row without asking for it first. Read fields
    // through this and not through row directly, which holds nothing until the first call.
    auto surveyRow = [&]() -> const SampleSurveyRow& {
        haveRow();
        return row;
    };
    // The rows that read the reference's "Survey" row give 0 without one.
    auto fromRow = [&](float SampleSurveyRow::*field) {
        value = haveRow() ? double(surveyRow().*field) : 0.0;
        return true;
    };
    // Assigns and reports success in one expression, so that a case can be a single return.
    // Integer fields widen to double on the way in.
    auto set = [&](double v) {
        value = v;
        return true;
    };
    // For the ids with two components: an index below 0 reads the first, one above 1 the second.
    const int i2 = std::clamp(index, 0, 1);

    switch (id) {
        case 10002:
        case 10003: {
            const bool pitch = id == 10002;
            // Index 1 and 2 read the L and H limits times ten; any other index reads the angle
            // itself. Ids 10193 to 10196 give the same limits without the factor.
            if (index == 1)
                return set(10.0 * (pitch ? f.Compass().pitchLimitL : f.Compass().rollLimitL));
            if (index == 2)
                return set(10.0 * (pitch ? f.Compass().pitchLimitH : f.Compass().rollLimitH));
            return set(pitch ? f.Sensors().pitch : f.Sensors().roll);
        }
        case 10004: return set(f.Sensors().heading);
        case 10005: return set(f.Sensors().temperature);
        // Stored in microseconds: 2500000 becomes 2.5 seconds.
        case 10006: return set(double(f.data.sampleTime) / 1000000.0);
        // The marker for no reading is shown as 0 and not as the marker's number.
        case 10024: return set(f.Pcm().baseRssi == kSampleNoneSigned ? 0.0 : f.Pcm().baseRssi);
        case 10035: return set(f.data.sampleNumber);
        case 10043:
            // Both branches give volts: 12000 mV of the radio becomes 12.0, and 148 tenths from
            // the instrument become 14.8.
            return set(f.Pcm().pcmAvgVoltage < 30000 ? f.Pcm().pcmAvgVoltage / 1000.0
                                                     : f.Status().batteryVoltage * 0.1);
        case 10048: return r ? set(r->totalTop) : fromRow(&SampleSurveyRow::topInCms);
        case 10049: return r ? set(r->totalMeasured) : fromRow(&SampleSurveyRow::midInCms);
        case 10050: return r ? set(r->totalBottom) : fromRow(&SampleSurveyRow::botInCms);
        case 10051: return r ? set(r->totalLeft) : fromRow(&SampleSurveyRow::leftInCms);
        case 10052: return r ? set(r->totalRight) : fromRow(&SampleSurveyRow::rightInCms);
        case 10053:
        case 10171:
            // The instrument's row has one total, so both ids read it there; a result keeps the
            // running total and the sample's own total apart.
            if (!r) return fromRow(&SampleSurveyRow::totalInCms);
            return set(id == 10053 ? r->total : r->sampleTotal);
        case 10054:
            // The instrument's row holds no discharge of the sample alone.
            if (!r) return set(0.0);
            // Percentage of the total carried by this sample: 2 of 50 gives 4. The test avoids a
            // division by a total of 0.
            return set(r->total != 0.0 ? r->sampleTotal * 100.0 / r->total : 0.0);
        case 10055: return set(0.0);  // no result field holds it
        case 10056:
        case 10072: return r ? set(r->endTrackDistance) : fromRow(&SampleSurveyRow::endTrackDist);
        case 10057: return r ? set(r->distanceMadeGood) : fromRow(&SampleSurveyRow::trackDmg);
        case 10058:
            if (!r) return fromRow(&SampleSurveyRow::boatSpeed);
            return set(std::hypot(r->referenceVelocity[0], r->referenceVelocity[1]));
        case 10059:
            // The result's depth is used as it is, while the instrument's is stored in tenths of a
            // millimetre: 25000 gives 2.5 m. Zero or less gives 0 from either source.
            if (r) return set(r->waterDepth > 0 ? r->waterDepth : 0.0);
            return set(f.data.waterDepth > 0 ? f.data.waterDepth * 0.0001 : 0.0);
        case 10060: return set(f.StationWord(kStationUserDepth));
        case 10061: return set(r ? r->goodCellCount : f.Status().goodCells);
        case 10063:
            if (r) return set(i2 == 0 ? r->velocityAlongTrack : r->velocityAcrossTrack);
            return set(haveRow() ? surveyRow().rotatedMeanVel[i2] : 0.0);
        case 10064:
            if (r) return set(r->boatToWaterSpeedRatio);
            if (!haveRow()) return set(0.0);
            // With a water speed of 0 there is no ratio and value stays as the caller set it;
            // GetSampleValue starts it at 0.
            if (surveyRow().waterSpeed != 0.0f)
                value = double(surveyRow().boatSpeed) / double(surveyRow().waterSpeed);
            return true;
        case 10066:
            if (r) return set(r->firstCellDepth);
            // Cell depth counted from the surface: the transducer's depth plus the distance to the
            // first cell, both in millimetres. 150 and 250 give 0.4 m.
            return set((double(f.data.adpProfile.transducerDepth) + f.data.adpProfile.cellStart) *
                       0.001);
        case 10067: return set(r ? double(r->cellSize) : f.data.adpProfile.cellSize * 0.001);
        case 10071:
            return r ? set(r->startTrackDistance) : fromRow(&SampleSurveyRow::startTrackDist);
        case 10073:
            if (r) return set(r->startPosition[i2]);
            return set(haveRow() ? surveyRow().startPosition[i2] : 0.0);
        case 10075:
            if (r) return set(r->endPosition[i2]);
            return set(haveRow() ? surveyRow().endPosition[i2] : 0.0);
        case 10077:
            return set(r ? r->startLongitude : haveRow() ? surveyRow().startLongitude : 0.0);
        case 10078: return set(r ? r->startLatitude : haveRow() ? surveyRow().startLatitude : 0.0);
        case 10079: return set(r ? r->endLongitude : haveRow() ? surveyRow().endLongitude : 0.0);
        case 10080: return set(r ? r->endLatitude : haveRow() ? surveyRow().endLatitude : 0.0);
        case 10081:
            if (r) return set(r->meanFlowVelocity[i2]);
            return set(haveRow() ? surveyRow().meanFlowVel[i2] : 0.0);
        case 10083: return r ? set(r->waterSpeed) : fromRow(&SampleSurveyRow::waterSpeed);
        case 10086: return set(f.data.step);
        case 10087:
            if (!r) return set(0.0);
            // This vector has four components, so the index has its own clamp instead of i2.
            return set(r->referenceVelocity[std::clamp(index, 0, 3)]);
        case 10088:
            if (r) {
                // Course from the start to the end position, not the direction of the momentary
                // velocity. Widening the first operand makes the subtraction run in double. Equal
                // positions give 90, see DirectionOf.
                return set(DirectionOf(double(r->endPosition[0]) - r->startPosition[0],
                                       double(r->endPosition[1]) - r->startPosition[1]));
            }
            if (!haveRow()) return set(0.0);
            return set(
                DirectionOf(double(surveyRow().endPosition[0]) - surveyRow().startPosition[0],
                            double(surveyRow().endPosition[1]) - surveyRow().startPosition[1]));
        case 10089: return set(sample.use);
        case 10090:
        case 10091:
        case 10092:
        case 10093:
        case 10094:
        case 10095:
        case 10096:
        case 10097: {
            // Ids 10090 to 10093 read the first edge and 10094 to 10097 the second, in the same
            // order of four. Id 10096 gives edge 1 and 6 % 4 = 2, the smallest north value. The
            // order of words must follow the ids.
            const SampleEdgeStatisticsRow edge = f.Edge(id <= 10093 ? 0 : 1);
            const int32_t words[4] = {edge.navMinEast, edge.navMaxEast, edge.navMinNorth,
                                      edge.navMaxNorth};
            return set(words[(id - 10090) % 4] * 0.001);
        }
        case 10099:
            // The beam measures from the transducer down, so the transducer's depth is added to
            // get the depth below the surface: a range of 2300 and a transducer at 150 give 2.45
            // m. The test comes before the addition; otherwise a missing reading would show the
            // transducer's depth as water depth.
            if (r) {
                return set(r->verticalBeamDepth > 0
                               ? double(r->verticalBeamDepth) + r->transducerDepth
                               : 0.0);
            }
            return set(f.Sounder().range != 0
                           ? (double(f.Sounder().range) + f.data.adpProfile.transducerDepth) * 0.001
                           : 0.0);
        case 10100:
            // Same rule as for the vertical beam: 0 stays 0, and the transducer's depth is added
            // to a real range.
            if (r) {
                return set(r->bottomTrackDepth > 0
                               ? double(r->bottomTrackDepth) + r->transducerDepth
                               : 0.0);
            }
            return set(f.BottomTrack().range != 0
                           ? (double(f.BottomTrack().range) + f.data.adpProfile.transducerDepth) *
                                 0.001
                           : 0.0);
        case 10101: {
            // The coordinate system in use picks the row of velocities, and it is checked against
            // the number of rows before indexing. The velocities come from sample.processed in
            // both modes; r decides the slot alone.
            const int slot =
                r ? int(r->configuration.CoordinateSystem()) : f.Setup().coordinateSystem;
            if (slot < 0 || slot >= int(kCoordinateSlots)) return set(0.0);
            return set(sample.processed.btVelocity[slot][std::clamp(index, 0, 3)] * 0.001);
        }
        case 10103: return set(f.data.adpProfile.npings);
        case 10105:
        case 10180: return set(f.StationFloat(kStationVelCorrection));
        case 10106: return set(f.StationWord(kStationSensorDepth));
        case 10107: return set(f.StationWord(kStationSurface));
        case 10109: return set(f.StationWord(kStationSurfaceToIce));
        case 10110: return set(f.StationWord(kStationSurfaceToSlush));
        case 10108:
        case 10175: return true;  // left as the caller set it
        case 10111: return set(r ? r->endUtc : 0.0);
        case 10112: return set(f.Gps().ggaSateliteCount);
        case 10113: return set(f.Gps().ggaHorizDilution);
        case 10114: return set(f.Gps().ggaDiffAge);
        case 10115: return set(f.Gps().ggaAltitude);
        case 10116: return set(f.Gps().ggaFixQuality);
        case 10117: return set(f.Gps().ggaHeightOfGeoid);
        case 10120:
        case 10150: return set(f.Sensors().hdtHeading);
        case 10121: return set(f.Status().wirelessConnectState);
        case 10122: return set(f.Status().btStatus);
        case 10123: return set(f.Status().depthStatus);
        case 10124: return set(f.Status().gpsGgaStatus);
        case 10125: return set(f.Status().gpsVtgStatus);
        case 10126: {
            const uint8_t s = f.Status().systemStatus;
            // Folds the status byte into two answers: 0, 1 and 33 give 1, everything else gives 2.
            return set(s == 0 || s == 1 || s == 33 ? 1.0 : 2.0);
        }
        case 10127: return set(BatteryStatus(f));
        case 10128:
            return r ? set(r->startDistanceMadeGood) : fromRow(&SampleSurveyRow::startTrackDmg);
        case 10129:
            // The share of the rated discharge (the summary's form differs, see
            // GetSummaryValue).
            if (r) {
                // A rated discharge of 0 means that no percentage can be formed, and the answer is
                // 0. With a rating of 50, a sample total of 2 gives 4.
                const double rated = ConfigurationSetup(*r).ratedDischarge;
                return set(rated != 0.0 ? r->sampleTotal * 100.0 / rated : 0.0);
            }
            if (!haveRow() || f.Setup().ratedDischarge == 0.0) return set(0.0);
            return set(surveyRow().totalInCms * 100.0 / f.Setup().ratedDischarge);
        case 10130:
        case 10131:
        case 10135:
        case 10136: {
            // Bottom-track against GPS GGA end positions.
            double bt[2] = {0, 0}, gga[2] = {0, 0};
            // Matters for results alone: it turns false when the sample was not processed with
            // both references. On the instrument path it stays true, and a missing row counts as a
            // position of 0, 0.
            bool both = true;
            if (r) {
                // Both comparisons take their key from r, so they share its depth reference. The
                // reference passed to this method plays no part in these ids.
                const ConfigurationResult* rb = ComparisonResult(sample, *r, 1, 1);
                const ConfigurationResult* rg = ComparisonResult(sample, *r, 2, 2);
                both = rb != nullptr && rg != nullptr;
                if (both) {
                    bt[0] = rb->endPosition[0], bt[1] = rb->endPosition[1];
                    gga[0] = rg->endPosition[0], gga[1] = rg->endPosition[1];
                }
            } else {
                // Zeroed first because the return value of Row is not looked at; a missing row
                // then leaves defined zeros.
                SampleSurveyRow rowBt{}, rowGga{};
                f.Row(1, rowBt);
                f.Row(2, rowGga);
                bt[0] = rowBt.endPosition[0], bt[1] = rowBt.endPosition[1];
                gga[0] = rowGga.endPosition[0], gga[1] = rowGga.endPosition[1];
            }
            if (id == 10130)
                return set(both ? CourseDifference(gga[0], gga[1], bt[0], bt[1]) : 0.0);
            if (id == 10131) {
                const double gpsLength = std::hypot(gga[0], gga[1]);
                // Ratio of bottom-track to GPS distance from the origin: 95 against 100 gives
                // 0.95. Without both positions or with a GPS distance of 0, value is left as the
                // caller set it.
                if (both && gpsLength != 0.0) value = std::hypot(bt[0], bt[1]) / gpsLength;
                return true;
            }
            if (id == 10135) return set(both ? std::hypot(bt[0] - gga[0], bt[1] - gga[1]) : 0.0);
            return set(DirectionOf(bt[0] - gga[0], bt[1] - gga[1]));  // zero vector: 90
        }
        case 10134: return set(0.0);
        case 10137: return set(r ? r->lastGoodCell : f.Status().lastGoodCellIndex);
        case 10142: return set(0.0);
        case 10143: return set(f.Sensors().beamNoiseLevel[std::clamp(index, 0, 8)]);
        case 10144: return set(f.Gps().ggaUtcTimeOfDay);
        case 10146: return set(WaterModeCode(f));
        case 10147: return set(TrackReferenceCode(f, r, flag));
        case 10148: return set(DepthReferenceCode(f, r));
        case 10149:
            if (r)
                return set(f.Sensors().heading +
                           100.0 * ConfigurationSetup(*r).magneticDeclination);
            return set(double(f.Sensors().heading) + f.Setup().magneticDeclination);
        case 10152:
            if (r) return set(i2 == 0 ? r->startUtmEasting : r->startUtmNorthing);
            return set(haveRow()
                           ? UtmOf(f, surveyRow().startLatitude, surveyRow().startLongitude, i2)
                           : 0.0);
        case 10154:
            if (r) return set(i2 == 0 ? r->endUtmEasting : r->endUtmNorthing);
            return set(haveRow() ? UtmOf(f, surveyRow().endLatitude, surveyRow().endLongitude, i2)
                                 : 0.0);
        case 10155: {
            const uint32_t range = f.BottomTrack().beamRange[std::clamp(index, 0, 3)];
            // A beam without a range gives 0, not the bare transducer depth. Ranges are in
            // millimetres, but the result's transducer depth is already in metres, so the two
            // returns scale differently: a range of 1500 and a depth of 0.15 m give 1.65 either
            // way.
            if (range == 0) return set(0.0);
            if (r) return set(r->transducerDepth + range * 0.001);
            return set((double(range) + f.data.adpProfile.transducerDepth) * 0.001);
        }
        case 10156: return set(BottomTrackLevel(f.BottomTrack().strength[std::clamp(index, 0, 3)]));
        case 10166: return set(BottomTrackLevel(f.BottomTrack().contrast[std::clamp(index, 0, 3)]));
        case 10167:
            return set(MeanBottomTrackLevel(f.BottomTrack().strength, f.BottomTrack().nbeams));
        case 10168:
            return set(MeanBottomTrackLevel(f.BottomTrack().contrast, f.BottomTrack().nbeams));
        case 10157: return set(r ? r->verticalDisplacement : 0.0);
        case 10160: return set(f.Frequency(f.BottomTrack().transducerType));
        case 10161: return set(f.Frequency(f.data.adpProfile.transducerType));
        // The word is unsigned in the sample but may hold a negative number; the cast brings it
        // back, so 0xFFFFFFFE reads as -2 and not as 4294967294.
        case 10162: return set(int32_t(f.StationWord(kStationStartLocation)));
        case 10163: return set(int32_t(f.StationWord(kStationMidLocation)));
        case 10164: return set(int32_t(f.StationWord(kStationEndLocation)));
        case 10165: return set(int32_t(f.StationWord(kStationUse)));
        case 10177: return set(int32_t(f.StationWord(kStationEdge)));
        // One word packs two 16-bit numbers: 0x00140005 gives 5 for this id and 20 for 10179.
        case 10178: return set(f.StationWord(kStationSampleRange) & 0xFFFF);
        case 10179: return set(f.StationWord(kStationSampleRange) >> 16);
        case 10169: return set(SpeedInLastCell(f, r));
        case 10170: {
            const double contrast =
                MeanBottomTrackLevel(f.BottomTrack().contrast, f.BottomTrack().nbeams);
            // Speed per dB of mean contrast. The mean is 0 both when there are no beams and when
            // it was above 110 dB, and then the answer is 0.
            return set(contrast != 0.0 ? SpeedInLastCell(f, r) / contrast : 0.0);
        }
        case 10172: return set(r ? r->topDischarge : 0.0);
        case 10173: return set(r ? r->measuredDischarge : 0.0);
        case 10174: return set(r ? r->bottomDischarge : 0.0);
        case 10181: return set(f.data.adpProfile.ambiguityVelocity);
        case 10182: {
            const int which = std::clamp(index, 0, 2);
            if (r) {
                const ProcessedSample& p = sample.processed;
                // Boat speed by one chosen source regardless of the active reference: index 0
                // bottom track, 1 GGA, 2 VTG. The components are stored integers, so 300 and 400
                // give 500 x 0.001 = 0.5.
                const int32_t* v = which == 0   ? p.btVelocity[2]
                                   : which == 1 ? p.ggaVelocity
                                                : p.vtgVelocity;
                return set(std::hypot(double(v[0]), double(v[1])) * 0.001);
            }
            // Zeroed so that a reference without a survey row gives a speed of 0.
            SampleSurveyRow other{};
            f.Row(which + 1, other);  // Bottom-Track, GPS GGA, GPS VTG
            return set(other.boatSpeed);
        }
        case 10183: return set(r ? r->referenceKindUsed : 0);
        case 10184:
            if (r) return set(DirectionOf(r->meanFlowVelocity[0], r->meanFlowVelocity[1]));
            return fromRow(&SampleSurveyRow::meanFlowAngle);
        case 10192: return set(f.Compass().magError);
        case 10193: return set(f.Compass().pitchLimitL);
        case 10194: return set(f.Compass().pitchLimitH);
        case 10195: return set(f.Compass().rollLimitL);
        case 10196: return set(f.Compass().rollLimitH);
        case 10197: return set(f.data.adpProfile.transmitLength);
        case 10198: return set(f.data.adpProfile.blankDistance);
        default: value = 0.0; return false;
    }
}

// Display value of an id: looks up the catalogue entry, fetches the raw value, then applies the
// entry's conversion as offset + scale x raw. Fails for an id without an entry or without a raw
// value, leaving value at 0. In the second case precision has already been set from the entry.
bool ParameterCatalog::GetSampleValue(const SampleRecord& sample, int32_t id, double& value,
                                      int32_t& precision, const ConfigurationResult* result,
                                      int reference, int index, bool flag) const {
    value = 0.0;
    precision = 0;
    const ParameterEntry* entry = FindEntry(id);
    if (entry == nullptr) return false;
    precision = entry->precision;
    // Must start at 0, because some ids succeed without assigning it.
    double raw = 0.0;
    if (!GetSampleRawValue(sample, id, raw, result, reference, index, flag)) return false;
    // NaN is a successful answer meaning that there is no number, and it is handed on without
    // conversion.
    if (std::isnan(raw)) {
        value = raw;
        return true;
    }
    double scale = 1.0, offset = 0.0;
    GetEntryConversion(entry, scale, offset);
    value = offset + scale * raw;
    return true;
}

// Depends on the sample's profile settings alone, so instrument mode and the processed results
// make no difference.
int32_t ParameterCatalog::GetWaterModeCode(const SampleRecord& sample) const {
    return WaterModeCode(SampleFields(sample));
}

int32_t ParameterCatalog::GetTrackReferenceCode(const SampleRecord& sample, bool flag) const {
    // Same choice of source as GetSampleRawValue makes when no result is passed, so this agrees
    // with id 10147 for the current result.
    const ConfigurationResult* r = instrumentValuesMode ? nullptr : sample.processed.Current();
    return TrackReferenceCode(SampleFields(sample), r, flag);
}

int32_t ParameterCatalog::GetDepthReferenceCode(const SampleRecord& sample) const {
    // Instrument mode drops the result, and the depth reference then comes from the sample's
    // setup.
    const ConfigurationResult* r = instrumentValuesMode ? nullptr : sample.processed.Current();
    return DepthReferenceCode(SampleFields(sample), r);
}

namespace {

// The rows (first row, count) and cells GetCellValues gives for the entry and component;
// false when it gives none (rows and cells then 0).
bool CellValueShape(const ParameterEntry& entry, const SampleFields& f, int32_t id,
                    int component, int& first, int& rows, int& cells) {
    first = component;
    rows = 1;
    cells = 0;
    // Entries of kind 3 have a single row whatever component is asked for. For the others -1 means
    // all beams in use, and another number selects that one row: component 2 gives first = 2 and
    // rows = 1.
    if (entry.kind == 3) {
        first = 0;
    } else if (component == -1) {
        first = 0;
        rows = f.Beams();
    }
    // Catches negative components as well as those past the last row, before first is used as an
    // array index.
    if (first < 0 || first >= int(kSampleBeams)) {
        rows = 0;
        return false;
    }
    // Keeps first + rows within the arrays. A sample that reports no beams gives 0 rows here and
    // still counts as a success.
    rows = std::min(rows, int(kSampleBeams) - first);
    cells = id == 10104 ? 100 : f.Cells();
    return true;
}

}  // namespace

size_t ParameterCatalog::CellValueCount(const SampleRecord& sample, int32_t id,
                                        int component) const {
    const ParameterEntry* entry = FindEntry(id);
    // Component -2 asks for no values: the count is 0 here, and GetCellValues succeeds without
    // touching its output.
    if (entry == nullptr || component == -2) return 0;
    int first = 0, rows = 0, cells = 0;
    // Uses the same shape function as GetCellValues, so a buffer sized from this count matches
    // what that method writes. A change to the shape belongs in CellValueShape, not here.
    if (!CellValueShape(*entry, SampleFields(sample), id, component, first, rows, cells)) return 0;
    return size_t(cells) * size_t(rows);
}

// Fills out with one value and one flag per cell, row after row, in display units. A flag of 1
// marks a cell without a valid value; its number is written all the same. Returns false for an id
// without cell values, by which time out may already have been resized.
bool ParameterCatalog::GetCellValues(const SampleRecord& sample, int32_t id, int component,
                                     CellValues& out) const {
    const ParameterEntry* entry = FindEntry(id);
    if (entry == nullptr) return false;
    if (component == -2) return true;
    const SampleFields f(sample);
    int first = 0, rows = 0, cells = 0;
    if (!CellValueShape(*entry, f, id, component, first, rows, cells)) return false;
    // Sizing comes before the switch because the cases write by index and do not grow the arrays.
    out.SetCount(size_t(cells) * size_t(rows));

    double scale = 1.0, offset = 0.0;
    GetEntryConversion(entry, scale, offset);
    const ConfigurationResult* r = instrumentValuesMode ? nullptr : sample.processed.Current();
    const SampleData& d = f.data;
    const double velocityScale = f.VelocityScale();
    // Index of a cell in the packed output, the same layout that ConvertRows writes.
    auto place = [&](int row, int cell) { return size_t(row) * size_t(cells) + size_t(cell); };

    switch (id) {
        case 10001:
        case 10098:
            for (int row = 0; row < rows; ++row) {
                for (int cell = 0; cell < cells; ++cell) {
                    const size_t at = place(row, cell);
                    if (r) {
                        // The result's velocities are already in metres per second, so the display
                        // scale is enough; the instrument's need velocityScale too. A stored 1234
                        // in millimetres gives 1.234 at a display scale of 1.
                        out.values[at] = float(r->waterVelocity[first + row][cell] * scale);
                        if (r->cellInvalid[cell]) out.flags[at] = 1;
                    } else {
                        const int16_t v = d.vel[first + row][cell];
                        out.values[at] = float(v * scale * velocityScale);
                        // The marker is tested for the component shown, so one component may be
                        // flagged while another of the same cell is not. Results have a single
                        // flag per cell.
                        if (d.velocityMask[cell] || v == kSampleInvalidSigned) out.flags[at] = 1;
                    }
                }
            }
            return true;
        case 10007:
            // The zero marker is there for its type: flagInvalid is false, so it is not compared,
            // but the template deduces Element from it as well and needs the same type as the
            // array.
            ConvertRows(&d.velStd[first][0], rows, cells, scale * 0.001, offset, false, uint8_t(0),
                        out);
            return true;
        case 10008:
            for (int cell = 0; cell < cells; ++cell) {
                // Looks at the first row of amplitudes alone, in tenths: 350 gives 35 and is kept,
                // 250 gives 25 and is flagged as below 30. The entry's scale and offset are not
                // applied.
                const double level = d.amp[0][cell] * 0.1;
                out.values[place(0, cell)] = float(level);
                if (level < 30.0) out.flags[place(0, cell)] = 1;
            }
            return true;
        case 10012:
        case 10020:
            ConvertRows(&d.amp[first][0], rows, cells, scale, offset, true, kSampleInvalidSigned,
                        out);
            return true;
        case 10036:
            // A correlation of 0 serves as the marker for no value, so such cells are flagged.
            ConvertRows(&d.velCorrelation[first][0], rows, cells, scale, offset, true, uint8_t(0),
                        out);
            return true;
        case 10084:
        case 10133:
            for (int cell = 0; cell < cells; ++cell) {
                // Speed and direction are both derived from the same east/north pair, so one loop
                // serves both ids and they flag the same cells.
                double east, north;
                bool invalid;
                if (r) {
                    east = r->waterVelocity[0][cell];
                    north = r->waterVelocity[1][cell];
                    invalid = r->cellInvalid[cell] != 0;
                } else {
                    east = d.vel[0][cell] * velocityScale;
                    north = d.vel[1][cell] * velocityScale;
                    invalid = RawCellInvalid(d, cell);
                }
                const size_t at = place(0, cell);
                // The speed is converted to display units; the direction stays in degrees whatever
                // the unit system. A cell with no horizontal velocity gets a direction of 90.
                out.values[at] = id == 10084 ? float(std::hypot(east, north) * scale + offset)
                                             : float(DirectionOf(east, north));
                if (invalid) out.flags[at] = 1;
            }
            return true;
        case 10138:
            // The instrument's sample holds no per-cell discharge.
            if (r == nullptr) return false;
            for (int cell = 0; cell < cells; ++cell) {
                out.values[place(0, cell)] = float(r->unitDischarge[cell] * scale);
                if (r->cellInvalid[cell]) out.flags[place(0, cell)] = 1;
            }
            return true;
        default: return false;
    }
}

// Value of a transect summary, tried in three steps: directly from the record, then the ids
// handled here, then the converted summary values. The order matters, since an id answered by an
// earlier step does not reach a later one. After the first step precision is still 0.
bool ParameterCatalog::GetTransectValue(const TransectSummaryRecord& record, int32_t id,
                                        double& value, int32_t& precision, int reference) const {
    value = 0.0;
    precision = 0;
    const bool english = unitSystem == kUnitsEnglish;
    if (GetRecordValue(record, id, value, reference)) return true;
    switch (id) {
        case 20011:
        case 20014:
            precision = 2;
            // Distances are kept in metres: 10 shows as 10 or, in English units, as 32.8084 feet.
            value = record.edges[id == 20011 ? 0 : 1].distance * (english ? 3.28084 : 1.0);
            return true;
        case 20052:
        case 20053:
            precision = 2;
            // Gauge heights are kept in tenths of a millimetre, so the factor does both the
            // scaling and the change of unit: 12500 gives 1.25 m or about 4.101 ft.
            value = (id == 20052 ? record.startGaugeHeight : record.endGaugeHeight) *
                    (english ? 0.000328084 : 0.0001);
            return true;
        case 20054: value = double(record.startGaugeTime); return true;
        case 20055: value = double(record.endGaugeTime); return true;
        default: break;
    }
    return GetConvertedSummaryValue(record, id, value, precision, reference);
}

// Writes a raw value into the station word of an id, the counterpart of the station ids in
// GetSampleRawValue. Returns false, with the sample unchanged, for an id that cannot be stored or
// a number that does not fit.
bool SetSampleDataValue(SampleData& sample, int32_t id, double value) {
    size_t word = 0;
    switch (id) {
        case 10060: word = kStationUserDepth; break;
        case 10106: word = kStationSensorDepth; break;
        case 10107: word = kStationSurface; break;
        case 10109: word = kStationSurfaceToIce; break;
        case 10110: word = kStationSurfaceToSlush; break;
        case 10163: word = kStationMidLocation; break;
        case 10105: {
            // This word holds the bits of a float, so it skips the whole-number rounding below.
            // StationFloat reads it back the same way.
            if (!std::isfinite(value)) return false;
            const float f = float(value);
            std::memcpy(&sample.station[kStationVelCorrection], &f, sizeof f);
            return true;
        }
        case 10108:
        // Accepted without storing anything, matching the read side, which leaves these two ids as
        // the caller set them.
        case 10175: return true;
        default: return false;
    }
    // The 0.01 keeps a value that lands just below a whole unit on that unit.
    const double stored = std::trunc(value + 0.01);
    // The word may be read back as signed or unsigned, so the range runs from the smallest int32_t
    // to the largest uint32_t. NaN and infinity are refused by the first test; converting them to
    // an integer would be undefined.
    if (!std::isfinite(stored) || stored < double(std::numeric_limits<int32_t>::min()) ||
        stored > double(std::numeric_limits<uint32_t>::max())) {
        return false;
    }
    // Goes through int64_t because converting a negative double straight to uint32_t is undefined.
    // From int64_t it wraps as defined: a stored of -5 becomes 0xFFFFFFFB, which reads as -5 again
    // through int32_t.
    sample.station[word] = uint32_t(int64_t(stored));
    return true;
}

// The way back from an edited display value: undo the unit conversion, then store the raw number.
// If the conversion fails the sample is not touched.
bool ParameterCatalog::StoreDisplayValue(SampleData& sample, int32_t id, double value) const {
    double raw = 0.0;
    if (!DisplayToRaw(id, value, raw)) return false;
    return SetSampleDataValue(sample, id, raw);
}

}  // namespace tessaro
