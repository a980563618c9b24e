// The session's instrument operations against the simulated instrument over a
// pseudo-terminal (the state read after connecting, the status, the site block), and its
// setup accessors offline.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "measurement/transect_list.h"
#include "records/system_cache.h"
#include "sim/sim_files.h"
#include "sim/sim_gate.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// The variables of an instrument with the measurement commands come from the simulator.
const std::string kSessionInstrumentScript = std::string(
                                                 "rate 115200\n"
                                                 "text 1 TQ-K4\n"
                                                 "text 2 Rio-0042\n"
                                                 "version 151\n"
                                                 "services 01 02 7C 75 76\n") +
                                             sim::SimRiverService::kInstrumentScript;

// Copies the four bytes as they lie in memory, in the host's byte order, as the value of a
// simulated variable.
std::vector<uint8_t> FloatBytes(float f) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &f, 4);
    return b;
}

// Answers 7, a value apart from the setters' own 0 and 1. A setter that returns 7 has therefore
// raised an event and passed on the handler's answer.
class Listener final : public SessionEventHandler {
public:
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override {
        events.push_back({event, a, b});
        return 7;
    }
    std::vector<std::array<int32_t, 3>> events;
};

// Starts a simulated instrument and connects a session to it. The test bodies call Start
// themselves because the compass version has to be in place before the instrument runs. They wrap
// it in ASSERT_NO_FATAL_FAILURE, since an ASSERT inside a helper leaves only the helper and not
// the test.
class SessionInstrumentTest : public ::testing::Test {
protected:
    void Start(float compassVersion) {
        ASSERT_FALSE(cache.Path().empty());
        // Points the system cache at a temporary folder before connecting, so the test neither
        // reads nor leaves entries elsewhere. TearDown sets the folder back to empty.
        SetSystemCacheFolder(cache.Path());
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(kSessionInstrumentScript, &reason)) << reason;
        // Added after the script and before the instrument is built from the configuration.
        config.variables["compassRuntimeInfo"] = sim::SimVariable{15, FloatBytes(compassVersion)};
        instrument = std::make_unique<sim::SimInstrument>(config);
        river = std::make_shared<sim::SimRiverService>();
        instrument->AddService(river);
        recorder = std::make_shared<sim::SimFileService>();
        // One file of 300 bytes, the size the recorder listing is checked against.
        recorder->PutFile({"20260101120000.tsd", 852120000000000, 0, std::string(300, 'm')});
        instrument->AddService(recorder);
        ASSERT_TRUE(instrument->Start());

        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
    }
    // Runs after a Start that failed halfway too, so the instrument may still be null. The session
    // is disconnected first, while the instrument can still answer.
    void TearDown() override {
        DisconnectSession(session, connection, collector);
        if (instrument) instrument->Stop();
        SetSystemCacheFolder("");
    }

    TempFolder cache;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    // Shared with the instrument, so a test can change the simulated state while the instrument
    // runs and look at what reached it.
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimFileService> recorder;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
};

// One call to ReadInstrumentState has to fill the flags, the records, the process step and the
// file name. The tests set the state on the simulator beforehand.
TEST_F(SessionInstrumentTest, ReadingTheStateSetsTheFlags) {
    ASSERT_NO_FATAL_FAILURE(Start(3.5f));
    river->SetState(0, 3);  // process 0 reads as 1; past the start edge raw velocity goes off
    river->SetFileName("Loop_20260101121500");
    ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    EXPECT_EQ(session->magneticError, 1);
    EXPECT_EQ(session->newCompass, 1) << "a compass module of version 3 or later";
    EXPECT_TRUE(session->compassCalibrationText.empty());  // no calibration record
    // A record the instrument doesn't have stays without a definition. The info and user setup
    // records below have one once they've been read.
    EXPECT_EQ(session->CompassCalibrationRecord().Definition(), nullptr);
    EXPECT_NE(session->InfoRecord().Definition(), nullptr);
    EXPECT_NE(session->Transect().setup.UserSetupRecord().Definition(), nullptr);
    EXPECT_EQ(session->GetProcessStep(), (ProcessStep{1, 3}));
    EXPECT_EQ(session->rawVelocity, 0);
    // The file name is the last thing asked of the river service.
    EXPECT_EQ(river->Names().back(), "River_GetFileName");
    EXPECT_EQ(session->instrumentFileName, "Loop_20260101121500");
    EXPECT_EQ(session->pulseFeature, 1);
    EXPECT_EQ(session->externalHeading, 0);

    // The status alone: process 0 is taken as 1.
    river->SetState(0, 1);
    ASSERT_EQ(session->ReadStatus(nullptr), 1);
    EXPECT_EQ(session->GetProcessStep(), (ProcessStep{1, 1}));

    // The recorder's files.
    ASSERT_EQ(session->ListRecorderFiles(nullptr), 1);
    ASSERT_EQ(session->RecorderFiles().size(), 1u);
    // The length of the file put on the recorder in Start.
    EXPECT_EQ(session->RecorderFiles()[0].size, 300u);
}

// Counterpart of the test above: 2.5 is below version 3, so both compass flags stay 0, and step 1
// leaves raw velocity on.
TEST_F(SessionInstrumentTest, AnOlderCompassLeavesTheMagneticErrorClear) {
    ASSERT_NO_FATAL_FAILURE(Start(2.5f));
    river->SetState(1, 1);
    ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    EXPECT_EQ(session->magneticError, 0);
    EXPECT_EQ(session->newCompass, 0);
    EXPECT_EQ(session->rawVelocity, 1);  // on at the start, and it stays on
}

TEST_F(SessionInstrumentTest, SiteBlockGoesBothWays) {
    ASSERT_NO_FATAL_FAILURE(Start(2.5f));
    // The fields are set and read with definition version 160, so the session's own version is
    // brought in line with it.
    session->SystemInfo().definitionVersion = 160;
    ASSERT_TRUE(session->Transect().siteInfo.SetField(13001, u"Rhine", 160));
    ASSERT_EQ(session->PutSiteInfoToInstrument(nullptr), 1);
    // The block has a fixed size of 1024 bytes, however short the fields are.
    EXPECT_EQ(session->siteBlockLength, 1024);
    ASSERT_EQ(river->SiteBlock().size(), 1024u);
    EXPECT_EQ(river->SiteBlock()[0], 'R');
    // Overwrites the local copy, so that "Rhine" can come back only from the instrument.
    ASSERT_TRUE(session->Transect().siteInfo.SetField(13001, u"changed", 160));
    ASSERT_EQ(session->GetSiteInfoFromInstrument(nullptr), 1);
    std::u16string text;
    ASSERT_TRUE(session->Transect().siteInfo.GetField(13001, text, 160));
    EXPECT_EQ(text, u"Rhine");
}

// A setter changes the session and raises its event in either case. Whether it also sends depends
// on the user setup having been read from the instrument before.
TEST_F(SessionInstrumentTest, SetupChangeWhileConnectedSendsOnlyOnceTheSetupWasRead) {
    ASSERT_NO_FATAL_FAILURE(Start(2.5f));
    Listener listener;
    session->AddEventHandler(&listener);
    // The number of commands so far. An unchanged number after the setter shows that nothing was
    // sent.
    const size_t before = instrument->Commands().size();
    EXPECT_EQ(session->SetHeadingSource(2, nullptr), 7);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0],
              (std::array<int32_t, 3>{kSessionDataChanged, kSessionSetupValueChanged, 0}));
    EXPECT_EQ(instrument->Commands().size(), before);  // nothing went out
    EXPECT_EQ(session->GetHeadingSource(), 2);
    // Once the user setup was read, a change is sent to the instrument.
    ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    // Taken after the state was read, so the commands of that reading aren't mistaken for the one
    // the setter sends.
    const size_t read = instrument->Commands().size();
    // The value has to differ from the one held, which is 1, because an equal value is dropped
    // without an event or a command.
    EXPECT_EQ(session->SetUseCompositeTracks(0, nullptr), 7);
    EXPECT_EQ(listener.events.size(), 2u);
    const auto commands = instrument->Commands();
    ASSERT_GT(commands.size(), read);
    EXPECT_EQ(commands.back().name, "RiverUserSetup");
    // The change is looked up in the bytes the instrument holds, not in the session.
    EXPECT_EQ(instrument->VariableBytes("RiverUserSetup").at(2), 0);  // useCompositeTracks
}

// Two summaries on the simulator become two list entries, which take their reference from setup
// value 20005.
TEST_F(SessionInstrumentTest, SummariesComeIntoTheTransectListWithTheTrackReference) {
    ASSERT_NO_FATAL_FAILURE(Start(2.5f));
    const int64_t t0 = CalendarToTime(2026, 3, 7, 10, 0, 0);
    river->AddSummary(t0, 95.0f);
    // A different time from the first, so the two summaries are separate entries.
    river->AddSummary(t0 + 600000000, 97.0f);
    ZtsValue track;
    track.SetWord(2);
    ASSERT_TRUE(session->Transect().setup.SetValue(20005, track));
    TransectList list;
    ASSERT_EQ(session->FetchSummaries(list, nullptr, true), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0)->referenceIndex, 2);
    EXPECT_EQ(list.GetItem(1)->referenceIndex, 2);
    // Fetched again, the list keeps one entry per summary.
    ASSERT_EQ(session->FetchSummaries(list, nullptr, false), 1);
    // A second fetch finds both entries again instead of appending them, which would give 4.
    EXPECT_EQ(list.Count(), 2);
}

// Takes a connected link down while its gate is open. The scope ends before the instrument stops,
// so the link goes down against a running instrument.
TEST(SessionLinkTeardown, GoesDownCleanlyWithTheGpsGateStillOpen) {
    TempFolder cache;
    SetSystemCacheFolder(cache.Path());
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(
        config.ApplyScript(kSessionInstrumentScript + "services 01 02 73 7C 75 76\n", &reason))
        << reason;
    sim::SimInstrument instrument(config);
    instrument.AddService(std::make_shared<sim::SimGateService>(20));
    ASSERT_TRUE(instrument.Start());
    {
        // Destroyed at the closing brace, which is the step under test.
        SessionLink link;
        ASSERT_TRUE(ConnectSessionToDevice(instrument.DevicePath(), link.session, link.connection,
                                           link.collector));
        // No receiver set-up is attached, but the gate is open on the session's client.
        EXPECT_FALSE(link.connection->OpenGpsGate(nullptr));
        // The gate object exists although OpenGpsGate answered false, so its return value doesn't
        // tell whether there is a gate to let go.
        ASSERT_NE(link.connection->Gate(), nullptr);
        // The link goes with the gate open: the gate is let go while the client lives.
    }
    // Shows that the link did exchange packets, so the teardown wasn't one of an idle connection.
    EXPECT_GT(instrument.PacketsHandled(), 0u);
    instrument.Stop();
    SetSystemCacheFolder("");
}

// ---- offline -----------------------------------------------------------------------------------

TEST(SessionSetupAccessors, CachedSettersChangeOnlyWhatDiffers) {
    Session s(u"/d/m.tsd", u"m", nullptr, nullptr);
    Listener listener;
    s.AddEventHandler(&listener);
    // The cache starts at 1: setting 1 raises nothing.
    EXPECT_EQ(s.SetUseCompositeTracks(1, nullptr), 1);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(s.SetUseCompositeTracks(0, nullptr), 7);
    ASSERT_EQ(listener.events.size(), 1u);
    // Index 1 is the first argument after the event number and tells what kind of data changed.
    EXPECT_EQ(listener.events[0][1], kSessionSetupValueChanged);
    EXPECT_EQ(s.compositeTracks, 0);
    EXPECT_EQ(s.GetUseCompositeTracks(), 0);
    EXPECT_EQ(s.SetColorCodeStatus(0, nullptr), 7);
    EXPECT_EQ(s.GetColorCodeStatus(), 0);
    EXPECT_EQ(s.SetGpsConnectedStatus(0, nullptr), 7);
    EXPECT_EQ(s.GetGpsConnectedStatus(), 0);
    EXPECT_EQ(s.SetMeasurementMethodStatus(2, nullptr), 7);
    EXPECT_EQ(s.GetMeasurementMethodStatus(), 2);
    // Offline the heading source reprocesses and raises event 2 with a = 100.
    EXPECT_EQ(s.SetHeadingSource(2, nullptr), 7);
    EXPECT_EQ(listener.events.back()[1], kSessionSetupValueChanged);
    EXPECT_EQ(s.GetHeadingSource(), 2);
}

// A name without a folder part stands for a live session, whose references change only when
// forced. A session on a file takes the change without force.
TEST(SessionSetupAccessors, ReferencesOfALiveSessionNeedForce) {
    Session live(u"COM3 TQ-K4", u"t", nullptr, nullptr);
    EXPECT_EQ(live.SetReferences(2, false), 0);
    ZtsValue v;
    ASSERT_TRUE(live.Transect().setup.GetValue(20005, v));
    // The refused call left the value at 0.
    EXPECT_EQ(v.ToInt32(), 0);
    EXPECT_EQ(live.SetReferences(2, true), 1);
    ASSERT_TRUE(live.Transect().setup.GetValue(20005, v));
    EXPECT_EQ(v.ToInt32(), 2);
    // Both setup values, 20005 and 20006, receive the reference.
    ASSERT_TRUE(live.Transect().setup.GetValue(20006, v));
    EXPECT_EQ(v.ToInt32(), 2);
    Session file(u"/d/m.tsd", u"m", nullptr, nullptr);
    EXPECT_EQ(file.SetReferences(1, false), 1);
}

TEST(SessionSetupAccessors, RadioPowerAndLock) {
    Session s(u"/d/m.tsd", u"m", nullptr, nullptr);
    EXPECT_EQ(s.SetRadioTransmitPower(10, true), 0);  // the remembered level: nothing sent
    // With false the level is just remembered, which succeeds without a connection. The call with
    // true and 30 has to send and therefore fails.
    EXPECT_EQ(s.SetRadioTransmitPower(19, false), 0);
    EXPECT_EQ(s.radioTransmitPower, 19);
    EXPECT_EQ(s.SetRadioTransmitPower(30, true), 0x82);  // no connection to send it on
    // The return value is 1 in both directions and doesn't tell the new state, so locked is
    // checked separately.
    EXPECT_EQ(s.ToggleLocked(), 1);
    EXPECT_EQ(s.locked, 1);
    EXPECT_EQ(s.ToggleLocked(), 1);
    EXPECT_EQ(s.locked, 0);
    // Offline the instrument operations fail and change nothing.
    EXPECT_EQ(s.ReadInstrumentState(nullptr), 0);
    EXPECT_EQ(s.ReadStatus(nullptr), 0);
    EXPECT_EQ(s.SetRawRecordEnable(1, nullptr), 0);
    // The failed call didn't touch the flag.
    EXPECT_EQ(s.rawRecord, 0);
    EXPECT_EQ(s.SetRawOutputVelocityEnable(1, true, nullptr), 0);
    // With false the value is kept in the session alone, so it succeeds offline. The same call
    // with true needs the instrument and gives 0.
    EXPECT_EQ(s.SetRawOutputVelocityEnable(1, false, nullptr), 1);
    EXPECT_EQ(s.rawVelocity, 1);
}

// The expected values come from the session's own calculators, on an empty sample list. The test
// thus shows that the session passes on and keeps their results, not that the formulas are right.
TEST(SessionSetupAccessors, MovingBedCorrectionsAreMarkedApplied) {
    Session s(u"/d/m.tsd", u"m", nullptr, nullptr);
    s.ComputeLoopCorrection(0.1);
    EXPECT_EQ(s.loopCorrectionApplied, 1);
    EXPECT_EQ(s.loopCorrection,
              s.loopCalculator.ComputeCorrection(s.Transect().ActiveSamples(), 0.1));
    s.ComputeSmbaCorrection(1, 2);
    EXPECT_EQ(s.smbaCorrectionApplied, 1);
    EXPECT_EQ(s.ComputeSmbaResult(), s.smbaCalculator.GetMeanMovingBedVelocity());
    EXPECT_EQ(s.ComputeLoopResult(), s.loopCalculator.ComputeResult(s.Transect().ActiveSamples()));
}

// Fills the seven fields 13001 to 13007, then empties one of them.
TEST(SessionSetupAccessors, SiteIsCompleteWithAllSevenFields) {
    Session s(u"/d/m.tsd", u"m", nullptr, nullptr);
    // The same version the fields are stored with below.
    s.SystemInfo().definitionVersion = 160;
    for (int32_t id = 13001; id <= 13007; ++id)
        ASSERT_TRUE(s.Transect().siteInfo.SetField(id, u"x", 160));
    ASSERT_TRUE(s.Transect().siteInfo.SetField(13007, u"a comment", 160));
    EXPECT_EQ(s.CheckSiteInfoComplete(), 9);
    EXPECT_EQ(s.siteComplete, 2);
    // An empty text counts as a missing field, and one is enough to drop both the result and
    // siteComplete to 0.
    ASSERT_TRUE(s.Transect().siteInfo.SetField(13004, u"", 160));  // no party
    EXPECT_EQ(s.CheckSiteInfoComplete(), 0);
    EXPECT_EQ(s.siteComplete, 0);
}

}  // namespace
}  // namespace tessaro
