// The Apply road of the discharge tool window: a session connected to the simulated
// instrument is never changed, Apply to all stops after a refused store, the lock
// writes the sidecar each time with the transect's included flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/localizer.h"
#include "dialogs/discharge_tools.h"
#include "measurement/session_exports.h"
#include "measurement/smba_result.h"
#include "tests/measurement/live_session_fixture.h"
#include "tests/support/summary_records.h"

namespace tessaro {
namespace {

// A stand-in page: counts its calls and refuses the store of one session, raising the
// system settings' apply-stop request as that page does.
class TestPage final : public IProcessingControl {
public:
    explicit TestPage(ParameterCatalog& catalog) : catalog_(catalog) {}
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }
    bool Validate() override { return valid; }
    bool Store(Session* s) override {
        stored.push_back(s);
        if (s != refuse) return true;
        catalog_.stopApplySystemSettings = 1;
        return false;
    }
    bool ResetToField(Session* s) override {
        reset.push_back(s);
        return true;
    }
    bool valid = true;
    Session* refuse = nullptr;
    std::vector<Session*> stored, reset;

private:
    ParameterCatalog& catalog_;
};

class DischargeToolSessions final : public IToolSessions {
public:
    int Count() override { return int(list.size()); }
    Session* At(int i) override { return i >= 0 && i < Count() ? list[size_t(i)] : nullptr; }
    Session* Active() override { return At(active); }
    std::vector<Session*> list;
    int active = 0;
};

class DischargeToolsTest : public LiveSessionTest {
protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            const std::u16string name =
                Utf8ToUtf16(folder.Path() + "/Bridge_00" + std::to_string(i) + ".tsdr");
            offline.push_back(std::make_unique<Session>(name, name, nullptr, nullptr));
            offline.back()->AddEventHandler(&events[i]);
        }
        session->AddEventHandler(&liveEvents);
    }
    void TearDown() override {
        session->RemoveEventHandler(&liveEvents);
        for (int i = 0; i < 3; ++i) offline[size_t(i)]->RemoveEventHandler(&events[i]);
        offline.clear();
        LiveSessionTest::TearDown();
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList files;
    DischargeToolSessions sessions;
    DischargeTools tools{catalog, files, sessions};
    TestPage page{catalog};
    std::vector<std::unique_ptr<Session>> offline;
    SessionEvents events[3];
    SessionEvents liveEvents;
};

TEST_F(DischargeToolsTest, ApplySkipsTheConnectedSessionAndAppliesToAFile) {
    ASSERT_TRUE(session->IsConnected());
    sessions.list = {session.get(), offline[0].get()};
    EXPECT_FALSE(tools.Apply(page));
    EXPECT_TRUE(page.stored.empty());
    EXPECT_TRUE(liveEvents.events.empty());
    EXPECT_EQ(session->modified, 0);
    EXPECT_FALSE(tools.ResetToField(page));
    EXPECT_FALSE(tools.LockMeasurement());

    sessions.active = 1;
    EXPECT_TRUE(tools.Apply(page));
    EXPECT_EQ(page.stored, std::vector<Session*>{offline[0].get()});
    EXPECT_EQ(events[0].events, (std::vector<int32_t>{2, 11}));
    EXPECT_EQ(offline[0]->modified, 1);

    page.valid = false;  // a refused value: nothing stored
    EXPECT_FALSE(tools.Apply(page));
    EXPECT_EQ(page.stored.size(), 1u);
}

TEST_F(DischargeToolsTest, ApplyToAllSkipsConnectedSessionsAndStopsAfterARefusedStore) {
    sessions.list = {offline[0].get(), session.get(), offline[1].get(), offline[2].get()};
    page.refuse = offline[1].get();
    EXPECT_EQ(tools.ApplyToAll(page, DischargeTools::kSystemSettingsPage), 2);
    // The refusing session is still reprocessed; the one after it is untouched.
    EXPECT_EQ(page.stored, (std::vector<Session*>{offline[0].get(), offline[1].get()}));
    EXPECT_EQ(events[1].events, (std::vector<int32_t>{2, 11}));
    EXPECT_TRUE(events[2].events.empty());
    EXPECT_TRUE(liveEvents.events.empty());
    EXPECT_EQ(catalog.stopApplySystemSettings, 0);  // cleared at the end

    // On a page that cannot stop the loop every file session is applied; a following
    // run starts afresh.
    page.stored.clear();
    EXPECT_EQ(tools.ApplyToAll(page, 1), 3);
    page.stored.clear();
    page.refuse = nullptr;
    EXPECT_EQ(tools.ApplyToAll(page, DischargeTools::kSystemSettingsPage), 3);
}

// The progress window over Apply to all (a measurement with its loop and SMBA test files
// open, say) is left as it was found: each showing takes a level of the window, as the
// program's does, and every level is handed back, however many files were reprocessed,
// and when a refused store stops the run.
TEST_F(DischargeToolsTest, ApplyToAllLeavesNoLevelOfTheProgressWindow) {
    int levels = 0, maxLevels = 0;
    std::vector<std::u16string> shownNames;
    ToolServices services;
    services.showStatus = [&](const std::u16string& text, bool) {
        shownNames.push_back(text);
        maxLevels = std::max(maxLevels, ++levels);
    };
    services.hideStatus = [&] { --levels; };
    tools.SetServices(services);
    const struct {
        const char* name;
        std::vector<Session*> list;
        Session* refuse;
        size_t shown;
    } cases[] = {
        {"three files", {offline[0].get(), offline[1].get(), offline[2].get()}, nullptr, 3},
        {"a connected one among them",
         {session.get(), offline[0].get(), offline[1].get()},
         nullptr,
         2},
        {"one file", {offline[2].get()}, nullptr, 1},
        {"stopped by a refused store",
         {offline[0].get(), offline[1].get(), offline[2].get()},
         offline[1].get(),
         2},
        {"only the connected one", {session.get()}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sessions.list = c.list;
        page.refuse = c.refuse;
        levels = maxLevels = 0;
        shownNames.clear();
        tools.ApplyToAll(page, DischargeTools::kSystemSettingsPage);
        EXPECT_EQ(levels, 0) << "the progress window was left up";
        EXPECT_LE(maxLevels, 2);
        EXPECT_EQ(shownNames.size(), c.shown);
    }
}

TEST_F(DischargeToolsTest, ResetToFieldAnsweredNoChangesNothing) {
    sessions.list = {offline[0].get()};
    bool answer = false;
    ToolServices services;
    services.confirmReset = [&] { return answer; };
    tools.SetServices(services);
    EXPECT_FALSE(tools.ResetToField(page));
    EXPECT_TRUE(page.reset.empty());
    EXPECT_EQ(offline[0]->modified, 0);
    answer = true;
    EXPECT_TRUE(tools.ResetToField(page));
    EXPECT_EQ(events[0].events, std::vector<int32_t>{2});  // no event 11
}

TEST_F(DischargeToolsTest, LockTwiceWritesTheSidecarTwiceWithTheIncludedFlag) {
    // The list holds the file's name with its extension; the session its whole path.
    ASSERT_TRUE(AddSummaryTransect(files, "Bridge_001.tsdr", 100, false, 1));
    EXPECT_EQ(tools.RecordEnabledOf(*offline[1]), 0);
    EXPECT_EQ(tools.RecordEnabledOf(*offline[0]), 1);  // not in the list

    sessions.list = {offline[1].get()};
    Session& s = *offline[1];
    const std::string wsp = Utf16ToUtf8(s.GetWspPath());
    ASSERT_TRUE(tools.LockMeasurement());
    EXPECT_EQ(s.locked, 1);
    ASSERT_TRUE(std::filesystem::exists(wsp));
    {
        Session reader(s.Name(), s.Name(), nullptr, nullptr);
        reader.ReadWspFile();
        EXPECT_EQ(reader.locked, 1);
        EXPECT_EQ(reader.recordEnabled, 0);  // the excluded state is kept
    }
    std::filesystem::remove(wsp);
    ASSERT_TRUE(tools.LockMeasurement());
    EXPECT_EQ(s.locked, 0);
    EXPECT_TRUE(std::filesystem::exists(wsp));
    Session reader(s.Name(), s.Name(), nullptr, nullptr);
    reader.ReadWspFile();
    EXPECT_EQ(reader.locked, 0);
}

TEST_F(DischargeToolsTest, ExportAllWithoutFilesStillEndsWithItsMessage) {
    std::vector<std::string> messages;
    ToolServices services;
    services.showMessage = [&](uint32_t, const std::string& text) { messages.push_back(text); };
    tools.SetServices(services);
    sessions.list = {session.get()};  // connected: no export to do
    EXPECT_TRUE(tools.ExportAll(DischargeTools::ExportKind::kAscii));
    EXPECT_EQ(messages, std::vector<std::string>{"All files are successfully exported."});
    EXPECT_FALSE(tools.ExportCurrent(DischargeTools::ExportKind::kAscii));
}

// Writers that write nothing and succeed.
class NoWriters final : public ISessionExportWriters {
public:
    bool WriteAsciiFiles(IFileStream&, IFileStream&, IFileStream&, const SampleList&,
                         TransectData&, ParameterCatalog&, IStatusHandler*) override {
        return true;
    }
    bool WriteMatFile(IFileStream&, VexLib::CollectionRef&, const SampleList&, TransectData&,
                      ParameterCatalog&, IStatusHandler*, int32_t) override {
        return true;
    }
};

TEST_F(DischargeToolsTest, TheAsciiExportsMessageNamesEachOfItsThreeFiles) {
    std::vector<std::string> messages;
    ToolServices services;
    services.showMessage = [&](uint32_t, const std::string& text) { messages.push_back(text); };
    tools.SetServices(services);
    NoWriters writers;
    offline[0]->SetExportWriters(&writers, nullptr);
    sessions.list = {offline[0].get()};
    ASSERT_TRUE(tools.ExportCurrent(DischargeTools::ExportKind::kAscii));
    const std::string stem = folder.Path() + "/Bridge_000";
    EXPECT_EQ(messages, std::vector<std::string>{stem + ".vel, " + stem + ".snr, " + stem +
                                                 ".sum successfully exported."});
}

TEST(SmbaCorrectionInputs, NegativeMovingBedVelocitiesCountAsZeroButStillCount) {
    SmbaResultList results;
    SmbaResult first, second;
    first.meanMovingBedVelocity = 0.4;
    second.meanMovingBedVelocity = -0.2;  // counts as 0, still counts in n
    first.correctionTerm = 1.0;
    second.correctionTerm = 3.0;
    results.Add(first);
    results.Add(second);
    const auto [a, b] = SmbaCorrectionInputs(results);
    EXPECT_DOUBLE_EQ(a, 0.2);
    EXPECT_DOUBLE_EQ(b, 2.0);
    EXPECT_EQ(SmbaCorrectionInputs(SmbaResultList{}), (std::pair<double, double>{0.0, 0.0}));
}

}  // namespace
}  // namespace tessaro
