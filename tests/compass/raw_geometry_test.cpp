/*
 * Pins the numbers behind the compass calibration: raw field and accelerometer readings become
 * headings, tilts, bins and score figures, a scaled sphere is fitted to field points, and a
 * calibration engine is taken through its check points and alignment. Most of the input is small
 * hand-picked numbers whose results can be worked out on paper. The last two tests also drive an
 * engine object, where Start comes first and later expectations rest on the calls before them.
 */
#include "compass/raw_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compass/calibration_engine.h"

namespace tessaro {
namespace {

TEST(RawGeometry, Bins) {
    // The pairs fit bins ten degrees wide, centred on multiples of ten and held to 0..18: (84 +
    // 95) / 10 gives 17, (85 + 95) / 10 gives 18, and 95 would give 19 but stays in the last bin.
    const int pr[][2] = {{-100, 0}, {-90, 0}, {-86, 0}, {-85, 1}, {0, 9}, {84, 17}, {85, 18}, {95, 18}};
    for (const auto& c : pr) EXPECT_EQ(PitchRollBin(c[0]), c[1]) << c[0];
    // Heading bins are twenty degrees wide and centred on north, so bin 0 runs from -10 up to but
    // not including 10, while 349 and -11 belong to bin 17.
    const int hb[][2] = {{0, 0}, {9, 0}, {10, 1}, {349, 17}, {350, 0}, {-10, 0}, {-11, 17}};
    for (const auto& c : hb) EXPECT_EQ(HeadingBin(c[0]), c[1]) << c[0];
}

TEST(RawGeometry, HeadingsPitchAndRollWithTheOrientationFlagClear) {
    const RawVector a{0, 0, -100};
    struct Case {
        RawVector m;
        double heading;
        int16_t tenths;
    };
    // The tenths are not the heading rounded: 89.99999999 gives 899 and 180.000000005 gives 1801,
    // so both forms are pinned separately.
    const Case cases[] = {{{100, 0, 0}, 359.999999995, 0},
                          {{0, 100, 0}, 89.99999999, 899},
                          {{-100, 0, 0}, 180.000000005, 1801},
                          {{0, -100, 0}, 270, 2700}};
    for (const Case& c : cases) {
        EXPECT_NEAR(RawHeading(a, c.m, 0), c.heading, 1e-8) << c.m.x << "," << c.m.y;
        EXPECT_EQ(RawHeadingTenths(a, c.m, 0), c.tenths) << c.m.x << "," << c.m.y;
    }
    int16_t pitch, roll;
    RawPitchRoll(a, 0, &pitch, &roll);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(roll, 0);
    RawPitchRoll({10, 0, -100}, 0, &pitch, &roll);
    // A tilt of atan(10 / 100) is 5.71 degrees; in tenths, cut toward zero and with the sign
    // turned, that is -57.
    EXPECT_EQ(pitch, -57);
    RawPitchRoll({0, 10, -100}, 0, &pitch, &roll);
    EXPECT_EQ(roll, -57);
    // The other way up, the negated zeros steer atan2 to -180 degrees.
    RawPitchRoll({0, 0, 100}, 0, &pitch, &roll);
    EXPECT_EQ(pitch, -1799);
    EXPECT_EQ(roll, -1799);
}

TEST(RawGeometry, RotationMatrix) {
    double x, y;
    RawRotationMatrix m;
    ComputeRawRotationMatrix({0, 0, -100}, {100, 0, 50}, 0, &x, &y, &m);
    const int16_t expected[9] = {0, -16384, 0, 16384, 0, 0, 0, 0, 16384};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], expected[i]) << i;
    EXPECT_EQ(x, 0);
    // EXPECT_EQ takes -0.0 for 0, so the sign of the zero needs a check of its own.
    EXPECT_TRUE(std::signbit(x));
    EXPECT_EQ(y, 10000);
}

// Samples at every heading for the given tilts, scaled by nothing.
struct RawRun {
    std::vector<int16_t> mx, my, mz;
    std::vector<uint8_t> ax, ay, az;
    int Count() const { return int(mx.size()); }
};

TEST(RawGeometry, ScoreFigures) {
    const AxisScale identity[3] = {};
    struct Case {
        int headingBins;  // bins of 20 degrees holding two samples
        uint8_t h;
    };
    // The expected H fits the share of the 18 bins on a scale just under ten, cut to a whole
    // number: 10 bins give 5.55 and so 5, 11 give 6.1 and so 6, and all 18 stay at 9.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{10, 5}, Case{11, 6}, Case{17, 9}, Case{18, 9}}) {
        RawRun run;
        for (int k = 0; k < c.headingBins; ++k) {
            for (int twice = 0; twice < 2; ++twice) {
                // Level with the orientation flag set: accelerometer reads +1 g on z.
                const double h = (20 * k + 10) * 3.14159265358979 / 180;
                run.mx.push_back(int16_t(std::lround(1000 * std::cos(h))));
                run.my.push_back(int16_t(std::lround(-1000 * std::sin(h))));
                run.mz.push_back(500);
                run.ax.push_back(126), run.ay.push_back(126), run.az.push_back(126 + 100);
            }
        }
        CompassScoreFigures f;
        ComputeScoreFigures(run.mx.data(), run.my.data(), run.mz.data(), run.ax.data(), run.ay.data(),
                            run.az.data(), run.Count(), identity, 1, &f);
        EXPECT_EQ(f.h, c.h) << c.headingBins;
        if (c.headingBins == 0) {
            EXPECT_EQ(f.m, 255);
            EXPECT_EQ(f.q, 0);
            EXPECT_EQ(f.v, 0);
        }
    }
    // M: offsets (30, 40, 0), scales (1.1, 1, 1) on a mean field of 1000 give 5.01; 19 gives 255.
    const AxisScale scaled[3] = {{30, 1.1}, {40, 1}, {0, 1}};
    // The offsets are 50 long, 5 percent of a field of 1000; against 19 they are 263 percent, more
    // than a byte holds, so M stops at 255.
    for (const auto& c : {std::pair<int16_t, uint8_t>{1000, 5}, {19, 255}}) {
        RawRun run;
        run.mx = {0}, run.my = {0}, run.mz = {c.first};
        run.ax = {126}, run.ay = {126}, run.az = {226};
        // Undo the scaling so the scaled field is exactly c.first long.
        run.mx[0] = -27;  // -27 x 1.1 + 30 = 0.3, truncated to 0
        run.my[0] = -40;
        CompassScoreFigures f;
        ComputeScoreFigures(run.mx.data(), run.my.data(), run.mz.data(), run.ax.data(), run.ay.data(),
                            run.az.data(), 1, scaled, 1, &f);
        EXPECT_EQ(f.m, c.second) << c.first;
        EXPECT_EQ(f.q, 9);  // one sample: no spread, 9.999
    }
    // Q: a spread of 20 on a mean of 1000 gives 8.999, Q 8; a spread of 200 gives 0.
    for (const auto& c : {std::pair<int16_t, uint8_t>{20, 8}, {200, 0}}) {
        // The figures fit 9.999 less 50 times the spread over the mean: 9.999 - 1 is cut to 8, and
        // 9.999 - 10 is held at 0.
        const int16_t mx[] = {0, 0}, my[] = {0, 0}, mz[] = {int16_t(1000 - c.first), int16_t(1000 + c.first)};
        const uint8_t ax[] = {126, 126}, ay[] = {126, 126}, az[] = {226, 226};
        const AxisScale none[3] = {};
        CompassScoreFigures f;
        ComputeScoreFigures(mx, my, mz, ax, ay, az, 2, none, 1, &f);
        EXPECT_EQ(f.q, c.second) << c.first;
        EXPECT_EQ(f.m, 0);
    }
    // Tilt coverage: pitch and roll sharing bins.
    const uint8_t ax[] = {126, 136, 116}, ay[] = {126, 136, 116}, az[] = {226, 226, 226};
    // The tilts are 0 and about 5.7 degrees either way, which makes three bins; pitch and roll
    // reach the same three, and these count once, so the result is 3 and not 6.
    EXPECT_EQ(RawTiltCoverage(ax, ay, az, 3, 1), 3);
    EXPECT_EQ(RawTiltCoverage(ax, ay, az, 0, 1), 0);
}

TEST(RawGeometry, CoverageGridsAndHeadingPitchRoll) {
    const int16_t mx[] = {1000, 0}, my[] = {0, -1000}, mz[] = {500, 500};
    const uint8_t ax[] = {126, 126}, ay[] = {126, 126}, az[] = {226, 226};
    const AxisScale identity[3] = {};
    CoverageGrid pitch, roll;
    BuildCoverageGrids(mx, my, mz, ax, ay, az, 2, identity, 1, &pitch, &roll);
    int total = 0;
    for (auto& row : pitch.cells)
        for (uint8_t c : row) total += c;
    EXPECT_EQ(total, 2);
    int level = 0;
    for (uint8_t c : pitch.cells[9]) level += c;
    EXPECT_EQ(level, 2);

    const double identityM[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double u[3] = {0, 0, -1000}, w[3] = {300, 0, 400};
    double h, p, r;
    ComputeHeadingPitchRoll(u, w, identityM, 0, 1, &h, &p, &r);
    EXPECT_NEAR(p, 0, 1e-9);
    EXPECT_NEAR(r, 0, 1e-9);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 360);
}

TEST(FitScaledSphere, RecoversTheModel) {
    std::vector<double> x, y, z;
    for (int i = 0; i < 40; ++i)
        for (int j = 1; j < 20; ++j) {
            const double t = 2 * 3.14159265358979 * i / 40, f = 3.14159265358979 * j / 20;
            const double px = 500 * std::sin(f) * std::cos(t), py = 500 * std::sin(f) * std::sin(t),
                         pz = 500 * std::cos(f);
            // Inverts the model scaled = raw x scale + offset for a sphere of radius 500: an
            // offset of 40 and a scale of 1.1 turn px into (px - 40) / 1.1.
            x.push_back((px - 40) / 1.1);
            y.push_back((py + 30) / 0.9);
            z.push_back(pz - 20);
        }
    double out[6] = {};
    ASSERT_TRUE(FitScaledSphere(x.data(), y.data(), z.data(), int(x.size()), out));
    EXPECT_NEAR(out[0], 40, 1e-3);
    EXPECT_NEAR(out[1], 1.1, 1e-6);
    EXPECT_NEAR(out[2], -30, 1e-3);
    EXPECT_NEAR(out[3], 0.9, 1e-6);
    EXPECT_NEAR(out[4], 20, 1e-3);
    // A common factor in all three scales could not be told from the radius, so the z scale stays
    // exactly 1 and the others are relative to it.
    EXPECT_EQ(out[5], 1);
    double untouched[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(FitScaledSphere(x.data(), y.data(), z.data(), 2, untouched));
    EXPECT_EQ(untouched[0], 7);
}

TEST(EngineOperations, VectorsAnglesAndCheckPoints) {
    EXPECT_EQ(WrapAngle(-10, 0, 360), 350);
    EXPECT_EQ(WrapAngle(370, 0, 360), 10);
    EXPECT_EQ(WrapAngle(360, -180, 180), 0);
    // Only one turn is added, so -400 ends at -40, still outside the range; the input has to lie
    // within a turn of it.
    EXPECT_EQ(WrapAngle(-400, 0, 360), -40);
    double x[2] = {3, 0}, y[2] = {0, 0}, z[2] = {4, 5};
    NormaliseToHorizontal(x, y, z, 2, 0, 0, 0);
    // The length is kept and laid into the horizontal plane: (3, 0, 4) is 5 long. A purely
    // vertical vector gives no direction to lay it along, hence the NaNs below.
    EXPECT_DOUBLE_EQ(x[0], 5);
    EXPECT_DOUBLE_EQ(z[0], 0);
    EXPECT_TRUE(std::isnan(x[1]) && std::isnan(y[1]) && std::isnan(z[1]));
    WeightedMean mean;
    mean.Add(10, 1);
    mean.Add(20, 3);
    EXPECT_DOUBLE_EQ(mean.Mean(), 17.5);
    const double v[3] = {3, 4, 12};
    EXPECT_DOUBLE_EQ(EuclideanNorm(v, 3), 13);
    const Vector3 c = CrossProduct({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1);

    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CalibrationEngine e;
    e.Start(0, 0, identity, CompassCalBlock{}, CompassCalBlock{});
    EXPECT_TRUE(std::isnan(e.FactoryBlock().accelError));
    const CheckPoint a{{0, 0, 1}, {1, 0, 0.5}, 90.2, 0};
    CheckPoint b = a;
    b.referenceHeading = 90.6;
    e.AddCheckPoint(a);
    e.AddCheckPoint(b);
    ASSERT_EQ(e.CheckPoints().size(), 1u);
    // 90.6 takes the place of 90.2, whereas 91.2 further down gets an entry of its own.
    EXPECT_EQ(e.CheckPoints()[0].referenceHeading, 90.6);
    // The engine works the heading out from the two vectors; the 0 passed in is not kept.
    EXPECT_NEAR(e.CheckPoints()[0].heading, 360, 1e-9);
    b.referenceHeading = 91.2;
    e.AddCheckPoint(b);
    EXPECT_EQ(e.CheckPoints().size(), 2u);
    CheckPoint none = a;
    none.referenceHeading = NAN;
    e.AddCheckPoint(none);
    e.AddCheckPoint(none);
    // NaN equals nothing, itself included, so two points without a reference both stay.
    EXPECT_EQ(e.CheckPoints().size(), 4u);
    EXPECT_FALSE(e.SetCheckPointReference(9, 1));
    EXPECT_TRUE(e.SetCheckPointReference(3, 45));
    e.RemoveCheckPoint(9);
    e.RemoveCheckPoint(0);
    EXPECT_EQ(e.CheckPoints().size(), 3u);
    SortCheckPoints(e.CheckPoints(), [](const CheckPoint& p, const CheckPoint& q) {
        return p.referenceHeading < q.referenceHeading;
    });
    EXPECT_EQ(&e.GetLastPass(), &e.GetCurrentSolution());
    const Vector3 corrected = e.CorrectVector({1, 2, 3});
    EXPECT_EQ(corrected.y, 2);
    std::vector<Vector3> bins;
    BinCalibratedFitPoints(e.GetCurrentSolution(), 0, bins);
    EXPECT_TRUE(bins.empty());
}

TEST(EngineOperations, SetAlignmentRecomputesTheAttitudes) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CalibrationEngine e;
    e.Start(0, 0, identity, CompassCalBlock{}, CompassCalBlock{});
    std::vector<CalibrationSample> samples;
    for (int h = 0; h < 360; h += 10) {
        const double a = h * 3.14159265358979 / 180;
        samples.push_back({{0, 0, 1}, {std::cos(a), -std::sin(a), 0.5}});
    }
    e.AddSamples(samples.data(), samples.size());
    e.Compute(0, kCalModeZero);
    // The samples are ten degrees apart, so index 9 is the one at 90.
    const double before = e.GetCalibratedAttitudes()[9].heading;
    // Turned a quarter about the vertical: every calibrated heading moves by 90 degrees.
    const double turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    e.SetAlignment(turned);
    const double after = e.GetCalibratedAttitudes()[9].heading;
    // remainder folds the difference into -180..180, so a step across north still reads as 90;
    // fabs leaves the direction of the turn open.
    EXPECT_NEAR(std::fabs(std::remainder(after - before, 360)), 90, 1e-9);
    // The raw attitude does not follow the alignment. It still equals the earlier calibrated
    // heading, which the identity alignment and kCalModeZero had left uncorrected.
    EXPECT_EQ(e.RawAttitudes()[9].heading, before);
}

}  // namespace
}  // namespace tessaro
