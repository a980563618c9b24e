// Values by parameter id: from a sample's instrument fields and from its processed
// result, in both unit systems; per-cell profiles; transect-list and summary values;
// the mode codes; storing an edited value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/localizer.h"
#include "processing/geodesy.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "catalogue/setup_model.h"

namespace tessaro {
namespace {

// A sample with a few instrument fields set; each test changes what it looks at.
struct SampleBuilder {
    // The typed blocks below are working copies that reach this record through Build(). Fields
    // that a test sets directly in record.data take effect at once.
    SampleRecord record;
    SampleSystemBlock system{};
    SampleBottomTrackBlock bt{};
    SampleGpsBlock gps{};
    SampleSensorsBlock sensors{};
    SampleSystemStatusBlock status{};
    SampleUserSetupBlock setup{};
    SampleDepthSounderBlock sounder{};
    SampleCompassExtrasBlock compass{};
    SamplePcmStatsBlock pcm{};
    SampleSurveyRow rows[5]{};  // by reference: System, Bottom-Track, GGA, VTG, fifth

    // These two blocks start from the content of a cleared record and not from zeros. Build()
    // writes them back, and zeros would replace markers such as the missing magnetic error with
    // real readings.
    SampleBuilder() {
        compass = LoadBlock<SampleCompassExtrasBlock>(record.data.compassExtras);
        pcm = LoadBlock<SamplePcmStatsBlock>(record.data.pcmStats);
        system.frequency[0] = 3000;
        system.frequency[1] = 1000;
    }
    // Writes every block, changed or not, into the one record and returns a reference to it.
    // References from earlier calls therefore see the new data as well. Processed results are not
    // touched and survive another Build().
    SampleRecord& Build() {
        StoreBlock(system, record.data.system);
        StoreBlock(bt, record.data.adpBtrack);
        StoreBlock(gps, record.data.gps);
        StoreBlock(sensors, record.data.adpSensors);
        StoreBlock(status, record.data.systemStatus);
        StoreBlock(setup, record.data.userSetup);
        StoreBlock(sounder, record.data.depthSounder);
        StoreBlock(compass, record.data.compassExtras);
        StoreBlock(pcm, record.data.pcmStats);
        // The rows are numbered by reference here but are stored in a different arrangement, so
        // the index goes through SurveyRowOfReference().
        for (int r = 0; r < 5; ++r)
            std::memcpy(record.data.survey[SurveyRowOfReference(r)], &rows[r], sizeof rows[r]);
        return record;
    }
};

class ParameterValuesTest : public ::testing::Test {
protected:
    double Raw(const SampleRecord& s, int32_t id, int reference = -1, int index = 0,
               bool flag = false) {
        // An unlikely start value: if the call succeeds without writing a result, this number
        // comes back and the test can tell it from a real 0.
        double v = -1234.5;
        EXPECT_TRUE(catalog.GetSampleRawValue(s, id, v, nullptr, reference, index, flag)) << id;
        return v;
    }
    double Shown(const SampleRecord& s, int32_t id, int index = 0) {
        double v = 0;
        int32_t precision = 0;
        EXPECT_TRUE(catalog.GetSampleValue(s, id, v, precision, nullptr, -1, index)) << id;
        return v;
    }
    // A processed result made current, with the given key.
    static ConfigurationResult& AddResult(SampleRecord& s, uint16_t cs, uint16_t track,
                                          uint16_t slot, uint16_t depth, bool current) {
        // The four numbers identify one processed result of the sample. When current is false the
        // result is merely added, so the catalogue can find it by key while another one stays
        // selected.
        ProcessingConfiguration key;
        key.SetKey(cs, track, slot, depth);
        ConfigurationResult* r =
            current ? s.processed.SelectResult(key)
                    : s.processed.ResultAt(size_t(s.processed.FindOrAddResult(key)));
        return *r;
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    SampleBuilder b;
};

// A reference of -1 takes the row named by the sample's own track reference, here 1 and so
// Bottom-Track. Derived cases follow from the fields: speed ratio 1.5 / 0.5 = 3, and rated share
// 40 x 100 / 50 = 80.
TEST_F(ParameterValuesTest, InstrumentFieldsGiveTheRawValueOfEachId) {
    b.sensors.pitch = 512;
    // The limits are in tenths of a degree while the raw pitch is in hundredths. Read as index 1
    // of the pitch, -35 therefore becomes -350.
    b.compass.pitchLimitL = -35;
    b.compass.pitchLimitH = 120;
    b.sensors.heading = 9000;
    b.sensors.temperature = 2000;
    b.record.data.sampleTime = 3500000;
    b.record.data.sampleNumber = 77;
    b.record.data.waterDepth = 25000;  // 2.5 m in 0.1 mm
    b.status.goodCells = 12;
    b.status.lastGoodCellIndex = -1;
    b.rows[1].totalInCms = 40.0f;  // Bottom-Track row
    b.rows[1].endTrackDist = 120.5f;
    b.rows[1].waterSpeed = 0.5f;
    b.rows[1].boatSpeed = 1.5f;
    b.setup.trackReference = 1;
    b.setup.ratedDischarge = 50.0;
    b.record.data.station[kStationUserDepth] = 2500;
    // A signal strength marked as missing is read as 0, so the marker itself does not turn up as a
    // number.
    b.pcm.baseRssi = kSampleNoneSigned;
    const SampleRecord& s = b.Build();

    struct Case {
        const char* what;
        int32_t id;
        int index;
        double raw;
    } cases[] = {
        {"pitch", 10002, 0, 512},
        {"minimum pitch in tenths, times 10", 10002, 1, -350},
        {"maximum pitch", 10002, 2, 1200},
        {"heading", 10004, 0, 9000},
        {"temperature", 10005, 0, 2000},
        {"time in seconds", 10006, 0, 3.5},
        {"radio signal none", 10024, 0, 0},
        {"sample number", 10035, 0, 77},
        {"total Q of the own reference's row", 10053, 0, 40},
        {"% measured has no instrument form", 10054, 0, 0},
        {"track", 10056, 0, 120.5},
        {"depth", 10059, 0, 2.5},
        {"user depth", 10060, 0, 2500},
        {"cells", 10061, 0, 12},
        {"boat to water speed", 10064, 0, 3},
        {"% of rated discharge", 10129, 0, 80},
        {"good cell index is signed", 10137, 0, -1},
        {"minimum pitch limit", 10193, 0, -35},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Raw(s, c.id, -1, c.index), c.raw) << c.what;

    double v = 7;
    EXPECT_FALSE(catalog.GetSampleRawValue(s, 10001, v));  // a profile: GetCellValues
    // The refused call still writes its output, replacing the 7 with 0.
    EXPECT_EQ(v, 0.0);
    // Pitch limit -35 tenths shown as -3.5 degrees.
    EXPECT_DOUBLE_EQ(Shown(s, 10002, 1), -3.5);
    // 10193 keeps the limit in tenths as -35, while 10002 gave -350 in hundredths. Each entry has
    // its own scale, so both show -3.5.
    EXPECT_DOUBLE_EQ(Shown(s, 10193), -3.5);
    // A reference outside 0..4 reads no "Survey" row.
    EXPECT_EQ(Raw(s, 10053, 7), 0.0);
}

TEST_F(ParameterValuesTest, ShownValuesFollowTheUnitSystem) {
    b.sensors.temperature = 2000;
    b.rows[0].totalInCms = 10.0f;
    b.rows[0].endTrackDist = 100.0f;
    b.record.data.station[kStationUserDepth] = 1000;
    const SampleRecord& s = b.Build();
    struct Case {
        int32_t id;
        double metric;
        double english;
    } cases[] = {
        {10005, 20.0, 68.0},
        {10053, 10.0, 353.1467011169671},
        {10056, 100.0, 328.084},
        {10060, 1.0, 3.28084},
    };
    // The record stays as it is and only the catalogue's unit system changes. A discharge of 10
    // becomes 10 x 35.31467 = 353.1467, and a track of 100 m becomes 328.084 ft.
    for (const Case& c : cases) {
        catalog.unitSystem = kUnitsMetric;
        EXPECT_NEAR(Shown(s, c.id), c.metric, 1e-9) << c.id;
        catalog.unitSystem = kUnitsEnglish;
        EXPECT_NEAR(Shown(s, c.id), c.english, 1e-9) << c.id;
    }
    b.compass.magError = std::numeric_limits<float>::quiet_NaN();
    // A magnetic error that is not a number passes through unchanged and still counts as a
    // successful read, so callers have to test for it before using the value.
    EXPECT_TRUE(std::isnan(Shown(b.Build(), 10192)));
}

TEST_F(ParameterValuesTest, TheProcessedResultReplacesTheInstrumentFields) {
    b.rows[0].totalInCms = 40.0f;
    b.setup.trackReference = 0;
    SampleRecord& s = b.Build();
    // From here on the selected result answers in place of the instrument rows, so the 40 set
    // above is hidden until instrument-values mode is switched on.
    ConfigurationResult& r = AddResult(s, 2, 1, 1, 0, true);
    // The running total and this sample's own part are kept apart: 10053 reads 12, 10171 reads 3,
    // and the share is 3 x 100 / 12 = 25.
    r.total = 12.0;
    r.sampleTotal = 3.0;
    r.waterDepth = 4.25f;
    // The speed is the length of the vector: the square root of 3 x 3 + 4 x 4 is 5.
    r.referenceVelocity[0] = 3;
    r.referenceVelocity[1] = 4;
    SetupBlock setup{};
    setup.ratedDischarge = 6.0;
    setup.magneticDeclination = 1.5f;
    // The copy replaces the setup bytes of the result's configuration, so the key is set again
    // right after it with the same four numbers.
    std::memcpy(r.configuration.setup.data(), &setup, sizeof setup);
    // The key survives the copied block.
    r.configuration.SetKey(2, 1, 1, 0);

    EXPECT_DOUBLE_EQ(Raw(s, 10053), 12.0);
    EXPECT_DOUBLE_EQ(Raw(s, 10171), 3.0);
    EXPECT_DOUBLE_EQ(Raw(s, 10054), 25.0);  // this sample's share of the running total
    EXPECT_DOUBLE_EQ(Raw(s, 10059), 4.25);
    EXPECT_DOUBLE_EQ(Raw(s, 10058), 5.0);
    EXPECT_DOUBLE_EQ(Raw(s, 10129), 50.0);  // 3 x 100 / 6
    EXPECT_DOUBLE_EQ(Raw(s, 10149), 150.0);  // heading 0 + 100 x 1.5

    // Instrument-values mode reads the instrument's row again.
    catalog.instrumentValuesMode = 1;
    // The processed result is still selected, but the mode makes the catalogue pass over it and
    // read the row of reference 0.
    EXPECT_DOUBLE_EQ(Raw(s, 10053), 40.0);
}

// Positions are east first, then north. Bottom-Track ends at direction 0 and GGA at 45, so they
// differ by 45 degrees. Their lengths are 100 and 141.42, a ratio of about 0.707, and the end
// points lie 100 apart.
TEST_F(ParameterValuesTest, ComparesBottomTrackWithGpsPositions) {
    b.rows[1].endPosition[0] = 0, b.rows[1].endPosition[1] = 100;   // BT due north
    b.rows[2].endPosition[0] = 100, b.rows[2].endPosition[1] = 100;  // GGA north-east
    SampleRecord& s = b.Build();
    EXPECT_NEAR(Raw(s, 10130), 45.0, 1e-9);
    EXPECT_NEAR(Raw(s, 10131), 100.0 / std::hypot(100.0, 100.0), 1e-12);
    EXPECT_NEAR(Raw(s, 10135), 100.0, 1e-9);
    EXPECT_NEAR(Raw(s, 10136), 270.0, 1e-9);  // BT - GGA points west

    // Processed: the comparison results are missing until both exist.
    ConfigurationResult& current = AddResult(s, 2, 3, 3, 0, true);
    (void)current;
    EXPECT_EQ(Raw(s, 10130), 0.0);
    // The call reports success without writing a value, which shows as the start value from Raw().
    EXPECT_EQ(Raw(s, 10131), -1234.5);  // unset
    EXPECT_EQ(Raw(s, 10136), 90.0);     // the direction of a zero vector
    // Neither added result is selected, so the comparison has to find both by their keys.
    AddResult(s, 2, 1, 1, 0, false).endPosition[1] = 100;
    ConfigurationResult& gga = AddResult(s, 2, 2, 2, 0, false);
    gga.endPosition[0] = 100, gga.endPosition[1] = 100;
    EXPECT_NEAR(Raw(s, 10130), 45.0, 1e-9);
    EXPECT_NEAR(Raw(s, 10135), 100.0, 1e-9);
}

// Arguments are east and north, and the angle runs clockwise from north. North-west is given as
// 315, not as -45.
TEST_F(ParameterValuesTest, DirectionsLieBetween0And360) {
    EXPECT_DOUBLE_EQ(DirectionOf(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(DirectionOf(1, 0), 90.0);
    EXPECT_DOUBLE_EQ(DirectionOf(0, -1), 180.0);
    EXPECT_DOUBLE_EQ(DirectionOf(-1, 0), 270.0);
    EXPECT_DOUBLE_EQ(DirectionOf(-1, 1), 315.0);
}

TEST_F(ParameterValuesTest, VoltageAndBatteryStatusPreferTheRadioReading) {
    struct Case {
        uint16_t radio;
        uint8_t battery;  // 0.1 V
        double volts;
        int32_t status;
    } cases[] = {
        {29999, 150, 29.999, 6}, {30000, 151, 15.1, 6}, {30000, 150, 15.0, 5},
        {30000, 136, 13.6, 1},   {30000, 137, 13.7, 2}, {10050, 0, 10.05, 4},
        {9500, 0, 9.5, 1},       {10400, 0, 10.4, 5},
    };
    // The radio gives millivolts and the battery byte tenths of a volt. A radio reading of 30000
    // or more is not used: 29999 gives 29.999 V, while 30000 with 151 gives 15.1 V. The status
    // limits depend on the source, so 13.6 V from the battery is 1 but 10.05 V from the radio is
    // 4.
    for (const Case& c : cases) {
        b.pcm.pcmAvgVoltage = c.radio;
        b.status.batteryVoltage = c.battery;
        const SampleRecord& s = b.Build();
        EXPECT_NEAR(Raw(s, 10043), c.volts, 1e-12) << c.radio << " " << int(c.battery);
        EXPECT_EQ(Raw(s, 10127), c.status) << c.radio << " " << int(c.battery);
    }
}

TEST_F(ParameterValuesTest, UtmNeedsAGgaFix) {
    b.rows[0].startLatitude = 45.5;
    b.rows[0].startLongitude = -122.25;
    b.gps.ggaFixQuality = 0;
    EXPECT_EQ(Raw(b.Build(), 10152, 0, 0), 0.0);
    b.gps.ggaFixQuality = 1;
    // The expected position comes from the same conversion function on GRS80, so the test covers
    // the choice of fields and the fix check, not the projection.
    const UtmPosition utm = LatLonToUtm(kGrs80, 45.5, -122.25);
    EXPECT_DOUBLE_EQ(Raw(b.Build(), 10152, 0, 0), utm.easting);
    EXPECT_DOUBLE_EQ(Raw(b.Build(), 10152, 0, 1), utm.northing);
    b.rows[0].startLongitude = 0;
    // A longitude of exactly 0 counts as no position, even though the fix is still valid.
    EXPECT_EQ(Raw(b.Build(), 10152, 0, 0), 0.0);
}

// Raw levels are tenths of a dB with an offset of 100: (200 - 100) / 10 = 10 dB, and a contrast of
// 105 gives 0.5 dB. The mean of the four strengths is 11.5.
TEST_F(ParameterValuesTest, BottomTrackLevelsAndTheMovingBedProbability) {
    b.bt.nbeams = 4;
    for (int i = 0; i < 4; ++i) {
        b.bt.strength[i] = int16_t(200 + 10 * i);  // 10, 11, 12, 13 dB
        b.bt.contrast[i] = 100;                    // 0 dB
    }
    b.record.data.adpProfile.ncells = 10;
    b.status.lastGoodCellIndex = 3;
    b.record.data.vel[0][3] = 300;
    b.record.data.vel[1][3] = 400;
    SampleRecord& s = b.Build();
    EXPECT_DOUBLE_EQ(Raw(s, 10156, 0, 2), 12.0);
    EXPECT_DOUBLE_EQ(Raw(s, 10167), 11.5);
    // The speed is taken from the last good cell, index 3: 300 and 400 mm/s give 500 mm/s, or 0.5
    // m/s.
    EXPECT_DOUBLE_EQ(Raw(s, 10169), 0.5);
    EXPECT_EQ(Raw(s, 10170), 0.0);  // mean contrast 0

    for (int i = 0; i < 4; ++i) b.bt.contrast[i] = 105;  // 0.5 dB
    b.record.data.adpProfile.velUnits = 1;               // 0.1 mm/s
    // The finer velocity unit turns the same 500 into 0.05 m/s, and 0.05 divided by the mean
    // contrast of 0.5 is 0.1. With a mean contrast of 0 the result above was 0, so the division is
    // avoided there.
    EXPECT_NEAR(Raw(b.Build(), 10170), 0.1, 1e-12);
    b.record.data.velocityMask[3] = 1;
    // Masking the last good cell leaves no speed to read. The result is 0, and no earlier cell is
    // used in its place.
    EXPECT_EQ(Raw(b.Build(), 10169), 0.0);
}

TEST_F(ParameterValuesTest, ModeCodesFromFrequencyStatusAndGps) {
    // Water-profiling mode: configuration 0 is 3000 kHz, 1 is 1000 kHz.
    struct Mode {
        // The code combines both numbers: 3000 kHz gives 1 or 2, and 1000 kHz gives 3 or 4, with
        // the lower one for mode 2. Mode 3 and transducer 2 give 0, no code.
        uint8_t transducer, mode;
        int32_t code;
    } modes[] = {{0, 2, 1}, {0, 0, 2}, {1, 2, 3}, {1, 1, 4}, {1, 3, 0}, {2, 2, 0}};
    for (const Mode& m : modes) {
        b.record.data.adpProfile.transducerType = m.transducer;
        b.record.data.adpProfile.velocityProfileType = m.mode;
        EXPECT_EQ(catalog.GetWaterModeCode(b.Build()), m.code) << int(m.transducer) << int(m.mode);
    }

    // Depth reference.
    struct Depth {
        // The reference sets which source is tried first, and the other is the fallback. With both
        // usable, reference 0 gives code 1 and reference 1 gives the bottom-track code, 2 or 3 by
        // frequency. A bottom-track status of 1 is not enough, and reference 2 gives 0.
        int8_t reference;
        uint8_t depthStatus, btStatus;
        int8_t btTransducer;
        int32_t code;
    } depths[] = {
        {0, 2, 2, 0, 1}, {0, 0, 3, 0, 2}, {0, 0, 2, 1, 3}, {0, 0, 0, 0, 0},
        {1, 2, 2, 1, 3}, {1, 2, 0, 0, 1}, {1, 0, 1, 0, 0}, {2, 2, 2, 0, 0},
    };
    for (const Depth& d : depths) {
        b.setup.depthReference = d.reference;
        b.status.depthStatus = d.depthStatus;
        b.status.btStatus = d.btStatus;
        b.bt.transducerType = d.btTransducer;
        EXPECT_EQ(catalog.GetDepthReferenceCode(b.Build()), d.code)
            << int(d.reference) << int(d.depthStatus) << int(d.btStatus);
    }

    // Track reference, with and without the flag.
    b.status.btStatus = 2;
    b.bt.transducerType = 0;  // 3000 kHz: code 1
    struct Track {
        int8_t reference;
        uint32_t navCount;
        int32_t fix, mode;
        // The flag changes the code for the same data: GGA with fix 1 is 4 with it and 3 without,
        // and GGA without navigation data is 5 with it and 0 without.
        bool flag;
        int32_t code;
    } tracks[] = {
        {0, 0, 0, 0, true, 5},   {1, 0, 0, 0, true, 1},   {2, 0, 0, 0, true, 5},
        {2, 1, 2, 0, true, 3},   {2, 1, 1, 0, true, 4},   {3, 1, 0, 'A', true, 4},
        {3, 1, 4, 0, true, 4},   {4, 0, 4, 0, true, 3},   {1, 0, 0, 0, false, 1},
        {2, 1, 1, 0, false, 3},  {2, 0, 1, 0, false, 0},  {3, 1, 0, 'D', false, 4},
        {3, 1, 0, 'N', false, 0}, {4, 1, 1, 0, false, 0},
    };
    // The track codes need start and end positions that are not close to 0, so all four are set
    // before the loop.
    b.gps.latitudeStart = b.gps.longitudeStart = b.gps.latitudeEnd = b.gps.longitudeEnd = 1.0;
    for (const Track& t : tracks) {
        b.setup.trackReference = t.reference;
        b.record.data.gpsNavCount = t.navCount;
        b.gps.ggaFixQuality = t.fix;
        b.gps.vtgActiveModeInd = t.mode;
        EXPECT_EQ(catalog.GetTrackReferenceCode(b.Build(), t.flag), t.code)
            << int(t.reference) << " fix " << t.fix << " flag " << t.flag;
    }
    // A start position below 0.001 degrees is no GGA track.
    b.setup.trackReference = 2;
    b.record.data.gpsNavCount = 1;
    // Fix quality 1 remains from the last case of the loop, and with it this reference gave 3
    // above. The small latitude alone turns the result into 0.
    b.gps.latitudeStart = 0.0005;
    EXPECT_EQ(catalog.GetTrackReferenceCode(b.Build(), false), 0);
}

TEST_F(ParameterValuesTest, CellValuesOfTheInstrumentAndOfTheResult) {
    b.record.data.adpProfile.nbeams = 4;
    b.record.data.adpProfile.ncells = 3;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 3; ++i) {
            // The number tells where it came from: 302 is component 2 in cell 2, so a swapped
            // index would show in the checks.
            b.record.data.vel[c][i] = int16_t(100 * (c + 1) + i);
            b.record.data.amp[c][i] = int16_t(250 + i);
        }
    }
    b.record.data.amp[2][1] = kSampleInvalidSigned;
    // The mask belongs to the cell and not to one beam, so it marks cell 1 in every component.
    b.record.data.velocityMask[1] = 1;
    SampleRecord& s = b.Build();

    CellValues untouched;
    untouched.values = {7.0f};
    // Component -2 asks for nothing: the call succeeds and leaves the values as they were.
    EXPECT_TRUE(catalog.GetCellValues(s, 10001, -2, untouched));
    EXPECT_EQ(untouched.values.size(), 1u);

    CellValues velocity;
    ASSERT_TRUE(catalog.GetCellValues(s, 10001, -1, velocity));
    ASSERT_EQ(velocity.Count(), 12u);  // 4 beams x 3 cells
    // Component -1 returns all beams one after the other, so a value lies at cells x beam + cell.
    // Beam 2, cell 2 is index 8, and 302 mm/s is 0.302 m/s.
    EXPECT_FLOAT_EQ(velocity.values[3 * 2 + 2], 0.302f);
    EXPECT_EQ(velocity.flags[1], 1);
    EXPECT_EQ(velocity.flags[3 + 1], 1);
    EXPECT_EQ(velocity.flags[0], 0);

    CellValues snr;
    // A single component gives one row of cells. The raw amplitude 250 is in tenths, hence 25.0.
    ASSERT_TRUE(catalog.GetCellValues(s, 10012, 2, snr));
    ASSERT_EQ(snr.Count(), 3u);
    EXPECT_FLOAT_EQ(snr.values[0], 25.0f);
    EXPECT_EQ(snr.flags[1], 1);

    CellValues speed;  // kind 3: one row
    ASSERT_TRUE(catalog.GetCellValues(s, 10084, -1, speed));
    ASSERT_EQ(speed.Count(), 3u);
    // The speed uses the first two components only, 100 and 200 mm/s in cell 0.
    EXPECT_FLOAT_EQ(speed.values[0], float(std::hypot(0.1, 0.2)));

    // A cell the live processing could not solve holds the invalid marker without a
    // mask: it is no value (not 32.767 m/s) in the velocities, the speed or the direction.
    for (int c = 0; c < 4; ++c) s.data.vel[c][2] = kSampleInvalidSigned;
    for (int32_t id : {10001, 10084, 10133}) {
        SCOPED_TRACE(id);
        CellValues unsolved;
        ASSERT_TRUE(catalog.GetCellValues(s, id, -1, unsolved));
        EXPECT_EQ(unsolved.flags[2], 1);
        EXPECT_EQ(unsolved.flags[0], 0);
    }
    // Puts valid numbers back, though not those of the first loop, so that the later checks do not
    // meet the invalid marker.
    for (int c = 0; c < 4; ++c) s.data.vel[c][2] = int16_t(300 + c);

    CellValues none;
    EXPECT_FALSE(catalog.GetCellValues(s, 10138, 0, none));  // no per-cell discharge
    // The refused call has still sized its output to the three cells of the sample.
    EXPECT_EQ(none.Count(), 3u);
    EXPECT_FALSE(catalog.GetCellValues(s, 10011, 0, none));

    ConfigurationResult& r = AddResult(s, 2, 1, 1, 0, true);
    r.unitDischarge[2] = 0.5f;
    // A processed result has its own list of invalid cells, separate from the mask of the
    // instrument data.
    r.cellInvalid[0] = 1;
    r.waterVelocity[0][1] = -1.0;
    CellValues q;
    ASSERT_TRUE(catalog.GetCellValues(s, 10138, 0, q));
    EXPECT_FLOAT_EQ(q.values[2], 0.5f);
    EXPECT_EQ(q.flags[0], 1);
    // Set to English to show that an angle is not converted. Velocity -1 east and 0 north points
    // west, which is 270 in both unit systems.
    catalog.unitSystem = kUnitsEnglish;
    CellValues direction;
    ASSERT_TRUE(catalog.GetCellValues(s, 10133, 0, direction));
    EXPECT_FLOAT_EQ(direction.values[1], 270.0f);
}

TEST_F(ParameterValuesTest, TransectAndSummaryValues) {
    // Starts from an empty summary, so that slots and fields which the test does not set count as
    // missing.
    TransectSummaryRecord rec = EmptyTransectSummary();
    rec.ratedDischarge = 80.0;
    rec.slots[kSummarySlotGga].totalDischarge = 100.0;
    rec.slots[kSummarySlotGga].track = 250.0f;
    rec.use = 1;
    rec.flags = kSummaryFlagStartRightBank;
    rec.edges[0].distance = 2.0f;
    rec.startGaugeHeight = 12345;  // 1.2345 m
    rec.process = 1;

    double v = 0;
    int32_t precision = -1;
    EXPECT_TRUE(catalog.GetSummaryValue(rec, 10129, v, kSummarySlotGga));
    // For a summary, 10129 is the deviation from the rated discharge, while for a sample it is the
    // percentage of it: 40 of 50 gave 80 there.
    EXPECT_DOUBLE_EQ(v, 25.0);  // (100 / 80 - 1) x 100
    // The use flag belongs to the whole transect, so the slot number, here outside the range, does
    // not matter. The discharge on the next check does need a valid slot.
    EXPECT_TRUE(catalog.GetSummaryValue(rec, 10089, v, 9));
    EXPECT_EQ(v, 1.0);
    EXPECT_FALSE(catalog.GetSummaryValue(rec, 10053, v, 5));
    EXPECT_FALSE(catalog.GetSummaryValue(rec, 10059, v, 0));

    struct Case {
        int32_t id;
        int units;
        double value;
        int32_t precision;
    } cases[] = {
        {10053, kUnitsMetric, 100.0, 3},
        {10053, kUnitsEnglish, 3531.467011169671, 3},
        {10056, kUnitsEnglish, 820.21, 2},
        {20001, kUnitsMetric, 1.0, 0},
        {20005, kUnitsMetric, 2.0, 0},
        {20011, kUnitsEnglish, 6.56168, 2},
        {20052, kUnitsMetric, 1.2345, 2},
        {20052, kUnitsEnglish, 12345 * 0.000328084, 2},
        {20030, kUnitsMetric, 1.0, 0},
    };
    for (const Case& c : cases) {
        catalog.unitSystem = c.units;
        // 20030 has a transect value although the setup table holds no entry for it, so the ids of
        // both tables cannot be taken as the same set.
        ASSERT_TRUE(catalog.GetTransectValue(rec, c.id, v, precision, kSummarySlotGga)) << c.id;
        EXPECT_NEAR(v, c.value, 1e-9) << c.id << " units " << c.units;
        EXPECT_EQ(precision, c.precision) << c.id;
    }
    EXPECT_FALSE(catalog.GetTransectValue(rec, 10059, v, precision, 2));
    EXPECT_EQ(v, 0.0);
}

TEST_F(ParameterValuesTest, EditedValuesAreStoredInRawUnits) {
    SampleData& d = b.record.data;
    catalog.unitSystem = kUnitsMetric;
    EXPECT_TRUE(catalog.StoreDisplayValue(d, 10060, 2.5));
    // The field is an unsigned number of millimetres, so 2.5 m is stored as 2500. Storing has to
    // round and not cut off, as the next case shows.
    EXPECT_EQ(d.station[kStationUserDepth], 2500u);
    // 0.29 m is 289.99999999999997 mm: still stored as 290.
    EXPECT_TRUE(catalog.StoreDisplayValue(d, 10060, 0.29));
    EXPECT_EQ(d.station[kStationUserDepth], 290u);
    catalog.unitSystem = kUnitsEnglish;
    EXPECT_TRUE(catalog.StoreDisplayValue(d, 10106, 3.28084));
    // The shown feet go back to metric first: 3.28084 ft is 1 m, or 1000 mm.
    EXPECT_EQ(d.station[kStationSensorDepth], 1000u);

    EXPECT_TRUE(SetSampleDataValue(d, 10105, 0.95));
    float f = 0;
    // This slot keeps the bits of a float inside an integer array, so they are copied out. Reading
    // the slot as a number would give a meaningless integer.
    std::memcpy(&f, &d.station[kStationVelCorrection], sizeof f);
    EXPECT_FLOAT_EQ(f, 0.95f);
    EXPECT_TRUE(SetSampleDataValue(d, 10108, 1.0));
    // The mean depth is a measured result and not an editable field, so there is no place to store
    // it.
    EXPECT_FALSE(SetSampleDataValue(d, 10059, 1.0));
    EXPECT_FALSE(SetSampleDataValue(d, 10060, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(SetSampleDataValue(d, 10060, 1e30));
    // Neither the NaN nor the number too large for the field has changed the stored depth.
    EXPECT_EQ(d.station[kStationUserDepth], 290u);
    EXPECT_FALSE(catalog.StoreDisplayValue(d, 10011, 1.0));
}

}  // namespace
}  // namespace tessaro
