// The summary report's page: the report template filled from the measurement of
// summary_fixture.h matches its golden file (the filled document's outer HTML), the
// rules show in its rows, and the report dialog shows it and prints it to PDF through
// the page's own "Default_Print" link, several pages cut between rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/dialog_hooks.h"
#include "platform/ui/html/html_dom.h"
#include "reports/ui/dlg_summary_report.h"
#include "tests/reports/summary_fixture.h"
#include "tests/support/html_table_rows.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

const std::string kTemplate = std::string(TESSARO_SOURCE_DIR) + "/Resources/Reports/summary.htm";

class SummaryPageTest : public ::testing::Test, public SummaryFixture {
protected:
    void Fill() {
        ASSERT_TRUE(doc.LoadFile(kTemplate));
        HtmlReportPage page(doc);
        MakeReport()->FillDocument(page);
    }
    ui::HtmlDocument doc;
};

TEST_F(SummaryPageTest, TheFilledPageMatchesItsGoldenFileAndShowsTheRules) {
    Fill();
    const std::string html = doc.OuterHtml();
    EXPECT_EQ(html, SummaryGolden("summary_page_en_us.htm", html));

    EXPECT_EQ(doc.FindById("spanDateGenerated")->InnerText(), "Friday, May 17, 2024");
    const auto system = test::HtmlTableOwnRows(doc, "tblSystemInformation");
    ASSERT_EQ(system.size(), 4u);
    EXPECT_EQ(system[1], (std::vector<std::string>{"Serial Number", "Rio-0042"}));
    EXPECT_EQ(system[2], (std::vector<std::string>{"Firmware Version", "4.12*"}));
    // One transect uses the measured temperature: no Temperature row.
    for (const auto& row : test::HtmlTableOwnRows(doc, "tblSystemSetup")) EXPECT_NE(row[0], "Temperature (degC)");
    // An SMBA-corrected transect: no Mean Speed row, the corrected mean as Total Q.
    const auto results = test::HtmlTableOwnRows(doc, "tblDischargeResults");
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[2], (std::vector<std::string>{"Total Q (m3/s)", "2.500"}));

    // The rows the report appends (the template's header rows are in its own body).
    const auto table = test::HtmlTableOwnRows(doc, "tblMeasurementResults");
    ASSERT_EQ(table.size(), 2u + 3u + 2u);  // transects, statistics, exposure, files
    EXPECT_EQ(table[0][0], "1");
    EXPECT_EQ(table[1][0], "3");  // the excluded second transect leaves a gap
    EXPECT_EQ(table[0][1], "L");
    EXPECT_EQ(table[1][1], "R");
    for (size_t r = 0; r < 5; ++r) EXPECT_EQ(table[r].size(), 19u) << r;
    EXPECT_EQ(table[1][17], "2.500");
    EXPECT_EQ(table[0][17], "--");
    EXPECT_EQ(table[2][3], "Mean");
    EXPECT_EQ(table[2][17], "2.500");                   // the SMBA mean in the corrected column
    EXPECT_EQ(table[5][0], "Exposure Time:  1:00:00");  // 25 hours: the whole day dropped
    EXPECT_EQ(table[6][0], "Tr1=Bridge_000.tsdr; Tr3=Bridge_002.tsdr-Locked,-Edited; ");
    EXPECT_EQ(doc.FindById("divCommentsText")->InnerText(),
              "Tr1=Bridge_000.tsdr - Gusty wind; Tr3=Bridge_002.tsdr - ; ");
    // No moving-bed tests: both sections hidden.
    EXPECT_TRUE(doc.FindById("trLoopMethod")->HasAttribute("hidden"));
    EXPECT_TRUE(doc.FindById("trSmbaMethod")->HasAttribute("hidden"));
    // Values go in as text: the party's "<Roe>" is escaped, not markup.
    EXPECT_NE(html.find("J. Doe &amp; R. &lt;Roe&gt;"), std::string::npos);
}

TEST_F(SummaryPageTest, WithADecimalCommaTheNumbersFollowTheLocale) {
    catalog.SetLanguage(6);  // German, with its decimal comma
    Fill();
    const std::string html = doc.OuterHtml();
    EXPECT_EQ(html, SummaryGolden("summary_page_decimal_comma.htm", html));
    EXPECT_EQ(test::HtmlTableOwnRows(doc, "tblDischargeResults")[2][1], "2,500");
}

TEST_F(SummaryPageTest, WithoutAnIncludedTransectThePageStaysAsLoaded) {
    for (int i = 0; i < list.Count(); ++i) list.GetItem(i)->record.use = 0;
    Fill();
    ui::HtmlDocument loaded;
    ASSERT_TRUE(loaded.LoadFile(kTemplate));
    EXPECT_EQ(doc.OuterHtml(), loaded.OuterHtml());
}

TEST_F(SummaryPageTest, TheDialogShowsTheReportAndPrintsItOnSeveralPages) {
    // Enough transects for more than one printed page.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(
            AddSessionTransect(list, sessions,
                               {u"/data/river/Extra.tsdr", "Rio-0042", 412,
                                CalendarToTime(2024, 5, 17, 12, 0, 0) + i * 60'000'000LL, 1, true},
                               1));
    TempFolder folder;
    const std::string pdf = folder.Path() + "/report.pdf";
    auto report = MakeReport();
    DlgSummaryReport dlg(*report, kTemplate);
    bool loaded = false;
    int printed = 0;
    std::vector<int> pages;
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        loaded = dlg.Loaded();
        EXPECT_EQ(d.GetText(), "Discharge Measurement Summary Report");
        dlg.Panel().Panel().SetPrintFileForTests(pdf);
        printed = dlg.Panel().Print();
        pages = dlg.Panel().Panel().LastPrintedPages();
        d.EndDialog(ui::kIdCancel);
    });
    EXPECT_EQ(dlg.Run(nullptr), ui::kIdCancel);
    ui::ClearTestHooks();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(printed, 1);
    EXPECT_GT(pages.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(SummaryPageTest, AMissingTemplateLeavesAnEmptyPanel) {
    auto report = MakeReport();
    DlgSummaryReport dlg(*report, "/nonexistent/summary.htm");
    ui::SetDialogHook([](ui::Dialog& d) {
        ui::SetDialogHook({});
        d.EndDialog(ui::kIdCancel);
    });
    EXPECT_EQ(dlg.Run(nullptr), ui::kIdCancel);
    ui::ClearTestHooks();
    EXPECT_FALSE(dlg.Loaded());
}

}  // namespace
}  // namespace tessaro
