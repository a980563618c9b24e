// The text-protocol compass driver against the simulated compass on its own
// pseudo-terminal: baud search, banner, settings, output lines, calibration score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "compass/compass_driver.h"
#include "link/com_port_driver.h"
#include "platform/kernel/stopwatch.h"
#include "sim/sim_text_compass.h"

namespace tessaro {
namespace {

// A test starts a simulated compass with its own config; Start opens the compass's pseudo-terminal
// as a port and attaches the driver to it. In TearDown the driver lets go of the port before the
// device stops and the port closes. Tests compare what the driver reports with what the compass
// was set to or recorded.
class TextCompassTest : public ::testing::Test {
protected:
    void Start(sim::SimTextCompassConfig config = {}) {
        device = std::make_unique<sim::SimTextCompassPty>(config);
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(port.OpenByPath(device->DevicePath().c_str()));
        ASSERT_TRUE(driver.Attach(&port, 1024));
    }
    void TearDown() override {
        driver.Detach();
        if (device) device->Stop();
        port.Close();
    }
    // The commands the compass received, without the halts.
    std::vector<std::string> CommandsBut(const std::string& skip) {
        // Order and repeats are kept, so the result can be compared as a sequence.
        std::vector<std::string> out;
        for (const std::string& c : device->Compass().Commands()) {
            if (c != skip) out.push_back(c);
        }
        return out;
    }

    std::unique_ptr<sim::SimTextCompassPty> device;
    ComPortDriver port;
    BravikCompassDriver driver;
};

TEST_F(TextCompassTest, BaudSearchFallsBackTo9600AndBannerIdentifies) {
    Start();  // the compass listens at 9600
    CompassIdentity id;
    ASSERT_TRUE(driver.Identify(id));
    EXPECT_EQ(port.GetBaudRate(), 9600u);
    EXPECT_GT(device->NoiseBytes(), 0u);  // the "h" sent at 38400 reached it as noise
    EXPECT_TRUE(id.identified);
    EXPECT_FLOAT_EQ(id.version, 2.10f);
    // From version 2.0 the calibration values are read too: offset, scale per axis.
    EXPECT_FLOAT_EQ(id.offset[0], 1.5f);
    EXPECT_FLOAT_EQ(id.scale[0], 1.02f);
    EXPECT_FLOAT_EQ(id.offset[1], -2.25f);
    EXPECT_FLOAT_EQ(id.scale[2], 1.01f);
    float version = 0;
    EXPECT_TRUE(driver.GetIdentity(&version));
    EXPECT_FLOAT_EQ(version, 2.10f);
}

TEST_F(TextCompassTest, CompassAt38400IsFoundAtTheFirstRate) {
    sim::SimTextCompassConfig config;
    // The search tries 38400 first, so this compass gets no byte at a wrong rate and the noise
    // count stays 0.
    config.rate = 38400;
    config.version = "1.20";  // below 2.0: no calibration values asked for
    Start(config);
    CompassIdentity id;
    ASSERT_TRUE(driver.Identify(id));
    EXPECT_EQ(port.GetBaudRate(), 38400u);
    EXPECT_EQ(device->NoiseBytes(), 0u);
    EXPECT_FLOAT_EQ(id.version, 1.20f);
    const auto commands = device->Compass().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "mpcalm"), 0);
}

TEST_F(TextCompassTest, BannerCaseRules) {
    struct Case {
        const char* banner;
        bool identified;
    };
    // The two names follow different rules: "bravik" is accepted in lower case, while "VEX-3"
    // counts in upper case and not in lower case.
    for (const Case c : {Case{"bravik compass", true}, Case{"VEX-3 compass", true}, Case{"vex-3 compass", false}}) {
        sim::SimTextCompassConfig config;
        config.rate = 38400;
        config.banner = c.banner;
        Start(config);
        CompassIdentity id;
        EXPECT_EQ(driver.Identify(id), c.identified) << c.banner;
        // Called by hand so that the next round starts with a fresh compass. The framework calls
        // it once more at the end, so it must work twice in a row.
        TearDown();
    }
}

TEST_F(TextCompassTest, SettingsGoOutInOrderEndingWithSave) {
    Start();
    CompassSettings settings;
    settings.magDec = 12.3f;
    ASSERT_TRUE(driver.Configure(10000, &settings));
    // Identification comes before the settings. The default compass is version 2.10, so its
    // calibration values are asked for as well.
    std::vector<std::string> expected = {"ax", "mpcalm"};
    for (const std::string& c : CompassSettingCommands(settings)) expected.push_back(c);
    expected.push_back("save");
    EXPECT_EQ(CommandsBut("h"), expected);
    // The expected list is built with CompassSettingCommands itself, so one line is also checked
    // against fixed text.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "mag_dec=12.3"), expected.end());
}

TEST_F(TextCompassTest, TinyBudgetWritesNoSettingAndNoSave) {
    sim::SimTextCompassConfig config;
    config.rate = 38400;
    // Below 2.0 no "mpcalm" is sent, which leaves "h" and "ax" as the commands allowed here.
    config.version = "1.20";
    Start(config);
    // Every answer takes 5 ms, so the 1 ms is spent before any setting could go out
    // (an answering compass on an idle machine can otherwise be identified within it).
    device->Compass().SetAnswerDelayMs(5);
    EXPECT_FALSE(driver.Configure(1));
    for (const std::string& c : device->Compass().Commands()) {
        EXPECT_TRUE(c == "h" || c == "ax") << c;
    }
}

TEST_F(TextCompassTest, SampleLinesGiveTheAnglesOfTheMatrix) {
    sim::SimTextCompassConfig config;
    config.heading = 1.2;
    config.pitch = 0.15;
    config.roll = -0.1;
    config.rate = 38400;
    Start(config);
    ASSERT_TRUE(driver.Connect(5000));
    CompassSample sample;
    platform::Stopwatch watch;
    // The test drives the reading itself: it asks for a sample, then pumps the driver, for two
    // seconds at most.
    while (!driver.TakeSample(sample) && watch.ElapsedMs() < 2000) {
        driver.Pump();
        platform::SleepMs(5);
    }
    ASSERT_NE(sample.flags & CompassSample::kFlagMatrix, 0);
    int32_t m[9];
    MakeRotationMatrixFixed(config.heading, config.pitch, config.roll, m, 14);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(sample.matrix[k], m[k]) << k;  // identity correction
    double angles[3];
    // The expected angles come from the rounded integer matrix and not from the config, because
    // the driver has the same integers to work with; that is why they can be compared so closely.
    ComputeCompassAngles(1, m, angles);
    EXPECT_DOUBLE_EQ(sample.heading, angles[0]);
    EXPECT_DOUBLE_EQ(sample.pitch, angles[1]);
    EXPECT_DOUBLE_EQ(sample.roll, angles[2]);
    EXPECT_EQ(sample.x, 1200);
    EXPECT_EQ(sample.t, 23);
    // The root is about 4285.51, so the expected value is 4286; cutting off the fraction would
    // give 4285.
    EXPECT_EQ(sample.magnitude, int16_t(std::lround(std::sqrt(1200.0 * 1200 + 340.0 * 340 + 4100.0 * 4100))));

    // Statistics of a steady attitude: the mean is the attitude, the spread 0.
    while (watch.ElapsedMs() < 2500) {
        // The watch still runs from the first wait, so even a sample that came just before 2000 ms
        // leaves about half a second to collect more.
        driver.Pump();
        platform::SleepMs(5);
    }
    ASSERT_TRUE(driver.FinishStatistics());
    CompassStatisticsRecord stats;
    driver.GetStatistics(stats);
    EXPECT_NEAR(stats.statistics.meanHeading, angles[0], 1e-4);
    EXPECT_NEAR(stats.statistics.meanPitch, angles[1], 1e-4);
    EXPECT_NEAR(stats.statistics.meanRoll, angles[2], 1e-4);
    EXPECT_NEAR(stats.statistics.headingSpread, 0.0, 1e-4);
    EXPECT_EQ(stats.statistics.meanX, 1200);
    // The record's own heading and magnitude are the means of the statistics.
    EXPECT_EQ(stats.heading, stats.statistics.meanHeading);
    EXPECT_EQ(stats.magnitude, stats.statistics.meanMagnitude);
    // Nothing new since: the statistics stay.
    EXPECT_FALSE(driver.FinishStatistics());
    driver.GetStatistics(stats);
    EXPECT_NEAR(stats.statistics.meanHeading, angles[0], 1e-4);
}

TEST_F(TextCompassTest, CalibrationEndsWithTheScore) {
    sim::SimTextCompassConfig config;
    config.rate = 38400;
    Start(config);
    CompassIdentity id;
    ASSERT_TRUE(driver.Identify(id));
    ASSERT_TRUE(driver.StartCalibration());
    EXPECT_TRUE(device->Compass().Calibrating());
    EXPECT_TRUE(device->Compass().Running());
    CompassCalScore score;
    // The score comes back from the stop call, which also ends the calibration on the compass's
    // side.
    ASSERT_TRUE(driver.StopCalibration(score));
    EXPECT_EQ(score.h, 8);
    EXPECT_EQ(score.v, 6);
    EXPECT_FLOAT_EQ(score.m, 12.5f);
    EXPECT_EQ(score.q, 7);
    EXPECT_FALSE(device->Compass().Calibrating());
}

TEST_F(TextCompassTest, HaltNeedsTwoAcknowledgementsInARow) {
    sim::SimTextCompassConfig config;
    config.rate = 38400;
    Start(config);
    // Without Identify there is no baud search, so the port is set to the compass's rate by hand;
    // at another rate the "h" would arrive as noise.
    port.SetBaudRate(38400);
    EXPECT_TRUE(driver.Halt(1500));
    // With every other halt unacknowledged there are never two answers in a row, so Halt fails
    // although the compass does respond.
    device->Compass().SetAckEveryOtherHalt(true);
    EXPECT_FALSE(driver.Halt(1500));
}

TEST_F(TextCompassTest, SilentCompassGetsAtMostFourHaltsIn1500Ms) {
    sim::SimTextCompassConfig config;
    config.rate = 38400;
    Start(config);
    port.SetBaudRate(38400);
    device->Compass().SetSilent(true);
    platform::Stopwatch watch;
    EXPECT_FALSE(driver.Halt(1500));
    // The whole budget is spent before Halt gives up, and the last slice is cut to what is left:
    // 1500 - 3 * 400 = 300.
    EXPECT_GE(watch.ElapsedMs(), 1500u);
    // Slices of 400, 400, 400 and 300 ms, one "h" each.
    const auto commands = device->Compass().Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "h"), 4);
}

}  // namespace
}  // namespace tessaro
