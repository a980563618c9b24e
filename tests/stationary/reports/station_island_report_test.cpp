// A section with an island measured by mean-section, as the user reads its discharge:
// the ".dis" summary, the station table ".sum", the MATLAB file and the summary pane,
// against the ISO 748 mean-section sum worked by hand (tests/support/
// station_island_section.h, the formula beside each panel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/localizer.h"
#include "base/memory_stream.h"
#include "reports/ascii_exporter.h"
#include "reports/export_values.h"
#include "stationary/reports/station_discharge_summary.h"
#include "stationary/measurement/station_export_records.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/reports/station_summary_report.h"
#include "tests/reports/mat_walk.h"
#include "tests/support/export_text.h"
#include "tests/support/file_bytes.h"
#include "tests/support/golden_file.h"
#include "tests/support/station_island_section.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Every expected number comes from the hand-worked panel discharges, and each output route is read
// back and compared with them. The fixture fills a fresh session in a temporary folder, and the
// single test then takes the routes in turn: the computed station results, the text report, the
// station table, the MATLAB file and the summary record. The text and table checks work on the
// session in memory, while the MATLAB check first gives the session a named file and closes it.
// Tolerances differ by route, since the table holds rounded decimals and the others carry the
// computed values.
std::string IslandReportGoldenPath(const std::string& name) {
    return std::string(TESSARO_STATIONARY_TEST_DATA) + "/" + name;
}

// Value i of a MATLAB numeric array, single or double.
double IslandReportMatValue(const MatNode& node, size_t i) {
    constexpr uint32_t kMatSingle = 7;
    // Anything but single precision goes to the node's own reader, so callers need not know which
    // width the exporter chose.
    if (node.dataType != kMatSingle) return node.Double(i);
    float f = 0;
    // The whole element must lie inside the data: index 2 needs 12 bytes. A shorter array yields
    // 0, which then fails the comparison instead of reading past the end. The copy avoids any
    // demand on the alignment of the bytes.
    if ((i + 1) * 4 <= node.data.size()) std::memcpy(&f, node.data.data() + i * 4, 4);
    return f;
}

// Ties the process-wide string module to the life of one fixture. As the fixture's first member it
// is set before the others are built and cleared after they are destroyed.
struct IslandReportStrings {
    IslandReportStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~IslandReportStrings() { SetProgramStringModule(nullptr); }
};

// The section of tests/support/station_island_section.h.
class StationIslandReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.documentsFolder = folder.Path();
        // A fatal failure here keeps the test body from running on a half-filled section.
        ASSERT_TRUE(test::FillIslandSection(session));
    }

    IslandReportStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    TempFolder folder;
    // Declared last, so it is destroyed first, while the localizer it points to and the folder it
    // writes to still exist.
    StationSession session{&localizer};
};

TEST_F(StationIslandReportTest, TheReportTheExportsAndTheSummaryShowBothPanelsBesideTheIsland) {
    const std::vector<double> panels = test::IslandSectionPanels();
    double total = 0;
    for (double q : panels) total += q;
    // Pins the panels themselves to a literal, so a change in the support header cannot silently
    // move every expectation below.
    ASSERT_NEAR(total, 5.98185, 1e-9);
    const std::vector<StationRecord>& stations = session.Stations().records;
    for (size_t i = 0; i < panels.size(); ++i)
        EXPECT_NEAR(stations[i].profile.stationResult.totalQ, panels[i], 1e-6) << i;
    // The running section result of the last station is the total of the whole section.
    EXPECT_NEAR(stations.back().profile.sectionResult.totalQ, total, 1e-6 * total);

    // The ".dis" summary.
    StationSummaryReport report(catalog, kStationReportVersion);
    report.Attach(&session.Model().siteInfo, &session, ReportStateOf(session));
    EXPECT_NEAR(report.Results().totalQ, total, 1e-6 * total);
    const std::string dis = report.TextReport();
    test::ExpectGoldenFile(IslandReportGoldenPath("station_island_mean_section.dis"), dis);
    // The line breaks on both sides make this a whole-line match: 5.98185 must appear with exactly
    // two decimals.
    EXPECT_NE(dis.find("\r\nTotal Q; 5.98\r\n"), std::string::npos);

    // The station table: the stations' discharges add up to the total.
    const CatalogExportValues values(catalog);
    const AsciiExporter exporter(values, AsciiExportOptions{.stationTables = true});
    const StationExportRecords records(stations, SampleKind::kStation);
    MemoryFileStream sum;
    ASSERT_TRUE(exporter.WriteSummaryTable(sum, records, session.Model().setup.Model(), nullptr));
    test::ExpectGoldenFile(IslandReportGoldenPath("station_island_mean_section.sum"), sum.Bytes());
    const std::vector<std::string> rows = test::Lines(sum.Bytes());
    ASSERT_EQ(rows.size(), panels.size() + 1);
    const std::vector<std::string> header = test::Fields(rows[0]);
    // A missing heading gives the header's size as the index, which the assertion below stops
    // before any row is read.
    const size_t column =
        size_t(std::find(header.begin(), header.end(), "Station Q (cms)") - header.begin());
    ASSERT_LT(column, header.size());
    double tableTotal = 0;
    for (size_t i = 1; i < rows.size(); ++i) tableTotal += std::stod(test::Fields(rows[i])[column]);
    // Each printed discharge may be off by half a thousandth, so the allowance grows with the
    // number of rows.
    EXPECT_NEAR(tableTotal, total, 0.0005 * panels.size());

    // The MATLAB file.
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "isle"), 1);
    session.CloseFile();
    const StationExportResult mat = session.ExportMatFile(catalog, nullptr);
    ASSERT_TRUE(mat.ok) << mat.path;
    const MatWalk file(ReadWholeFile(mat.path));
    ASSERT_TRUE(file.ok) << file.reason;
    const MatNode* summaryVariable = file.Find("StationSummary");
    ASSERT_NE(summaryVariable, nullptr);
    const MatNode* stationQ = summaryVariable->Field("Station_Q");
    const MatNode* sectionQ = summaryVariable->Field("Total_Q");
    ASSERT_NE(stationQ, nullptr);
    ASSERT_NE(sectionQ, nullptr);
    double matTotal = 0;
    for (size_t i = 0; i < panels.size(); ++i) {
        EXPECT_NEAR(IslandReportMatValue(*stationQ, i), panels[i], 1e-6) << i;
        matTotal += IslandReportMatValue(*stationQ, i);
    }
    EXPECT_NEAR(matTotal, total, 1e-6 * total);
    // The section total is read at the last station's element, not at the first.
    EXPECT_NEAR(IslandReportMatValue(*sectionQ, panels.size() - 1), total, 1e-6 * total);

    // The summary pane.
    TransectSummaryRecord summary = EmptyTransectSummary();
    ASSERT_TRUE(FillStationMeasurementSummary(session, summary));
    EXPECT_NEAR(summary.slots[0].totalDischarge, total, 1e-6 * total);
}

}  // namespace
}  // namespace tessaro
