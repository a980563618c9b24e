// A calibration run of the newer compass module against the simulated instrument over a
// pseudo-terminal, with the module speaking ZCP on its gate port "Compass": the ".ccal"
// file, the calibration record by system version, a run without usable attitudes, a run
// closed early, and the texts the dialog shows.
#include "dialogs/new_compass_cal_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/localizer.h"
#include "catalogue/setup_model.h"
#include "compass/calibration_summary.h"
#include "dialogs/compass_cal_run.h"
#include "platform/kernel/stopwatch.h"
#include "tests/support/compass_module_instrument.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Drives a calibration run from end to end on the test's own thread: Start brings up the rig for a
// system version and a motion, then builds the host on the rig's session and connection, and the
// run on the host. TakeAttitudes polls the run until enough attitudes are plotted, and Stop then
// decides whether anything is stored. The instrument's "compassCalInfo" bytes, read before and
// after, show whether a record went out. Fixture tests must call Start first, because host and run
// are null until then. The last test needs no rig and checks the text functions alone.
class NewCompassCalRunSimTest : public ::testing::Test {
protected:
    // A failed ASSERT returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE; otherwise the test would go on and use a null run.
    void Start(uint16_t version, sim::SimCompassMotion motion = sim::SimCompassMotion::kTurning) {
        ASSERT_NO_FATAL_FAILURE(rig.Start(version, motion));
        host = std::make_unique<SessionCompassCalHost>(*rig.session, *rig.connection, nullptr);
        run = std::make_unique<NewCompassCalRun>(*host, NewCompassRunOptions{documents.Path()});
        // Set before a run starts; the test with the silent module shortens both waits to 200.
        run->Module().Sampling().SetStatusWaits(2000, 2000);
    }
    void TearDown() override {
        // Taken down in the reverse order of building, since the run was made on the host and the
        // host on the rig's session and connection. Resetting a null pointer does nothing, so this
        // also works when Start gave up early.
        run.reset();
        host.reset();
        rig.Stop();
    }
    // Polls the run until it has plotted n attitudes (bounded).
    ::testing::AssertionResult TakeAttitudes(size_t n) {
        platform::Stopwatch watch;
        while (run->PlottedCount() < n) {
            // Checked before each poll, so the limit holds even when Poll keeps returning true and
            // the loop never sleeps.
            if (watch.ElapsedMs() > 10000)
                return ::testing::AssertionFailure()
                       << "waited 10 s for " << n << " compass attitudes, got "
                       << run->PlottedCount();
            // Poll runs the work on this thread. After a false result the loop rests 2 ms; after a
            // true one it polls again at once to catch up.
            if (!run->Poll(nullptr)) platform::SleepMs(2);
        }
        return ::testing::AssertionSuccess();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Declared first and so destroyed last, after the run and the host built on it.
    CompassModuleInstrument rig;
    TempFolder documents;
    std::unique_ptr<SessionCompassCalHost> host;
    std::unique_ptr<NewCompassCalRun> run;
};

TEST_F(NewCompassCalRunSimTest, ARunAbove367WritesTheCcalStoresTheRecordAndPasses) {
    // 368 is the lowest version above 367, so together with the next test it pins both sides of
    // the boundary.
    ASSERT_NO_FATAL_FAILURE(Start(368));
    EXPECT_EQ(run->OpenStored(), NewCompassOpen::kShown);
    EXPECT_FALSE(run->GateOpen());
    EXPECT_FALSE(rig.module->IsOpen())
        << "the gate is closed again after showing the stored calibration";

    ASSERT_EQ(run->Start(), NewCompassStart::kStarted) << run->Module().LastError().text;
    EXPECT_TRUE(run->GateOpen());
    ASSERT_TRUE(TakeAttitudes(1500));
    EXPECT_EQ(run->UsableCount(), run->PlottedCount()) << "rocking within 45 degrees: all usable";
    // Taken while the run is still going, so the difference found below comes from Stop(true).
    const std::vector<uint8_t> before = rig.instrument->VariableBytes("compassCalInfo");
    ASSERT_EQ(run->Stop(true), NewCompassStop::kStored);
    EXPECT_FALSE(run->GateOpen());

    const CalibrationSolution& s = run->Engine()->GetCurrentSolution();
    // NaN fails every ordered comparison, so the test ends here with a clear cause instead of at
    // the limit check.
    ASSERT_FALSE(std::isnan(s.calibrationError));
    EXPECT_LE(s.calibrationError, kNewCompassPassError);
    EXPECT_TRUE(run->Passed());
    // The motion must have carried the pitch at least 30 degrees to both sides.
    EXPECT_LE(run->Engine()->PitchMin(), -30);
    EXPECT_GE(run->Engine()->PitchMax(), 30);

    // The record went out as the engine writes it, and the summary came back from it.
    const std::vector<uint8_t> sent = rig.instrument->VariableBytes("compassCalInfo");
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent, before);
    // A fresh engine holds nothing from the run, so the error compared below can come only from
    // the session's record.
    CalibrationEngine back;
    ASSERT_TRUE(back.ReadRecord(rig.session->CompassCalibrationRecord().record));
    EXPECT_NEAR(back.GetCurrentSolution().calibrationError, s.calibrationError, 1e-4);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(rig.session->compassCalibrationText.rfind(u"Passed Calibration \r", 0), 0u);
    // Read back from the instrument, the text keeps the run's form: CR line ends, no LF.
    const std::u16string afterRun = rig.session->compassCalibrationText;
    EXPECT_EQ(afterRun.find(u'\n'), std::u16string::npos);
    EXPECT_NE(rig.session->ReadInstrumentState(nullptr), 0);
    EXPECT_EQ(rig.session->compassCalibrationText, afterRun);
    ZtsValue type;
    ASSERT_TRUE(rig.session->Transect().setup.GetResultValue(kResultCompassType, type));
    EXPECT_EQ(type.ToInt32(), 1);

    // The ".ccal" file: the engine's text, then the summary in CR LF lines.
    ASSERT_FALSE(run->CcalPath().empty());
    EXPECT_NE(run->CcalPath().find("/Bravik Data/"), std::string::npos);
    EXPECT_NE(run->CcalPath().find("/CompassCal/"), std::string::npos);
    EXPECT_NE(run->CcalPath().find("_snSN4242.ccal"), std::string::npos) << run->CcalPath();
    const std::string ccal = Read(run->CcalPath());
    EXPECT_NE(ccal.find("SOLUTION:"), std::string::npos);
    // The same heading ends in a lone CR in the session's text but in CR LF in the file.
    EXPECT_NE(ccal.find("Passed Calibration \r\nError from calibration: "), std::string::npos);
    CalibrationEngine loaded;
    ASSERT_TRUE(loaded.LoadText(run->CcalPath())) << "the summary lines are skipped on reading";
    // The sample count must survive the round trip through the text file.
    EXPECT_EQ(loaded.Samples().size(), run->Engine()->Samples().size());
}

TEST_F(NewCompassCalRunSimTest, UpTo367TheRecordTakesTheOlderMemberTable) {
    ASSERT_NO_FATAL_FAILURE(Start(367));
    // An older instrument's record: the member table of its own.
    auto def = std::make_unique<ZtsStructureDef>();
    def->Begin("compassCalInfo");
    def->AddArray("softIronMatrix", kZtsDouble, 9);
    def->AddArray("hardIronMatrix", kZtsDouble, 3);
    for (const char* n : {"MeanMagneticField", "magneticFieldStDev", "pitchMin", "pitchMax",
                          "rollMin", "rollMax", "nominalBinSize"})
        def->AddMember(n, kZtsDouble);
    def->AddMember("compassSensorOrientation", kZtsByte);
    // Must come after the last member and before the buffer is made, because def->size sets the
    // buffer's length. The table holds 9 + 3 + 7 = 19 doubles and one byte.
    def->UpdateSize();
    std::vector<uint8_t> bytes(def->size);
    // The record gets raw pointers to the definition and the buffer; both are declared before it
    // and so outlive it.
    ZtsRecord record(def.get(), bytes.data(), def->size);
    CalibrationEngine engine;
    ComputeTurningRun(engine, 720);
    ASSERT_TRUE(WriteLegacyCalibrationRecord(engine, record));
    ZtsValue v;
    ASSERT_TRUE(record.GetField("nominalBinSize", nullptr, v));
    EXPECT_EQ(v.ToDouble(), -1.0) << "the requested automatic cell size";
    ASSERT_TRUE(record.GetField("pitchMax", nullptr, v));
    EXPECT_NEAR(v.ToDouble(), engine.PitchMax(), 1e-9);
    // Array elements are addressed by a zero-based index inside the field name, so [4] is the
    // fifth of the nine values.
    ASSERT_TRUE(record.GetField("softIronMatrix[4]", nullptr, v));
    EXPECT_EQ(v.ToDouble(), engine.GetCurrentSolution().calibration.softIron[4]);

    // The run against a 367 system takes that table into the session's record (whose
    // members of the newer kind it does not have) and still sends it.
    ASSERT_EQ(run->Start(), NewCompassStart::kStarted);
    ASSERT_TRUE(TakeAttitudes(800));
    const NewCompassStop stop = run->Stop(true);
    // Comparing by hand lets a failure print the result as a plain number.
    EXPECT_TRUE(stop == NewCompassStop::kStored) << int(stop);
    EXPECT_FALSE(rig.instrument->VariableBytes("compassCalInfo").empty());
}

TEST_F(NewCompassCalRunSimTest, AnAllVerticalRunHasNoUsableAttitudeAndWritesNoFile) {
    ASSERT_NO_FATAL_FAILURE(Start(368, sim::SimCompassMotion::kVertical));
    const std::vector<uint8_t> before = rig.instrument->VariableBytes("compassCalInfo");
    ASSERT_EQ(run->Start(), NewCompassStart::kStarted);
    // This waits on plotted attitudes, which go on counting when none is usable; waiting on usable
    // ones would run into the 10 s limit.
    ASSERT_TRUE(TakeAttitudes(200));
    EXPECT_EQ(run->UsableCount(), 0u);
    // Storing is asked for, yet having no usable attitude takes precedence and leaves both the
    // file and the instrument as they were.
    EXPECT_EQ(run->Stop(true), NewCompassStop::kNoUsable);
    EXPECT_TRUE(run->CcalPath().empty());
    EXPECT_EQ(rig.instrument->VariableBytes("compassCalInfo"), before) << "nothing was sent";
}

TEST_F(NewCompassCalRunSimTest, ClosingDuringARunStoresNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(368));
    const std::vector<uint8_t> before = rig.instrument->VariableBytes("compassCalInfo");
    ASSERT_EQ(run->Start(), NewCompassStart::kStarted);
    ASSERT_TRUE(TakeAttitudes(300));
    // The false argument gives up the run: 300 attitudes were plotted, but the result is kStopped
    // and no record goes out.
    EXPECT_EQ(run->Stop(false), NewCompassStop::kStopped);
    EXPECT_FALSE(run->Running());
    EXPECT_TRUE(run->CcalPath().empty());
    EXPECT_EQ(rig.instrument->VariableBytes("compassCalInfo"), before);
    // After an abandoned run the gate is checked once Release has been called; after a stored run
    // it is already closed when Stop returns.
    run->Release();
    EXPECT_FALSE(run->GateOpen());
    EXPECT_FALSE(rig.module->IsOpen());
}

TEST_F(NewCompassCalRunSimTest, AModuleThatCannotBePreparedClosesTheGate) {
    ASSERT_NO_FATAL_FAILURE(Start(368));
    // Silenced only after the fixture's Start, so the rig comes up normally and the failure falls
    // in run->Start.
    rig.module->Module().SetSilent(true);
    run->Module().Sampling().SetStatusWaits(200, 200);
    EXPECT_EQ(run->Start(), NewCompassStart::kModuleFailed);
    EXPECT_FALSE(run->GateOpen()) << "the gate is not left open";
    EXPECT_FALSE(rig.module->IsOpen());
}

TEST(NewCompassCalTexts, UsableAttitudesTimesAndRecommendations) {
    // Pitch and the value after it may have either sign but must stay short of 90: 89.9 and -89.9
    // pass, while exactly 90 is refused below.
    EXPECT_TRUE(UsableCompassAttitude({10, 89.9, -89.9, 0}));
    EXPECT_FALSE(UsableCompassAttitude({10, 95, 0, 0})) << "pitch 95 is plotted, not used";
    EXPECT_FALSE(UsableCompassAttitude({10, 0, 90, 0}));
    EXPECT_EQ(FormatElapsedTime(0), u"00:00");
    // 125999 ms is 125 whole seconds, or 2 min 5 s; the remaining 999 ms are dropped, not rounded
    // up.
    EXPECT_EQ(FormatElapsedTime(125999), u"02:05");
    // 75 minutes: the minutes are taken modulo 60.
    EXPECT_EQ(FormatCalibrationDuration(int64_t(75) * 60 * 1000000), u"15:00");
    Localizer localizer;
    // The strings expected below are those of language 0, so it is chosen before any text is asked
    // for.
    localizer.SetLanguage(0);
    const std::u16string passed = CompassRecommendations(true);
    EXPECT_EQ(
        passed.rfind(
            u"Magnetic influence is acceptable\r\nPassed Calibration\r\nRecommendation(s):\r\n", 0),
        0u);
    // Unlike the passed text, this one goes from the verdict straight to the recommendations, with
    // no result line between.
    const std::u16string failed = CompassRecommendations(false);
    EXPECT_EQ(
        failed.rfind(u"Magnetic influence is unacceptable\r\nRecommendation(s):\r\nRepeat", 0), 0u);
    EXPECT_NE(failed.find(u"\r\nb.Check area"), std::u16string::npos);
}

}  // namespace
}  // namespace tessaro
