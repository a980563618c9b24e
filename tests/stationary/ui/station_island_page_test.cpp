// The stationary report's printable page of a section with an island measured by
// mean-section (tests/support/station_island_section.h): its discharge results and
// station rows show both panels beside the island, as the hand-worked ISO 748 sum has
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/localizer.h"
#include "platform/ui/html/html_dom.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/ui/station_report_commands.h"
#include "tests/support/html_table_rows.h"
#include "tests/support/station_island_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(StationIslandPage, TheReportPageShowsBothPanelsBesideTheIsland) {
    SetProgramStringModule(&StationaryStringModule());
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
    ASSERT_TRUE(test::FillIslandSection(session));
    ui::HtmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(std::string(TESSARO_SOURCE_DIR) +
                             "/stationary/program/Resources/Reports/summary.htm"));
    FillStationReportPage(doc, catalog, session, ReportStateOf(session));

    const auto results = test::HtmlTableRows(doc, "tblDischargeResults");
    ASSERT_GE(results.size(), 4u);
    EXPECT_EQ(results[3], (std::vector<std::string>{"Total Q", "5.982"}));  // 5.98185
    const auto stations = test::HtmlTableRows(doc, "tblMeasurementResults");
    const std::vector<double> panels = test::IslandSectionPanels();
    ASSERT_EQ(stations.size(), 1 + panels.size());  // the header, then the stations
    // The station at the island start closes the panel from 4 m: 1.20285 m³/s.
    EXPECT_EQ(stations[4][9], "1.203");
    SetProgramStringModule(nullptr);
}

}  // namespace
}  // namespace tessaro
