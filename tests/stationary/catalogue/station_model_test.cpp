// The station model: sorting, rebuilding the stations of a loaded file (older firmware
// units included), the carried per-station values and reprocessing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "base/localizer.h"
#include "catalogue/setup_entry_table.h"
#include "processing/sample_blocks.h"
#include "processing/sample_reprocessor.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "tests/support/log_capture.h"
#include "tests/support/station_samples.h"

namespace tessaro {
namespace {

using test::SetFirmware;

char FirmwareOf(const StationRecord& r) { return char(FirmwareLetter(r.data)); }

class StationModelTest : public ::testing::Test {
protected:
    // Start edge at `first`, the station with id 2 at `middle` (three samples), end edge
    // at `last`, all written by firmware `letter`.
    void Load(char letter, int32_t first = 0, int32_t middle = 100, int32_t last = 200) {
        StationRecord start;
        start.data.stationSetup.isEdge = 1;
        start.data.stationSetup.stationId = 1;
        start.data.stationSetup.midLocationInTNTHMM = first;
        start.data.step = 1;
        StationRecord station;
        station.data.stationSetup.stationId = 2;
        station.data.stationSetup.midLocationInTNTHMM = middle;
        station.data.step = 3;
        StationRecord end = start;
        end.data.stationSetup.stationId = 3;
        end.data.stationSetup.midLocationInTNTHMM = last;
        end.data.step = 6;
        for (StationRecord* r : {&start, &station, &end}) {
            SetFirmware(r->data, letter);
            model->loadedStations.Add(*r);
        }
        for (uint16_t n = 1; n <= 3; ++n) {
            StationRecord s = test::MakeMeasuredRecord();
            s.data.stationSetup.stationId = 2;
            s.data.stationSetup.stationSampleCount = n;
            s.data.adpProfile.ncells = uint8_t(8 + 2 * n);
            s.data.adpProfile.velocityProfileType = uint8_t(n);
            SetFirmware(s.data, 'X');
            model->samples.Add(s);
        }
    }
    const StationRecord& Station(int i) { return *model->stations.At(i); }

    const SetupEntryTable table{SetupLayout::kStationary};
    std::unique_ptr<StationModel> model = std::make_unique<StationModel>(table, nullptr);
};

TEST_F(StationModelTest, OlderFirmwareLengthsAreConvertedOnLoadingOnly) {
    struct Case {
        char letter;
        int32_t middle;  // after loading
        uint32_t sensorDepth;
        char sampleLetter;
    } cases[] = {
        {'Q', 10000, 0, 'X'},   // centimetres; the samples' sensor depth from the set-up
        {'S', 1000, 500, 'X'},  // millimetres
        {'U', 100, 50, 'X'},    // nothing converted, letters kept
        {'f', 100, 50, 'f'},    // every sample copy takes the letter
    };
    for (const Case& c : cases) {
        model = std::make_unique<StationModel>(table, nullptr);
        Load(c.letter);
        model->loadedStations.At(1)->data.stationSetup.sensorDepthInTNTHMM = 50;
        model->RebuildStations(0);
        ASSERT_EQ(model->stations.Count(), 3) << c.letter;
        EXPECT_EQ(Station(1).data.stationSetup.midLocationInTNTHMM, c.middle) << c.letter;
        EXPECT_EQ(Station(1).data.stationSetup.sensorDepthInTNTHMM, c.sensorDepth) << c.letter;
        EXPECT_EQ(FirmwareOf(Station(1)), c.sampleLetter) << c.letter;
        EXPECT_FALSE(model->conversionSaturated);

        model->RebuildStations(1);  // a settings change converts nothing again
        EXPECT_EQ(Station(1).data.stationSetup.midLocationInTNTHMM, c.middle) << c.letter;
        EXPECT_EQ(Station(1).data.stationSetup.sensorDepthInTNTHMM, c.sensorDepth) << c.letter;
    }
    // Before 'R' the compass follows the set-up's coordinate system (ENU: on).
    EXPECT_EQ(Station(1).data.stationSetup.enableCompass, 1);
}

TEST_F(StationModelTest, ConversionsThatOverflowSaturateAndAreFlagged) {
    LogCapture log;
    Load('Q', 0, 30000000, 30000001);
    model->RebuildStations(0);
    EXPECT_TRUE(model->conversionSaturated);
    EXPECT_TRUE(log.Has("station", "station 2: a length of firmware 'Q'"));
    EXPECT_EQ(Station(2).data.stationSetup.midLocationInTNTHMM,
              std::numeric_limits<int32_t>::max());

    model = std::make_unique<StationModel>(table, nullptr);
    Load('S');
    model->loadedStations.At(1)->data.stationSetup.screeningDistanceInTNTHMM = 7000;
    model->RebuildStations(0);
    EXPECT_TRUE(model->conversionSaturated);
    EXPECT_EQ(Station(1).data.stationSetup.screeningDistanceInTNTHMM, 65535);
}

TEST_F(StationModelTest, TheSecondLoadedStationDecidesTheSortDirection) {
    Load('V', 300, 200, 100);
    model->RebuildStations(0);
    EXPECT_EQ(model->ascending, 0);
    ASSERT_EQ(model->stations.Count(), 3);
    EXPECT_EQ(Station(0).data.stationSetup.midLocationInTNTHMM, 300);
    EXPECT_EQ(Station(2).data.stationSetup.midLocationInTNTHMM, 100);
    EXPECT_EQ(model->stations.cursor, 1) << "three stations, cursor -1 before";

    model = std::make_unique<StationModel>(table, nullptr);
    Load('V');
    model->RebuildStations(0);
    EXPECT_EQ(model->ascending, 1);
    EXPECT_EQ(model->stations.index.all.size(), 3u);
}

TEST_F(StationModelTest, AStationWithoutSamplesDisappears) {
    Load('V');
    for (StationSampleEntry& s : model->samples.records) s.data.stationSetup.stationId = 9;
    model->RebuildStations(0);
    ASSERT_EQ(model->stations.Count(), 2);
    EXPECT_EQ(model->stations.cursor, 0);
}

TEST_F(StationModelTest, SamplesCarryTheFirstSampleProfileAndEdgesNoProfileType) {
    Load('V');
    model->loadedStations.At(0)->data.adpProfile.velocityProfileType = 2;
    model->RebuildStations(0);
    const std::vector<StationRecord>& found = model->samples.found;
    ASSERT_EQ(found.size(), 3u);
    for (const StationRecord& c : found) {
        EXPECT_EQ(c.data.adpProfile.ncells, 10);
        EXPECT_EQ(c.data.adpProfile.velocityProfileType, 1);
    }
    EXPECT_EQ(Station(0).data.adpProfile.velocityProfileType, 0);
    // The station entry is the last sample, with the loaded station's step.
    EXPECT_EQ(Station(1).data.stationSetup.stationSampleCount, 3);
    EXPECT_EQ(Station(1).data.step, 3);
    // The sample list keeps each sample's own velocities in its averaged cells.
    EXPECT_NEAR(model->samples.At(0)->data.avgVel[0][0], 0.3, 1e-12);
}

TEST_F(StationModelTest, OnlyDifferentialFixesAddToTheStationPosition) {
    Load('V');
    const int quality[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        StationSampleData& s = model->samples.At(i)->data;
        SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
        gps.ggaFixQuality = quality[i];
        gps.latitudeEnd = 50 + i;
        gps.longitudeEnd = 8;
        StoreBlock(gps, s.gps);
    }
    model->RebuildStations(0);
    ASSERT_EQ(model->stationLatitudes.size(), 2u);
    EXPECT_EQ(model->stationLatitudes[0], 51.0);
    EXPECT_EQ(model->firstGpsQuality, 2);
}

TEST_F(StationModelTest, TheDischargeMethodChoosesTheRecomputation) {
    Load('V', 0, 10000, 20000);
    model->RebuildStations(0);
    EXPECT_FLOAT_EQ(Station(0).data.stationMeasurement.stationWidth, 0.5f) << "mid-section";
    ASSERT_TRUE(model->setup.SetDisplayValue(20032, 1, true, false));
    model->Recompute();
    EXPECT_FLOAT_EQ(Station(0).data.stationMeasurement.stationWidth, 0.0f) << "mean-section";
    EXPECT_FLOAT_EQ(Station(2).data.stationMeasurement.stationWidth, 1.0f);
}

TEST_F(StationModelTest, FindStationLimitAndLookups) {
    Load('V');
    EXPECT_EQ(model->samples.FindStation(2, 2).size(), 2u);
    EXPECT_EQ(model->samples.FindStation(2, 0).size(), 3u);
    EXPECT_EQ(model->samples.IndexOfStation(2), 0);
    EXPECT_EQ(model->samples.IndexOfStation(5), -1);
    EXPECT_EQ(model->samples.At(3), nullptr);
    EXPECT_EQ(model->samples.At(-1), nullptr);
}

TEST_F(StationModelTest, FrequencyOfTheTransducerType) {
    StationRecord r = test::MakeMeasuredRecord();
    EXPECT_EQ(RecordFrequencyHz(r.data), 1000000u);
    r.data.adpProfile.transducerType = 3;
    EXPECT_EQ(RecordFrequencyHz(r.data), 0u) << "beyond the three entries: unknown";
}

TEST_F(StationModelTest, ReprocessingKeepsTheStationAndComputesStats) {
    Load('V', 0, 10000, 20000);
    model->RebuildStations(0);
    const double before = Station(1).profile.stationResult.totalQ;
    model->stations.At(1)->data.step = 5;  // the entry's own step survives
    model->ReprocessAllSamples();
    ASSERT_EQ(model->stations.Count(), 3);
    EXPECT_EQ(Station(1).data.step, 5);
    EXPECT_DOUBLE_EQ(Station(1).profile.stationResult.totalQ, before);
    EXPECT_NE(before, 0.0);
    model->ReprocessAllSamples();
    EXPECT_DOUBLE_EQ(Station(1).profile.stationResult.totalQ, before) << "deterministic";
    EXPECT_EQ(model->stats.instrument, 0.0025);
    model->ComputeIsoUncertainty();
    EXPECT_NEAR(model->iso.stations, 0.32 * std::pow(3.0, -0.88), 1e-12);
}

// The results of the middle station that the sound speed reaches.
struct StationCtdFigures {
    float cellSize, vbDepth, btDepth, waterDepth;
    double totalQ;
};

StationCtdFigures CtdFiguresOf(const StationModel& m) {
    const StationRecord& r = *m.stations.At(1);
    return {r.profile.cellSize, r.profile.vbDepth, r.profile.btDepth, r.profile.waterDepth,
            r.profile.stationResult.totalQ};
}

// A cast of two layers: `upper` m/s down to half-way between its points (25.25 m, below
// every range of the samples), `lower` m/s deeper.
StationCtdSettings TwoLayerCast(StationCtdMode mode, double upper, double lower, double salinity) {
    StationCtdSettings c;
    c.enabled = true;
    c.mode = mode;
    c.soundSpeed = lower;
    c.salinity = salinity;
    c.depths = {0.5, 50};
    c.soundSpeeds = {upper, lower};
    return c;
}

TEST_F(StationModelTest, TheCtdCorrectionChangesTheStationsOnlyWhenItIsOn) {
    Load('V', 0, 10000, 20000);
    model->RebuildStations(0);
    model->ReprocessAllSamples();
    const StationCtdFigures base = CtdFiguresOf(*model);
    ASSERT_GT(base.vbDepth, 0.0f);
    const auto same = [&](const char* what) {
        model->ReprocessAllSamples();
        const StationCtdFigures now = CtdFiguresOf(*model);
        // Bit for bit: equal as floats and doubles, no tolerance.
        EXPECT_EQ(now.cellSize, base.cellSize) << what;
        EXPECT_EQ(now.vbDepth, base.vbDepth) << what;
        EXPECT_EQ(now.btDepth, base.btDepth) << what;
        EXPECT_EQ(now.waterDepth, base.waterDepth) << what;
        EXPECT_EQ(now.totalQ, base.totalQ) << what;
    };
    // Off with a cast, and on without one (a cast above the transducer gives 0): unchanged.
    StationCtdSettings off = TwoLayerCast(StationCtdMode::kCtdSoundSpeed, 1400, 1600, 0);
    off.enabled = false;
    ASSERT_TRUE(model->SetCtdCorrection(off));
    same("correction off");
    StationCtdSettings empty;
    empty.enabled = true;
    ASSERT_TRUE(model->SetCtdCorrection(empty));
    same("no cast");

    // The speed the samples were measured with.
    SetupBlock field;
    std::memcpy(&field, model->setup.Model().CopyFieldSetup().data(), sizeof field);
    const StationSampleData& first = model->samples.At(0)->data;
    const int16_t temperature = LoadBlock<SampleSensorsBlock>(first.adpSensors).temperature;
    const double measured = SetupSoundSpeed(field, temperature);
    ASSERT_GT(measured, 1300.0);

    // The cast's speed at the transducer scales the cells; the ranges go through the
    // cast's upper layer.
    ASSERT_TRUE(
        model->SetCtdCorrection(TwoLayerCast(StationCtdMode::kCtdSoundSpeed, 1400, 1600, 0)));
    model->ReprocessAllSamples();
    StationCtdFigures ctd = CtdFiguresOf(*model);
    EXPECT_FLOAT_EQ(ctd.cellSize, float(base.cellSize * 1600 / measured));
    EXPECT_NEAR(ctd.vbDepth, base.vbDepth * 1400 / measured, 1e-4);
    EXPECT_NEAR(ctd.btDepth, base.btDepth * 1400 / measured, 1e-4);
    EXPECT_NE(ctd.waterDepth, base.waterDepth);
    EXPECT_NE(ctd.totalQ, base.totalQ);

    // The cast's salinity with the setup's temperature.
    SetupBlock current;
    std::memcpy(&current, model->setup.Model().CurrentBlock().data(), sizeof current);
    current.useFixedSoundSpeed = 0;
    current.userSalinity = 30;
    const double salty = SetupSoundSpeed(current, temperature);
    ASSERT_GT(std::abs(salty - measured), 1.0);
    ASSERT_TRUE(model->SetCtdCorrection(
        TwoLayerCast(StationCtdMode::kCtdSalinityAdpTemperature, 1400, 1600, 30)));
    model->ReprocessAllSamples();
    ctd = CtdFiguresOf(*model);
    EXPECT_FLOAT_EQ(ctd.cellSize, float(base.cellSize * salty / measured));
    EXPECT_NEAR(ctd.vbDepth, base.vbDepth * 1400 / measured, 1e-4);

    // Switched off again: back to the field results, bit for bit.
    model->DisableCtdCorrection();
    same("switched off");
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A section of a start edge at 0 m, one station at 1 m and an end edge at 2 m. The
// station's three samples, 1 s apart, have cells of 0.3 m/s east and 0.4 m/s north and a
// bottom-track velocity of 0.1 m/s north; 2 m deep, no ice; constant top and bottom fits,
// a tagline azimuth of 90 degrees (the section normal points north) and a rated discharge
// of 2 m^3/s.
//
// By hand: the bottom is at 2 m, the first cell starts at 0.5 m and the cells below
// 2 m are screened, so the top layer is 0.5 m and the measured 1.5 m, both at the cell
// velocity; the width is half the distance between the edges, 1 m.
// - no reference: Q = 1 m x 2 m x 0.4 m/s = 0.8 m^3/s, 40 % of the rated discharge; the
//   boat does not move: a speed ratio of 0;
// - bottom track: the cells move at (0.3, 0.3) m/s against the bed, Q = 0.6 m^3/s, 30 %;
//   a speed ratio of 0.1 / (0.3 x sqrt 2) = 0.2357; the bed seems to move 0.1 m/s north,
//   so after three seconds the boat made good 0.3 m south.
class StationReferenceBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setup.SetDisplayValue(20017, 2.0, true, false);
        StationRecord start;
        start.data.stationSetup.isEdge = 1;
        start.data.stationSetup.stationId = 1;
        start.data.step = 1;
        StationRecord station;
        station.data.stationSetup.stationId = 2;
        station.data.stationSetup.midLocationInTNTHMM = 10000;
        station.data.step = 3;
        station.data.stationSetup.nFitTypeTop = 0;
        station.data.stationSetup.nFitTypeBot = 0;
        StationRecord end = start;
        end.data.stationSetup.stationId = 3;
        end.data.stationSetup.midLocationInTNTHMM = 20000;
        end.data.step = 6;
        for (StationRecord* r : {&start, &station, &end}) {
            test::SetFirmware(r->data, 'V');
            model.loadedStations.Add(*r);
        }
        for (uint16_t n = 1; n <= 3; ++n) {
            StationRecord s = test::MakeMeasuredRecord();
            s.data.stationSetup.stationId = 2;
            s.data.stationSetup.stationSampleCount = n;
            s.data.sampleTime = int64_t(n) * 1000000;
            StationUserSetupHead head = UserSetupHead(s.data);
            head.taglineAzimuth = 9000;
            head.trackReference = head.velocityReference = 0;
            StoreUserSetupHead(head, s.data);
            SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.data.adpBtrack);
            bt.vel[1] = 100;
            StoreBlock(bt, s.data.adpBtrack);
            test::SetFirmware(s.data, 'V');
            model.samples.Add(s);
        }
        model.setup.SetDisplayValue(20003, 90.0, true, false);
        SetReference(0);
        model.RebuildStations(0);
        model.ReprocessAllSamples();
    }
    void SetReference(uint16_t r) {
        model.setup.SetDisplayValue(20005, r, true, false);
        model.setup.SetDisplayValue(20006, r, true, false);
    }
    const StationRecord& Station(int i) const { return *model.stations.At(i); }
    double Raw(int32_t id, int i) {
        double v = 0;
        EXPECT_TRUE(catalog.GetSampleRawValue(Station(i), id, v, nullptr, -1, 0, nullptr, true));
        return v;
    }
    // The values a reference shows: station Q, % rated at the station and the end edge,
    // the speed ratio, made good to the south.
    void ExpectShown(double q, double percent, double ratio, const char* what) {
        ASSERT_EQ(model.stations.Count(), 3) << what;
        EXPECT_NEAR(Station(1).profile.stationResult.totalQ, q, 1e-5) << what;
        EXPECT_NEAR(Raw(10053, 2), q, 1e-5) << what;
        EXPECT_NEAR(Raw(10055, 1), percent, 1e-4) << what;
        EXPECT_NEAR(Raw(10055, 2), percent, 1e-4) << what;
        EXPECT_NEAR(Raw(10064, 1), ratio, 1e-5) << what;
    }

    const SetupEntryTable table{SetupLayout::kStationary};
    StationModel model{table, nullptr};
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};  // English (United States)
};

TEST_F(StationReferenceBlocksTest, EachReferenceKeepsItsBlockAndAChangeOnlySwitches) {
    ExpectShown(0.8, 40.0, 0.0, "no reference");
    const StationRecord& s = Station(1);
    ASSERT_EQ(s.profile.configurations.size(), 3u) << "none, bottom track, GGA";
    for (const StationConfigurationBlock& b : s.profile.configurations) {
        EXPECT_EQ(b.cellCount, 10);  // the recorded cells only
        EXPECT_EQ(b.cellVelocity.size(), 40u);
    }
    // The comparisons read the bottom-track and GGA blocks beside the one on display:
    // the bottom track made good 0.3 m south, GGA (no fixes) nothing.
    EXPECT_NEAR(Raw(10135, 1), 0.3, 1e-5);
    EXPECT_NEAR(Raw(10136, 1), 180.0, 1e-4);

    SetReference(1);
    ASSERT_TRUE(model.SelectActiveBlocks());
    ExpectShown(0.6, 30.0, 0.1 / (0.3 * std::sqrt(2.0)), "bottom track, switched");
    EXPECT_EQ(UserSetupHead(Station(1).data).trackReference, 1);
    EXPECT_NEAR(Station(1).data.stationMeasurement.stationDischarge, 0.6, 1e-5);
    const double shownQ = Station(1).profile.stationResult.totalQ;
    const float shownTrack = Station(1).profile.track.endPosition[1];
    EXPECT_NEAR(shownTrack, -0.3, 1e-5);

    // Reprocessing with the reference gives what the switch showed.
    model.ReprocessAllSamples();
    ExpectShown(0.6, 30.0, 0.1 / (0.3 * std::sqrt(2.0)), "bottom track, reprocessed");
    EXPECT_DOUBLE_EQ(Station(1).profile.stationResult.totalQ, shownQ);
    EXPECT_FLOAT_EQ(Station(1).profile.track.endPosition[1], shownTrack);

    SetReference(0);
    ASSERT_TRUE(model.SelectActiveBlocks());
    ExpectShown(0.8, 40.0, 0.0, "no reference again");
    // A depth reference no station was processed for has no block: nothing switches.
    model.setup.SetDisplayValue(20007, 1, true, false);
    EXPECT_FALSE(model.SelectActiveBlocks());
    ExpectShown(0.8, 40.0, 0.0, "kept");
}

}  // namespace
}  // namespace tessaro
