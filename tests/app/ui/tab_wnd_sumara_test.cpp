// The guided summary page on the real panel (offscreen) with the program's own
// "sumara.htm": the settings rows and their marks, the step lights, the result tables
// and when the page rebuilds. A connected session runs over a pseudo-terminal (no
// instrument behind it: nothing is sent); the page of a session window connected to
// the simulated instrument is in tab_wnd_sumara_sim_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/sumara_page.h"
#include "app/ui/tab_wnd_sumara.h"
#include "base/text.h"
#include "base/time_base.h"
#include "compass/compass_cal_report.h"
#include "link/com_port_driver.h"
#include "measurement/session.h"
#include "platform/ui/html/html_panel.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// One two-cell table row read back from the filled page. The flags mirror attributes on the cells:
// "changedred" on the caption cell sets captionRed, and "changed" on the value cell sets
// valueChanged.
struct Row {
    std::string caption, value;
    bool captionRed = false, valueChanged = false;
};

std::string CellText(const ui::HtmlElement* cell) { return cell->InnerText(); }

// Each test prepares the session's set-up, site and result values first, then calls Open and reads
// the document back through Rows, Texts, Light and Hidden. Values written after a fill show up
// only after another refresh. Connect comes before Open, because whether the session is connected
// decides if the page fills when it is created.
class SumaraTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        // Tests that set no version of their own run at 151. At 150 the page shows only white
        // lights and hides sections such as divSetTime, so a lower default would empty most of the
        // checks below.
        session->SystemInfo().definitionVersion = 151;
        SetByte(20046, 1);  // GPS connected "Yes"
        SetByte(20047, 1);  // moving boat only
        host.Create(nullptr, {0, 0, 900, 700}, "host", 0);
        host.Show(true);
    }
    void TearDown() override {
        // The page is a child of the host window and was given raw pointers to the catalogue, the
        // application and the session, so it goes before the host is destroyed.
        page.reset();
        host.Destroy();
    }
    // The page of the session, created and shown (a page of a data file fills at once).
    void Open(int width = 900, int height = 700) {
        // The page keeps working on the raw session pointer passed to Init, so a test that
        // replaces the session must reset the page first. The assertion below only leaves this
        // helper, which is why callers wrap Open in ASSERT_NO_FATAL_FAILURE.
        page = std::make_unique<TabWndSumara>();
        page->Init(TabWndSumara::kPageId, 26722, "Sumara", " ", &catalog, &app, session.get(), 1);
        ASSERT_TRUE(page->Create(&host, {0, 0, width, height}, "TabWndSumara",
                                 ui::kStyleChild | ui::kStyleVisible));
        page->Show(true);
        page->Move({0, 0, width, height});
    }
    // Opens the slave end of the pseudo-terminal and hands the port over to the session, which
    // then counts as connected although nothing answers. A session built anew has no port, so a
    // test that replaces the session must call this again to get a live page.
    void Connect() {
        ASSERT_TRUE(pty.ok());
        auto port = std::make_unique<ComPortDriver>();
        ASSERT_TRUE(port->OpenByPath(pty.slavePath().c_str()));
        session->SetSerialPort(std::move(port));
        ASSERT_TRUE(session->IsConnected());
    }
    // By default the value is stored as the field value as well as the current one, so that it
    // does not count as changed since the measurement. Passing false for alsoField makes the two
    // differ, which is what the page marks as changed.
    void SetByte(int32_t id, uint8_t value, bool alsoField = true) {
        ZtsValue v;
        v.SetByte(value);
        session->Transect().setup.SetValue(id, v, nullptr, alsoField);
    }
    void SetNumber(int32_t id, double value, const char* units = nullptr, bool alsoField = true) {
        ZtsValue v;
        v.SetDouble(value);
        session->Transect().setup.SetValue(id, v, units, alsoField);
    }
    // Results go in through SetResultValue, apart from the set-up values above. This helper stores
    // whole numbers; times and the float score need a ZtsValue of their own type, built where they
    // are used.
    void SetResult(int32_t id, int32_t value) {
        ZtsValue v;
        v.SetLong(value);
        session->Transect().setup.SetResultValue(id, v);
    }
    // The results of a system test, a compass calibration and a clock setting that all
    // passed.
    void RecordPassedChecks() {
        // These values leave each recorded light green. A battery of 125 is above the 12-volt
        // limit where 119 is below it, 0 in 21009 to 21011 means no failed part, and a score of 9
        // in 21001 passes where 3 does not. Only the first entry names std::pair; the other brace
        // pairs take their type from it.
        for (const auto& [id, value] : {std::pair{21008, 125},
                                        {21009, 0},
                                        {21010, 0},
                                        {21011, 0},
                                        {21001, 9},
                                        {21002, 9},
                                        {21003, 9},
                                        {21005, 0}})
            SetResult(id, value);
        ZtsValue t;
        t.SetTime64(CalendarToTime(2025, 6, 3, 9, 4, 5));
        session->Transect().setup.SetResultValue(21015, t);
    }
    void FillSite(const std::u16string& text) {
        // The range is inclusive and covers the seven rows of the site table. A live page needs
        // all seven filled for a green site light: emptying 13004 alone turns it red.
        for (int32_t id = 13001; id <= 13007; ++id)
            session->Transect().siteInfo.SetField(id, text,
                                                  session->SystemInfo().definitionVersion);
    }

    ui::HtmlDocument& Doc() { return page->Panel().Document(); }
    bool Hidden(const char* id) {
        ui::HtmlElement* e = Doc().FindById(id);
        // A missing element is recorded as a failure and then reported as not hidden, so a
        // misspelt id cannot pass through EXPECT_FALSE(Hidden(id)). Only the element's own
        // attribute is read; a hidden parent is not noticed.
        EXPECT_NE(e, nullptr) << id;
        return e && e->HasAttribute("hidden");
    }
    // The light a step shows: "Red", "Yellow", "Green", "White", "" none, or the shown ones
    // joined when more than one is.
    std::string Light(const std::string& step) {
        std::string shown;
        // The ids are built as "span", the step and the colour, for instance "spanSetTimeRed". If
        // red and green were both shown the result would be "Red+Green", so comparing with a
        // single colour also proves that the other lights are off. An absent span counts as not
        // shown.
        for (const char* c : {"Red", "Yellow", "Green", "White"}) {
            const ui::HtmlElement* e = Doc().FindById("span" + step + c);
            if (e && !e->HasAttribute("hidden")) shown += shown.empty() ? c : std::string("+") + c;
        }
        return shown;
    }
    std::vector<Row> Rows(const char* table) {
        std::vector<Row> rows;
        ui::HtmlElement* t = Doc().FindById(table);
        EXPECT_NE(t, nullptr) << table;
        // A missing table fails the test above but still returns an empty list, so callers assert
        // the size or the row pointer before they index or dereference.
        if (!t) return rows;
        t->Walk([&](ui::HtmlElement* e) {
            if (e->Tag() != "tr") return true;
            const auto& cells = e->Children();
            // Only rows of exactly two cells are collected, so the indexes used by the tests count
            // those rows and skip others, such as a heading that spans the table.
            if (cells.size() != 2) return true;
            rows.push_back({CellText(cells[0].get()), CellText(cells[1].get()),
                            cells[0]->HasAttribute("changedred"),
                            cells[1]->HasAttribute("changed")});
            return true;
        });
        return rows;
    }
    std::string Caption(int32_t id) {
        return Utf16ToUtf8(catalog.GetSetupCaptionById(id, true, false));
    }
    // The row of a setup id in a table; null when the table has none.
    const Row* SetupRow(const std::vector<Row>& rows, int32_t id) {
        // Rows carry no id in the page, so the match is on the catalogue's caption and the first
        // hit wins. The pointer refers into the caller's vector, which must outlive it; with a
        // temporary vector the result may only be compared with null.
        const std::string caption = Caption(id);
        for (const Row& r : rows)
            if (r.caption == caption) return &r;
        return nullptr;
    }
    std::vector<std::string> Texts(const char* table) {
        std::vector<std::string> texts;
        // The result tables put their whole text in the first cell, so the value cell is dropped
        // here.
        for (const Row& r : Rows(table)) texts.push_back(r.caption);
        return texts;
    }

    Application app;
    // Built from the application's language object, so app has to be declared before it. Members
    // are destroyed in reverse order, which also takes the page away before the session and the
    // catalogue.
    ParameterCatalog catalog{app.Language(), 0};
    std::unique_ptr<Session> session =
        std::make_unique<Session>(u"/data/river.tsd", u"river", nullptr, nullptr);
    PtyPair pty;
    ui::Window host;
    std::unique_ptr<TabWndSumara> page;
};

// ---- settings tables ----

TEST_F(SumaraTest, SensorDepthAndDeclinationAreMarkedOnlyWhenConnectedAndMissing) {
    struct Case {
        const char* what;
        bool connect;
        uint8_t gps;
        bool depthRed, declinationRed;
    };
    // The GPS byte is 1 for "Yes" and 2 for "No". Sensor depth is 0 in each case and is marked on
    // both connected pages, while a declination of 0 is marked only with GPS "Yes". One missing
    // value is enough for a red step light, so the third case is red as well.
    const Case cases[] = {
        {"file view: never marked", false, 1, false, false},
        {"connected, GPS Yes: both missing", true, 1, true, true},
        {"connected, GPS No: a declination of 0 is accepted", true, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new session loses what SetUp stored, so the version and the GPS byte are set again.
        // Replacing it is allowed here because the page of the previous pass was reset at the end
        // of the loop.
        session = std::make_unique<Session>(u"/data/river.tsd", u"river", nullptr, nullptr);
        session->SystemInfo().definitionVersion = 151;
        SetNumber(20009, 0.0, "m");
        SetNumber(20002, 0.0, "deg");
        SetByte(20046, c.gps);
        if (c.connect) {
            ASSERT_NO_FATAL_FAILURE(Connect());
        }
        ASSERT_NO_FATAL_FAILURE(Open());
        page->RefreshPage();
        const auto rows = Rows("tblSystemSettings");
        ASSERT_NE(SetupRow(rows, 20009), nullptr);
        ASSERT_NE(SetupRow(rows, 20002), nullptr);
        EXPECT_EQ(SetupRow(rows, 20009)->captionRed, c.depthRed);
        EXPECT_EQ(SetupRow(rows, 20002)->captionRed, c.declinationRed);
        EXPECT_EQ(Light("SystemSettings"), c.connect ? "Red" : "White");
        page.reset();
    }
}

TEST_F(SumaraTest, SoundSpeedHeadingAndOffsetRowsFollowTheSettingsAndTheRecordLength) {
    struct Case {
        const char* what;
        bool connect;
        uint16_t length;
        uint8_t measuredTemperature, fixedSoundSpeed;
        std::vector<int32_t> shown, absent;
    };
    // The file view at 202 lists all the rows that the two settings allow. When connected, the
    // record length decides too: 20032 and 20033 are there at 154 but not at 102, 20049 at 156 but
    // not at 154, and 20050 and 20051 at 157 but not at 156. Row 20044 is absent in all four
    // connected cases.
    const Case cases[] = {
        {"file view shows all", false, 202, 0, 1, {20032, 20033, 20044, 20049, 20050, 20051}, {}},
        {"measured temperature hides the user temperature", false, 202, 1, 1, {20033}, {20032}},
        {"no fixed sound speed hides it", false, 202, 0, 0, {20032}, {20033}},
        {"connected 102", true, 102, 0, 1, {}, {20032, 20033, 20044, 20049, 20050, 20051}},
        {"connected 154", true, 154, 0, 1, {20032, 20033}, {20044, 20049, 20050, 20051}},
        {"connected 156", true, 156, 0, 1, {20049}, {20044, 20050, 20051}},
        {"connected 157", true, 157, 0, 1, {20049, 20050, 20051}, {20044}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session = std::make_unique<Session>(u"/data/river.tsd", u"river", nullptr, nullptr);
        session->SystemInfo().definitionVersion = c.length;
        session->externalHeading = 1;
        // Each of these bytes governs one row: a measured temperature of 1 removes the user
        // temperature 20032, and a fixed sound speed of 0 removes 20033. They are written on every
        // pass because the session is new.
        SetByte(20034, c.measuredTemperature);
        SetByte(20035, c.fixedSoundSpeed);
        if (c.connect) {
            ASSERT_NO_FATAL_FAILURE(Connect());
        }
        ASSERT_NO_FATAL_FAILURE(Open());
        page->RefreshPage();
        const auto rows = Rows("tblSystemSettings");
        for (int32_t id : c.shown) EXPECT_NE(SetupRow(rows, id), nullptr) << id;
        for (int32_t id : c.absent) EXPECT_EQ(SetupRow(rows, id), nullptr) << id;
        page.reset();
    }
    // Without external-heading support the HDT correction has no row at all.
    session->externalHeading = 0;
    session->SystemInfo().definitionVersion = 202;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(SetupRow(Rows("tblSystemSettings"), 20049), nullptr);
}

TEST_F(SumaraTest, RadioPowerRowOnlyOnARadioLinkWithItsLevelText) {
    ui::HtmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(app.GetViewsFolder() + "sumara.htm"));
    // The filler runs here without a window or a port. Whether the link is a radio comes from the
    // page state, so both answers can be tried on one unconnected session.
    SumaraPage filler(*session, catalog);
    SumaraPageState state;
    state.recordLength = 151;
    const auto radioRow = [&](bool radio, int32_t level) {
        state.radioLink = radio;
        session->radioTransmitPower = level;
        ui::HtmlElement* table = doc.FindById("tblSystemSettings");
        // The same document serves all four calls. Emptying the table first makes sure that a row
        // found afterwards comes from this fill and not from an earlier one.
        table->SetText("");
        filler.Fill(doc, state, nullptr);
        const std::string caption = Caption(20056);
        // This text stays only if no row has the caption, which tells an absent row from one with
        // an empty value.
        std::string value = "(none)";
        table->Walk([&](ui::HtmlElement* e) {
            if (e->Tag() == "tr" && e->Children()[0]->InnerText() == caption)
                value = e->Children()[1]->InnerText();
            return true;
        });
        return value;
    };
    EXPECT_EQ(radioRow(false, 10), "(none)");
    EXPECT_EQ(radioRow(true, 10), "Low-Power");
    EXPECT_EQ(radioRow(true, 19), "Medium");
    EXPECT_EQ(radioRow(true, 30), "High-Power");
}

TEST_F(SumaraTest, EdgeAndProfileRows) {
    // The two edges differ in method so that they can be compared: 0 on the left appends the
    // entered discharge to the method text, 1 on the right must show no bracket at all.
    SetByte(20013, 0);  // left edge: user-entered discharge
    SetNumber(20012, 1.5);
    SetByte(20016, 1);
    SetByte(20018, 1);  // top: power fit with its exponent
    SetNumber(20020, 0.1667);
    SetByte(20019, 1);  // over cells
    SetByte(20021, 3);
    SetByte(20022, 0);
    SetByte(20023, 2);  // bottom: fit range 2 gives "No Slip" and a percentage
    SetByte(20041, 20);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The expected texts are formatted by the catalogue itself, so the test checks how the page
    // joins the parts and does not depend on the number format or the unit wording.
    const std::string estimate = Utf16ToUtf8(
        catalog.FormatSetupValue(session->Transect().setup.CurrentBlock().data(), 20012));
    const std::string unit = Utf16ToUtf8(catalog.GetSetupUnitLabelById(20012));
    const auto left = Rows("tblLeftEdge");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].caption, Caption(20011));
    EXPECT_EQ(left[1].caption, Caption(20013));
    EXPECT_NE(left[1].value.find("\n(" + estimate + " " + unit + ")"), std::string::npos)
        << left[1].value;
    const auto right = Rows("tblRightEdge");
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[1].value.find('('), std::string::npos) << right[1].value;

    const auto top = Rows("tblTopProfile");
    ASSERT_EQ(top.size(), 2u);
    const auto value = [&](int32_t id) {
        return Utf16ToUtf8(catalog.FormatSetupValueById(session->Transect().setup, id));
    };
    // The first row joins the method and its exponent in brackets, the second the cell choice, the
    // number of cells and the word "cells". Both take values set above through the same catalogue
    // call.
    EXPECT_EQ(top[0].value, value(20018) + " (" + value(20020) + ")");
    EXPECT_EQ(top[1].value, value(20019) + " " + value(20021) + " cells");
    const auto bottom = Rows("tblBottomProfile");
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_EQ(bottom[0].value, "No Slip");
    EXPECT_EQ(bottom[1].value, value(20023) + " " + value(20041) + " %");

    // A changed estimate marks the method row of an edge that uses it.
    SetNumber(20012, 2.5, nullptr, false);
    page->RefreshPage();
    EXPECT_TRUE(Rows("tblLeftEdge")[1].valueChanged);
    EXPECT_FALSE(Rows("tblRightEdge")[1].valueChanged);
}

TEST_F(SumaraTest, ASiteFieldEditedAfterTheMeasurementIsMarkedChangedInFileViewOnly) {
    FillSite(u"field");
    // The block is stored as the record of the measurement while all fields still read "field". It
    // has to happen before the edit below; afterwards both copies would hold "edited" and nothing
    // would be marked.
    session->Transect().siteInfo.StoreBlock(session->Transect().siteInfo.GetBlock().data(),
                                            session->Transect().siteInfo.BlockSize(), true, false,
                                            151);
    session->Transect().siteInfo.SetField(13003, u"edited", 151);
    ASSERT_NO_FATAL_FAILURE(Open());
    auto rows = Rows("tblSiteInformation");
    ASSERT_EQ(rows.size(), 7u);
    // Field 13003 is the third of 13001 to 13007, hence index 2. The comparison also fails if any
    // other row is marked.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].valueChanged, i == 2) << i;
    EXPECT_EQ(rows[2].value, "edited");
    EXPECT_FALSE(Hidden("divChangedText")) << "the note explains the green value";
    page.reset();
    // The site data stay as they are and only the connection is new, so the missing marks below
    // come from the page being live and not from the edit being undone.
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    for (const Row& r : Rows("tblSiteInformation")) EXPECT_FALSE(r.valueChanged) << r.caption;
}

// ---- step lights ----

TEST_F(SumaraTest, SiteInformationAndStartLightsOfALivePage) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // A depth and a declination other than 0 clear the two red marks of the system settings, and
    // with GPS "Yes" both are needed for the green light expected below.
    SetNumber(20009, 0.4, "m");
    SetNumber(20002, 10.0, "deg");
    app.SetSetTimeResult(2);
    app.SetSystemTestResult(1);
    app.SetCompassCalResult(1);
    SetByte(20042, 0);
    FillSite(u"x");
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    EXPECT_EQ(Light("SiteInformation"), "Green");
    EXPECT_EQ(Light("SystemSettings"), "Green");
    EXPECT_EQ(Light("StartMeasurement"), "Green");
    EXPECT_EQ(Light("OpenSiteInformation"), "White");
    // The colour code says every check was done.
    EXPECT_EQ(session->GetColorCodeStatus(), 1);

    // One empty field out of seven turns the site step red, and the start light follows it
    // although the other steps are still done.
    session->Transect().siteInfo.SetField(13004, u"", 151);
    page->RefreshPage();
    EXPECT_EQ(Light("SiteInformation"), "Red");
    EXPECT_EQ(Light("StartMeasurement"), "Red");
    // GPS "No" with the moving-boat-only method keeps Start red with every step done.
    FillSite(u"x");
    // SetUp left the measurement method 20047 at 1, moving boat only. The site light is checked
    // again as green, so the red start light can only come from the GPS and method pair.
    SetByte(20046, 2);
    page->RefreshPage();
    EXPECT_EQ(Light("SiteInformation"), "Green");
    EXPECT_EQ(Light("StartMeasurement"), "Red");
}

TEST_F(SumaraTest, InstrumentCheckLightsAndTheColourCodeOfALivePage) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    EXPECT_EQ(Light("SetTime"), "Red");
    EXPECT_EQ(Light("SystemTest"), "Red");
    EXPECT_EQ(Light("CompassCalibration"), "Red");
    EXPECT_FALSE(Hidden("divChangeSetTime"));
    EXPECT_TRUE(Hidden("divPPSetTime"));
    EXPECT_EQ(session->GetColorCodeStatus(), 15);

    // Cancelling the clock dialog (outcome 1) counts; GPS "No" with SMBA needs no compass.
    app.SetSetTimeResult(1);
    // GPS "No" alone would not be enough for the compass: the method has to change from 1 to 3 as
    // well. The system test is left undone, so the colour code drops from 15 to 5 and not to 1.
    SetByte(20046, 2);
    SetByte(20047, 3);
    page->RefreshPage();
    EXPECT_EQ(Light("SetTime"), "Green");
    EXPECT_EQ(Light("CompassCalibration"), "Green");
    EXPECT_EQ(Light("SystemTest"), "Red");
    EXPECT_EQ(session->GetColorCodeStatus(), 5);
}

TEST_F(SumaraTest, RecordedLightsReadTheColourCodeOfTheFile) {
    struct Case {
        uint8_t code;
        const char *compass, *test, *time;
    };
    // The codes behave as bits: 8 for the compass, 4 for the system test and 2 for the clock, each
    // red only when bit 1 is set too. So 9 (8+1) reddens the compass alone, 7 (4+2+1) the test and
    // the clock, and 8 without bit 1 reddens nothing.
    const Case cases[] = {
        {15, "Red", "Red", "Red"},      {1, "Green", "Green", "Green"},
        {8, "Green", "Green", "Green"}, {9, "Red", "Green", "Green"},
        {7, "Green", "Red", "Red"},
    };
    // A failed result reddens a light whatever the code says, so all the results are made to pass
    // first and the code alone decides in this test.
    RecordPassedChecks();
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        SetByte(20048, c.code);
        page->RefreshPage();
        EXPECT_EQ(Light("PPCompassCalibration"), c.compass);
        EXPECT_EQ(Light("PPSystemTest"), c.test);
        EXPECT_EQ(Light("PPSetTime"), c.time);
        EXPECT_FALSE(Hidden("divPPCompassCal"));
        EXPECT_FALSE(Hidden("divOpenCompassCal"));
        EXPECT_TRUE(Hidden("divChangeCompassCal"));
        EXPECT_EQ(Light("SiteInformation"), "White");
    }
}

TEST_F(SumaraTest, RecordedLightsAreRedWhereTheFilesOwnResultFailed) {
    // The colour code says every check was done; the results the file carries say
    // otherwise (a failed system test, a failed calibration, a clock never set).
    SetByte(20048, 1);
    struct Case {
        const char* what;
        int32_t battery, compassH;
        bool clockSet;
        const char *compass, *test, *time;
    };
    const Case cases[] = {
        {"all passed", 125, 9, true, "Green", "Green", "Green"},
        {"battery below 12 V", 119, 9, true, "Green", "Red", "Green"},
        {"half a rotation", 125, 3, true, "Red", "Green", "Green"},
        {"clock never set", 125, 9, false, "Green", "Green", "Red"},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All results are set back to passed on every pass, otherwise the low battery of the
        // second case would still redden the system test in the third.
        RecordPassedChecks();
        SetResult(21008, c.battery);
        SetResult(21001, c.compassH);
        if (!c.clockSet) {
            ZtsValue never;
            // A time of 0 stands for a clock that was never set. It replaces the valid time that
            // RecordPassedChecks has just stored.
            never.SetTime64(0);
            session->Transect().setup.SetResultValue(21015, never);
        }
        page->RefreshPage();
        EXPECT_EQ(Light("PPCompassCalibration"), c.compass);
        EXPECT_EQ(Light("PPSystemTest"), c.test);
        EXPECT_EQ(Light("PPSetTime"), c.time);
    }
}

TEST_F(SumaraTest, AnOlderRecordShowsOnlyWhiteLightsAndHidesItsNewerSections) {
    session->SystemInfo().definitionVersion = 150;
    // In a record of length 151 this code would make the three recorded checks red. White lights
    // here show that the older record's code is not taken into account.
    SetByte(20048, 15);
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const char* step : {"SiteInformation", "SystemSettings", "PPCompassCalibration",
                             "PPSystemTest", "PPSetTime", "CompositeTracks"})
        EXPECT_EQ(Light(step), "White") << step;
    for (const char* id :
         {"divStartMeasurement", "divHeadingSource", "divGpsSelect", "divMeasurementMethod",
          "divRemarks", "divSetTime", "divSystemTest", "divCompassCal"})
        EXPECT_TRUE(Hidden(id)) << id;
    page.reset();
    // Connected to such an instrument, the result sections stay but their tables go.
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    EXPECT_FALSE(Hidden("divSetTime"));
    EXPECT_TRUE(Hidden("tblSetTime"));
    EXPECT_TRUE(Hidden("divCompositeTracks"));
    EXPECT_EQ(Light("SetTime"), "White");
}

TEST_F(SumaraTest, CompositeTracksAreSwitchedOffOnceInTheLifeOfAPage) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The first refresh turns this 1 into 0 and uses up the page's pending switch-off. The second
    // refresh finds nothing pending and leaves the user's new 1 alone.
    SetByte(20042, 1);
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    EXPECT_EQ(session->GetUseCompositeTracks(), 0);
    EXPECT_FALSE(page->Filler()->CompositeSwitchOffPending());
    // The user switches them back on: they stay on.
    SetByte(20042, 1);
    page->RefreshPage();
    EXPECT_EQ(session->GetUseCompositeTracks(), 1);
    EXPECT_EQ(Doc().FindById("cbCompositeTracks")->GetValueInt(), 1);

    // A page whose session records the user's choice leaves them on from the start.
    page.reset();
    // A new page gets a new filler with its own pending switch-off, so without this flag the value
    // 1 left from above would be cleared again.
    session->compositeTracksChosen = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    EXPECT_EQ(session->GetUseCompositeTracks(), 1);
}

// ---- result tables ----

TEST_F(SumaraTest, SystemTestVerdictOfTheRecordedResults) {
    struct Case {
        int32_t battery, digital, compass, temperature;
        int64_t time;
        const char* verdict;
    };
    const int64_t ran = CalendarToTime(2025, 6, 3, 9, 0, 0);
    // A failed compass is named before the SD card: with digital 1 the message is about the
    // compass if that result is 1 too, otherwise about the card. "Not run" needs both a zero time
    // and a zero battery, since the first case has no time either and passes with 125, and the
    // last has a time and fails on its battery.
    const Case cases[] = {
        {125, 0, 0, 0, 0, "System Test: PASS"},
        {119, 0, 0, 0, 0, "System Test: FAIL\rBattery voltage is less than 12 volts"},
        {125, 1, 1, 0, 0, "System Test: FAIL\rCompass is not in working condition"},
        {125, 1, 0, 0, 0, "System Test: FAIL\rSD card is not in working condition"},
        {125, 0, 0, 1, 0, "System Test: FAIL\rTemperature sensor is not in working condition"},
        // A set-up that never had a system test: no time, no value. No failed battery.
        {0, 0, 0, 0, 0, "System Test: Not run"},
        {0, 0, 0, 0, ran, "System Test: FAIL\rBattery voltage is less than 12 volts"},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        ZtsValue time;
        time.SetTime64(c.time);
        session->Transect().setup.SetResultValue(21012, time);
        SetResult(21008, c.battery);
        SetResult(21009, c.digital);
        SetResult(21010, c.compass);
        SetResult(21011, c.temperature);
        page->RefreshPage();
        const auto texts = Texts("tblSystemTest");
        // A file view has just the time and the verdict; a live page adds a third row about the
        // test since start-up.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].rfind("System Test Time = ", 0), 0u) << texts[0];
        EXPECT_EQ(texts[1], c.verdict);
        // The fill also leaves the verdict in the application object, so the text there has to
        // follow every refresh.
        EXPECT_EQ(app.systemTestResultText, c.verdict);
    }
}

TEST_F(SumaraTest, TimeRowsOfTheFileTheLiveAndTheRunningInstrument) {
    ui::HtmlDocument doc;
    SumaraPage filler(*session, catalog);
    ZtsValue t;
    t.SetTime64(CalendarToTime(2025, 6, 3, 9, 4, 5));
    session->Transect().setup.SetResultValue(21015, t);
    const int64_t clock = CalendarToTime(2026, 3, 7, 14, 5, 9);
    struct Case {
        const char* what;
        bool connected, running;
        int32_t step;
        std::vector<std::string> rows;  // empty: the section is hidden
    };
    // The instrument's clock appears only when connected and not running. A running instrument at
    // step 0 still shows the computer's time, and during a step the whole section is hidden.
    const Case cases[] = {
        {"file view", false, false, 0, {"Previous Set Time = 06/03/2025 09:04:05\r\r"}},
        {"live",
         true,
         false,
         0,
         {"ADP Time = 03/07/2026 14:05:09", "PC Time = 03/07/2026 14:05:10"}},
        {"running at step 0", true, true, 0, {"PC Time = 03/07/2026 14:05:10"}},
        {"during a step", true, true, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading the page again for every case removes the rows and the hidden attributes that
        // the previous fill left in the document.
        ASSERT_TRUE(doc.LoadFile(app.GetViewsFolder() + "sumara.htm"));
        SumaraPageState state;
        state.recordLength = 151;
        state.connected = c.connected;
        state.running = c.running;
        state.step = c.step;
        // Times are in microseconds, so 1000000 puts the computer one second ahead: 14:05:10
        // against the instrument's 14:05:09. The difference shows which clock a row was taken
        // from.
        state.pcTime = clock + 1000000;
        state.instrumentTime = [clock] { return clock; };
        filler.Fill(doc, state, nullptr);
        std::vector<std::string> rows;
        doc.FindById("tblSetTime")->Walk([&](ui::HtmlElement* e) {
            if (e->Tag() == "tr") rows.push_back(e->Children()[0]->InnerText());
            return true;
        });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(doc.FindById("divSetTime")->HasAttribute("hidden"), c.rows.empty());
        // "Discharge Display Settings" (named command "DisplaySettings") while not pinging.
        const ui::HtmlElement* link = doc.FindById("aChangeDisplaySettings");
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(*link->GetAttribute("href"), "DisplaySettings");
        EXPECT_EQ(doc.FindById("divChangeDisplaySettings")->HasAttribute("hidden"), c.running);
    }
    // An instrument clock that cannot be read gives no "ADP Time" row.
    ASSERT_TRUE(doc.LoadFile(app.GetViewsFolder() + "sumara.htm"));
    SumaraPageState state;
    state.recordLength = 151;
    state.connected = true;
    // A reading of 0 means no answer. The row is then left out, so no date made from zero is
    // displayed.
    state.instrumentTime = [] { return int64_t(0); };
    filler.Fill(doc, state, nullptr);
    EXPECT_EQ(doc.FindById("tblSetTime")->InnerText().find("ADP Time"), std::string::npos);
}

TEST_F(SumaraTest, ALivePageWithoutASystemTestMarksItsRowsAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // A passing battery value is stored, so the marks on the first two rows come from the test not
    // having been run in this program session and not from the recorded result.
    SetResult(21008, 125);
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    auto rows = Rows("tblSystemTest");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].captionRed);
    EXPECT_TRUE(rows[1].captionRed);
    EXPECT_FALSE(rows[2].captionRed);
    EXPECT_EQ(rows[2].caption, "\r\rNot performed since software startup");
    app.SetSystemTestResult(1);
    page->RefreshPage();
    rows = Rows("tblSystemTest");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].captionRed);
    EXPECT_EQ(rows[2].caption, "\r\rCompleted");
}

TEST_F(SumaraTest, CompassScoreFormsOfANewerRecord) {
    session->SystemInfo().definitionVersion = 203;
    const auto setScores = [&](int32_t h, int32_t v, int32_t q, float m) {
        SetResult(21001, h);
        SetResult(21002, v);
        SetResult(21003, q);
        ZtsValue mv;
        mv.SetFloat(m);
        session->Transect().setup.SetResultValue(21005, mv);
        SetResult(21004, 0);
        SetResult(21006, 95);
    };
    // The score line is built from the last two arguments: 12.25 and 3 give "M12.25Q3". The other
    // two scores do not appear in it.
    setScores(7, 8, 3, 12.25f);
    session->newCompass = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    auto texts = Texts("tblCompassCal");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("Compass Calibration Time = ", 0), 0u);
    // The verdict form with the score line; scores clear the new-compass flag.
    EXPECT_NE(texts[1].find("\r\rCalibration score: M12.25Q3"), std::string::npos) << texts[1];
    EXPECT_EQ(session->newCompass, 0);
    EXPECT_EQ(app.compassCalResultText, texts[1]);

    // All scores 0: the detailed form, without a score line.
    setScores(0, 0, 0, 0.0f);
    page->RefreshPage();
    texts = Texts("tblCompassCal");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].find("Calibration score:"), std::string::npos);
    // The expected text comes from the report class itself, given an empty score and the same 95
    // that setScores stored under 21006. Only the wide text is compared; the narrow one is just a
    // required output.
    std::string narrow;
    std::u16string details;
    CompassCalReport().FormatDetails(CompassCalScore{}, narrow, details, false, 95);
    EXPECT_EQ(texts[1], Utf16ToUtf8(details));

    // Connected with the verdict form: the completion row and the new-compass note.
    page.reset();
    setScores(7, 8, 3, 12.25f);
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Open());
    page->RefreshPage();
    const auto rows = Rows("tblCompassCal");
    // The live page has the two rows of the file view plus the completion row and the note, and
    // marks the first row because no calibration was made since start-up.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].captionRed);
    EXPECT_EQ(rows[2].caption, "\r\rCompass Calibration not performed since software startup");
    EXPECT_EQ(rows[3].caption.rfind("\r\rNote: A new Bravik compass", 0), 0u);
}

// ---- the page ----

TEST_F(SumaraTest, FileViewSectionsAndReadOnlyControls) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(page->RefreshCount(), 1);  // a data file's page fills at once
    for (const char* id : {"divFileName", "spanPPGpsSelect", "aPPMeasurementMethod"})
        EXPECT_FALSE(Hidden(id)) << id;
    // Nothing has changed since the field: no note about green values.
    for (const char* id : {"divChangedText", "divStartHere", "divStartMeasurement", "divRecordRawData",
                           "divRecordRawDataDisplay", "spanGpsSelect", "aMeasurementMethod"})
        EXPECT_TRUE(Hidden(id)) << id;
    for (const char* id : {"cbSelectMeasurementMethod", "cbGpsSelect", "cbHeadingSource"})
        EXPECT_TRUE(Doc().FindById(id)->HasAttribute("disabled")) << id;
    EXPECT_EQ(Doc().FindById("spanFileName")->InnerText(), "/data/river.tsd");
    EXPECT_EQ(Doc().FindById("hrefStart")->InnerText(), "Start Measurement");
    EXPECT_EQ(Doc().FindById("divRemarks")->InnerText(), "Remarks\r\rNo Bravik Gps present.");
}

TEST_F(SumaraTest, ConnectedBeforeTheSetUpIsKnownTheSettingsSectionsAreHidden) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(page->RefreshCount(), 0);  // filled by the session's next event
    // Opening a live page does not fill it, which is why the other connected tests call
    // RefreshPage themselves. Here the session's own event has to cause the first fill.
    session->Notify(kSessionTabSelection, 0, 0);
    EXPECT_EQ(page->RefreshCount(), 1);
    for (const char* id : {"tblSystemSettings", "tblDisplaySettings", "divDischargeMeasurement",
                           "divEdgeEstimates", "divProfileExtrapolation", "divFileName"})
        EXPECT_TRUE(Hidden(id)) << id;
    for (const char* id : {"divStartHere", "divStartMeasurement", "divChangeSetTime"})
        EXPECT_FALSE(Hidden(id)) << id;
}

TEST_F(SumaraTest, WhichEventsRebuildThePage) {
    ASSERT_NO_FATAL_FAILURE(Open());
    const int start = page->RefreshCount();
    // The second argument decides for this event: a set-up value change is ignored, while the same
    // event with 0 rebuilds the page a few lines below.
    session->Notify(kSessionDataChanged, kSessionSetupValueChanged, 0);
    session->Notify(kSessionNewData, 0, 0);
    session->Notify(kSessionCursorMoved, 0, 0);
    EXPECT_EQ(page->RefreshCount(), start);
    session->Notify(kSessionDataChanged, 0, 0);
    session->Notify(kSessionChangedByWindow, 0, 0);
    session->Notify(kSessionTabSelection, 1, 0);
    EXPECT_EQ(page->RefreshCount(), start + 3);
    // A page that is not shown ignores the session but follows the catalogue.
    page->Show(false);
    session->Notify(kSessionChangedByWindow, 0, 0);
    EXPECT_EQ(page->RefreshCount(), start + 3);
    // The count goes up although the page is hidden, because units and captions come from the
    // catalogue. A legend change leaves the page's text as it is and must not rebuild it.
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(page->RefreshCount(), start + 4);
    catalog.Notify(kUiLegendChanged, 0);
    EXPECT_EQ(page->RefreshCount(), start + 4);
}

TEST_F(SumaraTest, APageFileWithoutMostIdsStillFillsTheRest) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "/Resources/Views");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the page reads it. It keeps only three of the ids the filler looks for.
    std::ofstream(folder.Path() + "/Resources/Views/sumara.htm")
        << "<html><body><a id=\"hrefStart\" href=\"Start\"></a><div id=\"divRemarks\"></div>"
           "<table id=\"tblSystemTest\"></table></body></html>";
    app.SetProgramFolder(folder.Path() + "/");
    SetResult(21008, 125);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(page->RefreshCount(), 1);
    EXPECT_EQ(Doc().FindById("hrefStart")->InnerText(), "Start Measurement");
    EXPECT_EQ(Texts("tblSystemTest").size(), 2u);
    // A page file that cannot be read leaves the panel as it was.
    std::filesystem::remove(folder.Path() + "/Resources/Views/sumara.htm");
    // A failed load neither counts as a refresh nor clears the document, so the text of the
    // previous fill is still there to be checked.
    page->RefreshPage();
    EXPECT_EQ(page->RefreshCount(), 1);
    EXPECT_EQ(Doc().FindById("hrefStart")->InnerText(), "Start Measurement");
}

TEST_F(SumaraTest, TheScrollPositionSurvivesARefresh) {
    // The panel is only 300 high so that the page is taller than its window and can scroll by 180.
    // If it could not, the assertion on the offset would stop the test before the refresh.
    ASSERT_NO_FATAL_FAILURE(Open(700, 300));
    page->Panel().Panel().Update();
    page->Panel().Panel().ScrollTo(180);
    ASSERT_EQ(page->Panel().Panel().ScrollOffset(), 180);
    page->RefreshPage();
    EXPECT_EQ(page->Panel().Panel().ScrollOffset(), 180);
}

TEST_F(SumaraTest, DataAreSetAsTextNeverAsMarkup) {
    FillSite(u"<a href=x>y</a>");
    ASSERT_NO_FATAL_FAILURE(Open());
    int links = 0;
    Doc().FindById("tblSiteInformation")->Walk([&](ui::HtmlElement* e) {
        // The comparison adds 1 for each link element and 0 otherwise. The site text holds a
        // complete link, so a fill that parsed it as markup would give a count above zero.
        links += e->Tag() == "a";
        return true;
    });
    EXPECT_EQ(links, 0);
    // The text must also come back unchanged, which rules out a fill that drops the brackets or
    // displays them in escaped form.
    EXPECT_EQ(Rows("tblSiteInformation")[0].value, "<a href=x>y</a>");
}

}  // namespace
}  // namespace tessaro
