// The stationary report's printable page of a section with an island measured by
// mean-section (tests/support/station_island_section.h): its discharge results and
// station rows show both panels beside the island, as the hand-worked ISO 748 sum has
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/localizer.h"
#include "platform/ui/html/html_dom.h"
#include "stationary/station_parameter_catalog.h"
#include "stationary/station_session.h"
#include "stationary/station_strings.h"
#include "stationary/ui/station_report_commands.h"
#include "tests/support/station_island_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The cell texts of a table's rows, the rows of its body included.
void IslandPageRows(ui::HtmlElement* e, std::vector<std::vector<std::string>>& rows) {
    for (const auto& child : e->Children()) {
        if (child->Tag() == "tbody") {
            IslandPageRows(child.get(), rows);
        } else if (child->Tag() == "tr") {
            rows.emplace_back();
            for (const auto& cell : child->Children())
                if (cell->Tag() == "td") rows.back().push_back(cell->InnerText());
        }
    }
}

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

    std::vector<std::vector<std::string>> results, stations;
    ASSERT_NE(doc.FindById("tblDischargeResults"), nullptr);
    IslandPageRows(doc.FindById("tblDischargeResults"), results);
    ASSERT_GE(results.size(), 4u);
    EXPECT_EQ(results[3], (std::vector<std::string>{"Total Q", "5.982"}));  // 5.98185
    ASSERT_NE(doc.FindById("tblMeasurementResults"), nullptr);
    IslandPageRows(doc.FindById("tblMeasurementResults"), stations);
    const std::vector<double> panels = test::IslandSectionPanels();
    ASSERT_EQ(stations.size(), 1 + panels.size());  // the header, then the stations
    // The station at the island start closes the panel from 4 m: 1.20285 m³/s.
    EXPECT_EQ(stations[4][9], "1.203");
    SetProgramStringModule(nullptr);
}

}  // namespace
}  // namespace tessaro
