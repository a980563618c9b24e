// The system page over a session connected to the simulated instrument on a
// pseudo-terminal: the recorder rows by mode, the empty table, the space line, the
// site block sent only after a good read, and many refreshes without growth.
#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/tab_wnd_system.h"
#include "base/localizer.h"
#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/html/html_panel.h"
#include "records/system_cache.h"
#include "sim/sim_config.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Drives a page drawn from a live session and reads the results back out of its HTML document.
// SetUp only prepares the instrument and its two services. Each test then calls Connect with its
// own file names, which must come before any use of the session or the page. From there, tests
// change session or application state, refresh the page or notify the session, and look at the
// document or at the calls the river service logged. TearDown takes things apart from the page
// down to the instrument.
class SystemPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(cache.Path().empty());
        SetSystemCacheFolder(cache.Path());
        std::string reason;
        // The script has to be applied before the instrument is built, because the instrument
        // takes the configuration in its constructor.
        ASSERT_TRUE(config.ApplyScript(
            "rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\ntext 5 SN4242\nversion 151\n", &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        river = std::make_shared<sim::SimRiverService>();
        instrument->AddService(river);
        recorder = std::make_shared<sim::SimFileService>();
        instrument->AddService(recorder);
    }
    // Starts the instrument with these recorder files and connects a session to it.
    void Connect(const std::vector<std::string>& names) {
        for (const std::string& n : names)
            recorder->PutFile({n, 852120000000000, 0, std::string(2048, 'm')});
        recorder->SetVolumeValues(250 * 1024 * 1024, 1000ull * 1024 * 1024);  // free, total
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        // The listing goes into the session before the page exists. The order of the names given
        // to Connect becomes the row position that the tests check.
        ASSERT_EQ(session->ListRecorderFiles(nullptr), 1);

        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        host.Create(nullptr, {0, 0, 900, 700}, "host", 0);
        host.Show(true);
        page = std::make_unique<TabWndSystem>();
        // The page gets plain pointers to the catalog, the application and the session, so all
        // three must outlive it.
        page->Init(TabWndSystem::kPageId, 0, "System", " ", &catalog, &app, session.get(), 1);
        ASSERT_TRUE(
            page->Create(&host, {0, 0, 900, 700}, "system", ui::kStyleChild | ui::kStyleVisible));
    }
    // GoogleTest runs this even when an assertion in SetUp failed, hence the null check on the
    // instrument. The page goes first because it is a child of the host window and points into the
    // session.
    void TearDown() override {
        page.reset();
        host.Destroy();
        DisconnectSession(session, connection, collector);
        if (instrument) instrument->Stop();
        SetSystemCacheFolder("");
    }

    ui::HtmlDocument& Doc() { return page->Panel().Document(); }
    // The "value" of each recorder row, in order.
    std::vector<std::string> RowValues() {
        std::vector<std::string> values;
        Doc().FindById("tblFiles")->Walk([&](ui::HtmlElement* e) {
            const std::string* cls = e->GetAttribute("class");
            // The class must match exactly, so the header row and the filler row of an empty table
            // are left out. Elements without a class give a null pointer and are passed over.
            if (e->Tag() == "tr" && cls && *cls == "RecorderRow")
                values.push_back(*e->GetAttribute("value"));
            return true;
        });
        return values;
    }
    size_t SiteSends() {
        size_t n = 0;
        // Adds one for each matching log entry. The log is not cleared between calls, so the
        // result is a running total: a second refresh that sends nothing leaves it at 1.
        for (const auto& r : river->Log()) n += r.name == "River_PutSiteInfo";
        return n;
    }

    TempFolder cache;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    // Both services are shared with the instrument, so a test can look into the river log or add
    // recorder files from outside.
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimFileService> recorder;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
    Application app;
    // Built from the application's language object, so it must stay declared after app.
    ParameterCatalog catalog{app.Language(), 0};
    ui::Window host;
    std::unique_ptr<TabWndSystem> page;
};

TEST_F(SystemPageTest, RecorderRowsFollowTheModesAndKeepTheirListPositions) {
    // A fatal assertion inside Connect leaves only Connect. This wrapper ends the test too, before
    // it uses a page that was never created.
    ASSERT_NO_FATAL_FAILURE(
        Connect({"a.tsd", "RiverAdp", "RiverAdp01.dat", "rawData", "rawData7.bin"}));
    struct Case {
        uint8_t admin;
        int diagnostics;
        std::vector<std::string> rows;
    };
    // Positions are 0 a.tsd, 1 RiverAdp, 2 RiverAdp01.dat, 3 rawData, 4 rawData7.bin. A hidden
    // file leaves a gap instead of renumbering the rest: with both modes off, position 2 is
    // missing and rawData still carries 3.
    const Case cases[] = {
        {0, 0, {"0", "1", "3"}},       // only the exact prefixes show
        {0, 1, {"0", "1", "2", "3"}},  // diagnostics files in the diagnostics mode
        {1, 0, {"0", "1", "3", "4"}},  // raw-data files with an administrator level
        {16, 1, {"0", "1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        app.SetAdminMode(c.admin);
        app.SetDiagnosticsMode(c.diagnostics);
        page->RefreshPage();
        // The level is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(RowValues(), c.rows) << int(c.admin) << " " << c.diagnostics;
        // The raw-data download shows from level 1 on.
        EXPECT_EQ(Doc().FindById("divDownloadRawData")->HasAttribute("hidden"), c.admin == 0);
    }
    // Type, serial and firmware; connected: recorder and utilities shown, file name hidden.
    const std::string info = Doc().FindById("tblSystemInfo")->InnerText();
    EXPECT_NE(info.find("TQ-K4"), std::string::npos);
    // The serial number is the fifth text, as the beam check and the reports show it.
    EXPECT_NE(info.find("Serial NumberSN4242"), std::string::npos) << info;
    EXPECT_EQ(info.find("Rio-0042"), std::string::npos) << info;
    EXPECT_NE(info.find("1.51"), std::string::npos);
    EXPECT_FALSE(Doc().FindById("divRecorder")->HasAttribute("hidden"));
    EXPECT_FALSE(Doc().FindById("divUtilities")->HasAttribute("hidden"));
    EXPECT_TRUE(Doc().FindById("divFileName")->HasAttribute("hidden"));
    for (const char* step :
         {"spanSystemConfigurationStep", "spanRecorderStep", "spanUtilitiesStep"})
        EXPECT_TRUE(Doc().FindById(step)->HasAttribute("hidden")) << step << ": no step numbers";
    // 250 of 1000 MB free gives 25%. The total stays in MB because 1000 is below the 1024 at which
    // the unit could change.
    EXPECT_EQ(Doc().FindById("divDisplayRecorderSpace")->InnerText(),
              "Total Space:1000.00 MB     Free Space:250.00 MB (25% Free)");
    // Each checkbox raises SelectFile with its entry's position.
    ui::HtmlElement* box = nullptr;
    Doc().FindById("tblFiles")->Walk([&](ui::HtmlElement* e) {
        // The walk continues through the whole table, so the null test keeps the first checkbox,
        // the one for position 0.
        if (!box && e->Tag() == "input") box = e;
        return true;
    });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*box->GetAttribute("href"), "SelectFile");
    EXPECT_EQ(*box->GetAttribute("param1"), "0");
}

TEST_F(SystemPageTest, AnEmptyRecorderGivesOneEmptyRowAndNoPercentage) {
    ASSERT_NO_FATAL_FAILURE(Connect({"a.tsd"}));
    // Only the session's copy is emptied; the instrument still holds a.tsd. The empty table
    // therefore shows that a refresh draws from the session and does not list the recorder again.
    session->RecorderFiles().clear();
    // A total of zero must still give 0%, with no division by it.
    session->recorderVolume = {};
    page->RefreshPage();
    ui::HtmlElement* table = Doc().FindById("tblFiles");
    std::vector<std::string> classes;
    table->Walk([&](ui::HtmlElement* row) {
        if (row->Tag() == "tr") classes.push_back(*row->GetAttribute("class"));
        return true;
    });
    EXPECT_EQ(classes, (std::vector<std::string>{"header", "FileRow"}));
    EXPECT_EQ(Doc().FindById("divDisplayRecorderSpace")->InnerText(),
              "Total Space:0.00 Bytes     Free Space:0.00 Bytes (0% Free)");
    // The unit changes only above 1024: exactly 1024 stays in bytes, while 1025 becomes 1.00 KB.
    EXPECT_EQ(FormatByteSize(1024), "1024.00 Bytes");
    EXPECT_EQ(FormatByteSize(1025), "1.00 KB");
    EXPECT_EQ(FormatByteSize(3ull << 30), "3.00 GB");
}

TEST_F(SystemPageTest, TheSiteBlockIsSentOnlyAfterAGoodReadAndOnlyWhenTheVersionChanges) {
    ASSERT_NO_FATAL_FAILURE(Connect({"a.tsd"}));
    page->RefreshPage();
    page->RefreshPage();
    EXPECT_EQ(SiteSends(), 0u);  // never read: the instrument's texts stay untouched
    // This read is what permits the next refresh to send the block.
    ASSERT_EQ(session->GetSiteInfoFromInstrument(nullptr), 1);
    page->RefreshPage();
    EXPECT_EQ(SiteSends(), 1u);
    page->RefreshPage();
    EXPECT_EQ(SiteSends(), 1u);  // the field holds the version already
    EXPECT_NE(Doc().FindById("tblSystemInfo")->InnerText().find("Software Version4.2"),
              std::string::npos);
    // What the instrument keeps carries the version in the field.
    std::vector<uint8_t> block = river->SiteBlock();
    SiteInformation site(nullptr);
    // The block is decoded with 151, the same version the script gives the instrument.
    ASSERT_TRUE(site.StoreBlock(block.data(), block.size(), true, false, 151));
    std::u16string version;
    site.GetField(kSiteSoftwareVersion, version, 151);
    EXPECT_EQ(version, u"4.2");
}

TEST_F(SystemPageTest, SessionEventsRefreshOnlyWhatThePageShows) {
    ASSERT_NO_FATAL_FAILURE(Connect({"a.tsd"}));
    const int before = page->RefreshCount();
    session->Notify(kSessionDataChanged, 0, 0);
    session->Notify(kSessionChangedByWindow, 0, 0);
    session->Notify(kSessionTabSelection, 1, 0);
    session->Notify(kSessionNewData, 0, 0);
    // Four events add three refreshes. Only the sum is checked, right after the calls, so the page
    // must handle notifications before Notify returns.
    EXPECT_EQ(page->RefreshCount(), before + 3);
    page->Show(false);
    session->Notify(kSessionChangedByWindow, 0, 0);
    EXPECT_EQ(page->RefreshCount(), before + 3);
}

TEST_F(SystemPageTest, ManyRefreshesKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    ASSERT_NO_FATAL_FAILURE(Connect({"a.tsd", "b.tsd", "RiverAdp01.dat"}));
    // Shown, each refresh lays the page out too; the long run does the rest of it.
    for (int i = 0; i < 100; ++i) page->RefreshPage();
    // Taken after 100 refreshes, so that memory allocated once and then kept does not count as
    // growth.
    const size_t shown = mallinfo2().uordblks;
    for (int i = 0; i < 300; ++i) page->RefreshPage();
    // The margin is added to the baseline instead of subtracting the two readings, which are
    // unsigned and would wrap if memory had shrunk. 65536 bytes over 300 refreshes lets through
    // about 218 bytes each.
    EXPECT_LT(mallinfo2().uordblks, shown + 64 * 1024);
    page->Show(false);
    // Hiding the page can itself change what is allocated, so it is warmed up again before a new
    // baseline.
    for (int i = 0; i < 100; ++i) page->RefreshPage();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 5000; ++i) page->RefreshPage();
    const size_t after = mallinfo2().uordblks;
    // Over 5000 refreshes the same margin is much tighter: a steady loss of 14 bytes each makes
    // 70000 and fails, while 13 makes 65000 and still passes.
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
#endif
}

}  // namespace
}  // namespace tessaro
