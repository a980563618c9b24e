// Means and population standard deviations: the results users see printed, so the
// rounding of each form is checked bit for bit where it matters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/statistics.h"

namespace tessaro {
namespace {

TEST(Statistics, NoValuesGiveZeroWithoutReadingTheArray) {
    EXPECT_EQ(MeanOfFloats(nullptr, 0), 0.0f);
    EXPECT_EQ(MeanOfDoubles(nullptr, 0), 0.0);
    EXPECT_EQ(StdDevOfFloats(nullptr, 0), 0.0);
    EXPECT_EQ(StdDevOfDoubles(nullptr, 0), 0.0);
}

TEST(Statistics, OneValueIsItsOwnMeanWithNoSpread) {
    const float f = 3.25f;
    const double d = -7.5;
    EXPECT_EQ(MeanOfFloats(&f, 1), 3.25f);
    EXPECT_EQ(StdDevOfFloats(&f, 1), 0.0);
    EXPECT_EQ(MeanOfDoubles(&d, 1), -7.5);
    EXPECT_EQ(StdDevOfDoubles(&d, 1), 0.0);
}

TEST(Statistics, StandardDeviationDividesByTheCountNotOneLess) {
    const float f[] = {100, 110, 90};
    const double d[] = {100, 110, 90};
    const double population = std::sqrt(200.0 / 3.0);  // 8.165; the sample form gives 10
    EXPECT_EQ(MeanOfFloats(f, 3), 100.0f);
    EXPECT_EQ(MeanOfDoubles(d, 3), 100.0);
    EXPECT_DOUBLE_EQ(StdDevOfFloats(f, 3), population);
    EXPECT_DOUBLE_EQ(StdDevOfDoubles(d, 3), population);
    const float pair[] = {10, 12};
    EXPECT_EQ(MeanOfFloats(pair, 2), 11.0f);
    EXPECT_EQ(StdDevOfFloats(pair, 2), 1.0);
}

TEST(Statistics, FloatMeanRoundsEveryPartialSumWhileStdDevUsesTheExactMean) {
    // 2^24 + 1 rounds back to 2^24 in single precision, sixteen times over.
    std::vector<float> values(17, 1.0f);
    values[0] = 16777216.0f;
    EXPECT_EQ(MeanOfFloats(values.data(), 17), 16777216.0f / 17.0f);

    const double exactMean = (16777216.0 + 16.0) / 17.0;
    double squares = 0;
    for (float v : values) {
        const double deviation = float(exactMean - v);
        squares += deviation * deviation;
    }
    EXPECT_EQ(StdDevOfFloats(values.data(), 17), std::sqrt(squares / 17));
}

TEST(Statistics, UnrolledSumsKeepTheIndexOrder) {
    // 19 values: two blocks of eight and a remainder of three. A sum in another order
    // rounds differently for these magnitudes.
    std::vector<float> f;
    std::vector<double> d;
    for (int i = 0; i < 19; ++i) {
        const double v = (i % 2 ? 1e8 : 1.0) * (1.0 + i / 7.0);
        f.push_back(float(v));
        d.push_back(v);
    }
    float fs = 0;
    double ds = 0;
    for (int i = 0; i < 19; ++i) {
        fs += f[size_t(i)];
        ds += d[size_t(i)];
    }
    EXPECT_EQ(MeanOfFloats(f.data(), 19), fs / 19.0f);
    EXPECT_EQ(MeanOfDoubles(d.data(), 19), ds / 19);
}

}  // namespace
}  // namespace tessaro
