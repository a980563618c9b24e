// The set-time command against the simulated instrument's clock over a pseudo-terminal:
// the instrument's time goes to the dialog, the choice comes back to the instrument,
// failures show their messages, and the outcome goes into the system results.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/setup_model.h"
#include "measurement/set_time_command.h"
#include "measurement/system_connection.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/recording_events.h"
#include "tests/support/stepping_wait_clock.h"

namespace tessaro {
namespace {

// 0x00038D7EA4C68000 microseconds: 2031-09-09 01:46:40.
const char kClock[] = "var Time 13 00 80 C6 A4 7E 8D 03 00\n";
// The last eight bytes of the script line above as one number, low byte first: 00 80 C6 A4 7E 8D
// 03 00 reads as 0x00038D7EA4C68000.
constexpr int64_t kInstrumentClock = 0x00038D7EA4C68000;

// The windows' side of the command, as a list of what was asked.
struct Steps final : ISetTimeSteps {
    void ShowStatus(uint32_t id) override { shown.push_back(id); }
    void HideStatus() override { ++hidden; }
    void ShowFailure(uint32_t id) override { failures.push_back(id); }
    // Called between reading the clock and setting it. The hook runs after the offered time is
    // noted and before the answer is returned, so a test can break the link at precisely that
    // point.
    SetTimeChoice Choose(int64_t instrumentTime) override {
        offered.push_back(instrumentTime);
        if (beforeAnswer) beforeAnswer();
        return answer;
    }
    // In order: whether the dialog was accepted, whether to use the PC's time, and the picked
    // time, which is ignored when the PC's time is chosen.
    SetTimeChoice answer;
    std::function<void()> beforeAnswer;
    std::vector<uint32_t> shown, failures;
    std::vector<int64_t> offered;
    // Compared with the number of entries in shown: each status put up must be taken down again.
    int hidden = 0;
};

// Each test starts the instrument with its own script, runs the command with scripted steps in
// place of the windows, and then compares three views: what the steps were asked, what the result
// says, and what the instrument's clock holds.
class SetTimeCommandTest : public SimLinkTest {
protected:
    // A fatal assertion in a helper leaves only the helper, so tests must wrap this call in
    // ASSERT_NO_FATAL_FAILURE. Otherwise they would go on with no connection.
    void Start(const std::string& script) {
        ASSERT_NO_FATAL_FAILURE(Connect("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\n" + script));
        client.SetClock(&clock);
        connection = std::make_unique<SystemConnection>(client, info);
        ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
    }
    // The connection works through the base fixture's client and port, so it is released and
    // destroyed before the base takes those down. It is null when Start failed early.
    void TearDown() override {
        if (connection) connection->Release();
        connection.reset();
        SimLinkTest::TearDown();
    }
    // Reads the simulator's variable directly instead of over the link, so it does not depend on
    // the code under test. Anything but eight bytes gives 0, and the copy relies on a
    // little-endian host.
    int64_t InstrumentClock() {
        const std::vector<uint8_t> bytes = instrument->VariableBytes("Time");
        int64_t t = 0;
        if (bytes.size() == 8) std::memcpy(&t, bytes.data(), 8);
        return t;
    }

    SteppingWaitClock clock{20};
    // Given to the client whenever the instrument is silenced, since a wait for its answer can
    // then end only by running out.
    SteppingWaitClock slowClock{1000};
    ZcpSystemInfo info;
    std::unique_ptr<SystemConnection> connection;
    RecordingEvents events;
    Steps steps;
};

TEST_F(SetTimeCommandTest, APickedTimeReachesTheInstrumentsClock) {
    ASSERT_NO_FATAL_FAILURE(Start(std::string("version 150\n") + kClock));
    const int64_t picked = StampOfPickerTime({2023, 5, 1, 12, 30, 15, 0});
    steps.answer = {true, false, picked};
    const SetTimeResult r =
        RunSetTimeCommand(*connection, &events, steps, nullptr, info.definitionVersion);
    // The dialog must get the instrument's own value, not the PC's time.
    EXPECT_EQ(steps.offered, std::vector<int64_t>{kInstrumentClock});
    EXPECT_EQ(r.outcome, kSetTimeChosen);
    EXPECT_TRUE(r.timeSet);
    EXPECT_EQ(r.sent, picked);
    EXPECT_EQ(InstrumentClock(), picked);
    EXPECT_EQ(steps.shown, (std::vector<uint32_t>{kStringGettingTime, kStringSettingTime}));
    EXPECT_EQ(steps.hidden, 2);
    EXPECT_TRUE(steps.failures.empty());
}

TEST_F(SetTimeCommandTest, UsePcTimeSendsThePcsTimeAndCancelSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(Start(std::string("version 150\n") + kClock));
    // The 12345 is a decoy: had it been sent, the clock would fall below the lower bound taken
    // next.
    steps.answer = {true, true, 12345};
    const int64_t before = GetTimeUs();
    SetTimeResult r =
        RunSetTimeCommand(*connection, &events, steps, nullptr, info.definitionVersion);
    EXPECT_EQ(r.outcome, kSetTimePcTime);
    EXPECT_GE(InstrumentClock(), before);
    EXPECT_LE(InstrumentClock(), GetTimeUs());

    // The simulated clock stands still between runs, so the second run must offer exactly this
    // value, and cancelling must leave it there.
    const int64_t set = InstrumentClock();
    // A fresh object drops what the first run recorded, so the checks below see the second run
    // alone.
    steps = Steps();
    steps.answer = {false, false, 0};
    r = RunSetTimeCommand(*connection, &events, steps, nullptr, info.definitionVersion);
    EXPECT_EQ(r.outcome, kSetTimeCancelled);
    EXPECT_FALSE(r.timeSet);
    EXPECT_EQ(steps.offered, std::vector<int64_t>{set});
    EXPECT_EQ(steps.shown, std::vector<uint32_t>{kStringGettingTime});
    EXPECT_EQ(InstrumentClock(), set);
}

TEST_F(SetTimeCommandTest, FailuresShowTheirMessages) {
    // The clock cannot be read: no dialog.
    ASSERT_NO_FATAL_FAILURE(Start(std::string("version 150\n") + kClock));
    instrument->SetSilent(true);
    client.SetClock(&slowClock);
    SetTimeResult r =
        RunSetTimeCommand(*connection, &events, steps, nullptr, info.definitionVersion);
    EXPECT_EQ(r.outcome, kSetTimeNotRun);
    EXPECT_TRUE(steps.offered.empty());
    EXPECT_EQ(steps.failures, std::vector<uint32_t>{kStringGetTimeFailed});
    EXPECT_FALSE(events.codes.empty());

    // The instrument goes silent while the dialog is open: the setting fails.
    instrument->SetSilent(false);
    client.SetClock(&clock);
    steps = Steps();
    steps.answer = {true, false, StampOfPickerTime({2024, 2, 29, 23, 59, 59, 0})};
    // The read has already succeeded when this runs, so only the setting can fail.
    steps.beforeAnswer = [this] {
        instrument->SetSilent(true);
        client.SetClock(&slowClock);
    };
    r = RunSetTimeCommand(*connection, &events, steps, nullptr, info.definitionVersion);
    // The outcome tells what the user chose, not whether it arrived; only timeSet tells that.
    EXPECT_EQ(r.outcome, kSetTimeChosen);
    EXPECT_FALSE(r.timeSet);
    EXPECT_EQ(steps.failures, std::vector<uint32_t>{kStringSetTimeFailed});
}

// The variable has three value bytes where a time needs eight. An answer does arrive, so the
// message differs from the one for a clock that could not be read, and no time is set.
TEST_F(SetTimeCommandTest, AnAnswerThatIsNoTimeIsReportedAsSuch) {
    ASSERT_NO_FATAL_FAILURE(Start("version 150\nvar Time 13 00 80 C6\n"));
    const SetTimeResult r =
        RunSetTimeCommand(*connection, &events, steps, nullptr, info.definitionVersion);
    EXPECT_EQ(r.outcome, kSetTimeNotRun);
    EXPECT_EQ(steps.failures, std::vector<uint32_t>{kStringReadTimeFailed});
    ASSERT_FALSE(events.texts.empty());
    EXPECT_EQ(events.texts.back(), "Invalid time format");
}

// Entry 21013 holds the outcome, 21015 the latest time set and 21014 the one before it. The steps
// build on each other through the same set-up, so their order matters.
TEST_F(SetTimeCommandTest, LaterLayoutsKeepTheOutcomeInTheSystemResults) {
    ASSERT_NO_FATAL_FAILURE(Start(std::string("version 151\n") + kClock));
    ASSERT_EQ(info.definitionVersion, 151);
    SetupModel setup(SharedSetupEntryTable(), nullptr);
    // The outcome is read as an integer and the two others as times. A missing entry fails the
    // test under its id.
    const auto result = [&](int32_t id) {
        ZtsValue v;
        EXPECT_TRUE(setup.GetResultValue(id, v)) << id;
        return id == 21013 ? v.ToInt64() : v.ToTime64();
    };
    const int64_t first = StampOfPickerTime({2025, 1, 2, 3, 4, 5, 0});
    steps.answer = {true, false, first};
    SetTimeResult r =
        RunSetTimeCommand(*connection, &events, steps, &setup, info.definitionVersion);
    EXPECT_TRUE(r.timeSet);
    EXPECT_EQ(result(21013), kSetTimeChosen);
    EXPECT_EQ(result(21015), first);
    // This session never read the instrument's results record: nothing to send.
    EXPECT_FALSE(r.resultsSent);

    const int64_t second = StampOfPickerTime({2025, 6, 7, 8, 9, 10, 0});
    steps.answer = {true, false, second};
    RunSetTimeCommand(*connection, &events, steps, &setup, info.definitionVersion);
    // The second setting moves the first time from 21015 to 21014 before storing its own.
    EXPECT_EQ(result(21014), first);
    EXPECT_EQ(result(21015), second);

    // Cancel records the outcome and keeps both times.
    steps.answer = {false, false, 0};
    RunSetTimeCommand(*connection, &events, steps, &setup, info.definitionVersion);
    EXPECT_EQ(result(21013), kSetTimeCancelled);
    EXPECT_EQ(result(21014), first);
    EXPECT_EQ(result(21015), second);

    // A setting that fails keeps the previous outcome and both times.
    steps.answer = {true, false, StampOfPickerTime({2026, 1, 1, 0, 0, 0, 0})};
    steps.beforeAnswer = [this] {
        instrument->SetSilent(true);
        client.SetClock(&slowClock);
    };
    r = RunSetTimeCommand(*connection, &events, steps, &setup, info.definitionVersion);
    EXPECT_FALSE(r.timeSet);
    // Still the outcome of the cancelled run: an accepted choice is recorded only once the
    // instrument has taken the time.
    EXPECT_EQ(result(21013), kSetTimeCancelled);
    EXPECT_EQ(result(21014), first);
    EXPECT_EQ(result(21015), second);
    instrument->SetSilent(false);
    client.SetClock(&clock);
    // The steps are not replaced here, so a hook left in place would silence the instrument again
    // in the next run.
    steps.beforeAnswer = nullptr;

    // Layouts up to 150 bytes have no system results.
    SetupModel older(SharedSetupEntryTable(), nullptr);
    steps.answer = {true, true, 0};
    // The link still runs with version 151; the 150 passed in is what decides. The results count
    // as sent although there is nothing to send, and the outcome entry stays 0.
    r = RunSetTimeCommand(*connection, &events, steps, &older, 150);
    EXPECT_TRUE(r.resultsSent);
    ZtsValue v;
    ASSERT_TRUE(older.GetResultValue(21013, v));
    EXPECT_EQ(v.ToInt64(), 0);
}

}  // namespace
}  // namespace tessaro
