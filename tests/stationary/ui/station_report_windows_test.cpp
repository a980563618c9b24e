// The stationary report's page and panels on the offscreen platform: the summary
// template filled from the section of tests/support/station_report_section.h matches its
// golden files (in US English and with a decimal comma) and shows the page's rules, the
// report command shows it in the report dialog and prints it to PDF, the ".dis" export
// names and writes its file, and the CTD panel fills its cast rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/html/html_panel.h"
#include "platform/ui/grab.h"
#include "platform/ui/html/html_dom.h"
#include "reports/ui/dlg_summary_report.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_ctd_panel.h"
#include "stationary/ui/station_report_commands.h"
#include "stationary/ui/station_settings_windows.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/support/file_bytes.h"
#include "tests/support/html_table_rows.h"
#include "tests/support/process_locale.h"
#include "tests/support/station_report_section.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Checks the stationary report's page, its commands and the CTD panel by reading back what they
// put into an HTML document or a file. The fixture supplies a filled session and a catalogue; Fill
// loads the template and fills it, and Rows turns a table into cell texts that the tests index by
// row and column. The command tests instead copy the template into a temporary program folder and
// run the real dialogs. Hooks stand in for the user there: they must be set before the command
// runs, copy what they see into locals and end the dialog, and the expectations follow once the
// command has returned.
const std::string kSource = TESSARO_SOURCE_DIR;
const std::string kTemplate = kSource + "/stationary/program/Resources/Reports/summary.htm";
const std::string kGoldenFolder = kSource + "/tests/stationary/data/";

// Regenerates the golden file instead of comparing (TESSARO_UPDATE_GOLDEN=1).
void ExpectGolden(const std::string& name, const std::string& text) {
    // Only the presence of the variable counts, so an empty value or 0 regenerates too. In that
    // mode the function returns before the comparison, and the golden check cannot fail.
    if (std::getenv("TESSARO_UPDATE_GOLDEN")) {
        // Binary mode keeps line ends as they are in the text, so a regenerated file compares byte
        // for byte on the next run.
        std::ofstream(kGoldenFolder + name, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, ReadWholeFile(kGoldenFolder + name)) << name;
}

std::vector<std::vector<std::string>> Rows(ui::HtmlDocument& doc, const char* table) {
    return test::HtmlTableRows(doc, table);
}

class StationReportPageTest : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so only texts looked up after that point
    // can come from this module.
    StationReportPageTest() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationReportPageTest() override {
        // Hooks capture locals of the test body by reference, and those are gone by now; a hook
        // left installed would reach them from the next test's dialogs.
        ui::ClearTestHooks();
        SetProgramStringModule(nullptr);
    }
    void SetUp() override { test::FillReportSection(session); }
    // The template is loaded anew on each call, so a test can fill the page twice with different
    // states or units. The function returns void because ASSERT_TRUE leaves by a plain return.
    void Fill(StationReportState state) {
        ASSERT_TRUE(doc.LoadFile(kTemplate));
        FillStationReportPage(doc, catalog, session, state);
    }
    // Returns a copy, so a test can change single flags before Fill without touching the session.
    StationReportState State() const { return ReportStateOf(session); }

    // Must stay ahead of the catalogue and the session: both are constructed from it, and members
    // are built in the order of declaration and destroyed in reverse.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
    ui::HtmlDocument doc;
};

TEST_F(StationReportPageTest, TheFilledPageMatchesItsGoldenFileAndShowsItsRules) {
    Fill(State());
    const std::string html = doc.OuterHtml();
    ExpectGolden("station_summary_page_en_us.htm", html);

    EXPECT_EQ(doc.FindById("spanDateGenerated")->InnerText(), "Saturday, March 7, 2026");
    EXPECT_EQ(doc.FindById("tdDepth")->InnerText(), "Depth/Effective Depth");
    EXPECT_EQ(doc.FindById("tdPercentDischarge")->InnerText(), "% Measured");
    // Site texts and comments go in as text, never as markup.
    EXPECT_NE(html.find("Bow &lt;b&gt;River&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(doc.FindById("divCommentsText")->InnerText(), "Windy & cold");

    const auto stations = Rows(doc, "tblMeasurementResults");
    ASSERT_EQ(stations.size(), 1u + 5u);  // the template's header, then the stations
    // Starts at 1 to skip the header row; row r is therefore station r in the expectations below.
    for (size_t r = 1; r < stations.size(); ++r) EXPECT_EQ(stations[r].size(), 11u) << r;
    // Fourth station: 3.0 m less 0.80 m of cover leaves 2.20 m. Taking off ice and slush together
    // would give a smaller figure.
    EXPECT_EQ(stations[4][5], "2.20");  // 3.0 m under the larger of ice and slush
    EXPECT_EQ(stations[1][3], "N/A");   // the start edge
    const auto results = Rows(doc, "tblDischargeResults");
    ASSERT_EQ(results.size(), 11u);  // no rated discharge: no difference row
    EXPECT_EQ(results[4], (std::vector<std::string>{"Maximum Measured Depth(m)", "3.000"}));
    const auto uncertainty = Rows(doc, "tblDischargeUncertainty");
    ASSERT_EQ(uncertainty.size(), 8u);
    EXPECT_EQ(uncertainty[0], (std::vector<std::string>{"Category", "ISO", "Stats"}));
    // Row 0 holds the headings, so the eight rows are seven categories, with the overall figures
    // last.
    EXPECT_EQ(uncertainty[7], (std::vector<std::string>{"Overall", "5.12%", "3.10%"}));
    EXPECT_EQ(uncertainty[4], (std::vector<std::string>{"# Cells", "0.75%", "--"}));
    // Station shares above 5 % are italicised, the others not.
    ui::HtmlElement* table = doc.FindById("tblMeasurementResults");
    int italic = 0;
    // HasAttribute counts as 0 or 1, so the sum is the number of marked rows. The bounds below ask
    // for at least one marked row and fewer than the five stations, which shows that both outcomes
    // of the 5 % rule occur.
    for (const auto& row : table->Children()) italic += row->HasAttribute("italicised");
    EXPECT_GT(italic, 0);
    EXPECT_LT(italic, 5);
}

TEST_F(StationReportPageTest, FinishedLockedRatedAndCtdChangeTheirParts) {
    // Set before State and Fill, which read the session. With this value the results table gains
    // its "% difference Q" row at index 8: 12 rows here against 11 in the test above.
    ASSERT_TRUE(session.Model().setup.SetDisplayValue(20017, 2.0, true, false));
    StationReportState state = State();
    state.finished = true;
    state.locked = true;
    state.ctdCorrection = true;
    Fill(state);
    EXPECT_EQ(doc.FindById("tdPercentDischarge")->InnerText(), "% Discharge");
    const auto results = Rows(doc, "tblDischargeResults");
    ASSERT_EQ(results.size(), 12u);
    EXPECT_EQ(results[8][0], "% difference Q");
    const auto uncertainty = Rows(doc, "tblDischargeUncertainty");
    // Compared with the plain page, the ISO figure goes from 5.12% to dashes while the Stats
    // figure stays at 3.10%.
    EXPECT_EQ(uncertainty[7], (std::vector<std::string>{"Overall", "--", "3.10%"}));
    const auto stations = Rows(doc, "tblMeasurementResults");
    // The lock shows as one more row after the stations, with a single cell instead of eleven.
    EXPECT_EQ(stations.back(), (std::vector<std::string>{"Locked"}));
    // The correction note is appended to the user's own comment after a semicolon without a space.
    EXPECT_EQ(doc.FindById("divCommentsText")->InnerText(),
              "Windy & cold;Kestrin CTD correction Enabled");

    // English units: the depth in feet, the velocity maximum as displayed.
    catalog.unitSystem = kUnitsEnglish;
    // A fresh state, so the flags set above on the local copy do not carry over. The extra results
    // row does no harm to the checks below, because it comes after index 4.
    Fill(State());
    EXPECT_EQ(Rows(doc, "tblDischargeResults")[4][0], "Maximum Measured Depth(ft)");
    // 3.000 m / 0.3048 = 9.8425, shown with three decimals as 9.843 ft.
    EXPECT_EQ(Rows(doc, "tblDischargeResults")[4][1], "9.843");
}

TEST_F(StationReportPageTest, WithADecimalCommaTheNumbersFollowTheLanguage) {
    // Has to be in place before Fill, since the numbers are turned into text while the page is
    // filled.
    ProcessLocale locale(kDecimalCommaLocale);
    catalog.SetLanguage(6);  // German
    Fill(State());
    ExpectGolden("station_summary_page_decimal_comma.htm", doc.OuterHtml());
    // This is 3.000 m with a decimal comma and three decimals, not three thousand.
    EXPECT_EQ(Rows(doc, "tblDischargeResults")[4][1], "3,000");
    catalog.SetLanguage(0);
}

TEST_F(StationReportPageTest, TheCommandsShowPrintAndExportTheReport) {
    Application app;
    TempFolder folder;
    std::filesystem::create_directories(folder.File("Resources/Reports"));
    // The command gets no template path, only the application, so the page has to lie at this
    // place below the program folder.
    std::filesystem::copy_file(kTemplate, folder.File("Resources/Reports/summary.htm"));
    app.SetProgramFolder(folder.Path() + "/");

    // Still measuring: nothing is shown.
    StationReportTarget target{&session, true, false, nullptr};
    bool shown = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        shown = true;
        // Ends any dialog that does appear, so that a wrongly shown one fails the expectation
        // below instead of waiting for input.
        d.EndDialog(ui::kIdCancel);
    });
    EXPECT_EQ(RunStationSummaryReport(app, catalog, target), 0);
    EXPECT_EQ(RunStationDisExport(catalog, target), 0);
    EXPECT_FALSE(shown);

    // Finished: firmware 2.31 makes the texts and the dialog prints the page.
    target.finished = true;
    const std::string pdf = folder.File("report.pdf");
    int printed = 0;
    std::string systemTest;
    ui::SetDialogHook([&](ui::Dialog& d) {
        auto* report = dynamic_cast<DlgSummaryReport*>(&d);
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(report->Loaded());
        // Read while the dialog is open and copied into a local, because the document belongs to
        // the dialog's panel.
        systemTest = report->Panel().Document().FindById("divSystemTestResults")->InnerText();
        // Must come before Print: it sends the output to this file, so the test needs no printer.
        report->Panel().Panel().SetPrintFileForTests(pdf);
        printed = report->Panel().Print();
        d.EndDialog(ui::kIdCancel);
    });
    EXPECT_EQ(RunStationSummaryReport(app, catalog, target), 1);
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(std::filesystem::exists(pdf));
    // The verdict and its reason are separated by a lone carriage return in the text read back.
    EXPECT_EQ(systemTest, "System Test: FAIL\rBattery voltage is less than 12 volts");

    // The export: ".DIS" kept, no extension and another one get ".dis".
    struct Case {
        // Name handed back by the file dialog, as if the user had typed it.
        const char* chosen;
        // Name under which the file must then be found in the folder.
        const char* written;
    };
    // Set before the exports, because the name proposed to the user is built from it.
    session.name = "Bow Bridge";
    for (const Case c :
         {Case{"Bow.DIS", "Bow.DIS"}, Case{"Bow", "Bow.dis"}, Case{"x.txt", "x.txt.dis"}}) {
        std::string proposed;
        // Installed anew on each pass, since it refers to this pass's proposed and c. The one from
        // the last pass is replaced below before another export runs.
        ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
            proposed = r.suggestedName;
            return folder.File(c.chosen);
        });
        EXPECT_EQ(RunStationDisExport(catalog, target), 1) << c.chosen;
        // The same proposal each time: it follows the session's name and not the file chosen on
        // the pass before.
        EXPECT_EQ(proposed, "Bow Bridge.dis") << "the measurement's name proposed";
        EXPECT_TRUE(
            ReadWholeFile(folder.File(c.written)).starts_with("Discharge Measurement Summary"))
            << c.written;
    }
    // A file that cannot be created: the message, nothing written.
    std::string message;
    // The folder "no" is never created, so opening a file inside it fails.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return folder.File("no/x.dis"); });
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        message = r.text;
        // Answers the message at once; the text is kept in a local for the comparison with the
        // full path below.
        return ui::kIdOk;
    });
    EXPECT_EQ(RunStationDisExport(catalog, target), 0);
    EXPECT_EQ(message, "Error opening output file " + folder.File("no/x.dis"));
}

// The report dialog fits the screen it is shown on (the page is laid out for a larger
// one): all of it is on the screen, and its page scrolls down to the last station row.
TEST_F(StationReportPageTest, TheReportFitsTheScreenAndScrollsToItsLastStation) {
    Application app;
    TempFolder folder;
    std::filesystem::create_directories(folder.File("Resources/Reports"));
    std::filesystem::copy_file(kTemplate, folder.File("Resources/Reports/summary.htm"));
    app.SetProgramFolder(folder.Path() + "/");
    const ui::Size screen = ui::Application::Instance()->ScreenSize();
    ASSERT_GT(screen.cy, 0);
    ui::Rect placed;
    // The starting values make the checks below fail if the hook never ran: 0 is not greater than
    // 0, and -1 is not at least 0.
    int clientHeight = 0, pageHeight = 0, lastTop = -1, lastBottom = -1;
    ui::SetDialogHook([&](ui::Dialog& d) {
        auto* report = dynamic_cast<DlgSummaryReport*>(&d);
        ASSERT_NE(report, nullptr);
        placed = d.GetWindowRect();
        ui::HtmlPanel& panel = report->Panel().Panel();
        clientHeight = panel.Geometry().Height();
        // The height depends on the width at which the text wraps, so it is measured at the width
        // the panel really has.
        pageHeight = panel.MinHeight(panel.Geometry().Width());
        // Asks for more than the largest useful offset, which is pageHeight less clientHeight, and
        // relies on the panel stopping at its end. Without that stop the last row would lie above
        // the panel and lastTop would be negative.
        panel.ScrollTo(pageHeight);
        const ui::HtmlElement* table = panel.Document().FindById("tblMeasurementResults");
        ASSERT_NE(table, nullptr);
        // Taken after scrolling, so the rectangle tells where the row now lies in the panel; it is
        // compared with 0 and clientHeight below.
        const ui::Rect last = panel.ElementRect(table->Children().back().get());
        lastTop = last.top;
        lastBottom = last.bottom;
        d.EndDialog(ui::kIdCancel);
    });
    StationReportTarget target{&session, false, false, nullptr};
    ASSERT_EQ(RunStationSummaryReport(app, catalog, target), 1);
    EXPECT_GE(placed.top, 0);
    EXPECT_GE(placed.left, 0);
    EXPECT_LE(placed.bottom, screen.cy) << "the dialog ends on the screen (" << screen.cx << "x"
                                        << screen.cy << ")";
    EXPECT_LE(placed.right, screen.cx);
    EXPECT_GT(pageHeight, clientHeight) << "the page is taller than the dialog: it scrolls";
    EXPECT_GE(lastTop, 0) << "scrolled down, the last station row shows";
    EXPECT_LE(lastBottom, clientHeight);
}

// Firmware 2.30 and older: the stationary results dialog comes first (its form, not the
// moving-boat one), and what it gives is what the report prints.
TEST_F(StationReportPageTest, OlderFirmwareAsksForTheResultsInTheStationaryDialog) {
    // Replaces the module set by the fixture's constructor; the fixture's destructor still removes
    // it.
    SetProgramStringModule(&StationaryProgramStringModule());  // the program's own texts
    Application app;
    TempFolder folder;
    std::filesystem::create_directories(folder.File("Resources/Reports"));
    std::filesystem::copy_file(kTemplate, folder.File("Resources/Reports/summary.htm"));
    app.SetProgramFolder(folder.Path() + "/");
    // 230 stands for firmware 2.30, the newest version that still brings up the results dialog.
    session.systemInfo.definitionVersion = 230;
    std::vector<std::string> shown;
    std::string systemTest, caption, explanation;
    ui::SetDialogHook([&](ui::Dialog& d) {
        // One hook serves both dialogs in turn and tells them apart by type. It returns after the
        // first, and the command then calls it again for the report.
        if (dynamic_cast<DlgStationResults*>(&d)) {
            shown.push_back("results");
            caption = d.GetText();
            explanation = d.GetItemText(DlgStationResults::kExplanation);
            // A picture for a person to look at (TESSARO_STATION_SHOTS=folder).
            if (const char* shots = std::getenv("TESSARO_STATION_SHOTS"))
                ui::GrabToPng(d, std::string(shots) + "/load_results.png");
            // Cancelling does not stop the report; it makes the system test text "Not Loaded",
            // both on the page and in the application.
            d.ClickItem(DlgStationResults::kCancel);
            return;
        }
        auto* report = dynamic_cast<DlgSummaryReport*>(&d);
        ASSERT_NE(report, nullptr);
        shown.push_back("report");
        systemTest = report->Panel().Document().FindById("divSystemTestResults")->InnerText();
        d.EndDialog(ui::kIdCancel);
    });
    StationReportTarget target{&session, false, false, nullptr};
    EXPECT_EQ(RunStationSummaryReport(app, catalog, target), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"results", "report"}));
    // Titled, and saying why it asks.
    EXPECT_EQ(caption, "Load Results");
    EXPECT_EQ(explanation, Localizer::LoadStringUtf8(DlgStationResults::kStrExplanation));
    // Guards the comparison above, which would also hold if the string were missing and both sides
    // were empty.
    EXPECT_NE(explanation, "");
    EXPECT_EQ(systemTest, "Not Loaded");
    EXPECT_EQ(app.systemTestResultText, "Not Loaded");
}

TEST_F(StationReportPageTest, TheCtdPanelFillsItsCastRows) {
    ASSERT_EQ(session.CtdCasts().size(), 0u);
    // Ten casts are one more than the nine colour classes, so the last one shows the wrap checked
    // at the end.
    for (int i = 0; i < 10; ++i) {
        CtdCast cast;
        // The first name looks like markup, to show that it reaches the cell as plain text.
        cast.identity = i == 0 ? "<i>cast</i>" : "cast " + std::to_string(i);
        // Two kinds of southern position: -33.5 gives 33 degrees and 0.5 * 60 = 30 minutes, while
        // -0.5 has zero whole degrees, where the sign is easily lost.
        cast.start.latitude = i == 0 ? -33.5 : -0.5;
        cast.start.longitude = -0.5;
        cast.time = CalendarToTime(2026, 3, 7, 14, 5, 9);
        session.CtdCasts().push_back(std::move(cast));
    }
    ui::HtmlDocument panel;
    // A folder without the page makes the load report failure; the same document is then loaded
    // properly.
    ASSERT_FALSE(LoadStationCtdPanel(panel, "/nonexistent/", session, catalog));
    ASSERT_TRUE(LoadStationCtdPanel(panel, kSource + "/", session, catalog));
    EXPECT_EQ(panel.FindById("tdCastTime")->InnerText(), "Cast Time");
    const auto rows = Rows(panel, "tblFiles");
    ASSERT_GE(rows.size(), 10u);
    // The casts are the last ten rows, so counting from the end finds the first one however many
    // heading rows come before it.
    const auto& first = rows[rows.size() - 10];
    EXPECT_EQ(first[2], "<i>cast</i>");
    EXPECT_EQ(first[4], "-33\u00b0 30' 0.00\"");
    // The minus sign stays in front of zero degrees, and the degrees are padded to three
    // characters.
    EXPECT_EQ(first[5], " -0\u00b0 30' 0.00\"");
    // The casts have no profile records, so the remaining columns show zero.
    for (size_t c = 6; c < first.size(); ++c) EXPECT_EQ(first[c], "0.000") << c;
    catalog.unitSystem = kUnitsEnglish;
    // Loaded again because the captions and values already on the page were written in the former
    // units.
    ASSERT_TRUE(LoadStationCtdPanel(panel, kSource + "/", session, catalog));
    EXPECT_EQ(panel.FindById("tdMaxDepth")->InnerText(), "Maximum Depth (ft)");
    const auto english = Rows(panel, "tblFiles");
    // A zero temperature converts with its offset: 0 * 9 / 5 + 32 = 32.
    EXPECT_EQ(english[english.size() - 10][7], "32.000");
    // The colour classes wrap after the last one.
    std::vector<std::string> classes;
    ui::HtmlElement* table = panel.FindById("tblFiles");
    // A std::function, because the lambda calls itself. It visits parents before children and
    // siblings in order, so classes[i] belongs to the i-th cast row.
    std::function<void(ui::HtmlElement*)> walk = [&](ui::HtmlElement* e) {
        const std::string* row = e->GetAttribute("class");
        if (e->Tag() == "tr" && row && *row == "CtdFileRow")
            if (const std::string* swatch = e->Children()[1]->GetAttribute("class"))
                classes.push_back(*swatch);
        for (const auto& child : e->Children()) walk(child.get());
    };
    walk(table);
    ASSERT_EQ(classes.size(), 10u);
    EXPECT_EQ(classes[9], classes[0]);
    EXPECT_NE(classes[1], classes[0]);
}

}  // namespace
}  // namespace tessaro
