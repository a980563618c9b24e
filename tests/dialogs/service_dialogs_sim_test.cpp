// The instrument service dialogs' cores against the simulated instrument over a
// pseudo-terminal: the manual configuration's ASCII lines, the GPS receiver's
// application change through the instrument's gate, the built-in system test with its
// report, and the beam check's frequency query and pings.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/setup_entry_table.h"
#include "catalogue/setup_model.h"
#include "dialogs/beam_check.h"
#include "dialogs/gps_receiver_setup.h"
#include "dialogs/manual_configuration.h"
#include "measurement/river_data_collector.h"
#include "measurement/system_connection.h"
#include "measurement/system_test.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/thread.h"
#include "sim/sim_gate.h"
#include "sim/sim_raw_pings.h"
#include "sim/sim_river.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/recording_events.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Common ground for the fixtures below. A derived fixture fills services before it calls Start,
// because Start connects to the simulated instrument; whatever it builds on the connection it must
// drop before this TearDown releases it.
class ServiceLinkTest : public SimLinkTest {
protected:
    // Adds the test's own script lines after the fixed ones, so a test can add faults or values
    // without repeating the identity. The ASSERTs return only from this helper, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE; without that a test would go on with no
    // connection.
    void Start(const std::string& script) {
        ASSERT_NO_FATAL_FAILURE(
            Connect("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nascii on\n" + script));
        connection = std::make_unique<SystemConnection>(client, info);
        ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
    }
    // The connection may be null, either because Start failed early or because a test has already
    // called TearDown itself. It is released and destroyed before the base fixture takes down the
    // link beneath it.
    void TearDown() override {
        if (connection) connection->Release();
        connection.reset();
        SimLinkTest::TearDown();
    }
    ZcpSystemInfo info;
    std::unique_ptr<SystemConnection> connection;
    // The connection is given a pointer to this object but is declared before it, so it would
    // outlive it in plain member destruction. TearDown resets the connection earlier and keeps
    // that from mattering.
    RecordingEvents events;
};

// ---- manual configuration ----

TEST(ManualConfigurationLines, EachProfileIsWrittenMemberByMemberInTheInstrumentsSpelling) {
    // The inputs are cell count, cell size, blanking distance and pulse separation, the last three
    // in metres here. The lines carry whole millimetres: 0.25 becomes 250 and 0.48 becomes 480.
    const ProfileInputs ic{100, 0.25, 0.10, 0};
    const ProfileInputs pc{10, 0.09, 0.16, 0.48};
    using V = std::vector<std::string>;
    // The order is part of the result: first the reset, then all four batch counts with only the
    // chosen profile above zero, then that profile's own members. An IC profile writes its one
    // cell size to three indexed members, a PC profile to a single one.
    EXPECT_EQ(ProfileApplyLines(AcqProfile::kLfIc, ic, true),
              (V{"river_setdefault", "riveradpsetup.LFICbatchesPerSequence=4",
                 "riveradpsetup.LFPCbatchesPerSequence=0", "riveradpsetup.HFICbatchesPerSequence=0",
                 "riveradpsetup.HFPCbatchesPerSequence=0", "riveradpsetup.LFIcOnDepth=0",
                 "riveradpsetup.LFICcellCount=100", "riveradpsetup.LFICcellSize[0]=250",
                 "riveradpsetup.LFICcellSize[1]=250", "riveradpsetup.LFICcellSize[2]=250",
                 "riveradpsetup.LFICblankingDistance=100"}));
    // Ten cells of 0.09 m: the off depth lies two cells beyond them, the pulse is a cell.
    EXPECT_EQ(ProfileApplyLines(AcqProfile::kLfPc, pc, true),
              (V{"river_setdefault", "riveradpsetup.LFICbatchesPerSequence=0",
                 "riveradpsetup.LFPCbatchesPerSequence=4", "riveradpsetup.HFICbatchesPerSequence=0",
                 "riveradpsetup.HFPCbatchesPerSequence=0", "riveradpsetup.LFPCcellCount=10",
                 "riveradpsetup.LFPCcellSize=90", "riveradpsetup.LFPcOnDepth=0",
                 "riveradpsetup.LFPcOffDepth=1080", "riveradpsetup.LFPCblankingDistance=160",
                 "riveradpsetup.LFPCpulseLength=90", "riveradpsetup.LFPCpulseSeparation=480"}));
    // The HF IC profile sends no on-depth line.
    EXPECT_EQ(
        ProfileApplyLines(AcqProfile::kHfIc, {100, 0.05, 0.05, 0}, true),
        (V{"river_setdefault", "riveradpsetup.LFICbatchesPerSequence=0",
           "riveradpsetup.LFPCbatchesPerSequence=0", "riveradpsetup.HFICbatchesPerSequence=12",
           "riveradpsetup.HFPCbatchesPerSequence=0", "riveradpsetup.HFICcellCount=100",
           "riveradpsetup.HFICcellSize[0]=50", "riveradpsetup.HFICcellSize[1]=50",
           "riveradpsetup.HFICcellSize[2]=50", "riveradpsetup.HFICblankingDistance=50"}));
    // The same rule as for LF PC with other numbers: 40 cells of 20 mm and two more give an off
    // depth of 42 * 20 = 840, and the pulse length is one cell, 20. The HF profiles run 12 batches
    // where the LF ones run 4.
    EXPECT_EQ(ProfileApplyLines(AcqProfile::kHfPc, {40, 0.02, 0.05, 1.0}, true),
              (V{"river_setdefault", "riveradpsetup.LFICbatchesPerSequence=0",
                 "riveradpsetup.LFPCbatchesPerSequence=0", "riveradpsetup.HFICbatchesPerSequence=0",
                 "riveradpsetup.HFPCbatchesPerSequence=12", "riveradpsetup.HFPCcellCount=40",
                 "riveradpsetup.HFPCcellSize=20", "riveradpsetup.HFPcOnDepth=0",
                 "riveradpsetup.HFPcOffDepth=840", "riveradpsetup.HFPCblankingDistance=50",
                 "riveradpsetup.HFPCpulseLength=20", "riveradpsetup.HFPCpulseSeparation=1000"}));
    // No profile gives no lines at all, not even the reset, so applying it could not wipe the
    // instrument's set-up.
    EXPECT_TRUE(ProfileApplyLines(AcqProfile::kNone, ic, true).empty());
}

// The expected problem is either a string id or, with id 0, a literal text; an empty one means the
// inputs pass. Several cases break more than one rule, so the table also fixes which check speaks
// first.
TEST(ManualConfigurationChecks, EntriesAreRefusedInTheirOrderAndUnits) {
    struct Case {
        const char* legend;
        AcqProfile profile;
        ProfileInputs inputs;
        bool metric;
        InputProblem problem;
    };
    // Blanking is compared in whole millimetres: 0.16 ft * 304.8 is 48.77 and counts as 48, 0.17
    // ft is 51.8 and counts as 51. The pulse separation case has 0.05 m of blanking and gets past
    // that check, so 50 mm is accepted. The last case shows that a cell of 0.001 m is refused only
    // where a profile brings its own cell size limit.
    const Case cases[] = {
        {"0.16 ft of blanking is 48 mm",
         AcqProfile::kHfIc,
         {10, 0.5, 0.16, 0},
         false,
         {kStringBlankingShortFt, {}}},
        {"0.17 ft of blanking is 51 mm", AcqProfile::kHfIc, {10, 0.5, 0.17, 0}, false, {}},
        {"0.9 cells truncate to none",
         AcqProfile::kHfIc,
         {0.9, 0.5, 0.5, 0},
         true,
         {kStringCellCountZero, {}}},
        {"the count is checked before the blanking",
         AcqProfile::kLfIc,
         {0, 0.1, 0.01, 0},
         true,
         {kStringCellCountZero, {}}},
        {"LF IC cells of 0.19 m",
         AcqProfile::kLfIc,
         {10, 0.19, 0.1, 0},
         true,
         {kStringLfIcCellShortM, {}}},
        {"LF PC cells of 0.05 m",
         AcqProfile::kLfPc,
         {10, 0.05, 0.1, 0.4},
         true,
         {0, "Cell size is less than 0.06 m"}},
        {"HF PC cells of 0.05 ft",
         AcqProfile::kHfPc,
         {10, 0.05, 0.5, 1},
         false,
         {0, "Cell size is less than 0.07 ft"}},
        {"a pulse coherent profile without pulse separation",
         AcqProfile::kHfPc,
         {10, 0.05, 0.05, 0},
         true,
         {0, "Pulse separation cannot be zero"}},
        {"a pair outside the four passes after checks 1 and 2",
         AcqProfile::kNone,
         {10, 0.001, 0.05, 0},
         true,
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateProfileInputs(c.profile, c.inputs, c.metric), c.problem) << c.legend;
}

TEST_F(ServiceLinkTest, AProfileIsReadFromTheInstrumentAndWrittenBack) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    // Both HF profiles come first in the search order. Their batch counts have to be zero, or the
    // load would stop there and never reach LF IC.
    instrument->SetAcquisitionValue("HFICbatchesPerSequence", 0);
    instrument->SetAcquisitionValue("HFPCbatchesPerSequence", 0);
    // The count 77 and the size 300 differ from the defaults of 100 and 250, so finding them in
    // the table proves they were read. All three sizes are set alike because differing ones leave
    // the shown size and the count untouched.
    instrument->SetAcquisitionValue("LFICcellCount", 77);
    instrument->SetAcquisitionValue("LFICcellSize[0]", 300);
    instrument->SetAcquisitionValue("LFICcellSize[1]", 300);
    instrument->SetAcquisitionValue("LFICcellSize[2]", 300);
    ManualConfiguration config(connection.get(), true);
    ProfileTable table = DefaultProfiles();
    // The first profile with batches in the order HF IC, HF PC, LF IC, LF PC.
    EXPECT_EQ(config.LoadInstrumentSetup(true, table), AcqProfile::kLfIc);
    // Counts each line the load sent. Reading one more member for a profile changes this number.
    EXPECT_EQ(config.Sent().size(), 22u);
    EXPECT_EQ(table[int(AcqProfile::kLfIc)].cellCount, 77);
    EXPECT_EQ(table[int(AcqProfile::kLfIc)].shownCellSize, 300);
    EXPECT_EQ(table[int(AcqProfile::kHfIc)].batchesPerSequence, 0);

    // The 0.48 m of pulse separation is needed: a pulse coherent profile with zero there is
    // refused by the input check.
    const ApplyOutcome outcome =
        config.ApplyProfile(AcqProfile::kLfPc, {10, 0.09, 0.16, 0.48}, true);
    ASSERT_TRUE(outcome.ok) << outcome.failedLine;
    const auto members = instrument->AcquisitionSetup();
    EXPECT_EQ(members.at("LFPcOffDepth"), 1080);
    EXPECT_EQ(members.at("LFPCpulseLength"), 90);
    EXPECT_EQ(members.at("LFPCbatchesPerSequence"), 4);
    EXPECT_EQ(members.at("LFICbatchesPerSequence"), 0);
    // The instrument heard every line as written, letter case included.
    const std::vector<std::string> heard = instrument->AsciiLines();
    // Guards the iterator arithmetic below: end() - 12 on a shorter list would be undefined.
    // Twelve is the length of the LF PC sequence, that is the reset, four batch counts and seven
    // members.
    ASSERT_GE(heard.size(), 12u);
    // The instrument's list also holds the queries from the load above, so only its end is
    // compared with the lines of the profile.
    const std::vector<std::string> tail(heard.end() - 12, heard.end());
    EXPECT_EQ(tail, ProfileApplyLines(AcqProfile::kLfPc, {10, 0.09, 0.16, 0.48}, true));
}

TEST_F(ServiceLinkTest, DifferingCellSizesKeepTheShownSizeAndCount) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    // Changes one of the three sizes. ReadProfile still takes over the 260 it read, but with
    // unequal sizes there is no single one to show.
    instrument->SetAcquisitionValue("LFICcellSize[1]", 260);
    instrument->SetAcquisitionValue("LFICcellCount", 55);
    ManualConfiguration config(connection.get(), true);
    // Starts from the defaults, so 250 and 100 afterwards mean the fields were left alone. The
    // instrument's count of 55 is not taken either.
    ProfileSettings s = DefaultProfiles()[int(AcqProfile::kLfIc)];
    config.ReadProfile(AcqProfile::kLfIc, s);
    EXPECT_EQ(s.cellSize[1], 260);
    EXPECT_EQ(s.shownCellSize, 250);
    EXPECT_EQ(s.cellCount, 100);
}

TEST_F(ServiceLinkTest, WithoutAutoVelocityOffOrWithoutALinkNothingIsAsked) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    ManualConfiguration config(connection.get(), true);
    ProfileTable table = DefaultProfiles();
    // With the first argument false the load answers kHfIc without sending a line, so that result
    // alone doesn't say the instrument is using the profile.
    EXPECT_EQ(config.LoadInstrumentSetup(false, table), AcqProfile::kHfIc);
    EXPECT_TRUE(config.Sent().empty());
    // The same open connection is passed, only the flag says there is no link. The flag decides,
    // which the empty list of lines at the end confirms for both the load and the apply.
    ManualConfiguration unlinked(connection.get(), false);
    EXPECT_EQ(unlinked.LoadInstrumentSetup(true, table), AcqProfile::kHfIc);
    const ApplyOutcome outcome =
        unlinked.ApplyProfile(AcqProfile::kHfIc, {100, 0.05, 0.05, 0}, true);
    // linkMissing sets this failure apart from a line the instrument refused, where failedLine
    // names the culprit.
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.linkMissing);
    EXPECT_TRUE(instrument->AsciiLines().empty());
}

TEST_F(ServiceLinkTest, ALineRefusedAfterTheResetStopsTheSequenceAndSaysSo) {
    // The fault makes the instrument refuse one key, the sixth of the ten lines of this profile,
    // so the reset and the batch counts have gone through by then.
    ASSERT_NO_FATAL_FAILURE(Start("fault refuse-key riveradpsetup.HFICcellCount\n"));
    ManualConfiguration config(connection.get(), true);
    const ApplyOutcome outcome = config.ApplyProfile(AcqProfile::kHfIc, {100, 0.05, 0.05, 0}, true);
    EXPECT_FALSE(outcome.ok);
    // Tells the caller that the failure came after river_setdefault was accepted: the instrument
    // is left part way through the sequence and not as it was before.
    EXPECT_TRUE(outcome.resetDone);
    EXPECT_EQ(outcome.failedLine, "riveradpsetup.HFICcellCount=100");
    // Nothing after the refused line went out.
    EXPECT_EQ(instrument->AsciiLines().back(), "riveradpsetup.HFICcellCount=100");
}

// ---- GPS receiver through the instrument's gate ----

class GpsGateTest : public ServiceLinkTest {
protected:
    // The order matters. The gate service must be in the list before Start connects, and the
    // configurator must be registered before the gate opens on the same connection.
    void StartGate(const std::string& script) {
        services = {std::make_shared<sim::SimGateService>(50)};
        ASSERT_NO_FATAL_FAILURE(Start(script));
        connection->SetGpsConfigurator(&gps);
        ASSERT_TRUE(connection->OpenGpsGate(&events)) << connection->LastError().text;
    }
    // Takes things down in the reverse order: closes the gate, unregisters the configurator, then
    // lets the base release the connection. The connection is null if Start failed, hence the
    // check.
    void TearDown() override {
        if (connection) {
            connection->CloseGpsGate();
            connection->SetGpsConfigurator(nullptr);
        }
        ServiceLinkTest::TearDown();
    }
    // Declared before gps, which is constructed from it and would otherwise get a clock not yet
    // built.
    SteppingWaitClock clock{10};
    GpsReceiverSetup gps{clock};
};

TEST_F(GpsGateTest, TheChangeSwitchesTheReceiverAndGivesTheKindItNamesAfterwards) {
    ASSERT_NO_FATAL_FAILURE(StartGate("gps-app LOCRTK WAAS\n"));
    EXPECT_EQ(gps.DetectApplication(), kGpsRtk);
    GpsApplicationChange change(gps);
    ASSERT_TRUE(change.Start());
    // Driven by ticks: nothing waits inside a tick for the receiver's restart.
    int ticks = 0;
    while (!change.Tick() && ticks < 10000) ++ticks;
    // The lower bound shows that the change is spread over many ticks instead of being waited out
    // in one. The limit of 10000 in the loop only ends the test if the change never finishes.
    EXPECT_GT(ticks, 100);
    // The receiver began as RTK, so this kind cannot be left over from the detection before the
    // change.
    EXPECT_EQ(change.Result(), kGpsDifferential);
    EXPECT_FALSE(change.Running());
    ASSERT_TRUE(gps.EnableMessages());
}

TEST_F(GpsGateTest, TheHeadingApplicationIsNotSwitchedAndASilentReceiverIsNone) {
    ASSERT_NO_FATAL_FAILURE(StartGate("gps-app ATTITUDE WAAS\n"));
    EXPECT_EQ(gps.DetectApplication(), kGpsHeading);
    GpsApplicationChange change(gps);
    // A refused Start still leaves a usable Result(): the kind that was found. The caller needs no
    // tick to learn why nothing was switched.
    EXPECT_FALSE(change.Start());
    EXPECT_EQ(change.Result(), kGpsHeading);
}

TEST_F(GpsGateTest, AReceiverThatAnswersNothingIsNotFound) {
    ASSERT_NO_FATAL_FAILURE(StartGate("fault gps-silent\n"));
    EXPECT_EQ(gps.DetectApplication(), kGpsNone);
}

// ---- system test ----

class SystemTestSimTest : public ServiceLinkTest {
protected:
    // The run is given references to the connection and the command collector and a bare pointer
    // to the set-up, so these are built first. The version is the layout length, which decides
    // whether the set-up has room for the results: 150 has none, 151 does.
    void StartTest(const std::string& script, uint16_t version) {
        services = {std::make_shared<sim::SimRiverService>()};
        ASSERT_NO_FATAL_FAILURE(Start(script));
        commands = std::make_unique<RiverDataCollector>(*connection);
        setup = std::make_unique<SetupModel>(SharedSetupEntryTable(), nullptr);
        run = std::make_unique<SystemTestRun>(*connection, *commands, &events, setup.get(), version,
                                              "Rio-0042", docs.Path());
    }
    // Polls as the dialog's timer does, for at most 3 s.
    bool PollForResult() {
        // Real time bounds the wait, so a result that never comes fails the test instead of
        // hanging it.
        platform::Stopwatch watch;
        while (watch.ElapsedMs() < 3000) {
            if (run->Poll()) return true;
            platform::SleepMs(5);
        }
        return false;
    }
    // Joins the file's bytes in pairs, low byte first: 0x53 0x00 becomes 'S'. A byte order mark
    // would stay in the text as its first character and break the comparisons, and an odd last
    // byte is dropped. A file that cannot be opened gives an empty text.
    std::u16string Report() {
        std::ifstream in(run->ReportPath(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        return text;
    }
    // The run goes first because it was given the collector, and the collector goes before the
    // connection it was built on. With the run gone, a later StartTest can also replace the set-up
    // without leaving a pointer to the old one.
    void TearDown() override {
        run.reset();
        commands.reset();
        ServiceLinkTest::TearDown();
    }
    TempFolder docs;
    std::unique_ptr<RiverDataCollector> commands;
    std::unique_ptr<SetupModel> setup;
    std::unique_ptr<SystemTestRun> run;
};

TEST_F(SystemTestSimTest, TheVerdictOfEachResultBlock) {
    struct Case {
        const char* bit;
        SystemTestResult verdict;
    };
    // The first number is the battery voltage in tenths, cut to whole volts: 119 gives 11 and
    // fails, 125 gives 12 and passes. The other three flag the compass, the SD card and the
    // temperature sensor, zero meaning no error. Two lines carry two errors at once to fix the
    // order of the checks.
    const Case cases[] = {
        {"bit 131 0 0 0", kSystemTestPass},
        {"bit 119 0 1 0", kSystemTestBattery},  // the battery is checked first
        {"bit 140 1 1 0", kSystemTestCompass},  // compass before SD card
        {"bit 125 0 0 0", kSystemTestPass},     // 12 whole volts pass
        {"bit 130 0 0 1", kSystemTestTemperature},
    };
    for (const Case& c : cases) {
        // Names the case in every failure inside the loop body, the helpers' included.
        SCOPED_TRACE(c.bit);
        ASSERT_NO_FATAL_FAILURE(StartTest(std::string(c.bit) + "\n", 150));
        ASSERT_TRUE(run->Start());
        ASSERT_TRUE(PollForResult()) << "waited 3 s for the test's result";
        EXPECT_EQ(run->Result(), c.verdict);
        EXPECT_EQ(run->GetState(), SystemTestRun::State::kFinished);
        EXPECT_EQ(Report(), SystemTestReportText(c.verdict, "Rio-0042"));
        // Each case needs a fresh instrument with its own script, so the fixture is taken down by
        // hand. The framework calls TearDown once more after the last case, so it has to cope with
        // members already empty.
        TearDown();
    }
}

TEST_F(SystemTestSimTest, TheReportIsUtf16UnderTheDaysFolder) {
    ASSERT_NO_FATAL_FAILURE(StartTest("bit 131 0 0 0\n", 150));
    ASSERT_TRUE(run->Start());
    ASSERT_TRUE(PollForResult()) << "waited 3 s for the test's result";
    const std::string path = run->ReportPath();
    EXPECT_NE(path.find("/Bravik Data/"), std::string::npos) << path;
    EXPECT_NE(path.find("/SystemTest/SystemTest"), std::string::npos) << path;
    const std::u16string report = Report();
    // The first 24 characters are the whole first line and its carriage return, 15 for the label,
    // 8 for the serial number and 1 for the \r. They also show that nothing precedes the text in
    // the file.
    EXPECT_EQ(report.substr(0, 24), u"Serial Number: Rio-0042\r");
    EXPECT_NE(report.find(u"Battery voltage is at least 12 volts"), std::u16string::npos);
    // A 150-byte layout has no results block: nothing is stored.
    ZtsValue v;
    // Either outcome is accepted, no value at all or a zero; what must not appear is the measured
    // 131.
    EXPECT_FALSE(setup->GetResultValue(21008, v) && v.ToInt64() != 0);
    // With no results block there is nothing to send, and that counts as sent, not as a failure.
    EXPECT_TRUE(run->ResultsSent());
}

TEST_F(SystemTestSimTest, LongerLayoutsKeepTheResultsAndReportAFailedSend) {
    // 151 is one more than the layout in the test above, enough for the results to be kept.
    ASSERT_NO_FATAL_FAILURE(StartTest("bit 140 1 1 0\n", 151));
    ASSERT_TRUE(run->Start());
    ASSERT_TRUE(PollForResult()) << "waited 3 s for the test's result";
    ZtsValue v;
    ASSERT_TRUE(setup->GetResultValue(21008, v));
    // The voltage is stored as the instrument gave it, in tenths: 140, not 14.
    EXPECT_EQ(v.ToInt64(), 140);
    ASSERT_TRUE(setup->GetResultValue(21010, v));
    EXPECT_EQ(v.ToInt64(), 1);
    // This session never read the instrument's results record: the send cannot succeed,
    // and the run says so.
    EXPECT_FALSE(run->ResultsSent());
}

TEST_F(SystemTestSimTest, WithoutAResultTheTestEndsIncompleteWhenStopped) {
    ASSERT_NO_FATAL_FAILURE(StartTest("fault bit-silent\n", 150));
    ASSERT_TRUE(run->Start());
    platform::Stopwatch watch;
    // Each poll returns at once: nothing waits for the missing result.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(run->Poll());
    // Twenty polls share these 500 ms, so even an average wait of 25 ms in a poll would fail here.
    EXPECT_LT(watch.ElapsedMs(), 500u);
    // Ends the run without a result. The report is expected only after this call, and it carries
    // the verdict line alone, with no lines for the single checks.
    run->Stop();
    EXPECT_EQ(run->Result(), kSystemTestIncomplete);
    EXPECT_EQ(Report(), u"Serial Number: Rio-0042\r\n\r\nSystem Test: Incomplete");
}

// ---- beam check ----

class BeamCheckSimTest : public ServiceLinkTest {
protected:
    // The fixture keeps its own share of the ping service so that a test can read its counters
    // while the instrument uses it. The check works through the link, and the link through the
    // connection, so they are built in that order.
    void StartPings(const std::string& script) {
        pings = std::make_shared<sim::SimRawPings>(4, 50, 20);
        services = {pings};
        ASSERT_NO_FATAL_FAILURE(Start(script));
        link = std::make_unique<ConnectionBeamCheckLink>(*connection, &port, &events);
        check = std::make_unique<BeamCheck>(*link, clock);
    }
    // The steady clock, which the test can move on.
    class MovableClock final : public IWaitClock {
    public:
        // Real time plus an offset. A test can jump past a long timeout by raising the offset,
        // while the pauses in SleepMs stay real and the simulated instrument keeps its pace.
        uint64_t NowMs() override { return platform::TickCountMs() + offset; }
        void SleepMs(uint32_t ms) override { platform::SleepMs(ms); }
        uint64_t offset = 0;
    };
    MovableClock clock;
    // Ticks as the dialog's timer does until done() or 5 s passed.
    template <class Done>
    bool TickUntil(Done done) {
        // Measured on the real clock and not on the movable one, so a jump of the offset doesn't
        // use up the 5 s.
        platform::Stopwatch watch;
        while (watch.ElapsedMs() < 5000) {
            check->Tick();
            if (done()) return true;
            // Keeps the pace the check asks for while its timer runs. With the timer off it still
            // pauses briefly, so the loop neither spins nor stops ticking.
            platform::SleepMs(check->TimerRunning() ? check->TimerMs() : 5);
        }
        return false;
    }
    // The reverse of the building order: the check holds the link, and the link the connection
    // that the base fixture releases.
    void TearDown() override {
        check.reset();
        link.reset();
        ServiceLinkTest::TearDown();
    }
    std::shared_ptr<sim::SimRawPings> pings;
    std::unique_ptr<ConnectionBeamCheckLink> link;
    std::unique_ptr<BeamCheck> check;
};

TEST_F(BeamCheckSimTest, TheFrequenciesAreListedThenTheFirstIsMeasuredWithoutItsFirstPing) {
    ASSERT_NO_FATAL_FAILURE(StartPings("ping-frequencies 3000 1000\n"));
    ASSERT_EQ(check->Begin(), BeamCheck::Problem::kNone);
    ASSERT_TRUE(TickUntil([&] { return check->Measuring(); })) << "waited 5 s for the list";
    EXPECT_EQ(check->Frequencies(), (std::vector<uint16_t>{3000, 1000}));
    // Two frequencies are answered and the next query is refused; that one refusal is how the list
    // is known to be complete.
    EXPECT_EQ(pings->Refusals(), 1u);
    EXPECT_EQ(check->SelectedIndex(), 0);
    ASSERT_TRUE(TickUntil([&] { return check->PingsShown() >= 2; })) << "waited 5 s for pings";
    // The first ping after a start is left out of the display but counted here, which is why
    // PingsShown() alone would not reveal it.
    EXPECT_EQ(check->PingsSkipped(), 1u);
    EXPECT_EQ(check->Shown().kind, BeamCheckProfile::kPing);
    EXPECT_EQ(check->Shown().beamCount, 4u);
    // Selecting the entry measured now does nothing; another restarts at its index.
    const uint32_t stops = pings->Stops();
    EXPECT_EQ(check->SelectFrequency(0), BeamCheck::Problem::kNone);
    EXPECT_EQ(pings->Stops(), stops);
    EXPECT_EQ(check->SelectFrequency(1), BeamCheck::Problem::kNone);
    EXPECT_EQ(check->SelectedIndex(), 1);
    EXPECT_TRUE(check->TimerRunning());
    // The skipped count runs on across the restart: one for the first frequency and one for the
    // second. Reaching 2 therefore proves that pings arrived after the switch.
    ASSERT_TRUE(TickUntil([&] { return check->PingsSkipped() == 2 && check->PingsShown() >= 3; }))
        << "waited 5 s for pings at the second frequency";
    // Closing stops the stream.
    EXPECT_EQ(check->Close(), BeamCheck::Problem::kNone);
    EXPECT_FALSE(check->TimerRunning());
    // Close can return before the instrument has read the stop, so its counter is polled for a
    // while. Two more stops are due since the count was taken, one from changing the frequency and
    // one from closing.
    platform::Stopwatch watch;
    while (pings->Stops() < stops + 2 && watch.ElapsedMs() < 2000) platform::SleepMs(5);
    EXPECT_EQ(pings->Stops(), stops + 2) << "waited 2 s for the instrument to hear the stop";
}

TEST_F(BeamCheckSimTest, AnInstrumentThatStopsPingingIsReportedOnce) {
    ASSERT_NO_FATAL_FAILURE(StartPings("ping-frequencies 3000 1000\n"));
    ASSERT_EQ(check->Begin(), BeamCheck::Problem::kNone);
    ASSERT_TRUE(TickUntil([&] { return check->PingsShown() >= 1; })) << "waited 5 s for pings";
    instrument->SetSilent(true);
    // Gives pings already on their way time to arrive, and the loop below then uses them up. One
    // left over could be taken for a fresh ping after the clock has jumped and keep the report
    // from coming.
    platform::SleepMs(50);
    while (check->Tick().pingReady) {}
    // One millisecond past the limit, so the outcome doesn't hang on whether the limit itself
    // already counts.
    clock.offset += BeamCheck::kNoPingReportMs + 1;
    std::vector<std::string> reports;
    // Five ticks, all past the limit, must give a single report; one per tick would flood the user
    // while the silence lasts.
    for (int i = 0; i < 5; ++i) {
        const BeamCheck::TickResult r = check->Tick();
        if (r.errorReported) reports.push_back(r.errorText);
    }
    EXPECT_EQ(reports, std::vector<std::string>{
                           "The system has sent no ping for 10 s: the profiles shown are old."});
    // The instrument has to listen again before Close, which sends it the stop.
    instrument->SetSilent(false);
    check->Close();
}

TEST_F(BeamCheckSimTest, AnInstrumentThatNeverRefusesStopsAtEightFrequencies) {
    ASSERT_NO_FATAL_FAILURE(StartPings("ping-frequencies 3000 1000\nfault ping-never-refuses\n"));
    ASSERT_EQ(check->Begin(), BeamCheck::Problem::kNone);
    ASSERT_TRUE(TickUntil([&] { return check->Measuring(); }))
        << "waited 5 s for the list, have " << check->Frequencies().size();
    EXPECT_EQ(check->Frequencies().size(), size_t(BeamCheck::kMaxFrequencies));
    // No refusal was seen, so the list ended at the limit and not because the instrument had run
    // out of frequencies.
    EXPECT_EQ(pings->Refusals(), 0u);
    check->Close();
}

}  // namespace
}  // namespace tessaro
