/*
 * Runs the compass calibration on computed sensor readings whose distortion is known, and checks
 * that the engine finds it again. SampleAt turns a fixed field and gravity into one reading,
 * Turning spreads such readings over many attitudes, LevelAt makes level ones, and Started gives
 * an engine ready to take them. A run goes in order: Start, AddSamples, Compute, and then the
 * solution, sector errors and ranges are read. Later tests take a finished run through the text
 * file, the calibration record and the summary, whose passed flags are global state.
 */
#include "compass/calibration_engine.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>

#include "compass/calibration_summary.h"
#include "records/zts_record.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

const double kEngineIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The sensor readings of an instrument turned by heading h, pitch p and roll r (radians)
// in a field f, the magnetometer distorted by the soft-iron matrix and hard-iron offset.
struct Distortion {
    Eigen::Matrix3d softIron = Eigen::Matrix3d::Identity();
    Eigen::Vector3d offset = Eigen::Vector3d::Zero();
};

CalibrationSample SampleAt(double h, double p, double r, const Distortion& d) {
    // q turns instrument axes into world axes, with roll applied first, then pitch, then heading.
    // Its transpose goes the other way and gives field and gravity as the instrument sees them:
    // level at h = 90 degrees, the field (300, 0, 400) reads (0, -300, 400).
    const Eigen::Matrix3d q = (Eigen::AngleAxisd(h, Eigen::Vector3d::UnitZ()) *
                               Eigen::AngleAxisd(p, Eigen::Vector3d::UnitY()) *
                               Eigen::AngleAxisd(r, Eigen::Vector3d::UnitX()))
                                  .toRotationMatrix();
    const Eigen::Vector3d field(300, 0, 400), gravity(0, 0, 1);
    const Eigen::Vector3d m = d.softIron * (q.transpose() * field) + d.offset;
    const Eigen::Vector3d a = q.transpose() * gravity;
    return {{a.x(), a.y(), a.z()}, {m.x(), m.y(), m.z()}};
}

std::vector<CalibrationSample> Turning(const Distortion& d) {
    std::vector<CalibrationSample> out;
    for (int h = 0; h < 360; h += 10)
        for (int p = -60; p <= 60; p += 15)
            for (int r = -60; r <= 60; r += 20)
                out.push_back(SampleAt(h * std::numbers::pi / 180, p * std::numbers::pi / 180,
                                       r * std::numbers::pi / 180, d));
    return out;
}

CalibrationEngine Started() {
    CalibrationEngine e;
    e.Start(3, 0, kEngineIdentity, CompassCalBlock{}, CompassCalBlock{});
    return e;
}

TEST(CalibrationEngine, RecoversAKnownHardAndSoftIronDistortion) {
    Distortion d;
    d.softIron << 1.08, 0.05, 0.02, 0.05, 0.93, -0.03, 0.02, -0.03, 1.01;
    d.offset = {120, -75, 40};
    const std::vector<CalibrationSample> samples = Turning(d);
    CalibrationEngine e = Started();
    e.AddSamples(samples.data(), samples.size());
    EXPECT_EQ(e.RawAttitudes().size(), samples.size());
    e.Compute(-1, kCalModeAuto);
    EXPECT_EQ(e.Passes().size(), 36u);
    const CalibrationSolution& s = e.GetCurrentSolution();
    EXPECT_LT(s.spread[2], 0.1) << s.name;
    ASSERT_FALSE(std::isnan(s.calibrationError)) << s.name;
    EXPECT_LE(s.calibrationError, 0.5);
    EXPECT_EQ(e.SectorErrors().size(), 36u);
    // The calibration adds its offset to a reading, so it is the negative of the offset that
    // distorted it: 120 becomes -120.
    EXPECT_NEAR(s.calibration.offset[0], -120, 1);
    EXPECT_NEAR(s.calibration.offset[1], 75, 1);
    EXPECT_EQ(s.sampleCount, samples.size());
    // Covered +-60 degrees of pitch and roll, both ranges as wide as the wider one.
    EXPECT_LE(e.PitchMin(), -40);
    EXPECT_GE(e.PitchMax(), 40);
    EXPECT_DOUBLE_EQ(e.PitchMax() - e.PitchMin(), e.RollMax() - e.RollMin());
}

TEST(CalibrationEngine, ScoresStatisticsAndValidity) {
    struct Case {
        double s[3];
        bool valid;
    };
    // The NaN case matters because ordered comparisons with NaN are false: a check that merely
    // looks for values out of range would let it pass.
    for (const Case& c : {Case{{1, 1, 0.4}, false}, Case{{1.5, 1.5, 1.4}, false}, Case{{1, 1, 3}, true},
                          Case{{NAN, 1, 1}, false}, Case{{1, 1, 1}, true}}) {
        EXPECT_EQ(CalibrationScalesValid(c.s), c.valid) << c.s[0] << " " << c.s[1] << " " << c.s[2];
    }
    // A mean magnitude of 12500 adds 0.5 to every spread; 20000 makes every spread 502.
    CalibrationEngine e = Started();
    for (double m : {12500.0, 20000.0}) {
        // Both points have the same magnitude m, so their own spread is zero and the expected
        // value is purely what the mean magnitude adds. Two samples over two fit points make one
        // point per cell, and here the score equals the spread.
        CalibrationSolution s;
        s.calibratedFitPoints = {{m, 0, 0}, {0, m, 0}};
        s.calibratedSamples = s.calibratedFitPoints;
        e.ComputeStatistics(s, 0.5);
        const double expected = m > 15000 ? 502 : 0.5;
        for (double spread : s.spread) EXPECT_NEAR(spread, expected, 1e-9) << m;
        EXPECT_EQ(s.pointsPerCell, 1);
        EXPECT_NEAR(s.score, expected, 1e-9);
    }
    double inverse[4];
    // The second row is twice the first, so the determinant 1 * 4 - 2 * 2 is zero. The call with
    // size 7 must give up before reading, since the array holds 4 values and not 49.
    const double singular[4] = {1, 2, 2, 4};
    EXPECT_FALSE(InvertMatrix(singular, 2, inverse));
    EXPECT_FALSE(InvertMatrix(singular, 7, inverse));
    // With zeros on the diagonal, elimination has to exchange rows or it would divide by zero. The
    // inverse of [0 2; 4 0] is [0 1/4; 1/2 0].
    const double swap[4] = {0, 2, 4, 0};
    ASSERT_TRUE(InvertMatrix(swap, 2, inverse));
    EXPECT_DOUBLE_EQ(inverse[1], 0.25);
    EXPECT_DOUBLE_EQ(inverse[2], 0.5);
}

TEST(CalibrationEngine, HardIronSphereAndNoCorrection) {
    Distortion d;
    d.offset = {50, 60, -70};
    const std::vector<CalibrationSample> samples = Turning(d);
    std::vector<double> x, y, z;
    for (const auto& s : samples) x.push_back(s.mag.x), y.push_back(s.mag.y), z.push_back(s.mag.z);
    double offsets[3];
    ASSERT_TRUE(FitHardIronSphere(x.data(), y.data(), z.data(), int(x.size()), offsets));
    EXPECT_NEAR(offsets[0], -50, 0.1);
    EXPECT_NEAR(offsets[2], 70, 0.1);
    EXPECT_FALSE(FitHardIronSphere(x.data(), y.data(), z.data(), 0, offsets));

    // With cell size 0 nothing is binned: the better of the Auto first pass and ZERO.
    CalibrationEngine e = Started();
    e.AddSamples(samples.data(), samples.size());
    e.Compute(0, kCalModeAuto);
    EXPECT_EQ(e.Passes().size(), 6u);
    // The distortion is a pure offset, so a hard-iron pass has to beat ZERO. Comparing rfind from
    // position 0 with 0 tests how the name begins.
    EXPECT_NE(e.GetCurrentSolution().name.find("Hard"), std::string::npos);
    EXPECT_EQ(e.GetCurrentSolution().name.rfind("Pass ", 0), 0u);
}

// Level samples at the given headings in a field whose strength grows by 1 % a sector.
std::vector<CalibrationSample> LevelAt(const std::vector<int>& headings) {
    std::vector<CalibrationSample> out;
    for (int h : headings) {
        // h / 10 is an integer division, so the headings of one ten-degree sector share a
        // strength: 22 gives 1.002 and 352 gives 1.035. The three components scale together, which
        // changes the magnitude and leaves the heading alone. The minus sign on y matches
        // SampleAt, where a turn to 90 degrees puts the field on negative y.
        const double a = h * std::numbers::pi / 180, k = 1 + 0.001 * (h / 10);
        out.push_back({{0, 0, 1}, {k * std::cos(a), -k * std::sin(a), 0.5 * k}});
    }
    return out;
}

TEST(CalibrationEngine, SectorErrorsNeedHeadingsAllRound) {
    std::vector<int> half, whole, two;
    // Starting at 2 with steps of 10 puts one heading into each sector: 18 sectors for the half
    // circle, 36 for the whole.
    for (int h = 2; h < 180; h += 10) half.push_back(h);
    for (int h = 2; h < 360; h += 10) whole.push_back(h);
    two = {22, 352};
    struct Case {
        const char* legend;
        std::vector<int> headings;
        bool covered;
    };
    for (const Case& c : {Case{"headings 0 to 179", half, false}, Case{"all round", whole, true},
                          Case{"20 and 350 only", two, false}}) {
        CalibrationEngine e = Started();
        const auto samples = LevelAt(c.headings);
        e.AddSamples(samples.data(), samples.size());
        e.Compute(0, kCalModeZero);
        EXPECT_EQ(std::isnan(e.GetCurrentSolution().calibrationError), !c.covered) << c.legend;
        EXPECT_EQ(e.SectorErrors().size(), c.covered ? 36u : 0u) << c.legend;
    }
    // Interpolation across 0 degrees, two laps.
    std::vector<SectorError> sectors(36);
    for (int k = 0; k < 36; ++k) sectors[size_t(k)] = {10 * k, NAN};
    sectors[2].error = 0.2;
    sectors[35].error = 0.5;
    // The end index 38 lies past 35 to mark the second lap and stands for sector 2. From 0.5 in
    // sector 35 down to 0.2 there are three steps of 0.1, so sector 0 gets 0.4 and sector 1 gets
    // 0.3.
    InterpolateSectorGap(sectors, 35, 38);
    EXPECT_NEAR(sectors[0].error, 0.4, 1e-12);
    EXPECT_NEAR(sectors[1].error, 0.3, 1e-12);
    // Samples all tilted by more than 20 degrees leave the table empty.
    CalibrationEngine tilted = Started();
    std::vector<CalibrationSample> steep;
    for (int h = 0; h < 360; h += 5)
        steep.push_back(SampleAt(h * std::numbers::pi / 180, 0.6, 0, Distortion()));
    tilted.AddSamples(steep.data(), steep.size());
    tilted.Compute(0, kCalModeZero);
    EXPECT_TRUE(std::isnan(tilted.GetCurrentSolution().calibrationError));
}

TEST(CalibrationEngine, CheckPointsSortByReferenceOrComputedHeading) {
    CalibrationEngine e = Started();
    const auto level = LevelAt({180});
    // The three readings are the same, level and with a computed heading of 180. The point without
    // a reference sorts by that heading and lands between 90 and 270; NaN itself has no place in
    // an order.
    e.CheckPoints() = {{level[0].accel, level[0].mag, 270, 0},
                       {level[0].accel, level[0].mag, 90, 0},
                       {level[0].accel, level[0].mag, NAN, 0}};
    e.UpdateCheckPoints();
    ASSERT_EQ(e.CheckPoints().size(), 3u);
    EXPECT_EQ(e.CheckPoints()[0].referenceHeading, 90);
    EXPECT_NEAR(e.CheckPoints()[1].heading, 180, 1e-9);
    EXPECT_EQ(e.CheckPoints()[2].referenceHeading, 270);
}

TEST(CalibrationSentence, Examples) {
    CalibrationSample s;
    ASSERT_TRUE(ParseCalibrationSentence("$X1.5Y-2Z3U0V0W1", s));
    EXPECT_EQ(s.accel.z, 1);
    EXPECT_EQ(s.mag.x, 1.5);
    EXPECT_EQ(s.mag.y, -2);
    ASSERT_TRUE(ParseCalibrationSentence("$X98765.4", s));
    // The number passes through a float: 98765.3984375 is the float nearest to 98765.4.
    EXPECT_EQ(s.mag.x, 98765.3984375);
    // The checksum is the exclusive or of the characters between $ and *, in hexadecimal: 6B for
    // X1Y2Z3. With Z4 it would be 6C, so both the wrong sum and the changed digit are refused.
    EXPECT_TRUE(ParseCalibrationSentence("$X1Y2Z3*6B", s));
    EXPECT_FALSE(ParseCalibrationSentence("$X1Y2Z3*6C", s));
    EXPECT_FALSE(ParseCalibrationSentence("$X1Y2Z4*6B", s));
    EXPECT_FALSE(ParseCalibrationSentence("X1Y2", s));
    ASSERT_TRUE(ParseCalibrationSentence("$T21.5X7C3", s));
    EXPECT_EQ(s.mag.x, 7);
}

TEST(CalibrationText, SaveThenLoadRestoresTheRun) {
    TempFolder folder;
    Distortion d;
    d.offset = {30, -20, 10};
    std::vector<CalibrationSample> samples = Turning(d);
    for (auto& s : samples) {  // whole-numbered readings come back exactly
        s.mag = {std::round(s.mag.x), std::round(s.mag.y), std::round(s.mag.z)};
        // Accelerations are about 1 in size, so rounding them directly would leave little of their
        // direction; times 1000 they keep three decimals.
        s.accel = {std::round(s.accel.x * 1000), std::round(s.accel.y * 1000), std::round(s.accel.z * 1000)};
    }
    const double align[9] = {0.999, 0.01, 0, -0.01, 0.999, 0, 0, 0, 1};
    CalibrationEngine e;
    e.Start(7, 1, align, CompassCalBlock{}, CompassCalBlock{});
    e.AddSamples(samples.data(), samples.size());
    e.CheckPoints() = {{{0, 0, 1000}, {300, 0, 400}, 90, 0}, {{0, 0, 1000}, {0, 300, 400}, NAN, 0}};
    e.Compute(0, kCalModeAuto);
    const std::string path = folder.File("run.ccal");
    ASSERT_TRUE(e.SaveText(path));
    // The summary appended by the dialog is passed over on reading.
    std::ofstream(path, std::ios::app) << "Passed Calibration \r\nPitch: -40/40  Roll: -40/40\r\n";

    CalibrationEngine back;
    ASSERT_TRUE(back.LoadText(path));
    ASSERT_EQ(back.Samples().size(), samples.size());
    EXPECT_EQ(back.Samples()[5].mag.x, samples[5].mag.x);
    EXPECT_EQ(back.Samples()[5].accel.z, samples[5].accel.z);
    const CalibrationEngine::Settings a = e.GetSettings(), b = back.GetSettings();
    EXPECT_EQ(b.compassOrientation, 7);
    EXPECT_EQ(b.systemOrientation, 1);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(b.alignment[i], a.alignment[i], 1e-6);
    const MagCalibration& c1 = e.GetCurrentSolution().calibration;
    const MagCalibration& c2 = back.GetCurrentSolution().calibration;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(c2.offset[i], c1.offset[i], 1e-6);
        EXPECT_NEAR(c2.scale[i], c1.scale[i], 1e-6);
    }
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(c2.axes[i], c1.axes[i], 1e-6);
    EXPECT_EQ(back.GetCurrentSolution().name, e.GetCurrentSolution().name);
    EXPECT_NEAR(back.GetCurrentSolution().pointsPerCell, e.GetCurrentSolution().pointsPerCell, 1e-4);
    // The start time is compared in whole steps of 1000000 and the duration to within 10000,
    // because the text is not required to keep them more finely.
    EXPECT_EQ(back.StartTime() / 1000000, e.StartTime() / 1000000);
    EXPECT_NEAR(double(back.Duration()), double(e.Duration()), 10000);
    ASSERT_EQ(back.CheckPoints().size(), 2u);
    EXPECT_EQ(back.CheckPoints()[0].referenceHeading, 90);
    EXPECT_TRUE(std::isnan(back.CheckPoints()[1].referenceHeading));

    // Without a sample sentence the file is refused.
    const std::string empty = folder.File("empty.ccal");
    std::ofstream(empty) << "CO:3\r\nMPCALM:1,2,3,4,5\r\n";
    EXPECT_FALSE(back.LoadText(empty));
    EXPECT_FALSE(back.LoadText(folder.File("missing.ccal")));
    // MPCALM with 6 numbers sets offsets and scales and leaves R the identity.
    const std::string six = folder.File("six.ccal");
    // The six numbers are pairs of offset and scale, one pair per axis, so scale[2] is the last,
    // 1.3. The name of 1000 characters is cut to 255 on loading.
    std::ofstream(six) << "$X1Y2Z3U0V0W1\r\nMPCALM:1,1.1,2,1.2,3,1.3\r\nSOLUTION:" << std::string(1000, 'n') << "\r\n";
    ASSERT_TRUE(back.LoadText(six));
    EXPECT_EQ(back.GetCurrentSolution().calibration.scale[2], 1.3);
    EXPECT_EQ(back.GetCurrentSolution().calibration.axes[4], 1);
    EXPECT_EQ(back.GetCurrentSolution().name.size(), 255u);
}

// The instrument's calibration record, as a definition fixture.
std::unique_ptr<ZtsStructureDef> RecordDefinition(uint16_t chartLength) {
    // Members are found by name, so the spelling has to match what WriteRecord and ReadRecord look
    // up. UpdateSize runs after the last member because the tests size their buffers from
    // def->size.
    auto def = std::make_unique<ZtsStructureDef>();
    def->Begin("compassCalInfo");
    def->AddMember("CalibrationTime", kZtsTime64);
    def->AddMember("CalibrationDuration", kZtsTime64);
    def->AddArray("softIronMatrix", kZtsDouble, 9);
    def->AddArray("hardIronMatrix", kZtsDouble, 3);
    def->AddArray("errorDistributionChart", kZtsDouble, chartLength, "deg");
    def->AddMember("meanMagneticField", kZtsDouble);
    def->AddMember("CalibrationError", kZtsFloat, "rad");
    for (const char* n : {"pitchMin", "pitchMax", "rollMin", "rollMax"}) def->AddMember(n, kZtsFloat, "deg");
    def->AddMember("sampleCount", kZtsDword);
    def->UpdateSize();
    return def;
}

TEST(CalibrationRecord, WriteThenReadAndTheSummary) {
    Distortion d;
    d.offset = {30, -20, 10};
    const auto samples = Turning(d);
    CalibrationEngine e = Started();
    e.AddSamples(samples.data(), samples.size());
    e.Compute(0, kCalModeAuto);
    const auto def = RecordDefinition(36);
    std::vector<uint8_t> bytes(def->size);
    ZtsRecord record(def.get(), bytes.data(), def->size);
    ASSERT_TRUE(e.WriteRecord(record));

    CalibrationEngine back;
    ASSERT_TRUE(back.ReadRecord(record));
    EXPECT_EQ(back.GetCurrentSolution().name, "TQ-Cal");
    EXPECT_EQ(back.StartTime(), e.StartTime());
    EXPECT_NEAR(back.GetCurrentSolution().calibration.offset[0], -30, 0.1);
    EXPECT_NEAR(back.GetCurrentSolution().calibrationError, e.GetCurrentSolution().calibrationError, 1e-5);
    EXPECT_NEAR(back.PitchMax(), e.PitchMax(), 1e-4);
    EXPECT_EQ(back.GetCurrentSolution().sampleCount, samples.size());
    ASSERT_EQ(back.SectorErrors().size(), 36u);
    EXPECT_EQ(back.SectorErrors()[3].heading, 30);
    ASSERT_NE(back.PitchMap().LastLayer(), nullptr);

    // Summary: passed and failed around 0.5 degrees; limits truncated toward zero.
    ClearCalibrationFlags();
    // The value is given in degrees and stored as a float in radians. Exactly 0.5 must still pass
    // after that conversion, while 0.51 fails.
    record.SetField("CalibrationError", "deg", ZtsValue(0.5));
    record.SetField("pitchMin", "deg", ZtsValue(-12.7));
    record.SetField("pitchMax", "deg", ZtsValue(14.2));
    std::u16string text = FormatCompassCalSummary(&record, SummaryLayout::kCrLf);
    EXPECT_EQ(text.rfind(u"Passed Calibration \r\nError from calibration: 0.50 deg\r\nMean Magnitude: ", 0), 0u);
    EXPECT_NE(text.find(u"Pitch: -12/14  Roll: "), std::u16string::npos);
    // Formatting has a side effect: it sets the global flag that SummaryPassed returns. Clearing
    // the flags above keeps the result of an earlier test out of it.
    EXPECT_EQ(SummaryPassed(), 1);
    record.SetField("CalibrationError", "deg", ZtsValue(0.51));
    text = FormatCompassCalSummary(&record, SummaryLayout::kCr);
    EXPECT_EQ(text.rfind(u"Failed Calibration. Please Repeat Calibration! \r", 0), 0u);
    EXPECT_NE(text.find(u"\r Pitch: -12/14 \r Roll: "), std::u16string::npos);
    EXPECT_EQ(SummaryPassed(), 0);

    // An 18-element chart is refused; a record without the time gives no summary.
    const auto shortDef = RecordDefinition(18);
    std::vector<uint8_t> shortBytes(shortDef->size);
    ZtsRecord shortRecord(shortDef.get(), shortBytes.data(), shortDef->size);
    ASSERT_TRUE(e.WriteRecord(shortRecord));
    EXPECT_FALSE(back.ReadRecord(shortRecord));
    auto noTime = std::make_unique<ZtsStructureDef>();
    noTime->Begin("x");
    noTime->AddMember("meanMagneticField", kZtsDouble);
    std::vector<uint8_t> small(noTime->size);
    ZtsRecord bare(noTime.get(), small.data(), noTime->size);
    // The flag is set beforehand to show that a summary that cannot be made, for want of the time
    // or of a record, leaves it as it was.
    SetCalibrationPassed(1);
    EXPECT_TRUE(FormatCompassCalSummary(&bare, SummaryLayout::kCr).empty());
    EXPECT_TRUE(FormatCompassCalSummary(nullptr, SummaryLayout::kCr).empty());
    EXPECT_EQ(CalibrationPassed(), 1);
    EXPECT_FALSE(e.WriteRecord(bare));
}

TEST(CalibrationRecord, InsufficientCoverageWritesThirtyDegrees) {
    CalibrationEngine e = Started();
    // Three neighbouring sectors are far from a full circle, so the sector table stays empty. The
    // record still has a chart to fill and gets 30 instead; its last element, index 35, is the one
    // checked.
    const auto samples = LevelAt({2, 12, 22});
    e.AddSamples(samples.data(), samples.size());
    e.Compute(0, kCalModeZero);
    ASSERT_TRUE(e.SectorErrors().empty());
    const auto def = RecordDefinition(36);
    std::vector<uint8_t> bytes(def->size);
    ZtsRecord record(def.get(), bytes.data(), def->size);
    ASSERT_TRUE(e.WriteRecord(record));
    ZtsValue v;
    ASSERT_TRUE(record.GetField("errorDistributionChart[35]", nullptr, v));
    EXPECT_EQ(v.ToDouble(), 30.0);
}

TEST(CcalPath, FoldersDateAndSafeSerial) {
    TempFolder home;
    // The variable belongs to the whole process, so it is removed right after the call, before any
    // check runs, and later tests do not see this folder.
    setenv("XDG_DOCUMENTS_DIR", home.Path().c_str(), 1);
    const std::string path = MakeCcalPath("SN/../42 x");
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(path.rfind(home.Path() + "/Bravik Data/", 0), 0u) << path;
    EXPECT_NE(path.find("/CompassCal/"), std::string::npos) << path;
    EXPECT_EQ(std::filesystem::path(path).parent_path().filename(), "CompassCal") << path;
    // The slashes and the space of the serial become underscores and the dots stay, so ".." is
    // just part of the file name and the parent folder is still CompassCal.
    EXPECT_NE(path.find("_snSN_.._42_x.ccal"), std::string::npos) << path;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path).parent_path()));

    // A documents folder not made yet is made with the whole path.
    const std::string missing = home.Path() + "/new/user/Documents";
    // The second argument names the documents folder directly, so this call does not need the
    // environment variable.
    const std::string made = MakeCcalPath("7", missing);
    EXPECT_EQ(made.rfind(missing + "/Bravik Data/", 0), 0u) << made;
    EXPECT_EQ(std::filesystem::path(made).parent_path().filename(), "CompassCal") << made;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(made).parent_path()));
}

}  // namespace
}  // namespace tessaro
