// The pitch and roll report: its statistics over a small list and its fixed text.
#include <gtest/gtest.h>

#include <string>

#include "app/pitch_roll_report.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"

namespace tessaro {
namespace {

// A list of samples with the given pitch and roll in hundredths of a degree.
SampleList Tilts(std::initializer_list<std::pair<int16_t, int16_t>> tilts) {
    SampleList list;
    for (const auto& [pitch, roll] : tilts) {
        SampleRecord* r = list.Append();
        auto sensors = LoadBlock<SampleSensorsBlock>(r->data.adpSensors);
        sensors.pitch = pitch;
        sensors.roll = roll;
        StoreBlock(sensors, r->data.adpSensors);
    }
    return list;
}

class PitchRollReportTest : public ::testing::Test {
protected:
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
};

TEST_F(PitchRollReportTest, ASingleSampleGivesEqualExtremesAndMeanAndNoDeviation) {
    PitchRollStatistics s;
    ASSERT_TRUE(ComputePitchRollStatistics(catalog, Tilts({{150, -250}}), s));
    EXPECT_EQ(PitchRollReportText(s, "."),
              "Min. Pitch = 1.5\nMax. Pitch = 1.5\nMean Pitch = 1.5\nSDev. of Pitch = 0\n"
              "SDev. of Pitch ROC = 0\n\n"
              "Min. Roll = -2.5\nMax. Roll = -2.5\nMean Roll = -2.5\nSDev. of Roll = 0\n"
              "SDev. of Roll ROC = 0");
}

TEST_F(PitchRollReportTest, TheChangesStartWithTheSecondSamplesDifferenceInListOrder) {
    PitchRollStatistics s;
    ASSERT_TRUE(
        ComputePitchRollStatistics(catalog, Tilts({{100, 0}, {300, 0}, {100, 0}, {300, 0}}), s));
    EXPECT_DOUBLE_EQ(s.pitch.minimum, 1.0);
    EXPECT_DOUBLE_EQ(s.pitch.maximum, 3.0);
    EXPECT_DOUBLE_EQ(s.pitch.mean, 2.0);
    EXPECT_DOUBLE_EQ(s.pitch.deviation, 1.0);
    // Changes +2, -2, +2: mean 2/3, population deviation sqrt(32/9).
    EXPECT_NEAR(s.pitch.changeDeviation, 1.8856180831641267, 1e-12);
    EXPECT_DOUBLE_EQ(s.roll.changeDeviation, 0.0);
    // The user's decimal separator.
    const std::string text = PitchRollReportText(s, ",");
    EXPECT_NE(text.find("SDev. of Pitch ROC = 1,88561808316413\n\n"), std::string::npos) << text;
    EXPECT_FALSE(ComputePitchRollStatistics(catalog, SampleList(), s));
}

}  // namespace
}  // namespace tessaro
