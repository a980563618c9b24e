// Applying a set-up dialog's values against the simulated instrument over a
// pseudo-terminal: a connected session sends its setup record and reading it back from
// the instrument gives the new values; a session of a file is reprocessed and marked
// modified instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/setup_apply.h"
#include "dialogs/system_settings_model.h"
#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "records/system_cache.h"
#include "records/zts_types.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "tests/support/session_events.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Gives the track reference held in the session's set-up, or -1 if it has no such value, which
// cannot be mistaken for the 0 and 1 used below. The const_cast is there only to reach Transect();
// nothing is changed through it.
int TrackReference(const Session& s) {
    ZtsValue v;
    return const_cast<Session&>(s).Transect().setup.GetValue(20005, v) ? v.ToInt32() : -1;
}

// Each test gets a live session on a simulated instrument with its set-up already read. The tests
// about stored measurements create a second session of their own beside it, so both kinds can be
// watched at once.
class SetupApplySimTest : public ::testing::Test {
protected:
    // The order carries the set-up: the cache folder is redirected before any session connects,
    // the script is applied before the instrument is built from it, and the service is added
    // before the start. The event handler comes last, so what happens while connecting and reading
    // is not in the log a test begins with.
    void SetUp() override {
        localizer.SetLanguage(0);
        ASSERT_FALSE(cache.Path().empty());
        SetSystemCacheFolder(cache.Path());
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(std::string("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\n"
                                                   "version 151\nservices 01 02 7C 75 76\n") +
                                           sim::SimRiverService::kInstrumentScript,
                                       &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(std::make_shared<sim::SimRiverService>());
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
        session->AddEventHandler(&events);
    }
    // The handler is removed while the session still exists, and the link is closed before the
    // instrument at its other end stops. SetUp may have failed halfway, hence the null checks. The
    // cache folder is a process-wide setting and has to be put back by hand.
    void TearDown() override {
        if (session) session->RemoveEventHandler(&events);
        DisconnectSession(session, connection, collector);
        if (instrument) instrument->Stop();
        SetSystemCacheFolder("");
    }

    Localizer localizer;
    TempFolder cache;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
    SessionEventLog events;
};

TEST_F(SetupApplySimTest, OkOnAConnectedSessionSendsTheSetupAndTheInstrumentKeepsIt) {
    ParameterCatalog catalog(localizer, 0);
    SystemSettingsContext ctx;
    ctx.connected = session->IsConnected();
    ctx.setupLength = session->SystemInfo().definitionVersion;
    ASSERT_TRUE(ctx.connected);
    SystemSettingsModel model(catalog, session->Transect().setup, ctx);
    SystemSettingsFields f = model.Load().fields;
    const int before = f.track;
    // Picks a value that differs from the one read, whatever that was: 1 becomes 0, anything else
    // becomes 1. Without a real change the checks below could pass with nothing sent.
    f.track = before == 1 ? 0 : 1;
    f.coordinateSystem = 2;
    ASSERT_TRUE(model.Check(f).ok);
    model.Store(f);
    const SetupApplyResult r = ApplySetupChange(*session, nullptr);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.sent);
    // A connected session is not marked modified; that mark is for a stored measurement, as the
    // next test shows.
    EXPECT_EQ(session->modified, 0);
    EXPECT_EQ(events.seen, std::vector<int32_t>{kSessionDataChanged});
    const std::vector<uint8_t> bytes = instrument->VariableBytes("RiverUserSetup");
    ASSERT_GE(bytes.size(), 2u);
    // The track reference is the first word of the record, low byte first, so a 1 arrives as the
    // bytes 1 and 0.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, f.track);
    // Live processing takes the new set-up at once, as the instrument and the file do:
    // its configurations are those the set-up now gives.
    TransectData& transect = session->Transect();
    // A copy taken before the rebuild. BuildConfigurations() then makes what the current set-up
    // gives, and equality shows that the apply had already done that work.
    const std::vector<ProcessingConfiguration> live = transect.configurations;
    transect.BuildConfigurations();
    // Must stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(live.size(), transect.configurations.size());
    EXPECT_EQ(live.front().CoordinateSystem(), 2);
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(live[i].setup, transect.configurations[i].setup) << "configuration " << i;

    // Read back from the instrument: the new value, not what the PC holds meanwhile.
    ZtsValue other;
    // The opposite of what was sent: if 0 went out, this is 1, and the other way round. After the
    // read only the instrument can have supplied the sent value.
    other.SetWord(uint16_t(before == 1 ? 1 : 0));
    session->Transect().setup.SetValue(20005, other);
    ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    EXPECT_EQ(TrackReference(*session), f.track);
}

TEST_F(SetupApplySimTest, WithoutTheLinkTheMeasurementIsReprocessedAndMarkedModified) {
    // Made without a connection or collector, so the apply has to take the path for stored
    // measurements although the fixture's own session is connected.
    Session file(u"/data/river.tsd", u"river", nullptr, nullptr);
    SessionEventLog fileEvents;
    file.AddEventHandler(&fileEvents);
    const SetupApplyResult r = ApplySetupChange(file, nullptr);
    EXPECT_FALSE(r.connected);
    EXPECT_EQ(file.modified, 1);
    EXPECT_EQ(fileEvents.seen, std::vector<int32_t>{kSessionDataChanged});
    file.RemoveEventHandler(&fileEvents);
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure is recorded against the
// test but ends only this helper, not its caller.
void SetByte(Session& s, int32_t id, uint8_t value) {
    ZtsValue v;
    v.SetByte(value);
    ASSERT_TRUE(s.Transect().setup.SetValue(id, v)) << id;
}

TEST_F(SetupApplySimTest, EdgeInputsDriveTheAutomaticEdgeAdvance) {
    struct Case {
        uint8_t profiles, showDialog;
        int32_t enabled;
        uint8_t count;
    };
    // A start value that neither case uses. The first case must replace it with 10; the second,
    // with 0 profiles, must switch the advance off and leave that 10 standing. The two therefore
    // depend on their order.
    session->edgeAlarmCount = 7;
    for (const Case c : {Case{10, 0, 1, 10}, Case{0, 1, 0, 10}}) {
        SetByte(*session, 20036, c.profiles);
        SetByte(*session, 20037, c.showDialog);
        events.seen.clear();
        const SetupApplyResult r =
            ApplySetupDialog(*session, SetupDialogKind::kEdgeSettings, nullptr);
        EXPECT_TRUE(r.sent);
        EXPECT_EQ(session->edgeAlarmEnabled, c.enabled) << int(c.profiles);
        // Switched off, the count stays what it was.
        EXPECT_EQ(session->edgeAlarmCount, c.count) << int(c.profiles);
        // The mode follows the dialog flag in both cases, so it is stored even while the advance
        // is switched off.
        EXPECT_EQ(session->edgeAlarmMode, c.showDialog);
        EXPECT_EQ(events.seen, std::vector<int32_t>{kSessionDataChanged});
    }
}

TEST_F(SetupApplySimTest, SystemAndMeasurementSettingsOnALiveSession) {
    const SetupApplyResult sys =
        ApplySetupDialog(*session, SetupDialogKind::kSystemSettings, nullptr);
    EXPECT_TRUE(sys.sent);
    // Besides sending, the result hands the caller the track reference now in the set-up, with a
    // flag saying it should be taken over.
    EXPECT_TRUE(sys.takeTrackReference);
    EXPECT_EQ(sys.trackReference, TrackReference(*session));
    EXPECT_TRUE(sys.notified);

    // The measurement settings of a live session raise no event 2.
    events.seen.clear();
    const SetupApplyResult m =
        ApplySetupDialog(*session, SetupDialogKind::kMeasurementSettings, nullptr);
    EXPECT_TRUE(m.sent);
    EXPECT_FALSE(m.notified);
    EXPECT_TRUE(events.seen.empty());

    // A failed send of the system settings ends without events.
    instrument->SetSilent(true);
    // The same call succeeded above, so the silent instrument is the only difference. With the
    // send failed, the caller gets an error code and no track reference to take over.
    events.seen.clear();
    const SetupApplyResult failed =
        ApplySetupDialog(*session, SetupDialogKind::kSystemSettings, nullptr);
    EXPECT_FALSE(failed.sent);
    EXPECT_NE(failed.errorCode, 0u);
    EXPECT_FALSE(failed.takeTrackReference);
    EXPECT_FALSE(failed.notified);
    EXPECT_TRUE(events.seen.empty());
    instrument->SetSilent(false);
}

TEST_F(SetupApplySimTest, StoredMeasurementIsReprocessedWithoutTouchingTheInstrument) {
    const std::vector<uint8_t> before = instrument->VariableBytes("RiverUserSetup");
    for (SetupDialogKind kind : {SetupDialogKind::kGeneral, SetupDialogKind::kSystemSettings}) {
        Session file(u"/data/river.tsd", u"river", nullptr, nullptr);
        // Both corrections start as applied, since only a 1 can show whether the apply clears it.
        file.loopCorrectionApplied = 1;
        file.smbaCorrectionApplied = 1;
        SessionEventLog fileEvents;
        file.AddEventHandler(&fileEvents);
        const SetupApplyResult r = ApplySetupDialog(file, kind, nullptr);
        EXPECT_FALSE(r.connected);
        EXPECT_EQ(file.modified, 1);
        EXPECT_EQ(fileEvents.seen, std::vector<int32_t>{kSessionDataChanged});
        // Only new system settings drop the moving-bed corrections.
        const int32_t kept = kind == SetupDialogKind::kGeneral ? 1 : 0;
        EXPECT_EQ(file.loopCorrectionApplied, kept);
        EXPECT_EQ(file.smbaCorrectionApplied, kept);
        file.RemoveEventHandler(&fileEvents);
    }
    // The fixture's instrument is still connected and would accept a record, so unchanged bytes
    // mean that reprocessing the file sent it nothing different.
    EXPECT_EQ(instrument->VariableBytes("RiverUserSetup"), before);
}

TEST_F(SetupApplySimTest, ManualConfigurationSendsOnlyWhenItSwitchesAutoVelocityOff) {
    // 1 in this value means automatic velocity is already off. There is nothing to switch, so the
    // call returns false and leaves the result at its defaults.
    SetByte(*session, 20031, 1);
    instrument->SetSilent(true);  // anything sent now would fail
    SetupApplyResult r;
    EXPECT_FALSE(ForceFixedProfile(*session, nullptr, &r));
    EXPECT_FALSE(r.connected);
    instrument->SetSilent(false);

    // Now there is something to switch: the call stores a 1, sends the set-up and returns true.
    SetByte(*session, 20031, 0);
    ASSERT_TRUE(ForceFixedProfile(*session, nullptr, &r));
    EXPECT_TRUE(r.sent);
    ZtsValue v;
    ASSERT_TRUE(session->Transect().setup.GetValue(20031, v));
    EXPECT_EQ(v.ToInt64(), 1);
    // Covers both calls: neither the skipped one nor the one that sent raises an event.
    EXPECT_TRUE(events.seen.empty());
}

}  // namespace
}  // namespace tessaro
