/*
 * Drives SampleReprocessor over small made-up transects and checks the velocities, references,
 * headings, track and screening it works out. ReprocessRun holds the samples, the field setup and
 * the configurations: Add appends a sample, Process runs one sample under one configuration, and
 * Pass takes the whole transect in order. Results land in the processed part of the record, where
 * P and R read them. The reprocessor carries bottom track, heading and earth matrix from sample to
 * sample, so samples must go through in sequence, and BeginPass starts that sequence afresh.
 * RecordingSteps takes the place of the discharge steps and notes which of them were called.
 */
#include "processing/sample_reprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "base/numeric.h"
#include "processing/sample_blocks.h"
#include "tests/processing/sample_fixtures.h"

namespace tessaro {
namespace {

// The serialized form lets a test compare a whole sample before and after processing, so a change
// in a field that nobody thought to check still shows up.
std::vector<uint8_t> Bytes(const SampleData& s) {
    std::vector<uint8_t> b(kSampleDataSize);
    SampleDataToBytes(s, b.data());
    return b;
}

// The steps the pipeline called, by name, in order; it can also fill in cell geometry.
struct RecordingSteps : DischargeSteps {
    std::vector<std::string> calls;
    // These stay 0 unless a test sets them before processing; the cell screening test does so to
    // give the pipeline a known geometry and depth.
    float firstCellDepth = 0, cellSize = 0, waterDepth = 0;
    void ComputeCellGeometry(ReprocessContext& c, ReprocessParameters&) override {
        calls.push_back("geometry");
        // The pipeline must have made the current result before it calls this step, because the
        // pointer is used without a check.
        ConfigurationResult& r = *c.processed->Current();
        r.firstCellDepth = firstCellDepth;
        r.cellSize = cellSize;
    }
    void ComputeDepth(ReprocessContext& c, ReprocessParameters&) override {
        calls.push_back("depth");
        c.processed->Current()->waterDepth = waterDepth;
    }
    void ComputeDischarge(ReprocessContext&, ReprocessParameters&) override {
        calls.push_back("discharge");
    }
    void AverageEdgeSample(ReprocessContext&, ReprocessParameters&) override {
        calls.push_back("edge sample");
    }
    void ComputeSpeeds(ReprocessContext&, ReprocessParameters&) override {
        calls.push_back("speeds");
    }
    void EstimateEdges(ReprocessContext&, ReprocessParameters&) override {
        calls.push_back("edges");
    }
    void AccumulateTotals(ReprocessContext&, ReprocessParameters&) override {
        calls.push_back("totals");
    }
    void AverageIntoStation(ReprocessContext&, ReprocessParameters&) override {
        calls.push_back("station");
    }
};

// A run of stored samples through one reprocessor, each with the one before as its
// previous, under one or more configurations.
struct ReprocessRun {
    SampleReprocessor reprocessor;
    // A deque keeps references to its elements valid when more are appended, so the reference that
    // Add returns can still be used after later calls of Add.
    std::deque<SampleRecord> records;
    SetupBlock field{};
    // When false, Process passes a null field setup, which stands for a sample whose recording
    // setup is not known.
    bool withField = true;
    std::vector<SetupBlock> configurations{SetupBlock{}};
    ScreeningThresholds thresholds;
    ReprocessParameters parameters;

    // Field and configuration start with the same temperature and heading source, so a test sees a
    // sound speed or heading correction just for the setting it changes itself.
    ReprocessRun() {
        field.userTemperature = 10;
        configurations[0].userTemperature = 10;
        field.headingSource = configurations[0].headingSource = 1;
    }
    SetupBlock& Config(size_t i = 0) { return configurations[i]; }

    // A new sample in process 1, step 3, one second after the one before, with the test
    // matrices, the compass at 0, no GPS heading, no GPS fix and a four-beam profile.
    SampleData& Add(const int32_t earth[16] = nullptr) {
        records.emplace_back();
        SampleData& s = records.back().data;
        s.process = 1;
        s.step = 3;
        // Times are in microseconds. The record is already in the deque here, so the first sample
        // lies at 1000000 and the second at 2000000, which makes a duration of 1 s.
        s.sampleTime = int64_t(records.size()) * 1000000;
        // The user setup is held as raw bytes, so the value goes into its first two bytes by
        // memcpy rather than through a typed field.
        const uint16_t interval = 1000;
        std::memcpy(s.userSetup, &interval, sizeof interval);
        SetMatrices(s, earth);
        SetHeadings(s, 0, kNoGpsHeading);
        Edit<SampleGpsBlock>(s.gps, [](SampleGpsBlock& g) {
            g.utcStart = -1;
            g.utcEnd = -1;
        });
        s.adpProfile.nbeams = 4;
        return s;
    }
    // Process and step are read from the sample at the time of the call, so a test may still
    // change them after Add and before processing.
    ReprocessContext Context(size_t i) {
        ReprocessContext c = ContextOf<ReprocessContext>(records, i);
        c.process = c.sample->process;
        c.step = c.sample->step;
        return c;
    }
    // The parameters are a member and are not rebuilt here: the sound speed ratio of one call is
    // still there at the next unless the reprocessor writes it. The CTD test relies on this.
    bool Process(size_t i, size_t config = 0) {
        ReprocessContext c = Context(i);
        // Clearing first leaves no bytes of the configuration used before in any part of the
        // buffer that the copy does not cover.
        parameters.configuration.setup = {};
        std::memcpy(parameters.configuration.setup.data(), &configurations[config],
                    sizeof(SetupBlock));
        parameters.fieldSetup = withField ? &field : nullptr;
        parameters.thresholds = &thresholds;
        parameters.headingCorrection = configurations[config].headingCorrection;
        parameters.compositeTracks = configurations[config].useCompositeTracks;
        return reprocessor.ProcessConfiguration(c, parameters);
    }
    // A whole pass, as the transect data runs it.
    void Pass() {
        // The order matters: carried state goes first, then the old results of all samples, then
        // the samples in time order. The configurations are the inner loop, so one sample is
        // finished under all of them before the next one starts, which the limits counted in
        // samples expect.
        reprocessor.BeginPass();
        for (auto& r : records) r.processed.Reset();
        for (size_t i = 0; i < records.size(); ++i)
            for (size_t k = 0; k < configurations.size(); ++k) Process(i, k);
    }
    ProcessedSample& P(size_t i) { return records[i].processed; }
    // Reads the current result alone. With several configurations, Snapshot goes through ResultAt
    // instead to see the results of all of them.
    ConfigurationResult& R(size_t i) { return *records[i].processed.Current(); }
};

// The ratio is the sound speed of the configuration over that of the field setup: 1447.430 m/s at
// 10 C over 1482.508 m/s at 20 C gives 0.976339. Velocities are multiplied by it.
TEST(SampleReprocessor, SoundSpeedRatioOfTwentyToTenDegrees) {
    ReprocessRun run;
    run.field.userTemperature = 20;  // salinity 0
    SampleData& s = run.Add();
    SetBottomTrack(s, 1000, -500, kBad, 7);
    s.adpProfile.npings = 1;
    s.adpProfile.ncells = 2;
    s.vel[0][1] = 2000;
    s.vel[1][1] = kBad;
    ASSERT_TRUE(run.Process(0));
    EXPECT_NEAR(run.parameters.soundSpeedRatio, 0.976339, 1e-6);
    EXPECT_NEAR(SetupSoundSpeed(run.field, 0), 1482.508, 1e-3);
    // Beam coordinates are scaled too.
    const int32_t* bt = run.P(0).btVelocity[kCoordinatesBeam];
    // Scaled values are rounded to the nearest integer, not cut off: 976.3 gives 976, 6.8 gives 7
    // and 1952.7 gives 1953. The invalid value passes through unscaled, otherwise it would turn
    // into a plausible velocity.
    EXPECT_EQ(bt[0], 976);
    EXPECT_EQ(bt[1], -488);
    EXPECT_EQ(bt[2], kBad);
    EXPECT_EQ(bt[3], 7);
    EXPECT_EQ(run.P(0).velocity[kCoordinatesBeam][0][1], 1953);
    EXPECT_EQ(run.P(0).velocity[kCoordinatesBeam][1][1], kBad);

    // XYZ: each sum is scaled before it is rounded.
    run.Config().coordinateSystem = kCoordinatesXyz;
    SetBottomTrack(s, 1000, 600, 300, -100);
    ASSERT_TRUE(run.Process(0));
    const int32_t* xyz = run.P(0).btVelocity[kCoordinatesXyz];
    // Unscaled, these beams give 200, 200, 450 and 350, so the expected values are 195, 195, 439
    // and 342.
    EXPECT_EQ(xyz[0], std::lround(200 * 0.976339));
    EXPECT_EQ(xyz[1], std::lround(200 * 0.976339));
    EXPECT_EQ(xyz[2], std::lround(450 * 0.976339));
    EXPECT_EQ(xyz[3], std::lround(350 * 0.976339));

    // Without the field setup there is nothing to correct.
    run.withField = false;
    ASSERT_TRUE(run.Process(0));
    EXPECT_EQ(run.parameters.soundSpeedRatio, 1.0f);
    EXPECT_EQ(run.P(0).btVelocity[kCoordinatesXyz][0], 200);
}

TEST(SampleReprocessor, SoundSpeedRatioWithTheCtdCorrection) {
    ReprocessRun run;
    run.field.userTemperature = 20;
    run.Add();
    // With the CTD correction on, the numerator comes from the reprocessor's own settings instead
    // of the configuration's temperature. The user sound speed chosen here is that of fresh water
    // at 10 C, so the ratio matches the one in the test above.
    run.reprocessor.ctdCorrection = 1;
    run.reprocessor.userSoundSpeedOn = 1;
    run.reprocessor.userSoundSpeed = 1447.430;
    ASSERT_TRUE(run.Process(0));
    EXPECT_NEAR(run.parameters.soundSpeedRatio, 0.976339, 1e-6);

    run.reprocessor.userSoundSpeedOn = 0;
    run.reprocessor.ctdSalinityOn = 1;
    run.reprocessor.ctdSalinity = 35;  // at the configuration's 10 C
    ASSERT_TRUE(run.Process(0));
    // Salt water is faster, so the ratio rises above one: 1489.987 / 1482.508 is about 1.00504.
    EXPECT_NEAR(run.parameters.soundSpeedRatio, 1489.987 / 1482.508, 1e-6);

    // Neither switch: the ratio stays as it was.
    run.reprocessor.ctdSalinityOn = 0;
    // A value that no calculation here would give: if it survives the call, the ratio was not
    // written.
    run.parameters.soundSpeedRatio = 0.5f;
    ASSERT_TRUE(run.Process(0));
    EXPECT_EQ(run.parameters.soundSpeedRatio, 0.5f);

    // A fixed sound speed of 0 in the field setup corrects nothing.
    run.reprocessor.ctdCorrection = 0;
    run.field.useFixedSoundSpeed = 1;
    // The field sound speed is the denominator of the ratio, so 0 has to be caught before the
    // division.
    run.field.fixedSoundSpeed = 0;
    ASSERT_TRUE(run.Process(0));
    EXPECT_EQ(run.parameters.soundSpeedRatio, 1.0f);
}

// Two ways of bridging missing beams. One missing beam is solved by taking the error velocity as
// zero, while two missing beams leave no solution, so the last good bottom track is held for nine
// samples and then dropped.
TEST(SampleReprocessor, ThreeBeamSolutionsAndTheBottomTrackHold) {
    ReprocessRun run;
    run.Config().coordinateSystem = kCoordinatesXyz;
    // Sample 0: one beam missing is solved (on a copy); the error component is 32767.
    SetBottomTrack(run.Add(), 1000, 600, kBad, -100);
    // Samples 1 to 11: two beams missing, no bottom track.
    for (int i = 1; i <= 11; ++i) SetBottomTrack(run.Add(), 1000, kBad, kBad, 0);
    run.Pass();

    const SampleBottomTrackBlock bt =
        LoadBlock<SampleBottomTrackBlock>(run.records[0].data.adpBtrack);
    EXPECT_EQ(+bt.vel[2], kBad) << "the sample keeps its beams";
    const int32_t* first = run.P(0).btVelocity[kCoordinatesXyz];
    EXPECT_EQ(first[0], 200);
    // The numbers fit a missing beam of 1700, which balances the error term: 1000 + 600 = 1700 -
    // 100. The second component is then (1700 + 100) / 2 = 900. Having used up that equation, the
    // solution has no error velocity left to report.
    EXPECT_EQ(first[1], 900);
    EXPECT_EQ(first[3], kBad);
    for (int i = 1; i <= 11; ++i) {
        const int32_t* v = run.P(i).btVelocity[kCoordinatesXyz];
        // The count goes on after the hold has ended, so samples 10 and 11 read 10 and 11 and not
        // a value stopped at the limit.
        EXPECT_EQ(run.R(i).samplesWithoutBt, i) << i;
        if (i <= 9) {
            EXPECT_EQ(v[0], 200) << "sample " << i << " holds the last bottom track";
            EXPECT_EQ(run.P(i).bottomTrackFlag, 1) << i;
        } else {
            EXPECT_EQ(v[0], 0) << "sample " << i << " has none";
            EXPECT_EQ(run.P(i).bottomTrackFlag, 0) << i;
        }
    }
}

// Cell 0 has all four beams, cell 1 lacks one and is solved, and cell 2 lacks two and is given up
// as a whole.
TEST(SampleReprocessor, ProfileCellsWithTwoMissingBeamsAreInvalid) {
    ReprocessRun run;
    run.Config().coordinateSystem = kCoordinatesEnu;
    SampleData& s = run.Add(kEarthHeading90);
    s.adpProfile.npings = 1;
    s.adpProfile.ncells = 3;
    // Rows are cells and columns are beams, the other way round from the sample's velocity array,
    // hence the swapped indices in the copy below.
    const int16_t cells[3][4] = {
        {1000, 600, 300, -100}, {1000, 600, kBad, -100}, {1000, kBad, kBad, 0}};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) s.vel[b][i] = cells[i][b];
    ASSERT_TRUE(run.Process(0));
    auto& enu = run.P(0).velocity[kCoordinatesEnu];
    EXPECT_EQ(enu[0][0], 200);   // east = y
    EXPECT_EQ(enu[1][0], -200);  // north = -x
    EXPECT_EQ(enu[3][0], 350);
    EXPECT_EQ(enu[3][1], kBad) << "a solved cell has no error velocity";
    EXPECT_EQ(s.vel[2][1], kBad) << "profile solutions work on a copy";
    for (int j = 0; j < 4; ++j) EXPECT_EQ(enu[j][2], kBad) << j;
    EXPECT_EQ(run.R(0).cellInvalid[2], 1);
    // The result holds water velocity as floating point but keeps the integer marker 32767 for
    // invalid, so code that averages it has to skip that value.
    EXPECT_EQ(run.R(0).waterVelocity[0][2], 32767.0);
}

// The reference asked for may be replaced by one that the sample can support. The rows show that
// GGA needs a quality of at least 2, that a usable VTG is taken before bottom track, and that the
// GPS references need fixes in this sample and the previous one.
TEST(SampleReprocessor, CompositeReferences) {
    struct Case {
        const char* what;
        // 0 is no reference, 1 bottom track, 2 GGA and 3 VTG; the expected column uses the same
        // numbers.
        uint16_t requested;
        int32_t quality;
        int32_t vtgMode;
        uint8_t btStatus;
        bool fixes;          // GpsNav entries in the sample
        bool previousFixes;  // and in the previous one
        uint16_t expected;
    };
    const Case cases[] = {
        {"GGA of quality 1 falls back to VTG whatever its mode", 2, 1, 'N', 2, true, true, 3},
        {"GGA of quality 0 without VTG falls back to bottom track", 2, 0, 'N', 2, true, true, 1},
        {"GGA of quality 4 stays", 2, 4, 'N', 0, true, true, 2},
        {"GGA of quality 2 stays", 2, 2, 'A', 2, true, true, 2},
        {"GGA without fixes: none", 2, 4, 'A', 2, false, true, 0},
        {"VTG without fixes in the previous sample: none", 3, 4, 'A', 2, true, false, 0},
        {"VTG in mode A stays", 3, 0, 'A', 2, true, true, 3},
        {"bottom track in ENU without it falls back to VTG", 1, 0, 'D', 0, true, true, 3},
        {"nothing to fall back to keeps the request", 1, 0, 'N', 0, true, true, 1},
        {"none stays none", 0, 4, 'A', 2, true, true, 0},
    };
    for (const Case& c : cases) {
        // A new run for each row keeps the state carried between samples from reaching the next
        // case.
        ReprocessRun run;
        run.Config().coordinateSystem = kCoordinatesEnu;
        run.Config().trackReference = c.requested;
        run.Config().useCompositeTracks = 1;
        for (int i = 0; i < 2; ++i) {
            SampleData& s = run.Add();
            const bool fixes = i == 1 ? c.fixes : c.previousFixes;
            if (fixes) AddFix(s, 45, 7, 120000 + i, c.quality, 0, 0, c.vtgMode);
            // The block's quality is set even when no fix is added, so the rows without fixes fail
            // for lack of entries and not for a low quality.
            Edit<SampleGpsBlock>(s.gps, [&](SampleGpsBlock& g) { g.ggaFixQuality = c.quality; });
            s.systemStatus[kSystemStatusBtStatus] = c.btStatus;
        }
        run.Pass();
        // Sample 0 is there to be the previous sample of sample 1, so its own reference is not
        // checked.
        EXPECT_EQ(run.R(1).referenceKindUsed, c.expected) << c.what;
    }
}

TEST(SampleReprocessor, GpsHeadingWatchBridgesTwentySamples) {
    // XYZ with the GPS compass: a missing heading before the first one is not bridged;
    // after a heading, twenty missing ones are, the twenty-first is not.
    ReprocessRun run;
    run.Config().coordinateSystem = kCoordinatesXyz;
    run.Config().headingSource = 2;
    run.field.headingSource = 2;
    // One expected flag per record, filled in step with Add so that both lists share an index.
    std::vector<bool> failed;
    SetHeadings(run.Add(), 0, kNoGpsHeading);
    failed.push_back(true);
    SetHeadings(run.Add(), 0, 4500);
    failed.push_back(false);
    for (int i = 1; i <= 21; ++i) {
        SetHeadings(run.Add(), 0, kNoGpsHeading);
        failed.push_back(i == 21);
    }
    SetHeadings(run.Add(), 0, 4600);
    failed.push_back(false);
    for (auto& r : run.records) SetBottomTrack(r.data, 1000, 600, 300, -100);

    // The last sample has a heading. If BeginPass did not forget it, the second pass would bridge
    // sample 0, which has none, and differ from the first.
    for (int pass = 0; pass < 2; ++pass) {
        run.reprocessor.BeginPass();
        for (size_t i = 0; i < run.records.size(); ++i) {
            run.records[i].processed.Reset();
            run.Process(i);
            // The flag is read right after each sample because the next call sets it anew; this is
            // why the loop is written out instead of calling Pass.
            EXPECT_EQ(run.reprocessor.HeadingFailure(), failed[i])
                << "pass " << pass << ", sample " << i;
        }
    }
}

TEST(SampleReprocessor, EachConfigurationBridgesTwentySamplesOfItsOwn) {
    // Four configurations (the four references in XYZ) of the GPS compass: the bridge
    // counts samples, not configuration calls, so each lasts twenty samples.
    ReprocessRun run;
    run.field.headingSource = 2;
    // Copying the first configuration keeps the temperature set by the constructor, which a
    // default block would lose.
    run.configurations.assign(4, run.Config());
    for (uint16_t k = 0; k < 4; ++k) {
        run.Config(k).coordinateSystem = kCoordinatesXyz;
        run.Config(k).headingSource = 2;
        run.Config(k).trackReference = k;
        run.Config(k).velocityReference = k;
    }
    SetHeadings(run.Add(), 0, 4500);
    for (int i = 1; i <= 21; ++i) SetHeadings(run.Add(), 0, kNoGpsHeading);
    for (auto& r : run.records) SetBottomTrack(r.data, 1000, 600, 300, -100);
    run.reprocessor.BeginPass();
    for (size_t i = 0; i < run.records.size(); ++i) {
        for (size_t k = 0; k < 4; ++k) {
            ASSERT_TRUE(run.Process(i, k));
            // If the bridge counted calls, four configurations would use up its twenty in five
            // samples. Counted in samples, all four fail together at sample 21.
            EXPECT_EQ(run.reprocessor.HeadingFailure(), i == 21)
                << "sample " << i << ", configuration " << k;
        }
    }
}

TEST(SampleReprocessor, EarthMatrixRebuiltForTheConfigurationsHeadingSource) {
    // The field used the GPS compass; the configuration takes the internal compass
    // (heading 30 degrees): the bottom track turns with the rebuilt matrix and the stored
    // matrix stays.
    auto setUp = [](ReprocessRun& run) {
        run.Config().coordinateSystem = kCoordinatesEnu;
        SampleData& s = run.Add(kEarthHeading90);
        SetBottomTrack(s, 1000, 600, 300, -100);
        // Headings are in hundredths of a degree: 30 degrees for the internal compass and 90 for
        // the GPS compass, the latter agreeing with the stored matrix.
        SetHeadings(s, 3000, 9000);
    };
    ReprocessRun rebuilt;
    rebuilt.field.headingSource = 2;
    setUp(rebuilt);
    const std::vector<uint8_t> before = Bytes(rebuilt.records[0].data);
    ASSERT_TRUE(rebuilt.Process(0));

    // The expected matrix is built by hand for 30 degrees, with the factor turning degrees into
    // radians and the other two angles at zero.
    int32_t m3[9], expected[16];
    MakeRotationMatrixFixed(30 * 0.0174532925199433, 0, 0, m3, kFixedFractionBits);
    Matrix3ToMatrix4Fixed(m3, expected);
    ReprocessRun direct;
    setUp(direct);
    // The comparison run has the same heading source in field and configuration, so it uses the
    // stored matrix as it is. With the expected matrix stored there, both runs must agree to the
    // last digit.
    Edit<SampleSystemBlock>(direct.records[0].data.system, [&](SampleSystemBlock& b) {
        std::memcpy(b.earthMatrix, expected, sizeof expected);
    });
    ASSERT_TRUE(direct.Process(0));

    const int32_t* a = rebuilt.P(0).btVelocity[kCoordinatesEnu];
    const int32_t* b = direct.P(0).btVelocity[kCoordinatesEnu];
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a[j], b[j]) << j;
    EXPECT_NE(a[0], 200) << "not the stored heading of 90 degrees";
    EXPECT_EQ(Bytes(rebuilt.records[0].data), before) << "the stored earth matrix is unchanged";
}

TEST(SampleReprocessor, GpsCompassMatrixIsHeldForNineteenSamples) {
    ReprocessRun run;
    run.field.headingSource = 1;
    run.Config().coordinateSystem = kCoordinatesEnu;
    run.Config().headingSource = 2;
    SampleData& first = run.Add(kEarthHeading90);
    SetHeadings(first, 0, 0);  // the GPS compass: north
    // Add leaves these samples without a GPS heading, so their matrix has to come either from
    // sample 0 or from their own stored data.
    for (int i = 1; i <= 20; ++i) run.Add(kEarthHeading90);
    for (auto& r : run.records) SetBottomTrack(r.data, 1000, 600, 300, -100);
    run.Pass();
    const int32_t held = run.P(0).btVelocity[kCoordinatesEnu][0];
    EXPECT_NE(held, 200);
    // This limit is one sample shorter than the twenty that HeadingFailure allows in the XYZ
    // tests, so the two must not be merged into one count.
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(run.P(i).btVelocity[kCoordinatesEnu][0], held) << i;
    EXPECT_EQ(run.P(20).btVelocity[kCoordinatesEnu][0], 200) << "the sample's own matrix";
}

TEST(SampleReprocessor, GpsStepsRunOnlyInEarthCoordinates) {
    for (uint16_t system : {kCoordinatesBeam, kCoordinatesXyz, kCoordinatesEnu}) {
        ReprocessRun run;
        run.Config().coordinateSystem = system;
        SampleData& s = run.Add();
        AddFix(s, 45, 7, 120000.0);
        AddFix(s, 45.0001, 7, 120001.0);
        // The start and end times are those of the two fixes, so the interval comes out as 1 s, or
        // 1000000 microseconds.
        Edit<SampleGpsBlock>(s.gps, [](SampleGpsBlock& g) {
            g.dUtcStart = 120000.0;
            g.dUtcEnd = 120001.0;
        });
        const std::vector<uint8_t> before = Bytes(s);
        ASSERT_TRUE(run.Process(0));
        if (system == kCoordinatesEnu) {
            EXPECT_EQ(run.P(0).ggaInterval, 1000000);
            // The fixes move north, yet the velocity is negative: GPS velocities have the sign of
            // a bottom track, the apparent motion of the bottom past the boat.
            EXPECT_LT(run.P(0).ggaVelocity[1], 0);
            // In earth coordinates the GPS step also writes to the stored sample. In the other two
            // systems the sample must stay the same byte for byte.
            EXPECT_EQ(+Gps(s).utcEnd, 120001);
        } else {
            EXPECT_EQ(run.P(0).ggaInterval, 0) << system;
            EXPECT_EQ(Bytes(s), before) << system;
        }
    }
}

TEST(SampleReprocessor, AntennaOffsetMovesTheTrackButNotTheStoredFixes) {
    auto run = [](uint16_t track, double* endLatitude) {
        ReprocessRun r;
        r.Config().coordinateSystem = kCoordinatesEnu;
        r.Config().trackReference = track;
        r.Config().offsetX = 5;  // 5 m forward: north with the compass at 0
        for (int i = 0; i < 2; ++i) {
            SampleData& s = r.Add();
            AddFix(s, 45 + i * 0.0001, 7, 120000.0 + i);
            Edit<SampleGpsBlock>(s.gps, [&](SampleGpsBlock& g) {
                g.ggaFixQuality = 1;
                // Sample 1 starts at the time of sample 0's fix and ends at its own, so its track
                // spans both fixes.
                g.dUtcStart = 120000.0 + i - 1;
                g.dUtcEnd = 120000.0 + i;
            });
        }
        r.Pass();
        *endLatitude = r.R(1).endLatitude;
        return Gps(r.records[1].data);
    };
    double corrected = 0, plain = 0;
    const SampleGpsBlock gga = run(kReferenceGga, &corrected);
    const SampleGpsBlock vtg = run(kReferenceVtg, &plain);
    EXPECT_EQ(+gga.longitudeEnd, 7.0) << "the stored fix is the raw one";
    EXPECT_EQ(+gga.latitudeEnd, 45.0001);
    // One degree of latitude is about 111132 m here, so 5 m are 0.000045 degrees and the expected
    // latitude is 45.000055. The tolerance is about 2 cm.
    EXPECT_NEAR(corrected, 45.0001 - 5 / 111132.0, 2e-7)
        << "the track uses the fix moved by the offset";
    EXPECT_NEAR(plain, 45.0, 1e-6) << "a VTG track of speed 0 stays at its start fix";
    EXPECT_EQ(+vtg.longitudeEnd, 7.0);
}

TEST(SampleReprocessor, CellsBelowTheWaterDepthAreScreened) {
    ReprocessRun run;
    RecordingSteps steps;
    steps.firstCellDepth = 0.5f;
    steps.cellSize = 0.5f;
    steps.waterDepth = 2.6f;  // trunc(2.1 / 0.5) = 4
    run.reprocessor.SetDischargeSteps(&steps);
    SampleData& s = run.Add();
    s.adpProfile.npings = 1;
    s.adpProfile.ncells = 8;
    ASSERT_TRUE(run.Process(0));
    // The depth below the first cell is 2.1 m, or 4.2 cells, which is cut to 4: cells 0 to 3 stay
    // and cells 4 to 7 become invalid.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(run.P(0).velocity[kCoordinatesBeam][2][i] == kBad, i >= 4) << i;
    run.thresholds.cellScreening = 0;
    ASSERT_TRUE(run.Process(0));
    // Screening marks the processed velocities and not the sample's, so processing again with the
    // switch off brings the 0 back.
    EXPECT_EQ(run.P(0).velocity[kCoordinatesBeam][2][7], 0);
}

// Process 1 runs discharge and totals, with the steps between them depending on the step number: 2
// and 4 average the edge sample, 3 computes speeds, 3 and 4 estimate edges. Process 2 with step 3
// goes to the station average. The other pairs call nothing but still succeed.
TEST(SampleReprocessor, DischargeStepsAreCalledInTheirPlaces) {
    struct Case {
        int process, step;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, 3, {"geometry", "depth", "discharge", "speeds", "edges", "totals"}},
        {1, 2, {"geometry", "depth", "discharge", "edge sample", "totals"}},
        {1, 4, {"geometry", "depth", "discharge", "edge sample", "edges", "totals"}},
        {2, 3, {"geometry", "depth", "station"}},
        {2, 2, {}},
        {2, 6, {}},
        {0, 3, {}},
    };
    for (const Case& c : cases) {
        ReprocessRun run;
        RecordingSteps steps;
        run.reprocessor.SetDischargeSteps(&steps);
        SampleData& s = run.Add();
        s.process = uint16_t(c.process);
        s.step = uint16_t(c.step);
        ASSERT_TRUE(run.Process(0));
        // Comparing the whole list checks the order as well as the choice of calls; a later step
        // may read what an earlier one put into the result.
        EXPECT_EQ(steps.calls, c.calls) << c.process << "/" << c.step;
    }
}

TEST(SampleReprocessor, TrackFollowsTheBottomTrack) {
    ReprocessRun run;
    run.Config().coordinateSystem = kCoordinatesXyz;
    run.Config().trackReference = kReferenceBottomTrack;
    for (int i = 0; i < 3; ++i) SetBottomTrack(run.Add(), 1000, 600, 300, -100);  // x 0.2, y 0.2
    run.records[0].data.step = 2;  // leaving the start edge resets the track
    run.Pass();
    for (int i = 1; i < 3; ++i) {
        EXPECT_FLOAT_EQ(run.R(i).duration, 1.0f);
        // The boat moves against the bottom's apparent motion, so 0.2 m/s over 1 s takes the
        // position to -0.2 m after sample 1 and -0.4 m after sample 2.
        EXPECT_NEAR(run.R(i).endPosition[0], -0.2 * i, 1e-6) << i;
        EXPECT_NEAR(run.R(i).endPosition[1], -0.2 * i, 1e-6) << i;
        EXPECT_NEAR(run.R(i).endTrackDistance, 0.2 * std::sqrt(2.0) * i, 1e-6) << i;
        // On a straight line the distance made good equals the track length: 0.283 m, then 0.566
        // m.
        EXPECT_NEAR(run.R(i).distanceMadeGood, 0.2 * std::sqrt(2.0) * i, 1e-6) << i;
    }
}

// Forty samples of an ENU transect under its four configurations, with bottom track,
// GPS headings and fixes coming and going.
void BuildMixedTransect(ReprocessRun& run) {
    run.field.headingSource = 2;
    run.configurations.assign(4, SetupBlock{});
    for (uint16_t k = 0; k < 4; ++k) {
        SetupBlock& c = run.Config(k);
        c.coordinateSystem = kCoordinatesEnu;
        c.trackReference = c.velocityReference = k;
        c.useCompositeTracks = 1;
        // Even configurations share the field's heading source and odd ones do not, so the same
        // transect covers both the stored and the rebuilt earth matrix.
        c.headingSource = k % 2 ? 1 : 2;
        // The field setup keeps its 10 degrees, so the sound speed ratio is not one and scaling
        // takes part too.
        c.userTemperature = 12;
        c.offsetY = 1.5f;
    }
    for (int i = 0; i < 40; ++i) {
        SampleData& s = run.Add(kEarthHeading90);
        // Samples 3, 10, 17 and so on have no bottom track, and each fifth sample lacks one beam,
        // which has to be solved.
        if (i % 7 != 3) SetBottomTrack(s, int16_t(1000 + i), 600, i % 5 ? 300 : kBad, -100);
        // A GPS heading is present in one sample out of three, so the held heading and matrix are
        // used between them.
        SetHeadings(s, uint16_t(100 * i), i % 3 ? kNoGpsHeading : uint16_t(50 * i));
        AddFix(s, 45 + i * 1e-5, 7 + i * 2e-5, 120000.0 + i, i % 4 ? 2 : 1, 40, 1.2f,
               i % 6 ? 'A' : 'N');
        Edit<SampleGpsBlock>(s.gps, [&](SampleGpsBlock& g) {
            g.ggaFixQuality = 2;
            g.dUtcStart = 120000.0 + i - 1;
            g.dUtcEnd = 120000.0 + i;
            g.systemTimeStampStart = int64_t(i) * 1000000;
            g.systemTimeStampEnd = int64_t(i + 1) * 1000000;
        });
        s.adpProfile.npings = 1;
        s.adpProfile.ncells = 5;
        for (int c = 0; c < 5; ++c)
            for (int b = 0; b < 4; ++b) s.vel[b][c] = int16_t(100 * b - 10 * c + i);
        s.systemStatus[kSystemStatusBtStatus] = i % 7 == 3 ? 1 : 2;
    }
}

// The results of a pass that must not change from one pass to the next.
std::vector<double> Snapshot(ReprocessRun& run) {
    std::vector<double> v;
    for (auto& r : run.records) {
        // All configurations are collected, in order, along with the first five cells of each,
        // which is the number BuildMixedTransect fills. A NaN in the list would make even equal
        // passes compare as different.
        for (size_t k = 0; k < r.processed.ResultCount(); ++k) {
            const ConfigurationResult& c = *r.processed.ResultAt(k);
            v.insert(v.end(), std::begin(c.referenceVelocity), std::end(c.referenceVelocity));
            for (int j = 0; j < 4; ++j)
                v.insert(v.end(), c.waterVelocity[j], c.waterVelocity[j] + 5);
            v.insert(v.end(),
                     {c.endPosition[0], c.endPosition[1], c.endTrackDistance, c.endLatitude,
                      c.endLongitude, c.endUtmEasting, c.endUtmNorthing,
                      double(c.referenceKindUsed), double(c.samplesWithoutBt), c.duration});
        }
        v.insert(v.end(), {double(r.processed.ggaVelocity[0]), double(r.processed.ggaVelocity[1]),
                           double(r.processed.vtgVelocity[0]), double(r.processed.vtgVelocity[1])});
    }
    return v;
}

TEST(SampleReprocessor, ReprocessingTwiceGivesIdenticalResults) {
    ReprocessRun run;
    BuildMixedTransect(run);
    run.Pass();
    const std::vector<double> first = Snapshot(run);
    // Taken after the first pass because processing may itself write GPS times into the sample.
    // What has to hold is that a second pass adds nothing more.
    const std::vector<uint8_t> afterFirst = Bytes(run.records[5].data);
    run.Pass();
    EXPECT_EQ(Snapshot(run), first);
    EXPECT_EQ(Bytes(run.records[5].data), afterFirst);
    // Four results and not eight: the second pass replaces the results of the first.
    EXPECT_EQ(run.records[5].processed.ResultCount(), 4u);
    // The raw fixes stay in the stored samples.
    EXPECT_EQ(+Gps(run.records[5].data).latitudeEnd, 45 + 5 * 1e-5);
}

TEST(SampleReprocessor, TransectsReprocessedOnTwoThreadsShareNothing) {
    ReprocessRun alone;
    BuildMixedTransect(alone);
    alone.Pass();
    // The reference is computed on one thread first, then compared exactly with both parallel
    // runs. Any state shared between two reprocessors, such as a held heading, could make them
    // differ.
    const std::vector<double> expected = Snapshot(alone);

    ReprocessRun a, b;
    BuildMixedTransect(a);
    BuildMixedTransect(b);
    std::thread first([&] { a.Pass(); });
    std::thread second([&] { b.Pass(); });
    // Both threads must have ended before Snapshot reads the records they write.
    first.join();
    second.join();
    EXPECT_EQ(Snapshot(a), expected);
    EXPECT_EQ(Snapshot(b), expected);
}

}  // namespace
}  // namespace tessaro
