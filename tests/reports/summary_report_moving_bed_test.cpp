// The summary report's moving-bed sections on the measurement of summary_fixture.h with a
// loop test file and two analysed SMBA tests: the page matches its golden file, the loop
// section is computed in the test's standard configuration whatever the file's own and
// puts that back, and the SMBA section lists its tests with the verdict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/html/html_dom.h"
#include "reports/ui/dlg_summary_report.h"
#include "tests/reports/summary_fixture.h"
#include "tests/support/html_table_rows.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

const std::string kMovingBedTemplate =
    std::string(TESSARO_SOURCE_DIR) + "/Resources/Reports/summary.htm";

int32_t SetupOf(Session& s, int32_t id) {
    ZtsValue v;
    return s.Transect().setup.GetValue(id, v) ? v.ToInt32() : -1;
}

void SetSetup(Session& s, int32_t id, int32_t value) {
    (void)s.Transect().setup.SetValue(id, ZtsValue(double(value)), nullptr, true);
}

SmbaResult Smba(const char* name, double potentialError, double duration) {
    SmbaResult r;
    r.name = name;
    r.distanceUpstream = 1.2346;
    r.duration = duration;
    r.meanMovingBedVelocity = 0.0041;
    r.meanWaterVelocity = 0.5126;
    r.meanRange = 2.75;
    r.potentialError = potentialError;
    r.correctionRecommended = potentialError > 1.0;
    return r;
}

class SummaryMovingBedTest : public ::testing::Test, public SummaryFixture {
protected:
    SummaryMovingBedTest() {
        // The loop test: an excluded entry of its own, a transect of the synthetic river.
        const SummaryTransect loopFile{u"/data/river/Loop_20240517093000r.tsdr", "Rio-0042", 412,
                                       CalendarToTime(2024, 5, 18, 9, 0, 0),     1,          false};
        EXPECT_TRUE(AddSessionTransect(list, sessions, loopFile, 4));
        loop = sessions.back().get();
        loop->isLoopTest = 1;
        smba.Add(Smba("Smba_20240517100000r.tsdr", 0.8, 59.9));
        smba.Add(Smba("Smba_20240517101500r.tsdr", 1.2, 300.0));
    }
    void Fill() {
        ASSERT_TRUE(doc.LoadFile(kMovingBedTemplate));
        HtmlReportPage page(doc);
        auto report = MakeReport();
        SummaryReportSources s = Sources();
        s.loopFileName = "Loop_20240517093000r.tsdr";
        s.smbaResults = &smba;
        report->SetSources(s);
        report->FillDocument(page);
    }
    ui::HtmlDocument doc;
    Session* loop = nullptr;
    SmbaResultList smba{20};
};

TEST_F(SummaryMovingBedTest, BothSectionsMatchTheGoldenFile) {
    Fill();
    const std::string html = doc.OuterHtml();
    EXPECT_EQ(html, SummaryGolden("summary_page_moving_bed.htm", html));
    EXPECT_FALSE(doc.FindById("trLoopMethod")->HasAttribute("hidden"));
    EXPECT_FALSE(doc.FindById("trSmbaMethod")->HasAttribute("hidden"));

    // The SMBA rows: 59.9 s shows as 59; one test above 1 % gives the warning.
    const auto rows = test::HtmlTableOwnRows(doc, "tblSmbaMethodResults");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{
                           "File Name", "Distance Moved Upstream (m)", "Duration of Test (s)",
                           "Mean Moving-Bed Velocity (m/s)", "Mean Water Velocity (m/s)",
                           "Mean Range From XDucer (m)", "Potential Error (%)"}));
    EXPECT_EQ(*doc.FindById("tblSmbaMethodResults")->Children()[0]->GetAttribute("class"),
              "ColumnHead");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Smba_20240517100000r.tsdr", "1.235", "59",
                                                 "0.004", "0.513", "2.750", "0.80"}));
    EXPECT_EQ(rows[2][2], "300");
    EXPECT_EQ(rows[2][6], "1.20");
    EXPECT_EQ(rows[3], std::vector<std::string>{Localizer::LoadStringUtf8(27167)});
    // The loop table's flow-velocity column has its head.
    EXPECT_EQ(doc.FindById("tdLMFlowVelocity")->InnerText(), "Flow Velocity (m/s)");

    // The loop: the result and the message (the header row is the template's own).
    const auto loopRows = test::HtmlTableOwnRows(doc, "tblLoopMethodResults");
    ASSERT_EQ(loopRows.size(), 2u);
    EXPECT_EQ(loopRows[0].size(), 7u);
    ASSERT_EQ(loopRows[1].size(), 1u);
    // The message's lines are kept as lines (CR breaks a line in a "text" cell).
    ui::HtmlElement* note = doc.FindById("tblLoopMethodResults")->Children().back().get();
    EXPECT_EQ(*note->Children()[0]->GetAttribute("class"), "text");
    EXPECT_EQ(loopRows[1][0].rfind(
                  "File name: Loop_20240517093000r.tsdr\r\rPercent Bad Bottom Track: ", 0),
              0u)
        << loopRows[1][0];
}

TEST_F(SummaryMovingBedTest, TheLoopIsComputedInItsStandardConfigurationAndItsSetupKept) {
    // In Bottom-Track, ENU, without composite tracks.
    Fill();
    const auto standard = test::HtmlTableOwnRows(doc, "tblLoopMethodResults");
    const int32_t invalid = loop->loopResultsInvalid, noCorrection = loop->noLoopCorrection;

    // The same file recorded with the GPS reference, composite tracks and XYZ.
    SetSetup(*loop, 20004, 1);
    loop->SetReferences(2, false);
    SetSetup(*loop, 20042, 1);
    loop->loopResultsInvalid = 7;
    loop->noLoopCorrection = 7;
    Fill();
    EXPECT_EQ(test::HtmlTableOwnRows(doc, "tblLoopMethodResults"), standard);
    EXPECT_EQ(loop->loopResultsInvalid, invalid);
    // A test that is not valid leaves the no-correction flag as it was.
    if (!invalid) {
        EXPECT_EQ(loop->noLoopCorrection, noCorrection);
    }
    EXPECT_EQ(SetupOf(*loop, 20004), 1);
    EXPECT_EQ(SetupOf(*loop, 20005), 2);
    EXPECT_EQ(SetupOf(*loop, 20006), 2);
    EXPECT_EQ(SetupOf(*loop, 20042), 1);
}

TEST_F(SummaryMovingBedTest, SmbaTestsBelowOnePercentRecommendNothingAndNoTestsHideTheSections) {
    smba[1].potentialError = 0.9;
    smba[1].correctionRecommended = 0;
    Fill();
    EXPECT_EQ(test::HtmlTableOwnRows(doc, "tblSmbaMethodResults").back(),
              std::vector<std::string>{"No correction is recommended."});
    smba.RemoveAll();
    loop->isLoopTest = 0;
    Fill();
    EXPECT_TRUE(doc.FindById("trLoopMethod")->HasAttribute("hidden"));
    EXPECT_TRUE(doc.FindById("trSmbaMethod")->HasAttribute("hidden"));
}

}  // namespace
}  // namespace tessaro
