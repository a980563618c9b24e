// The data-logger client against the simulated logger over a pseudo-terminal.
#include <gtest/gtest.h>

#include "sim/sim_datalogger.h"
#include "tests/sim/sim_fixture.h"
#include "zcp/dls_client.h"

namespace tessaro {
namespace {

// Exercises DlsClient over a pseudo-terminal link to a SimDataLogger that starts out with one
// sensor and one schedule. SetUp registers the logger, connects and then attaches the client, so a
// test begins with a working link. Results are checked from both ends: the lists and error codes
// the client gives back, and the schedules and sensors the logger itself holds.
const char* kLogger = "text 1 Logger-7\n";

class DlsSimTest : public SimLinkTest {
protected:
    void SetUp() override {
        logger = std::make_shared<sim::SimDataLogger>();
        services.push_back(logger);
        Connect(kLogger);
        dls.Attach(&client, nullptr);
    }
    std::shared_ptr<sim::SimDataLogger> logger;
    DlsClient dls;
};

TEST_F(DlsSimTest, ListsComeAsCountedStreams) {
    std::vector<DlsNameEntry> drivers, ports;
    ASSERT_TRUE(dls.DlsGetInputDriverList(drivers)) << dls.LastError().text;
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[1].name, "SDI12");
    ASSERT_TRUE(dls.DlsGetInputPortList(ports));
    EXPECT_EQ(ports[0].description, "First serial port");
    std::vector<DlsSensorEntry> sensors;
    ASSERT_TRUE(dls.DlsGetSensorList(sensors));
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0].texts[2], "addr=0");
    std::vector<DlsSchedule> schedules;
    ASSERT_TRUE(dls.DlsGetScheduleList(schedules)) << dls.LastError().text;
    // Sizes are asserted, not merely expected, because the indexing that follows would run past
    // the end of an empty vector.
    ASSERT_EQ(schedules.size(), 1u);
    ASSERT_EQ(schedules[0].steps.size(), 1u);
    EXPECT_EQ(schedules[0].steps[0].values[0], 3600u);
    EXPECT_EQ(schedules[0].steps[0].texts[1], "measure");
    std::vector<DlsJob> jobs;
    ASSERT_TRUE(dls.DlsGetStepJobs("Hourly", 0, jobs));
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].text, "store");
    EXPECT_EQ(jobs[1].value, 2);
}

TEST_F(DlsSimTest, SchedulesAreEditedByBinaryCommands) {
    ASSERT_TRUE(dls.DlsAddSchedule("Daily"));
    DlsStep first, second;
    first.values[0] = 86400;
    first.texts[0] = "Level";
    second.values[1] = 7;
    second.texts[1] = "flush";
    ASSERT_TRUE(dls.DlsInsertScheduleStep("Daily", 0, first));
    ASSERT_TRUE(dls.DlsInsertScheduleStep("Daily", 1, second));
    // The inserts leave the order first, second. Moving index 1 to index 0 turns it into second,
    // first, so "flush" reads back at 0 and 86400 at 1, and the jobs added next to step 1 belong
    // to the 86400 step.
    ASSERT_TRUE(dls.DlsMoveScheduleStep("Daily", 1, 0));
    ASSERT_TRUE(dls.DlsAddStepJobs("Daily", 1, {{"read", 5}, {"store", 6}}));
    std::vector<DlsStep> steps;
    ASSERT_TRUE(dls.DlsGetScheduleSteps("Daily", steps));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].texts[1], "flush");
    EXPECT_EQ(steps[1].values[0], 86400u);
    const std::vector<DlsSchedule> held = logger->Schedules();
    // The schedule the logger started with stays at index 0, which puts "Daily" at held[1].
    ASSERT_EQ(held.size(), 2u);
    ASSERT_EQ(held[1].steps[1].jobs.size(), 2u);
    EXPECT_EQ(held[1].steps[1].jobs[1].value, 6);
    ASSERT_TRUE(dls.DlsRemoveStepJobs("Daily", 1));
    ASSERT_TRUE(dls.DlsRemoveScheduleStep("Daily", 0));
    ASSERT_TRUE(dls.DlsInstallSensor("Temp", "SDI12", "addr=1"));
    EXPECT_EQ(logger->Sensors().size(), 2u);
    ASSERT_TRUE(dls.DlsUninstallSensor("Temp"));
    ASSERT_TRUE(dls.DlsRemoveSchedule("Daily"));
    EXPECT_EQ(logger->Schedules().size(), 1u);
}

TEST_F(DlsSimTest, FailuresCarryTheirCodes) {
    // The instrument's own code and text.
    EXPECT_FALSE(dls.DlsRemoveSchedule("Nothing"));
    EXPECT_EQ(dls.LastError().code, sim::kSimDlsNotFound);
    EXPECT_EQ(dls.LastError().text, "No such schedule.");
    std::vector<DlsStep> steps;
    EXPECT_FALSE(dls.DlsGetScheduleSteps("Nothing", steps));
    EXPECT_EQ(dls.LastError().code, sim::kSimDlsNotFound);
    // A sensor list that ends before its count is malformed; other lists may end early.
    logger->SetShortLists(true);
    std::vector<DlsSensorEntry> sensors;
    EXPECT_FALSE(dls.DlsGetSensorList(sensors));
    EXPECT_EQ(dls.LastError().code, kZcpErrInvalidResponse);
    // Set again so that this check does not depend on whether the sensor list used the setting up.
    logger->SetShortLists(true);
    std::vector<DlsNameEntry> drivers;
    EXPECT_TRUE(dls.DlsGetInputDriverList(drivers));
    // The full list has two drivers. One arrives, and the call still succeeds with the short list.
    EXPECT_EQ(drivers.size(), 1u);
    // No answer at all.
    instrument->SetSilent(true);
    // Shortened because both calls below have to wait out the whole time-out.
    dls.SetAnswerTimeout(100);
    EXPECT_FALSE(dls.DlsGetInputPortList(drivers));
    EXPECT_EQ(dls.LastError().code, kZcpErrTimeout);
    EXPECT_FALSE(dls.DlsAddSchedule("Late"));
    EXPECT_EQ(dls.LastError().code, kZcpErrTimeout);
}

}  // namespace
}  // namespace tessaro
