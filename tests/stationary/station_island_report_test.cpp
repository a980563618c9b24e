// A section with an island measured by mean-section, as the user reads its discharge:
// the ".dis" summary, the station table ".sum", the MATLAB file and the summary pane,
// against the ISO 748 mean-section sum worked by hand.
//
// ISO 748 mean-section: q = (v_i + v_{i+1}) / 2 x (d_i + d_{i+1}) / 2 x (b_{i+1} - b_i),
// v_i = c_i V_i (the vertical's own correction factor), v = 0 at a bank or island edge,
// and no panel across the island.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/localizer.h"
#include "base/memory_stream.h"
#include "base/time_base.h"
#include "reports/ascii_exporter.h"
#include "reports/export_values.h"
#include "stationary/station_discharge_summary.h"
#include "stationary/station_export_records.h"
#include "stationary/station_parameter_catalog.h"
#include "stationary/station_session.h"
#include "stationary/station_strings.h"
#include "stationary/station_summary_report.h"
#include "tests/reports/mat_walk.h"
#include "tests/support/export_text.h"
#include "tests/support/station_section.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

std::string IslandReportReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Regenerates the golden files instead of comparing (TESSARO_UPDATE_GOLDEN=1); the
// result is read and checked by hand before it is committed.
void IslandReportExpectGolden(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(TESSARO_STATIONARY_TEST_DATA) + "/" + name;
    if (std::getenv("TESSARO_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    EXPECT_EQ(bytes, IslandReportReadAll(path)) << name;
}

// Value i of a MATLAB numeric array, single or double.
double IslandReportMatValue(const MatNode& node, size_t i) {
    constexpr uint32_t kMatSingle = 7;
    if (node.dataType != kMatSingle) return node.Double(i);
    float f = 0;
    if ((i + 1) * 4 <= node.data.size()) std::memcpy(&f, node.data.data() + i * 4, 4);
    return f;
}

struct IslandReportStrings {
    IslandReportStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~IslandReportStrings() { SetProgramStringModule(nullptr); }
};

// Start edge 0 m (0.4 m deep), stations at 2 m (1.5 m, 0.54 m/s normal) and 4 m (2.5 m,
// 0.81 m/s, factor 0.9), an island from 6 m to 9 m (edges 0.8 m deep), a station at
// 11 m (2.0 m, 0.72 m/s) and the end edge at 13 m.
class StationIslandReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<test::SectionStation> layout = {
            {0.0, 0.4, 1, 0, 0, 0.5}, {2.0, 1.5, 3, 0, 4, 0.6}, {4.0, 2.5, 3, 0, 8, 0.9},
            {6.0, 0.8, 8, 0, 0, 0.5}, {9.0, 0.8, 9, 0, 0, 0.5}, {11.0, 2.0, 3, 0, 6, 0.8},
            {13.0, 0.0, 6, 0, 0, 0.3}};
        session.documentsFolder = folder.Path();
        StationModel& model = session.Model();
        model.process = 2;
        uint16_t id = 1;
        for (StationRecord r : test::MakeStations(layout)) {
            StationSetup& s = r.data.stationSetup;
            s.stationId = s.stationNumber = id;
            s.velocityCorrectionFactor = id == 3 ? 0.9f : 1.0f;
            // Layer velocities (east, north) that the section angle of the compass at
            // tagline azimuth 0 turns into a normal velocity of 0.9 x the speed.
            StationProfile& p = r.profile;
            const float v = p.stationResult.rotatedMiddle[1];
            for (float* layer :
                 {p.meanVelocity, p.topVelocity, p.middleVelocity, p.bottomVelocity}) {
                layer[0] = -v;
                layer[1] = 0.1f * v;
            }
            r.data.sampleTime = CalendarToTime(2026, 3, 7, 14, 5, 9) + int64_t(id) * 60'000'000;
            model.stations.Add(r);
            model.samples.Add(r);  // one sample a station: the MATLAB file's raw data
            ++id;
        }
        ASSERT_TRUE(model.setup.SetDisplayValue(20032, 1, true, false));  // mean-section
        model.Recompute();
        model.ComputeIsoUncertainty();
        model.ComputeStatsUncertainty();
        model.siteInfo.SetField(kSiteName, u"Isle Reach", 0);
        session.systemInfo.texts[0] = "TQ-K2";
        session.systemInfo.texts[1] = "K2-1187";
        session.systemInfo.definitionVersion = 231;
    }

    IslandReportStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    TempFolder folder;
    StationSession session{&localizer};
};

TEST_F(StationIslandReportTest, TheReportTheExportsAndTheSummaryShowBothPanelsBesideTheIsland) {
    const std::vector<double> panels = {
        0.0,
        (0 + 0.54) / 2 * (0.4 + 1.5) / 2 * (2 - 0),           // 0.513
        (0.54 + 0.9 * 0.81) / 2 * (1.5 + 2.5) / 2 * (4 - 2),  // 2.538
        (0.9 * 0.81 + 0) / 2 * (2.5 + 0.8) / 2 * (6 - 4),     // to the island: 1.20285
        0.0,                                                  // the island
        (0 + 0.72) / 2 * (0.8 + 2.0) / 2 * (11 - 9),          // from the island: 1.008
        (0.72 + 0) / 2 * (2.0 + 0) / 2 * (13 - 11)};          // 0.72
    double total = 0;
    for (double q : panels) total += q;
    ASSERT_NEAR(total, 5.98185, 1e-9);
    const std::vector<StationRecord>& stations = session.Stations().records;
    for (size_t i = 0; i < panels.size(); ++i)
        EXPECT_NEAR(stations[i].profile.stationResult.totalQ, panels[i], 1e-6) << i;
    EXPECT_NEAR(stations.back().profile.sectionResult.totalQ, total, 1e-6 * total);

    // The ".dis" summary.
    StationSummaryReport report(catalog, kStationReportVersion);
    report.Attach(&session.Model().siteInfo, &session, ReportStateOf(session));
    EXPECT_NEAR(report.Results().totalQ, total, 1e-6 * total);
    const std::string dis = report.TextReport();
    IslandReportExpectGolden("station_island_mean_section.dis", dis);
    EXPECT_NE(dis.find("\r\nTotal Q; 5.98\r\n"), std::string::npos);

    // The station table: the stations' discharges add up to the total.
    const CatalogExportValues values(catalog);
    const AsciiExporter exporter(values, AsciiExportOptions{.stationTables = true});
    const StationExportRecords records(stations, SampleKind::kStation);
    MemoryFileStream sum;
    ASSERT_TRUE(exporter.WriteSummaryTable(sum, records, session.Model().setup.Model(), nullptr));
    IslandReportExpectGolden("station_island_mean_section.sum", sum.Bytes());
    const std::vector<std::string> rows = test::Lines(sum.Bytes());
    ASSERT_EQ(rows.size(), panels.size() + 1);
    const std::vector<std::string> header = test::Fields(rows[0]);
    const size_t column =
        size_t(std::find(header.begin(), header.end(), "Station Q (cms)") - header.begin());
    ASSERT_LT(column, header.size());
    double tableTotal = 0;
    for (size_t i = 1; i < rows.size(); ++i) tableTotal += std::stod(test::Fields(rows[i])[column]);
    EXPECT_NEAR(tableTotal, total, 0.0005 * panels.size());

    // The MATLAB file.
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "isle"), 1);
    session.CloseFile();
    const StationExportResult mat = session.ExportMatFile(catalog, nullptr);
    ASSERT_TRUE(mat.ok) << mat.path;
    const MatWalk file(IslandReportReadAll(mat.path));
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
    EXPECT_NEAR(IslandReportMatValue(*sectionQ, panels.size() - 1), total, 1e-6 * total);

    // The summary pane.
    TransectSummaryRecord summary = EmptyTransectSummary();
    ASSERT_TRUE(FillStationMeasurementSummary(session, summary));
    EXPECT_NEAR(summary.slots[0].totalDischarge, total, 1e-6 * total);
}

}  // namespace
}  // namespace tessaro
