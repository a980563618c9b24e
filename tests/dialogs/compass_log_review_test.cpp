// Reading an older-compass calibration log back and judging it by the user's criteria.
#include "dialogs/compass_log_review.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaro {
namespace {

// Feeds the reader from a string stream, so that no log file is needed.
CompassCalLogContent Read(const std::string& text) {
    std::istringstream in(text);
    return ReadCompassCalLog(in);
}

TEST(CompassLogReview, SamplesFollowTheHeadingLineAndTheScoreEndsThem) {
    const CompassCalLogContent log = Read(
        "Serial Number: SN/42\r\n\r\nHeading\t\tPitch\t\tRoll\r\n"
        "28.361199\t-5.716653\t2.865272\r\n"
        "30.5\t1.25\tx\r\n"
        "1\t2\r\n"
        "Calibration score: M12.50Q7H8V3\r\n"
        "40\t1\t1\r\n");
    // Four lines of numbers give two samples: the line with two columns is dropped, the one with
    // the x counts, and 40 comes after the score.
    ASSERT_EQ(log.heading.size(), 2u) << "after the score line nothing counts as a sample";
    EXPECT_DOUBLE_EQ(log.heading[0], 28.361199);
    EXPECT_DOUBLE_EQ(log.pitch[0], -5.716653);
    EXPECT_EQ(log.roll[1], 0.0) << "a number that does not parse is 0";
    EXPECT_FLOAT_EQ(log.score.m, 12.5f);
    EXPECT_EQ(log.score.q, 7);
    EXPECT_EQ(log.score.h, 8);
    EXPECT_EQ(log.score.v, 3);
    EXPECT_TRUE(log.scoreHasHV);
}

TEST(CompassLogReview, ALogWithoutHeadingHasNoSamplesAndAShortScoreHasNoHV) {
    // Numbers count only after the line that starts with Heading, which is absent here; the score
    // is read all the same, from a line that ends in a bare newline.
    const CompassCalLogContent log = Read("1\t2\t3\nCalibration score: M4.25Q5\n");
    EXPECT_TRUE(log.heading.empty());
    EXPECT_TRUE(log.hasScore);
    EXPECT_FALSE(log.scoreHasHV);
    EXPECT_FLOAT_EQ(log.score.m, 4.25f);
    EXPECT_EQ(log.score.q, 5);
    EXPECT_EQ(log.score.h, 0);
    EXPECT_TRUE(IsCompassCalLogName("/a/CompassCal2026.01.02_sn1.txt"));
    // The file name itself has to match; a CompassCal folder in the path is not enough.
    EXPECT_FALSE(IsCompassCalLogName("/CompassCal/other.txt"));
}

TEST(CompassLogReview, CriteriaScaleMAndJudgeTheLights) {
    CompassCalCriteria c;
    c.vMinimum = 5;
    c.mScale = 2;
    const CompassCalScore score{8, 3, 7, 18.0f};
    // The V of 3 lies below the minimum of 5; only then, and with a deviation and a scale other
    // than 0, is M divided.
    EXPECT_FLOAT_EQ(JudgeCompassScore(score, c, 4.5, 6.0).m, 2.0f) << "18 / (4.5 x 2)";
    EXPECT_FLOAT_EQ(JudgeCompassScore(score, c, 0, 6.0).m, 18.0f) << "a zero deviation leaves M";
    c.mScale = 0;
    EXPECT_FLOAT_EQ(JudgeCompassScore(score, c, 4.5, 6.0).m, 18.0f)
        << "an M scale of 0 leaves M unscaled";
    c.vMinimum = 3;
    c.mScale = 2;
    EXPECT_FLOAT_EQ(JudgeCompassScore(score, c, 4.5, 6.0).m, 18.0f) << "V not below the minimum";

    CompassCalCriteria typed;
    typed.minStdDev = 4.7;
    typed.maxStdDev = 12.9;
    // The limits are cut to whole numbers and not rounded, so with a typed maximum of 12.9 a value
    // of 12.1 is already red.
    const CompassCalCriteria t = typed.Truncated();
    EXPECT_EQ(t.minStdDev, 4.0);
    EXPECT_EQ(t.maxStdDev, 12.0);

    struct Case {
        double value;
        CriteriaLight light;
    };
    for (const Case& k : {Case{3.9, CriteriaLight::kYellow}, Case{4.0, CriteriaLight::kGreen},
                          Case{12.0, CriteriaLight::kGreen}, Case{12.1, CriteriaLight::kRed}})
        EXPECT_EQ(JudgeStatistic(k.value, 4, 12), k.light) << k.value;
}

}  // namespace
}  // namespace tessaro
