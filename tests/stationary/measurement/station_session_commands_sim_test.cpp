// The stationary session window's commands without their windows, against the simulated
// stationary instrument over a pseudo-terminal: the instrument clock with the system
// results it keeps, the link rule of the settings dialogs, and the site-information
// template files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "catalogue/setup_model.h"
#include "records/zts_record.h"
#include "sim/sim_instrument.h"
#include "stationary/measurement/station_session_commands.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/session_events.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// The instrument's "Setup" with the clock's system results.
std::unique_ptr<ZtsStructureDef> ResultsDefinition() {
    // The inner structure is finished first, with its size settled by UpdateSize, because the move
    // into "Setup" leaves r empty. The member names matter: InstrumentOutcome reads the status
    // back by the path "systemResultsSetup.setTime_Status".
    auto r = std::make_unique<ZtsStructureDef>();
    r->Begin("SystemResults");
    r->AddMember("setTime_Status", kZtsByte);
    r->AddMember("setTime_PreviousTime", kZtsTime64);
    r->AddMember("setTime_NewTime", kZtsTime64);
    r->UpdateSize();
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin("Setup");
    s->AddMemberDef("systemResultsSetup", std::move(r));
    s->UpdateSize();
    return s;
}

// The dialog's side of the clock command.
struct ClockSteps final : ISetTimeSteps {
    void ShowStatus(uint32_t) override {}
    void HideStatus() override {}
    // Each failure is kept in order, so a test can compare the whole list and notice a second
    // message as well as a missing one.
    void ShowFailure(uint32_t id) override { failures.push_back(id); }
    // The offered time is ignored. The answer is whatever the test stored beforehand, so it has to
    // be set before RunStationSetTime is called.
    SetTimeChoice Choose(int64_t) override { return answer; }
    // As the tests fill it: accepted or cancelled, then PC time or entered time, then the entered
    // time. {true, false, t} sets t by hand, and {false, false, 0} cancels.
    SetTimeChoice answer;
    std::vector<uint32_t> failures;
};

// Clock tests start with StartWithResults, put a choice in steps.answer and run RunStationSetTime.
// They then compare two copies of the outcome: Kept reads the session's, InstrumentOutcome asks
// the instrument again.
class StationCommandsTest : public StationLinkTest {
protected:
    // A stationary instrument whose set-up record is long enough for the system results.
    void StartWithResults(const std::string& extra = {}) {
        // The definition must exist before Start, because the beforeStart hook encodes it and
        // takes the record's size from it.
        definition = ResultsDefinition();
        beforeStart = [this](sim::SimConfig& c) {
            c.structureItems["Setup"] = sim::EncodeDefinitionItem(*definition);
            std::string reason;
            // A failed ASSERT leaves only this lambda, not StartWithResults. The
            // ASSERT_NO_FATAL_FAILURE around Start is what stops the set-up in that case, and the
            // tests wrap StartWithResults for the same reason.
            ASSERT_TRUE(
                c.ApplyLine("blob Setup " + std::to_string(definition->size) + " 0", &reason))
                << reason;
        };
        ASSERT_NO_FATAL_FAILURE(Start(extra));
        ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
        ASSERT_EQ(session->ReadInstrumentState(&events), 1);
        // The simulated set-up record is short; the results follow the record length.
        session->setupRecordLength = 231;
        ErrorEntry slot;
        // The results are fetched into the model's own record first. LoadResults then takes them
        // over under the length set above, so these two steps cannot change places.
        ASSERT_TRUE(
            connection->GetVariable(SetupOfSession().ResultsRecord(), false, slot, &events));
        SetupOfSession().LoadResults(session->setupRecordLength);
    }
    SetupModel& SetupOfSession() { return session->Model().setup.Model(); }
    // Three ids are used: 21013 is the outcome, read as an integer, 21014 the previous time and
    // 21015 the new time, both read as 64-bit times.
    int64_t Kept(int32_t id) {
        ZtsValue v;
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void. After a failure the test carries on with whatever v holds.
        EXPECT_TRUE(SetupOfSession().GetResultValue(id, v)) << id;
        return id == 21013 ? v.ToInt64() : v.ToTime64();
    }
    // The outcome the instrument holds now.
    int64_t InstrumentOutcome() {
        // A fresh record is read over the link instead of the session's copy, so a result that was
        // kept but never sent shows up as a difference.
        ZtsNamedRecord setup("Setup");
        ErrorEntry slot;
        EXPECT_TRUE(connection->GetVariable(setup, false, slot, nullptr));
        ZtsValue v;
        EXPECT_TRUE(setup.record.GetField("systemResultsSetup.setTime_Status", nullptr, v));
        return v.ToInt64();
    }

    std::unique_ptr<ZtsStructureDef> definition;
    ClockSteps steps;
};

TEST_F(StationCommandsTest, TheClockKeepsItsOutcomeAndTimesAndTheInstrumentGetsThem) {
    ASSERT_NO_FATAL_FAILURE(StartWithResults());
    // The PC's time: outcome 2 and the time the instrument took.
    const int64_t before = GetTimeUs();
    steps.answer = {true, true, 0};
    SetTimeResult r = RunStationSetTime(*session, *connection, &events, steps);
    ASSERT_TRUE(r.timeSet);
    EXPECT_TRUE(r.resultsSent);
    EXPECT_EQ(Kept(21013), kSetTimePcTime);
    EXPECT_GE(Kept(21015), before);
    EXPECT_EQ(Kept(21015), r.sent);
    EXPECT_EQ(InstrumentOutcome(), kSetTimePcTime);

    // A time entered by hand: outcome 3, the earlier setting becomes the previous one.
    const int64_t first = Kept(21015);
    const int64_t entered = StampOfPickerTime({2025, 6, 7, 8, 9, 10, 0});
    steps.answer = {true, false, entered};
    r = RunStationSetTime(*session, *connection, &events, steps);
    EXPECT_EQ(Kept(21013), kSetTimeChosen);
    EXPECT_EQ(Kept(21014), first);
    EXPECT_EQ(Kept(21015), entered);
    EXPECT_EQ(InstrumentOutcome(), kSetTimeChosen);

    // Cancel: outcome 1, both times as they were, and the instrument is told.
    steps.answer = {false, false, 0};
    r = RunStationSetTime(*session, *connection, &events, steps);
    // The 0 in the cancelled answer must not reach the kept times: 21015 still holds the entered
    // time, and only the outcome changes from 3 to 1.
    EXPECT_EQ(r.outcome, kSetTimeCancelled);
    EXPECT_EQ(Kept(21013), kSetTimeCancelled);
    EXPECT_EQ(Kept(21014), first);
    EXPECT_EQ(Kept(21015), entered);
    EXPECT_EQ(InstrumentOutcome(), kSetTimeCancelled);
}

TEST_F(StationCommandsTest, ARecordOf150BytesKeepsNoResults) {
    ASSERT_NO_FATAL_FAILURE(StartWithResults());
    // Shortened after StartWithResults, which sets 231. The clock itself is still set, but with
    // 150 neither the session nor the instrument receives an outcome, so both stay at 0.
    session->setupRecordLength = 150;
    steps.answer = {true, true, 0};
    const SetTimeResult r = RunStationSetTime(*session, *connection, &events, steps);
    EXPECT_TRUE(r.timeSet);
    EXPECT_EQ(Kept(21013), 0);
    EXPECT_EQ(InstrumentOutcome(), 0);
}

TEST_F(StationCommandsTest, AFourByteClockIsNoTime) {
    // The extra line makes the instrument's "Time" variable a four-byte value. No answer is
    // prepared, as the command is expected to end with kSetTimeNotRun.
    ASSERT_NO_FATAL_FAILURE(StartWithResults("var Time 13 00 80 C6 A4\n"));
    const SetTimeResult r = RunStationSetTime(*session, *connection, &events, steps);
    EXPECT_EQ(r.outcome, kSetTimeNotRun);
    EXPECT_EQ(steps.failures, std::vector<uint32_t>{kStringReadTimeFailed});
    // Fatal, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(events.errors.empty());
    EXPECT_EQ(events.errors.back().text, "Invalid time format");
    EXPECT_EQ(InstrumentOutcome(), 0);
}

// ---- the settings' link rule ----

class StationSettingsRuleTest : public StationCommandsTest {
protected:
    // Called after the start, so the log holds only the events of the steps under test.
    void Listen() { session->AddEventHandler(&log); }
    SessionEventLog log;
};

TEST_F(StationSettingsRuleTest, AMeasurementFromAFileIsReprocessedAndMarkedModified) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Listen();
    for (StationSettingsDialog dialog :
         {StationSettingsDialog::kSystem, StationSettingsDialog::kDisplay,
          StationSettingsDialog::kMeasurement}) {
        // Both are reset in each round, so every dialog has to mark the measurement and send its
        // events by itself.
        session->modified = 0;
        log.seen.clear();
        const StationSettingsApplied r =
            ApplyStationSettings(*session, nullptr, dialog, false, 77, &events);
        EXPECT_TRUE(r.reprocessed);
        EXPECT_FALSE(r.connected);
        EXPECT_EQ(session->modified, 1);
        // The whole vector is compared, which fixes the order too: the data change comes before
        // the window's own event.
        EXPECT_EQ(log.seen,
                  (std::vector<int32_t>{kStationEventDataChanged, kStationEventChangedByWindow}));
    }
    // A finished measurement is not reprocessed; its measurement settings tell nobody.
    session->modified = 0;
    log.seen.clear();
    StationSettingsApplied r =
        ApplyStationSettings(*session, nullptr, StationSettingsDialog::kDisplay, true, 0, &events);
    EXPECT_FALSE(r.reprocessed);
    EXPECT_EQ(session->modified, 0);
    EXPECT_EQ(log.seen.size(), 2u);
    log.seen.clear();
    r = ApplyStationSettings(*session, nullptr, StationSettingsDialog::kMeasurement, true, 0,
                             &events);
    EXPECT_TRUE(log.seen.empty());
}

TEST_F(StationSettingsRuleTest, ALiveSessionSendsTheSetupAndTheSystemSettingsGiveTheTrack) {
    ASSERT_NO_FATAL_FAILURE(StartWithResults());
    Listen();
    // Item 20005 set to 2 here is what comes back below as trackReference 2.
    ASSERT_TRUE(session->Model().setup.SetDisplayValue(20005, 2, true, false));
    StationSettingsApplied r = ApplyStationSettings(
        *session, connection.get(), StationSettingsDialog::kSystem, false, 5, &events);
    EXPECT_TRUE(r.connected);
    EXPECT_TRUE(r.sent) << r.error.text;
    EXPECT_FALSE(r.reprocessed);
    EXPECT_EQ(session->modified, 0);
    EXPECT_TRUE(r.takeTrackReference);
    EXPECT_EQ(r.trackReference, 2);
    EXPECT_EQ(log.seen,
              (std::vector<int32_t>{kStationEventDataChanged, kStationEventChangedByWindow}));

    // The measurement settings of a live session only tell the window.
    log.seen.clear();
    r = ApplyStationSettings(*session, connection.get(), StationSettingsDialog::kMeasurement, false,
                             5, &events);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(log.seen, std::vector<int32_t>{kStationEventChangedByWindow});

    // An instrument that does not answer: the failure is given, the change stays.
    instrument->SetSilent(true);
    // A value other than the earlier 2, so reading 1.0 at the end shows that the failed send did
    // not restore the old setting.
    ASSERT_TRUE(session->Model().setup.SetDisplayValue(20005, 1, true, false));
    r = ApplyStationSettings(*session, connection.get(), StationSettingsDialog::kDisplay, false, 5,
                             &events);
    EXPECT_FALSE(r.sent);
    EXPECT_NE(r.error.code, 0u);
    double track = 0;
    ASSERT_TRUE(session->Model().setup.GetDisplayValue(20005, track, true));
    EXPECT_EQ(track, 1.0);
    instrument->SetSilent(false);
}

// ---- site-information templates ----

class StationSiteFilesTest : public ::testing::Test {
protected:
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(e.path().filename().string());
        // directory_iterator gives entries in no specified order, so the names are sorted before
        // they are compared with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::u16string SiteName() {
        std::u16string text;
        session.Model().siteInfo.GetField(kSiteName, text, 0);
        return text;
    }
    TempFolder folder;
    StationSession session;
};

TEST_F(StationSiteFilesTest, TheChosenNameGetsTheExtensionOnce) {
    ASSERT_TRUE(session.Model().siteInfo.SetField(kSiteName, u"Rio, Bridge", 0));
    // One path already has the extension and the other has none. Two files with a single extension
    // each show that it is added only where it is absent.
    ASSERT_TRUE(SaveStationSiteInformation(session, folder.File("site.stasiteinfo")));
    ASSERT_TRUE(SaveStationSiteInformation(session, folder.File("other")));
    EXPECT_EQ(Files(), (std::vector<std::string>{"other.stasiteinfo", "site.stasiteinfo"}));
    EXPECT_FALSE(SaveStationSiteInformation(session, ""));

    // Changed in memory after both saves, so the old name can only come back from the file. Its
    // comma must survive the round trip.
    session.Model().siteInfo.SetField(kSiteName, u"changed", 0);
    ASSERT_TRUE(
        OpenStationSiteInformation(session, folder.File("site.stasiteinfo"), false, nullptr));
    EXPECT_EQ(SiteName(), u"Rio, Bridge");
    // Reviewed from a file the session's own block stays; on a live link it is replaced.
    EXPECT_EQ(session.siteBlock.length, 0);
    ASSERT_TRUE(
        OpenStationSiteInformation(session, folder.File("other.stasiteinfo"), true, nullptr));
    EXPECT_EQ(session.siteBlock.length, kStationSiteBlockSize);
    const SiteInformation::Block block = session.Model().siteInfo.GetBlock();
    // std::equal reads as many bytes from the session's block as the model's block holds, so the
    // whole block is compared.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), session.siteBlock.bytes));
}

TEST_F(StationSiteFilesTest, AFileThatCannotBeLoadedLeavesTheSiteInformation) {
    ASSERT_TRUE(session.Model().siteInfo.SetField(kSiteName, u"kept", 0));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is opened below.
    std::ofstream(folder.File("bad.stasiteinfo")) << "not a template";
    for (const std::string& path :
         {folder.File("bad.stasiteinfo"), folder.File("missing.stasiteinfo"), std::string()}) {
        // Opened as on a live link, where a successful load would fill the session's block. Only
        // then does a length of 0 show that the failure left it alone.
        EXPECT_FALSE(OpenStationSiteInformation(session, path, true, nullptr)) << path;
        EXPECT_EQ(SiteName(), u"kept");
        EXPECT_EQ(session.siteBlock.length, 0);
    }
}

}  // namespace
}  // namespace tessaro
