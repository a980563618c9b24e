// A calibration run of the older compass against the simulated instrument over a
// pseudo-terminal, with the text-protocol compass on its gate port "Compass": what the
// run stores in the instrument's system results for each system version, what its log
// holds, the 120-second limit on an injected clock, and a compass that does not answer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dialogs/compass_cal_run.h"
#include "platform/kernel/stopwatch.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_compass_instrument.h"

namespace tessaro {
namespace {

// Each test calls Start, adjusts the context and only then builds a CompassCalRun from it, because
// Start is what fills in the pointers. Those pointers and the raw members are borrowed from the
// rig, so nothing here frees them. A clock handed to the context is declared before the run, so
// that it outlives the run.
class CompassCalRunSimTest : public ::testing::Test {
protected:
    void Start(uint16_t version, sim::SimTextCompassConfig compass = {}, uint32_t rate = 38400) {
        // A fatal failure in here only leaves this function; the tests wrap the call in the same
        // macro to stop as well.
        ASSERT_NO_FATAL_FAILURE(rig.Start(version, compass, rate));
        port = rig.port;
        instrument = rig.instrument.get();
        session = rig.session.get();
        context.connection = rig.connection.get();
        context.link = session->SerialPort();
        context.setup = &session->Transect().setup;
        context.serial = "SN/42";
        context.systemVersion = version;
        context.documentsFolder = documents.Path();
    }

    // Polls the run until it has taken n samples or reached its limit (bounded).
    ::testing::AssertionResult TakeSamples(CompassCalRun& run, size_t n) {
        // This stopwatch is separate from the clock injected into the context, so the 8 seconds
        // hold however fast that clock steps.
        platform::Stopwatch watch;
        double h = 0, p = 0, r = 0;
        // Reaching the limit also ends the wait with success, even with fewer than n samples, so a
        // test that asks for 1000 checks LimitReached itself.
        while (run.Series().Count() < n && !run.LimitReached()) {
            if (watch.ElapsedMs() > 8000)
                return ::testing::AssertionFailure()
                       << "waited 8 s for " << n << " compass samples, got "
                       << run.Series().Count();
            if (!run.Poll(&h, &p, &r)) platform::SleepMs(2);
        }
        return ::testing::AssertionSuccess();
    }
    int32_t Stored(int32_t id) { return rig.Stored(id); }
    std::string ReadLog(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TextCompassInstrument rig;
    TempFolder documents;
    std::shared_ptr<sim::SimTextCompassGatePort> port;
    sim::SimInstrument* instrument = nullptr;
    Session* session = nullptr;
    CompassCalRunContext context;
};

TEST_F(CompassCalRunSimTest, ARunAbove202StoresTheWholeScoreSendsItAndWritesTheLog) {
    ASSERT_NO_FATAL_FAILURE(Start(203));
    // Two steps make 1002 ms, just over a second, so the ten samples below count five seconds.
    SteppingWaitClock clock(501);  // every other sample counts a second
    context.clock = &clock;
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    EXPECT_TRUE(run.GateOpen());
    EXPECT_TRUE(port->Compass().Calibrating());
    ASSERT_TRUE(TakeSamples(run, 10));
    const CompassCalStopResult r = run.Stop();
    EXPECT_FALSE(run.GateOpen());
    EXPECT_FALSE(port->IsOpen()) << "the gate is closed at the stop";
    EXPECT_FALSE(port->Compass().Calibrating());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.score.h, 8);
    EXPECT_EQ(r.score.q, 7);
    EXPECT_EQ(r.duration, 5u);
    EXPECT_FALSE(r.accepted) << "five seconds are too short for the detailed score";
    EXPECT_FALSE(r.wide.empty());
    EXPECT_EQ(run.Series().Count(), 0u) << "the run's arrays are emptied at the stop";
    // -0.1 rad is -5.73 degrees; the compass reports -5.717, well inside the tolerance.
    EXPECT_NEAR(r.statistics.pitch.mean, -0.1 * 180 / 3.14159265358979, 0.05)
        << "pitch is shown with its sign turned";

    EXPECT_EQ(Stored(kResultCompassH), 8);
    EXPECT_EQ(Stored(kResultCompassV), 6);
    EXPECT_EQ(Stored(kResultCompassQ), 7);
    EXPECT_EQ(Stored(kResultCompassType), 1);
    EXPECT_EQ(Stored(kResultCompassDuration), 5);
    // M is a float and the time 64 bits wide, so both are read as values and not through Stored,
    // which returns 32-bit integers.
    ZtsValue m, t;
    ASSERT_TRUE(session->Transect().setup.GetResultValue(kResultCompassM, m));
    EXPECT_FLOAT_EQ(m.ToFloat(), 12.5f);
    ASSERT_TRUE(session->Transect().setup.GetResultValue(kResultCompassTime, t));
    EXPECT_EQ(t.ToTime64(), TextCompassInstrument::kInstrumentTime) << "the instrument's own time";

    ASSERT_FALSE(run.LogPath().empty());
    EXPECT_NE(run.LogPath().find("/Bravik Data/"), std::string::npos);
    EXPECT_NE(run.LogPath().find("/CompassCal/CompassCal"), std::string::npos);
    // The slash in SN/42 would start a folder in a path, so the file name carries an underscore
    // there, while the log's first line keeps the serial number as given.
    EXPECT_NE(run.LogPath().find("_snSN_42.txt"), std::string::npos) << run.LogPath();
    const std::string log = ReadLog(run.LogPath());
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // first lines of the log.
    EXPECT_EQ(log.rfind("Serial Number: SN/42\r\n\r\nHeading\t\tPitch\t\tRoll\r\n", 0), 0u) << log;
    // One line a sample: heading, pitch and roll (signs turned) with six decimals; the
    // compass's fixed-point matrix puts them a little off the simulated 0.5, 0.1, -0.05 rad.
    const std::string line = "28.361199\t-5.716653\t2.865272\r\n";
    size_t lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    EXPECT_GE(lines, 10u) << log;
    // Finding a sample line and the score as one string shows that nothing stands between them.
    EXPECT_NE(log.find(line + "Calibration score: M12.50Q7H8V6\r\n"), std::string::npos)
        << "the score line follows the samples";
}

TEST_F(CompassCalRunSimTest, From151To202TheScoreAndTimeAreStoredButNotTypeAndDuration) {
    ASSERT_NO_FATAL_FAILURE(Start(160));
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    ASSERT_TRUE(TakeSamples(run, 3));
    EXPECT_TRUE(run.Stop().ok);
    EXPECT_EQ(Stored(kResultCompassH), 8);
    EXPECT_EQ(Stored(kResultCompassQ), 7);
    // The detailed score would have stored a 1 here, as it does at 203, so 0 shows that the field
    // was left alone.
    EXPECT_EQ(Stored(kResultCompassType), 0) << "not stored up to 202";
    EXPECT_EQ(Stored(kResultCompassDuration), 0);
    ZtsValue t;
    ASSERT_TRUE(session->Transect().setup.GetResultValue(kResultCompassTime, t));
    EXPECT_NE(t.ToTime64(), 0);
}

TEST_F(CompassCalRunSimTest, UpTo150NothingIsStoredAndTheReportFollowsTheGateClose) {
    ASSERT_NO_FATAL_FAILURE(Start(150));
    // The whole setup record is compared byte for byte, so a store to a field the test does not
    // name would show up too.
    const std::vector<uint8_t> before = instrument->VariableBytes("Setup");
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    ASSERT_TRUE(TakeSamples(run, 3));
    const CompassCalStopResult r = run.Stop();
    EXPECT_TRUE(r.ok) << "the gate closed";
    EXPECT_FALSE(r.narrow.empty());
    EXPECT_EQ(instrument->VariableBytes("Setup"), before);
    // With nothing stored for this version, reading back has to report failure and not a score of
    // zeros.
    StoredCompassCal stored;
    EXPECT_FALSE(run.ReadStored(stored));
}

TEST_F(CompassCalRunSimTest, TheRunStopsItselfAt120CountedSecondsAndAnOldCompassGivesTheVerdict) {
    sim::SimTextCompassConfig old;
    old.version = "1.5";
    ASSERT_NO_FATAL_FAILURE(Start(203, old));
    SteppingWaitClock clock(1001);  // every sample more than a second after the last
    context.clock = &clock;
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    EXPECT_EQ(run.ScoreType(), kCompassScoreVerdict) << "a compass below 2.0";
    // 1000 is never reached: at one counted second a sample the run hits its limit after 120, and
    // these must arrive within the helper's 8 seconds.
    ASSERT_TRUE(TakeSamples(run, 1000));
    ASSERT_TRUE(run.LimitReached());
    EXPECT_EQ(run.Seconds().Count(), CompassCalSeconds::kLimit);
    const CompassCalStopResult r = run.Stop();
    EXPECT_EQ(r.duration, 120u);
    EXPECT_TRUE(r.accepted) << "Q 7 and M 12.5 pass the verdict";
    EXPECT_NE(r.wide.find(u"Calibration score: M12.50Q7"), std::u16string::npos);
    // 0 is the verdict's type, but also what the field holds when nothing was stored; the duration
    // of 120 on the next line is what shows that the pair was written.
    EXPECT_EQ(Stored(kResultCompassType), 0);
    EXPECT_EQ(Stored(kResultCompassDuration), 120);
}

TEST_F(CompassCalRunSimTest, ACompassAt9600IsFoundAfterTheFasterRateHearsNothing) {
    // The compass talks at 9600 while the run tries a faster rate first, so its Start has to fall
    // back before it gets an answer.
    ASSERT_NO_FATAL_FAILURE(Start(203, {}, 9600));
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    EXPECT_EQ(port->GetBaudRate(), 9600u);
    ASSERT_TRUE(TakeSamples(run, 2));
    EXPECT_TRUE(run.Stop().ok);
}

TEST_F(CompassCalRunSimTest, ACompassThatDoesNotAnswerClosesTheGateAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(203));
    // Silenced after the rig is up, so that only the run's own Start meets a compass that does not
    // answer.
    port->Compass().SetSilent(true);
    CompassCalRun run(context);
    EXPECT_EQ(run.Start(), CompassCalStart::kCompassFailed);
    EXPECT_FALSE(run.GateOpen());
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(run.Running());
}

// ---- the stationary program's form ----

TEST_F(CompassCalRunSimTest, TheStationaryFormStoresItsResultsByTheSetupRecordLength) {
    // 150: nothing; 200: H, V, Q, M and the time; 202: type and duration as well.
    const struct {
        uint16_t length;
        bool results;
        bool typeAndDuration;
    } cases[] = {{150, false, false}, {200, true, false}, {202, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Every case gets a rig of its own, so the zeros expected for type and duration do not
        // depend on the order of the cases.
        TextCompassInstrument own;
        ASSERT_NO_FATAL_FAILURE(own.Start(203));
        const std::vector<uint8_t> before = own.instrument->VariableBytes("Setup");
        SteppingWaitClock clock(1001);
        CompassCalRunContext stationary;
        stationary.form = CompassCalForm::kStationary;
        stationary.connection = own.connection.get();
        stationary.link = own.session->SerialPort();
        stationary.setup = &own.session->Transect().setup;
        stationary.serial = "SN42";
        // The simulated system stays at 203 in all three cases; what varies is this length, and it
        // decides what is stored.
        stationary.systemVersion = c.length;
        stationary.documentsFolder = documents.Path();
        stationary.clock = &clock;
        CompassCalRun run(stationary);
        ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
        ASSERT_TRUE(TakeSamples(run, 4));
        const CompassCalStopResult r = run.Stop();
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.duration, 4u);
        // At 150 the record must be unchanged to the byte, and there are no results to read, so
        // the rest is skipped.
        if (!c.results) {
            EXPECT_EQ(own.instrument->VariableBytes("Setup"), before);
            continue;
        }
        EXPECT_EQ(own.Stored(kResultCompassH), 8);
        EXPECT_EQ(own.Stored(kResultCompassV), 6);
        EXPECT_EQ(own.Stored(kResultCompassQ), 7);
        ZtsValue m, t;
        ASSERT_TRUE(own.session->Transect().setup.GetResultValue(kResultCompassM, m));
        EXPECT_FLOAT_EQ(m.ToFloat(), 12.5f);
        ASSERT_TRUE(own.session->Transect().setup.GetResultValue(kResultCompassTime, t));
        EXPECT_EQ(t.ToTime64(), TextCompassInstrument::kInstrumentTime);
        EXPECT_EQ(own.Stored(kResultCompassType), c.typeAndDuration ? 1 : 0);
        EXPECT_EQ(own.Stored(kResultCompassDuration), c.typeAndDuration ? 4 : 0);
    }
}

TEST_F(CompassCalRunSimTest, TheStationaryLogHoldsTheHeaderOneLineASecondAndTheShortScore) {
    ASSERT_NO_FATAL_FAILURE(Start(203));
    SteppingWaitClock clock(501);  // every other sample counts a second
    context.clock = &clock;
    context.form = CompassCalForm::kStationary;
    // Ten characters are taken, ../x/SN 42, and the dots, slashes and blank turn into underscores,
    // which gives ___x_SN_42; the colon and the letters after it are cut.
    context.serial = "../x/SN 42:abcdefgh";
    context.systemVersion = 202;
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    ASSERT_TRUE(TakeSamples(run, 5));
    // This form keeps one value a second and not every sample, so five kept values take about ten
    // readings at this step.
    EXPECT_EQ(run.Seconds().Count(), 5) << "one value a second is kept";
    const CompassCalStopResult r = run.Stop();
    ASSERT_TRUE(r.ok);

    // The serial number names the file by its safe characters only, at most ten.
    const std::string& path = run.LogPath();
    EXPECT_NE(path.find("/CompassCal/CompassCal"), std::string::npos) << path;
    EXPECT_NE(path.find("_sn___x_SN_42.txt"), std::string::npos) << path;
    const std::string log = ReadLog(path);
    EXPECT_EQ(
        log.rfind("Serial Number: ../x/SN 42:abcdefgh\r\n\r\nHeading\t\tPitch\t\tRoll\r\n", 0), 0u)
        << log;
    // Pitch and roll as measured (the moving-boat form turns their signs).
    const std::string line = "28.361199\t5.716653\t-2.865272\r\n";
    size_t lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
    // Exactly five here, one for each counted second, where the moving-boat log holds a line for
    // every sample.
    EXPECT_EQ(lines, 5u) << log;
    EXPECT_NE(log.find(line + "Calibration score: M12.50Q7\r\n"), std::string::npos)
        << "the score line without H and V follows the values: " << log;
}

TEST_F(CompassCalRunSimTest, AStationaryRunOfAnOldCompassStopsAt120WithTheVerdictAndScoreLine) {
    sim::SimTextCompassConfig old;
    old.version = "1.9";
    ASSERT_NO_FATAL_FAILURE(Start(203, old));
    SteppingWaitClock clock(1001);
    context.clock = &clock;
    context.form = CompassCalForm::kStationary;
    context.systemVersion = 202;
    CompassCalRun run(context);
    ASSERT_EQ(run.Start(), CompassCalStart::kStarted);
    EXPECT_EQ(run.ScoreType(), kCompassScoreVerdict) << "a compass below 2.0";
    ASSERT_TRUE(TakeSamples(run, 1000));
    ASSERT_TRUE(run.LimitReached());
    // Values and seconds are counted together in this form, so the limit of 120 seconds also holds
    // the arrays to 120 values.
    EXPECT_EQ(run.Series().Count(), 120u);
    const CompassCalStopResult r = run.Stop();
    EXPECT_EQ(r.duration, 120u);
    EXPECT_NE(r.wide.find(u"Results: PASS"), std::u16string::npos);
    EXPECT_NE(r.wide.find(u"\r\rCalibration score: M12.50Q7"), std::u16string::npos);
    EXPECT_EQ(Stored(kResultCompassType), 0);
    EXPECT_EQ(Stored(kResultCompassDuration), 120);
}

// No port or instrument is needed, since AddSample takes the angles directly; the clock steps 1001
// ms so that both samples fall in a new second and are kept.
TEST(CompassCalRunStationary, PitchAndRollAreFoldedIntoPlusMinus90) {
    SteppingWaitClock clock(1001);
    CompassCalRunContext context;
    context.form = CompassCalForm::kStationary;
    context.clock = &clock;
    CompassCalRun run(context);
    ASSERT_TRUE(run.AddSample(10, 100, -95));
    ASSERT_TRUE(run.AddSample(20, 90, -90));
    // Beyond 90 degrees half a turn is added or taken away: 100 becomes -80 and -95 becomes 85,
    // while exactly 90 and -90 stay.
    EXPECT_EQ(run.Series().pitch, (std::vector<double>{-80, 90}));
    EXPECT_EQ(run.Series().roll, (std::vector<double>{85, -90}));
    EXPECT_DOUBLE_EQ(FoldCompassTilt(-180), 0);
    EXPECT_DOUBLE_EQ(FoldCompassTilt(45.5), 45.5);
}

}  // namespace
}  // namespace tessaro
