// The stationary session's pages without their windows: the system page by phase (which
// blocks show, which settings rows are listed and how their values read), the side
// bar's step buttons, compass alert, instrument alignment, countdown and status strip,
// and the station table's cells, permissions and clipboard text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/text.h"
#include "catalogue/site_information.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_side_bar_model.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/catalogue/station_table.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_system_page.h"

namespace tessaro {
namespace {

constexpr int kStationPagesModelEnglishUs = 0;

// Every test gets its own catalogue and session, in the English (US) language. The string module
// is program-wide, so the destructor takes it out again and tests of other fixtures do not inherit
// it.
class StationPagesTest : public ::testing::Test {
protected:
    StationPagesTest() {
        SetProgramStringModule(&StationaryStringModule());
        // Resets the list presets 0 to 3, so that the side bar and table tests start from the
        // default columns.
        for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);
    }
    ~StationPagesTest() override { SetProgramStringModule(nullptr); }

    // Gives the ids of the rows the page would list, settings first and then quality.
    // StationSystemSetupRow answers false for a row that does not belong to the given phase; the
    // row's contents are not looked at here.
    std::vector<int32_t> SettingsIds(const StationSystemPageState& state) {
        std::vector<int32_t> ids;
        StationSystemRow row;
        for (int32_t id : kStationSystemSettingsIds)
            if (StationSystemSetupRow(session, catalog, state, id, row)) ids.push_back(id);
        for (int32_t id : kStationSystemQualityIds)
            if (StationSystemSetupRow(session, catalog, state, id, row)) ids.push_back(id);
        return ids;
    }
    static bool Has(const std::vector<int32_t>& ids, int32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // The catalogue and the session are both built on the localizer, and members are constructed
    // in the order they are declared, so it has to stay first.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationPagesModelEnglishUs};
    StationSession session{&localizer};
};

// ---- system page ----

TEST_F(StationPagesTest, SystemPageBlocksFollowThePhase) {
    // A state with no flag set stands for a file under review. Sampling is built on the connected
    // state and keeps that flag, whereas finished is set without it.
    StationSystemPageState offline;
    StationSystemPageState connected;
    connected.connected = true;
    StationSystemPageState sampling = connected;
    sampling.sampling = true;
    StationSystemPageState finished;
    finished.finished = true;
    struct Case {
        const char* legend;
        // Held by reference, so the four states above must outlive the table.
        const StationSystemPageState& state;
        bool fileName, changedNote, startHere, changeLinks, start, utilities;
        bool transducerDepth, quality;
    } cases[] = {
        {"a file under review", offline, true, true, false, true, false, false, false, true},
        {"connected", connected, false, false, true, true, true, true, true, false},
        {"sampling", sampling, false, false, true, false, false, false, true, false},
        {"finished", finished, true, true, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const StationSystemPageModel m = BuildStationSystemPage(session, catalog, c.state);
        EXPECT_EQ(!m.Hidden("divFileName"), c.fileName);
        EXPECT_EQ(!m.Hidden("divChangedText"), c.changedNote);
        EXPECT_EQ(!m.Hidden("divStartHere"), c.startHere);
        // The site information step shares its flag with divStartHere: both show while connected
        // or sampling and are hidden otherwise.
        EXPECT_EQ(!m.Hidden("spanSiteInformationStep"), c.startHere);
        EXPECT_EQ(!m.Hidden("divChangeSiteInformation"), c.changeLinks);
        EXPECT_EQ(!m.Hidden("divChangeSystemSettings"), c.changeLinks);
        EXPECT_EQ(!m.Hidden("divStartMeasurement"), c.start);
        EXPECT_EQ(!m.Hidden("divUtilities"), c.utilities);
        // Blocks the page never shows.
        EXPECT_TRUE(m.Hidden("divRecorder"));
        EXPECT_TRUE(m.Hidden("aChooseGpsApp"));
        const std::vector<int32_t> ids = SettingsIds(c.state);
        // The two rows change places between phases: the transducer depth is listed in every phase
        // but the review of a file, and the quality row only there.
        EXPECT_EQ(Has(ids, 20009), c.transducerDepth);
        EXPECT_EQ(Has(ids, 20029), c.quality);
        ASSERT_NE(m.Text("hrefStart"), nullptr);
        EXPECT_EQ(*m.Text("hrefStart"), "Start Measurement");
        EXPECT_EQ(*m.Text("aStationTemplate"),
                  c.state.connected ? "Retrieve Station Template" : "Save Station Template");
    }
    // Connected as before, but with the setup marked as not read: the settings table and the
    // discharge block are then hidden.
    StationSystemPageState unread = connected;
    unread.setupNotRead = true;
    const StationSystemPageModel m = BuildStationSystemPage(session, catalog, unread);
    EXPECT_TRUE(m.Hidden("tblSystemSettings"));
    EXPECT_TRUE(m.Hidden("divDischargeMeasurement"));
}

// The depth is kept in tenths of a millimetre, so 25000 reads 2.500 in metres and, divided by
// 0.3048, 8.202 in feet. Only the unit system changes between the two reads; the stored value is
// converted each time a row is built.
TEST_F(StationPagesTest, SystemPageTransducerDepthInBothUnitSystems) {
    StationSystemPageState connected;
    connected.connected = true;
    catalog.transducerDepth = 25000;
    StationSystemRow row;
    ASSERT_TRUE(StationSystemSetupRow(session, catalog, connected, 20009, row));
    EXPECT_EQ(row.value, "2.500");
    EXPECT_FALSE(row.changed);
    catalog.unitSystem = kUnitsEnglish;
    ASSERT_TRUE(StationSystemSetupRow(session, catalog, connected, 20009, row));
    EXPECT_EQ(row.value, "8.202");
}

// Codes 10 and 19 have texts of their own, while 22 and 0 both read High; a code of zero is
// therefore not shown as missing.
TEST_F(StationPagesTest, SystemPageRadioPowerTexts) {
    StationSystemPageState state;
    StationSystemRow row;
    EXPECT_FALSE(StationSystemSetupRow(session, catalog, state, 20038, row))
        << "only over a radio link";
    state.radioLink = true;
    const std::pair<int32_t, const char*> cases[] = {
        {10, "Low"}, {19, "Medium"}, {22, "High"}, {0, "High"}};
    for (const auto& [code, text] : cases) {
        state.radioPower = code;
        ASSERT_TRUE(StationSystemSetupRow(session, catalog, state, 20038, row));
        EXPECT_EQ(row.value, text) << code;
    }
}

// A new session's rated discharge is zero, which reads as two dashes in red instead of as a
// number. A value set through the model's setup clears both and marks the row as changed.
TEST_F(StationPagesTest, SystemPageZeroRatedDischargeReadsAsMissing) {
    StationSystemPageState state;
    StationSystemRow row;
    ASSERT_TRUE(StationSystemSetupRow(session, catalog, state, 20017, row));
    EXPECT_EQ(row.value, "--");
    EXPECT_TRUE(row.red);
    session.Model().setup.SetDisplayValue(20017, 12.5, true, false);
    ASSERT_TRUE(StationSystemSetupRow(session, catalog, state, 20017, row));
    EXPECT_NE(row.value, "--");
    EXPECT_FALSE(row.red);
    EXPECT_TRUE(row.changed) << "edited in review, unlike the field copy";
}

// A file under review shows the version stored in its site information, here 3.9. With an
// instrument connected, building the page shows this program's version and also writes it into the
// site information, so the builder changes the session it is given.
TEST_F(StationPagesTest, SystemPageSoftwareVersionOfTheFileOrThisProgram) {
    SiteInformation& site = session.Model().siteInfo;
    // The place of a field depends on the definition version, so setting, reading and locating the
    // field must all use the same one.
    const uint16_t v = session.systemInfo.definitionVersion;
    ASSERT_TRUE(site.SetField(kStationSiteSoftwareVersion, u"3.9", v));
    StationSystemPageState offline;
    offline.softwareVersion = "4.2";
    StationSystemPageModel m = BuildStationSystemPage(session, catalog, offline);
    ASSERT_EQ(m.systemInfo.size(), 4u);
    EXPECT_EQ(m.systemInfo[3].caption, "Software Version");
    EXPECT_EQ(m.systemInfo[3].value, "3.9");

    StationSystemPageState connected = offline;
    connected.connected = true;
    m = BuildStationSystemPage(session, catalog, connected);
    ASSERT_EQ(m.systemInfo.size(), 4u);
    EXPECT_EQ(m.systemInfo[3].value, "4.2");
    std::u16string stored;
    site.GetField(kStationSiteSoftwareVersion, stored, v);
    EXPECT_EQ(stored, u"4.2");
    // The byte at the field's offset holds the first character of the version, which tells the 4
    // of 4.2 from the 3 of the 3.9 stored earlier.
    const int32_t offset = site.FieldOffset(kStationSiteSoftwareVersion, v);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(session.siteBlock.bytes[offset], '4') << "the session's site block is stored again";
}

// A site text that contains markup has to reach the model as typed, since the page is to show it
// as text and not as a link.
TEST_F(StationPagesTest, SystemPageSiteTextsStayTextAndAdminModeHidesDownload) {
    SiteInformation& site = session.Model().siteInfo;
    ASSERT_TRUE(site.SetField(13001, u"<a href=\"FormatRecorder\">x</a>",
                              session.systemInfo.definitionVersion));
    StationSystemPageState state;
    StationSystemPageModel m = BuildStationSystemPage(session, catalog, state);
    ASSERT_FALSE(m.site.empty());
    EXPECT_EQ(m.site[0].value.substr(0, 2), "<a") << "kept as a plain text for the page";
    EXPECT_TRUE(m.site[0].changed);
    EXPECT_TRUE(m.Hidden("divDownloadRawData"));
    // The default state hid the raw data download just above; adminMode at 1 brings it into view.
    state.adminMode = 1;
    m = BuildStationSystemPage(session, catalog, state);
    EXPECT_FALSE(m.Hidden("divDownloadRawData"));
}

// ---- side bar ----

TEST_F(StationPagesTest, SideBarButtonsPerStep) {
    // A null caption means that the step does not offer that button, and its command is then not
    // compared. Step 3 offers the second button alone, with command 0 where End Edge has 3.
    struct Case {
        int32_t step;
        const char* first;
        const char* second;
        int32_t firstCommand, secondCommand;
    } cases[] = {
        {0, "Start a Measurement[F5]", nullptr, 1, 0},
        {1, "Next Station[F5]", "End Edge[F8]", 1, 3},
        {2, "Next Station[F5]", "End Edge[F8]", 1, 3},
        {3, nullptr, "Stop System[F8]", 0, 0},
        {5, "Next Station[F5]", "End Edge[F8]", 1, 3},
        {6, "End Transect[F5]", nullptr, 1, 0},
        {9, "Next Station[F5]", "End Edge[F8]", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const StepButtons b = StationStepButtonsFor(c.step);
        EXPECT_EQ(b.first.send, c.first != nullptr);
        EXPECT_EQ(b.second.send, c.second != nullptr);
        if (c.first) {
            EXPECT_EQ(b.first.text, c.first);
            EXPECT_EQ(b.first.wParam, c.firstCommand);
        }
        if (c.second) {
            EXPECT_EQ(b.second.text, c.second);
            EXPECT_EQ(b.second.wParam, c.secondCommand);
        }
        // Only step 1 arms the start edge, although steps 2, 5 and 9 show the same two buttons.
        EXPECT_EQ(b.startEdgeArmed, c.step == 1);
    }
    // Step 3: the stop button alone fills the width.
    StationSideBarPlaces places = LayoutStationSideBar(200, 400, 25, true, 24, false, true);
    EXPECT_FALSE(places.firstShown);
    EXPECT_TRUE(places.secondShown);
    // A margin of 2 is kept all round: in a panel 200 wide and 400 high the button ends at 198 and
    // 398, and its height of 24 puts its top at 374.
    EXPECT_EQ(places.second, (PanelRect{2, 374, 198, 398}));
    places = LayoutStationSideBar(200, 400, 25, true, 24, true, true);
    // With both buttons shown, the 196 between the margins less a gap of 2 is halved: 97 each, so
    // 2 to 99 and 101 to 198. The list ends where the buttons begin, at 374.
    EXPECT_EQ(places.first, (PanelRect{2, 374, 99, 398}));
    EXPECT_EQ(places.second, (PanelRect{101, 374, 198, 398}));
    EXPECT_EQ(places.list, (PanelRect{2, 63, 198, 374}));
    EXPECT_EQ(places.countdown, (PanelRect{166, 2, 198, 34}));
    places = LayoutStationSideBar(200, 400, 25, false, 24, true, true);
    EXPECT_FALSE(places.firstShown || places.secondShown) << "offline: no buttons";
    // Without buttons the list runs on down to the bottom margin, 398 instead of 374.
    EXPECT_EQ(places.list.bottom, 398);
}

// The tilt alert is raised at most once per station, and a sample count of 1 tells the check that
// a new station has begun. The pitch of 12 lies outside its limit of 10 throughout, so the changes
// in the alert come from the sample count alone.
TEST_F(StationPagesTest, CompassAlertOncePerStationAndAtTheMagneticLimit) {
    StationCompassReading s;
    s.minPitch = -10, s.maxPitch = 10, s.minRoll = -10, s.maxRoll = 10;
    StationCompassAlert alert;
    s.sampleCount = 1;
    s.pitch = 12;
    ASSERT_TRUE(alert.Check(s));
    EXPECT_TRUE(alert.Alert().tilt);
    s.sampleCount = 2;
    alert.Check(s);
    EXPECT_FALSE(alert.Alert().tilt) << "a station counts its excursion once";
    s.sampleCount = 1;
    alert.Check(s);
    EXPECT_TRUE(alert.Alert().tilt) << "the next station re-arms the check";

    s.pitch = 0;
    // The limit of 3.5 is itself still allowed and holds for either sign: 3.5 passes, 3.51 and
    // -3.51 alert.
    const std::pair<double, bool> magnetic[] = {{3.5, false}, {3.51, true}, {-3.51, true}};
    for (const auto& [error, alerts] : magnetic) {
        s.magneticError = error;
        // Each value is given as a station's first sample, so an alert already raised for one does
        // not mute the next.
        s.sampleCount = 1;
        alert.Check(s);
        EXPECT_EQ(alert.Alert().magnetic, alerts) << error;
    }
    s.active = false;
    EXPECT_FALSE(alert.Check(s)) << "an inactive station is not checked";
}

// The limits are taken from the first reading checked and held until StartMeasurement. A pitch of
// 5 lies within the first limits of 10 and outside the later ones of 1, so the result shows which
// pair is in use.
TEST_F(StationPagesTest, CompassLimitsAreReadAgainForEachMeasurement) {
    StationCompassReading s;
    s.sampleCount = 1;
    s.minPitch = -10, s.maxPitch = 10, s.minRoll = -10, s.maxRoll = 10;
    StationCompassAlert first, second;
    first.Check(s);
    StationCompassReading narrow = s;
    narrow.minPitch = -1, narrow.maxPitch = 1;
    narrow.pitch = 5;
    first.Check(narrow);
    EXPECT_FALSE(first.Alert().tilt) << "limits kept within a measurement";
    // This object has seen no reading before, so it takes the narrow limits at once; the limits
    // belong to each alert object and are not shared.
    second.Check(narrow);
    EXPECT_TRUE(second.Alert().tilt) << "another session keeps its own limits";
    // Drops the limits held so far; the same narrow reading that passed before now sets them and
    // exceeds them.
    first.StartMeasurement();
    first.Check(narrow);
    EXPECT_TRUE(first.Alert().tilt);
    EXPECT_EQ(first.StatusBytes()[3], 1);
}

// Angles are in hundredths of a degree. The result is the first less the second less 90 degrees,
// brought into the half circle on either side of zero: 350 + 30 - 90 = 290 reads -70, and 0 - 91 -
// 90 = -181 reads 179.
TEST_F(StationPagesTest, InstrumentAlignmentAndCountdown) {
    EXPECT_EQ(InstrumentAlignmentText(9000, 0), "0.00");
    EXPECT_EQ(InstrumentAlignmentText(35000, -3000), "-70.00");
    EXPECT_EQ(InstrumentAlignmentText(0, 9100), "179.00");
    EXPECT_EQ(InstrumentAlignmentText(0, -27100), "-179.00");

    StationRecord r;
    r.data.stationSetup.stationAvgTime = 60;
    r.data.stationSetup.stationSampleCount = 15;
    // The pair is the time left and the whole time. Without a station it is 0 of 40, and with the
    // last argument true a full 40. Otherwise the station's own time counts, 60 less the 15
    // samples taken leaving 45, or the full 60 when the second argument is false.
    EXPECT_EQ(StationCountdownFor(nullptr, true, false), (StationCountdown{0, 40}));
    EXPECT_EQ(StationCountdownFor(&r, true, true), (StationCountdown{40, 40}));
    EXPECT_EQ(StationCountdownFor(&r, true, false), (StationCountdown{45, 60}));
    EXPECT_EQ(StationCountdownFor(&r, false, false), (StationCountdown{60, 60}));
}

TEST_F(StationPagesTest, StatusStripBlinksOnGpsQualityFiveAndEdgesShowOnlyGps) {
    StationStatusStrip strip;
    std::map<int32_t, double> values = {{10116, 5}, {10125, 1}, {10121, 2}};
    StationStatusStrip::Sample sample;
    // Captures the map by reference, so the quality changed further down is seen by the next
    // Render. An id that is not in the map reads as zero.
    sample.raw = [&](int32_t id) { return values.count(id) ? values[id] : 0.0; };
    // At quality 5 the GPS cell alternates between two pictures, 330 and 331, for times half a
    // second apart.
    EXPECT_EQ(strip.Render(sample, 0)[2], 330);
    EXPECT_EQ(strip.Render(sample, 500)[2], 331);
    EXPECT_EQ(strip.Render(sample, 1000)[2], 330);
    EXPECT_EQ(strip.Render(sample, 0)[0], 307);
    sample.edge = true;
    values[10116] = 1;
    const auto edge = strip.Render(sample, 0);
    EXPECT_EQ(edge[0], 306) << "an edge shows state 0";
    EXPECT_EQ(edge[2], 328) << "the GPS cell follows the edge's sample";
    // A new strip is needed because Render keeps state between calls. Both calls pass the time 0,
    // so the step from 366 to 367 comes from the call itself and not from the clock.
    StationStatusStrip fresh;
    EXPECT_EQ(fresh.Render({}, 0)[6], 366) << "no sample: state 0";
    EXPECT_EQ(fresh.Render({}, 0)[6], 367) << "a state of several pictures moves on";
}

// Add-all makes the list as long as the offered parameters, and reset must bring back exactly the
// list there was at the start.
TEST_F(StationPagesTest, SideBarMenuAddAllThenResetReturnsToTheDefault) {
    StationSideBarTable table(catalog);
    // A copy, not the pointer that List returns, since the commands below change the table's own
    // list.
    const ParameterColumnList before = *table.List();
    ASSERT_TRUE(table.RunCommand(SideBarTable::kCommandAddAll));
    EXPECT_EQ(table.List()->size(), table.Offered().size());
    ASSERT_TRUE(table.RunCommand(SideBarTable::kCommandReset));
    EXPECT_EQ(*table.List(), before);
    // A parameter's id used as a command toggles it: the first call puts it at the end of the
    // list, the second takes it out and leaves the default again.
    ASSERT_TRUE(table.RunCommand(10205));
    EXPECT_EQ(table.List()->back().parameterId, 10205);
    ASSERT_TRUE(table.RunCommand(10205));
    EXPECT_EQ(*table.List(), before);
    table.UpdateOffered(true);
    EXPECT_EQ(table.Offered().back(), 10205);
    const std::vector<SideBarRow> rows = table.Rows({});
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows[0].header);
    EXPECT_EQ(rows[1].value, "--") << "no current sample";
}

// ---- station table ----

TEST_F(StationPagesTest, StationTableCellsOfEdgesAndShares) {
    StationTable table(catalog);
    table.RebuildColumns();
    ASSERT_FALSE(table.Columns().empty());
    EXPECT_TRUE(table.IsUseColumn(0));
    // The last column holds the edit link and belongs to no parameter of the list, which the entry
    // of -1 shows.
    EXPECT_EQ(table.Columns().back().entry, -1);

    StationRecord edge;
    edge.data.stationSetup.isEdge = 1;
    edge.data.stationSetup.active = 1;
    // Looks a column up by id at each call, because RebuildColumns may move the columns after a
    // parameter has been chosen.
    const auto column = [&](int32_t id) {
        for (size_t i = 0; i < table.Columns().size(); ++i)
            if (table.Columns()[i].id == id) return int(i);
        return -1;
    };
    ASSERT_TRUE(table.ChooseParameter(10107));
    table.RebuildColumns();
    // The second argument decides how the edge's factor in column 10105 reads: with 1 it is 0.00,
    // with 0, the mean-section case below, it keeps its value.
    std::vector<StationCell> cells = table.RowCells(edge, 1);
    EXPECT_EQ(cells[size_t(column(10107))].text, "N/A");
    EXPECT_EQ(cells[size_t(column(10124))].text, "N/A");
    EXPECT_EQ(cells[size_t(column(10105))].text, "0.00");
    EXPECT_TRUE(cells[0].checkBox && cells[0].checked);
    EXPECT_TRUE(cells.back().link);
    EXPECT_EQ(cells.back().text, "edit station");
    cells = table.RowCells(edge, 0);
    EXPECT_NE(cells[size_t(column(10105))].text, "0.00") << "mean-section edges keep their factor";

    // A share of 5 still stands upright, while 6 is set in italics.
    EXPECT_TRUE(StationTable::ItalicShare(6.0));
    EXPECT_FALSE(StationTable::ItalicShare(5.0));
}

// The table keeps no rows of its own: Rows builds them from the model at each call, one per
// station, so stations added or removed show without a rebuild.
TEST_F(StationPagesTest, StationTableRowsFollowTheStations) {
    StationTable table(catalog);
    table.RebuildColumns();
    StationModel& model = session.Model();
    StationRecord start;
    start.data.stationSetup.isEdge = 1;
    model.stations.Add(start);
    EXPECT_EQ(table.Rows(model).size(), 1u) << "a start edge alone";
    model.stations.Add(StationRecord());
    model.stations.Add(StationRecord());
    EXPECT_EQ(table.Rows(model).size(), 3u);
    model.stations.records.pop_back();
    EXPECT_EQ(table.Rows(model).size(), 2u);
    // The index counts from zero, so 1 is the second station. An index past the end, 5 with two
    // stations left, is refused with false.
    ASSERT_TRUE(SetStationActive(model, 1, false));
    EXPECT_EQ(model.stations.At(1)->data.stationSetup.active, 0);
    EXPECT_FALSE(SetStationActive(model, 5, true));
}

// The first number of the state does not decide alone: 3 allows both actions in a file and neither
// while live. Editing and the use box are also independent, as ready allows only the first and
// standby and finished only the second.
TEST_F(StationPagesTest, StationEditAndUsePermissions) {
    struct Case {
        const char* legend;
        StationTableState state;
        bool edit, use;
    } cases[] = {
        {"a file", {3, false, false, false}, true, true},
        {"live, ready", {2, true, true, false}, true, false},
        {"live, profiling", {3, true, false, false}, false, false},
        {"live, standby", {0, true, false, false}, false, true},
        {"finished", {2, false, false, true}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StationTable::EditAllowed(c.state), c.edit) << c.legend;
        EXPECT_EQ(StationTable::UseToggleAllowed(c.state), c.use) << c.legend;
    }
}

TEST_F(StationPagesTest, StationTableClipboardText) {
    StationTable table(catalog);
    table.RebuildColumns();
    StationModel& model = session.Model();
    StationRecord start;
    start.data.stationSetup.isEdge = 1;
    start.data.stationSetup.active = 1;
    start.data.stationSetup.stationNumber = 1;
    model.stations.Add(start);
    StationRecord middle;
    middle.data.stationSetup.active = 0;
    middle.data.stationSetup.stationNumber = 2;
    middle.data.stationSetup.midLocationInTNTHMM = 25000;
    model.stations.Add(middle);
    const std::string text = table.ClipboardText(table.Rows(model));
    const std::string golden =
        std::string(TESSARO_STATIONARY_TEST_DATA) + "/station_table_clipboard.txt";
    // With the variable set, the stored text is replaced by the present output and then read back,
    // so the comparison passes whatever the table wrote; look at the changed file before keeping
    // it. The stream is a temporary, closed at the end of the statement, so the text is on disk
    // before it is opened for reading.
    if (std::getenv("TESSARO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << text;
    // Binary, like the writing, so that line ends are compared byte for byte on every platform.
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
}

}  // namespace
}  // namespace tessaro
